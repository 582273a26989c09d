// Every descent of every landing site flown by the guidance alone to its touchdown, as a user who
// only presses Start sees it: the LM stands on ground a crew would have picked, level enough under
// its footpads, with no crater wall between them.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "program/cockpit/cockpit_state.h"
#include "program/flight/flight_scene.h"
#include "program/flight/flight_state.h"
#include "tests/journeys/journey.h"

namespace {

using journey::Journey;
using namespace std::chrono_literals;

constexpr double SteepestLanding = 6.0;  // degrees under the footpads

struct Descent {
  const char* mission;
  const char* flight;
};

const Descent Descents[] = {
    {"Apollo 11", "Short Flight P66"},    {"Apollo 11", "Approach P64"},
    {"Apollo 11", "Powered Descent P63"}, {"Apollo 12", "Short Flight P66"},
    {"Apollo 12", "Approach P64"},        {"Apollo 12", "Powered Descent P63"},
    {"Apollo 13", "Short Flight P66"},    {"Apollo 13", "Approach P64"},
    {"Apollo 13", "Powered Descent P63"}, {"Apollo 14", "Short Flight P66"},
    {"Apollo 14", "Approach P64"},        {"Apollo 14", "Powered Descent P63"},
    {"Apollo 15", "Short Flight P66"},    {"Apollo 15", "Approach P64"},
    {"Apollo 15", "Powered Descent P63"}, {"Apollo 16", "Short Flight P66"},
    {"Apollo 16", "Approach P64"},        {"Apollo 16", "Powered Descent P63"},
    {"Apollo 17", "Short Flight P66"},    {"Apollo 17", "Approach P64"},
    {"Apollo 17", "Powered Descent P63"},
};

void PrintTo(const Descent& descent, std::ostream* out) {
  *out << descent.mission << ", " << descent.flight;
}

// The ground where the LM stands: the slope of the plane through the ground under its four
// footpads, and how far the ground between them dips below or rises above that plane.
struct Stand {
  double slope = 90;    // degrees
  double bump = 0;      // world units
  double x = 0, z = 0;  // the LM's place, world units
};

Stand StandNow() {
  // Pads 0 and 2 lie across the LM from each other, as do 1 and 3, on perpendicular lines.
  std::array<float, FootpadCount> ground{};
  for (size_t i = 0; i < ground.size(); ++i)
    ground[i] = TerrainHeight(FootpadPoints[i].x, FootpadPoints[i].z);
  const auto gradient = [&](size_t a, size_t b) {
    const double run = std::hypot(FootpadPoints[a].x - FootpadPoints[b].x,
                                  FootpadPoints[a].z - FootpadPoints[b].z);
    return (ground[a] - ground[b]) / run;
  };
  Stand stand;
  stand.slope = std::atan(std::hypot(gradient(0, 2), gradient(1, 3))) * 180 / std::numbers::pi;
  // Under the middle, where the plane's height is the footpads' mean.
  const double middle = (ground[0] + ground[1] + ground[2] + ground[3]) / 4.0;
  for (float x : {-3.0f, 0.0f, 3.0f})
    for (float z : {-3.0f, 0.0f, 3.0f})
      stand.bump = std::max(stand.bump, std::abs(TerrainHeight(x, z) - middle));
  stand.x = LMPosition.x;
  stand.z = LMPosition.z;
  return stand;
}

class GuidedDescent : public Journey, public ::testing::WithParamInterface<Descent> {};

TEST_P(GuidedDescent, TouchesDownOnLevelGround) {
  const Descent& descent = GetParam();
  Stand stand;
  Choose(descent.mission, descent.flight);
  Continue();
  WatchTheFlyby();
  Start();
  if (std::string(descent.flight).ends_with("P63")) {
    // Below the high gate the user keys the approach program, as the P63 help says.
    WaitFor(
        "the high gate", [] { return AltitudeAboveGround < 7000.0f; }, 900s);
    KeyDSKY("V37E64E");
  }
  WaitFor(
      "the touchdown", [] { return Landed && ContactLightOn; }, 900s);
  Do("the ground under the footpads", [&] { stand = StandNow(); });
  LeaveFlight();
  Quit();
  Run();
  const std::string where =
      "landed at x " + std::to_string(stand.x) + ", z " + std::to_string(stand.z) + " world units";
  EXPECT_LT(stand.slope, SteepestLanding) << where;
  // A crater's wall between the footpads would lift or sink the middle by a unit or more.
  EXPECT_LT(stand.bump, 1.0) << where;
  EXPECT_FALSE(Crashed) << where;
}

INSTANTIATE_TEST_SUITE_P(Sites, GuidedDescent, ::testing::ValuesIn(Descents),
                         [](const ::testing::TestParamInfo<Descent>& descent) {
                           return journey::FlightCaseName(descent.param.mission,
                                                          descent.param.flight);
                         });

}  // namespace
