// Hand landings replayed: a flight flown by keys, with pauses, the attitude hold, the arrow keys,
// the rate-of-descent switch and the manual throttle, then Start Replay. These need the whole
// program: the keys, the pauses and the frame rate act through the input, the timers and the
// frame loop, all of which the recording and the playback have to carry.
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/engine/scan_codes.h"
#include "program/cockpit/cockpit_state.h"
#include "program/cockpit/screen_messages.h"
#include "program/flight/flight_state.h"
#include "program/missions/missions_state.h"
#include "tests/journeys/journey.h"
#include "tests/journeys/landing.h"

namespace {

using journey::KeysForTheDescent;
using journey::Landing;
using journey::PaceFrames;
using namespace std::chrono_literals;

// What a landing ended as: where the LM stood at its touchdown, and its score.
struct Outcome {
  Vector3d touchdown;
  bool landed = false;
  PilotRecord score;
};

class PausedHandLanding : public Landing, public ::testing::WithParamInterface<int> {
 protected:
  // Keeps, into the outcome `into` points to (while it points to one), the LM's place on the
  // first frame it stands.
  void WatchTheOutcome(Outcome* const& into) {
    Watch([&into] {
      if (!into || !RunFlag || !ControlsActive) return;
      Outcome& outcome = *into;
      if (Landed && !outcome.landed) {
        outcome.landed = true;
        outcome.touchdown = LMPosition;
      }
    });
  }
  // The keys' pilot flies on until `until`, paused for a moment on the way.
  void FlyPausing(const std::string& what, bool attitude, std::function<bool()> until) {
    FlyByKeys(
        what, [attitude] { return KeysForTheDescent(attitude); }, std::move(until), 120s);
    Pause(1500ms);
  }
  void Pause(forms::Duration time) {
    Press(engine::scan::kP);
    Wait(time);
    Press(engine::scan::kP);
  }
};

// The flight restarted with F6 and paused in its first second, the rate of descent keyed under
// the automatic throttle, then the manual throttle and, low down, the attitude hold with a roll
// each way; paused again on the way down. Its replay lands where the flight landed, with its score.
// (The replay pitched the LM over and crashed it: the pauses and the time before the first sample
// were flown through by the recorded rates, and the touchdown was flown live.)
TEST_P(PausedHandLanding, ReplaysToItsTouchdownAndScore) {
  Outcome flown, replayed;
  Outcome* outcome = nullptr;  // none until the flight is under way
  WatchTheOutcome(outcome);

  Do("the frame rate", [] { PaceFrames(GetParam()); });
  Choose("Apollo 12", "Short Flight P66");
  Continue();
  WatchTheFlyby();
  Start();
  StartFlying();
  Do("the flight under way", [&] { outcome = &flown; });
  Pause(2s);
  Press(engine::scan::kO);
  Press(engine::scan::kI);
  Press(engine::scan::kI);
  Hold(engine::scan::kLeftBracket, 4s);
  Press(engine::scan::kY);  // manual throttle
  FlyPausing("400 ft", false, [] { return AltitudeAboveGround < 400.0f; });
  FlyByKeys(
      "290 ft", [] { return KeysForTheDescent(false); },
      [] { return AltitudeAboveGround < 290.0f; }, 120s);
  Press(engine::scan::kTab);
  Press(engine::scan::kEnd);  // PGNS attitude hold
  Hold(engine::scan::kLeft, 200ms);
  Hold(engine::scan::kRight, 200ms);
  FlyPausing("100 ft", true, [] { return AltitudeAboveGround < 100.0f; });
  FlyByKeys(
      "the contact light", [] { return KeysForTheDescent(true); }, [] { return ContactLightOn; },
      120s);
  WaitFor(
      "the touchdown", [] { return Landed; }, 20s);
  Hold(engine::scan::kK, 300ms);  // engine stop
  WaitFor(
      "the score", [] { return ScoreShown || Crashed; }, 20s);
  Do("the flight's score", [&] {
    EXPECT_FALSE(Crashed);
    flown.score = CurrentScore;
    outcome = nullptr;
  });
  // Start Replay, Shift held down over R as a hand types it.
  Do("Shift down", [] { Engine->Input().KeyEvent(engine::scan::kLeftShift, true); });
  Press(engine::scan::kR);
  Do("Shift up", [] { Engine->Input().KeyEvent(engine::scan::kLeftShift, false); });
  WaitFor(
      "the replay", [] { return RunFlag && ReplayPlayback; }, 10s);
  Do("the replay under way", [&] { outcome = &replayed; });
  WaitFor(
      "the replay's score", [] { return ScoreShown || Crashed; }, 200s);
  Do("the replay's score", [&] {
    EXPECT_FALSE(Crashed);
    replayed.score = CurrentScore;
    EXPECT_EQ(MessageText[1].Text, "Total Score = " + std::to_string(replayed.score.LandingTotal));
  });
  LeaveFlight();
  Quit();
  Run();
  ASSERT_TRUE(flown.landed && replayed.landed);
  EXPECT_GT(flown.score.LandingTotal, 0);
  EXPECT_EQ(replayed.score.LandingTotal, flown.score.LandingTotal);
  for (const auto points :
       {&PilotRecord::SpeedPoints, &PilotRecord::LevelPoints, &PilotRecord::TargetPoints,
        &PilotRecord::PathPoints, &PilotRecord::SmoothPoints, &PilotRecord::SitePoints})
    EXPECT_EQ(replayed.score.*points, flown.score.*points);
  const Vector3d& a = flown.touchdown;
  const Vector3d& b = replayed.touchdown;
  EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z) * WorldScale, 0.01)
      << "flown (" << a.x << ", " << a.y << ", " << a.z << "), replayed (" << b.x << ", " << b.y
      << ", " << b.z << ")";
}

INSTANTIATE_TEST_SUITE_P(FrameRates, PausedHandLanding, ::testing::Values(8, 60),
                         [](const auto& param) { return std::to_string(param.param) + "fps"; });

}  // namespace
