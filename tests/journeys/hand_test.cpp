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

#include "platform/engine/scan_codes.h"
#include "program/cockpit/cockpit_state.h"
#include "program/flight/attitude_control.h"
#include "program/flight/flight_maths.h"
#include "program/flight/flight_state.h"
#include "program/input/input_state.h"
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

}  // namespace
