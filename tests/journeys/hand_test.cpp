// Flying by hand as the texts teach it: the keys' hand controller stopped by Tab, a take-over
// from the braking tilt to a scored landing, and the keys a person presses quickly. Each needs the
// whole program: the keys go through the engine's input, the key dispatch, the attitude control
// and the dynamics on the frame clock, as a pilot's do.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include <array>

#include "platform/engine/scan_codes.h"
#include "program/cockpit/cockpit_state.h"
#include "program/flight/attitude_control.h"
#include "program/flight/flight_maths.h"
#include "program/flight/flight_state.h"
#include "program/input/input_state.h"
#include "program/scene/engine_objects.h"
#include "tests/journeys/journey.h"

namespace {

using journey::Journey;
using journey::PaceFrames;
using namespace std::chrono_literals;

struct TurnCase {
  const char* mission;
  const char* flight;
  int fps;
};

void PrintTo(const TurnCase& c, std::ostream* out) {
  *out << c.mission << ", " << c.flight << " at " << c.fps << " fps";
}

class TabStopsTheTurn : public Journey, public ::testing::WithParamInterface<TurnCase> {};

// Up held, then Tab: the pitch stays where the turn stopped for a minute of flight, whatever
// attitude the flight began in or the guidance last steered to.
TEST_P(TabStopsTheTurn, ThePitchStaysStillForAMinute) {
  const TurnCase& c = GetParam();
  auto stopped = std::make_shared<float>();
  auto widest = std::make_shared<float>();
  Do("the frame rate", [&c] { PaceFrames(c.fps); });
  Choose(c.mission, c.flight);
  Continue();
  WatchTheFlyby();
  Start();
  Press(engine::scan::kEnd);  // PGNS attitude hold: the keys fly the LM
  // Slow enough to stay up for the minute.
  PressUntil(
      engine::scan::kO, "a slow descent", [] { return CommandedVerticalRate >= -1.0f; }, 20s);
  Hold(engine::scan::kUp, 1500ms);
  Press(engine::scan::kTab);
  Fly(3s);  // the jets bring the rate back into their band
  Do("the pitch where the turn stopped", [=] { *stopped = PitchAxis.Angle; });
  Fly(60s, [=] { *widest = std::max(*widest, std::fabs(PitchAxis.Angle - *stopped)); });
  Do("the flight still aloft", [] { EXPECT_FALSE(Landed || Crashed); });
  LeaveFlight();
  Quit();
  Run();
  EXPECT_LE(*widest, SelectedDeadband + 0.5 * RadiansPerDegree)
      << "the pitch turned on after Tab, by up to " << *widest / RadiansPerDegree << " degrees";
}

INSTANTIATE_TEST_SUITE_P(Journey, TabStopsTheTurn,
                         ::testing::Values(TurnCase{"LM Race", "Race Course", 8},
                                           TurnCase{"LM Race", "Race Course", 60},
                                           TurnCase{"Apollo 11", "Short Flight P66", 8},
                                           TurnCase{"Apollo 11", "Short Flight P66", 60}),
                         [](const ::testing::TestParamInfo<TurnCase>& c) {
                           return journey::FlightCaseName(c.param.mission, c.param.flight) +
                                  "_" + std::to_string(c.param.fps) + "fps";
                         });

// The pilot of a first hand landing, doing what the program's help says: the attitude toward
// where the ball's error needles point (in P66 they show the tilt that stops the drift), a key
// held about a second to start a turn, and Tab once the needles are centred and the turn slow.
std::vector<int32_t> KeysOfTheHelp() {
  std::vector<int32_t> keys;
  constexpr double degree = RadiansPerDegree;
  bool settled = true;
  // Down turns the pitch up, Right the roll; the turn asked for shrinks as the needle centres.
  const struct {
    const AttitudeAxis& axis;
    int32_t more, less;
  } axes[] = {{PitchAxis, engine::scan::kDown, engine::scan::kUp},
              {RollAxis, engine::scan::kRight, engine::scan::kLeft}};
  for (const auto& a : axes) {
    const double error = a.axis.AttitudeError;
    const double rate = std::clamp(0.4 * error, -4.0 * degree, 4.0 * degree);
    if (a.axis.Rate < rate - 1.0 * degree) keys.push_back(a.more);
    if (a.axis.Rate > rate + 1.0 * degree) keys.push_back(a.less);
    settled = settled && std::fabs(error) < 1.5 * degree && std::fabs(a.axis.Rate) < 1.0 * degree;
  }
  if (keys.empty() && settled && KeyHandController != std::array<float, 3>{})
    keys.push_back(engine::scan::kTab);
  return keys;
}

struct TakeOverCase {
  const char* mission;
  int fps;
};

void PrintTo(const TakeOverCase& c, std::ostream* out) { *out << c.mission << " at " << c.fps; }

class FirstHandLanding : public Journey, public ::testing::WithParamInterface<TakeOverCase> {};

// Taken over at once, some 350 ft up with the braking tilt in, the landing flown as the help
// teaches it: End, O to slow the descent, the drift nulled by the needles, the last feet slow,
// K at the contact light; it touches down within the limits and is scored.
TEST_P(FirstHandLanding, TakenOverWithTheBrakingTiltAndLanded) {
  const TakeOverCase& c = GetParam();
  Do("the frame rate", [&c] { PaceFrames(c.fps); });
  Choose(c.mission, "Short Flight P66");
  Continue();
  WatchTheFlyby();
  Start();
  Fly(3s);
  Press(engine::scan::kEnd);
  Do("the braking tilt", [] {
    EXPECT_GT(std::fabs(PitchAxis.Angle) + std::fabs(RollAxis.Angle), 3.0 * RadiansPerDegree);
  });
  PressUntil(
      engine::scan::kO, "CmdVV -8", [] { return CommandedVerticalRate >= -8.0f; }, 20s);
  FlyByKeys(
      "100 ft", KeysOfTheHelp, [] { return AltitudeAboveGround < 100.0f; }, 120s);
  PressUntil(
      engine::scan::kO, "CmdVV -4", [] { return CommandedVerticalRate >= -4.0f; }, 10s);
  FlyByKeys(
      "30 ft", KeysOfTheHelp, [] { return AltitudeAboveGround < 30.0f; }, 60s);
  PressUntil(
      engine::scan::kO, "CmdVV -3", [] { return CommandedVerticalRate >= -3.0f; }, 10s);
  FlyByKeys(
      "the contact light", KeysOfTheHelp, [] { return ContactLightOn || Crashed; }, 60s);
  Hold(engine::scan::kK, 300ms);
  WaitFor(
      "the score or the crash", [] { return ScoreShown || Crashed; }, 20s);
  Do("the landing", [] {
    EXPECT_FALSE(Crashed);
    EXPECT_TRUE(ScoreShown);
  });
  LeaveFlight();
  Quit();
  Run();
}

INSTANTIATE_TEST_SUITE_P(Journey, FirstHandLanding,
                         ::testing::Values(TakeOverCase{"Apollo 11", 8},
                                           TakeOverCase{"Apollo 11", 60}),
                         [](const ::testing::TestParamInfo<TakeOverCase>& c) {
                           return journey::FlightCaseName(c.param.mission, "") +
                                  std::to_string(c.param.fps) + "fps";
                         });

// F1 after F2: the key page takes the program page's place, one page over the flight. The
// pointer, left on the menu's Start button under the page's first lines, stays off the pages
// and comes back with the flight.
TEST_F(Journey, F1AfterF2ShowsOnePage) {
  auto pointer = std::make_shared<int32_t>();
  Choose("Apollo 11", "Short Flight P66");
  Continue();
  WatchTheFlyby();
  Start();
  Do("the pointer", [pointer] { *pointer = Scene->MouseCursorTexture(); });
  Press(engine::scan::kF1 + 1);
  Do("the program page", [] {
    EXPECT_TRUE(ProgramHelpShown);
    EXPECT_EQ(Scene->MouseCursorTexture(), 0);
  });
  Press(engine::scan::kF1);
  Do("the key page alone", [] {
    EXPECT_EQ(HelpPage, 1);
    EXPECT_FALSE(ProgramHelpShown);
    EXPECT_EQ(Scene->MouseCursorTexture(), 0);
  });
  Press(engine::scan::kEscape);  // closes the page
  Do("the flight again", [pointer] {
    EXPECT_NE(*pointer, 0);
    EXPECT_EQ(Scene->MouseCursorTexture(), *pointer);
  });
  LeaveFlight();
  Quit();
  Run();
}

class QuickKeys : public Journey, public ::testing::WithParamInterface<int> {
 protected:
  // `count` presses of `key`, one every `spacing`.
  void Presses(int32_t key, int count, forms::Duration spacing) {
    for (int i = 0; i < count; ++i) {
      Hold(key, spacing / 2);
      Wait(spacing - spacing / 2);
    }
  }
};

// Every press a person makes counts when it is made, up to eight a second; a burst quicker than
// that waits, but never holds back an Escape, which leaves the flight at once.
TEST_P(QuickKeys, CountAtAPersonsPaceAndNeverHoldBackEscape) {
  auto rate = std::make_shared<float>();
  auto escaped = std::make_shared<forms::Duration>();
  Do("the frame rate", [] { PaceFrames(GetParam()); });
  Choose("Apollo 11", "Short Flight P66");
  Continue();
  WatchTheFlyby();
  Start();
  Press(engine::scan::kEnd);  // PGNS attitude hold: the commanded rate stays where O puts it
  Do("the commanded rate", [=] { *rate = CommandedVerticalRate; });
  Presses(engine::scan::kO, 24, 125ms);
  Wait(150ms);
  Do("every press counted", [=] {
    EXPECT_FLOAT_EQ(CommandedVerticalRate, *rate + 24.0f) << "presses still waiting";
  });
  Presses(engine::scan::kI, 50, 25ms);
  Do("Escape", [=] {
    *escaped = forms::Now();
    Engine->Input().KeyEvent(engine::scan::kEscape, true);
  });
  WaitFor(
      "the exit box", [] { return ExitDialogShown; }, 10s);
  Do("within one block", [=] {
    Engine->Input().KeyEvent(engine::scan::kEscape, false);
    // The key is read at the next frame.
    const forms::Duration frame = std::chrono::nanoseconds(1s) / GetParam();
    EXPECT_LE(forms::Now() - *escaped, 200ms + frame) << "the Escape waited behind the burst";
  });
  Wait(300ms);
  Press(engine::scan::kEscape);
  WaitFor(
      "the launcher", [] { return DriverDialog->Visible() && !RunFlag; }, 1s);
  Quit();
  Run();
}

INSTANTIATE_TEST_SUITE_P(Journey, QuickKeys, ::testing::Values(8, 60),
                         [](const ::testing::TestParamInfo<int>& fps) {
                           return std::to_string(fps.param) + "fps";
                         });

}  // namespace
