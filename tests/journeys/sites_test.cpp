// Every descent of every landing site flown by the guidance alone to its touchdown, as a user who
// only presses Start sees it: the LM stands on ground a crew would have picked, level enough under
// its footpads, with no crater wall between them.
//
// And each site's landmarks where a crew would look for them, on the ground the program loads.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "program/cockpit/cockpit_state.h"
#include "program/flight/flight_scene.h"
#include "program/flight/flight_state.h"
#include "program/missions/missions_state.h"
#include "tests/journeys/journey.h"
#include "tools/terrain/site_grounds.h"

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

// --- Landmarks --------------------------------------------------------------------------------

constexpr double MetresPerWorldUnit = 1.45 * 0.3048;
constexpr double DegreesPerRadian = 180 / std::numbers::pi;
constexpr double Tolerance = 0.1;  // of the distance

enum class Form {
  Bowl,     // a crater: its bowl's middle, at least half its depth below its rim
  Top,      // a massif or hill whose top lies on the coarse tile: its top, most of its height up
  Beyond,   // a massif whose top lies beyond the coarse tile: seen at its bearing, nearly as high
  Channel,  // a rille: its floor most of its depth below the LM
  Step,     // a scarp running north and south: the ground west of it higher by half its step
};

struct Landmark {
  const char* name;
  Form form;
  double bearing;   // degrees from north through east, from the LM
  double distance;  // metres from the LM
  double radius;    // metres: a crater's or a massif's; how far either side of a scarp
  double relief;    // metres: a crater's depth from its rim, a massif's height, a rille's depth,
                    // a scarp's step
};

struct Site {
  const char* mission;
  std::vector<Landmark> landmarks;
};

// After the published maps and surveys (tools/terrain/site_grounds.cpp names them).
const Site Sites[] = {
    {"Apollo 11",
     {{"West crater", Form::Bowl, 90, 400, 92, 31}, {"Little West", Form::Bowl, 90, 60, 15, 6}}},
    {"Apollo 12",
     {{"Surveyor crater", Form::Bowl, 155, 125, 100, 12},
      {"Head crater", Form::Bowl, 235, 130, 60, 18},
      {"Middle Crescent", Form::Bowl, 303.7, 655, 190, 49}}},
    {"Apollo 13", {{"Cone crater", Form::Bowl, 72, 1100, 170, 75}}},
    {"Apollo 14", {{"Cone crater", Form::Bowl, 72, 1100, 170, 75}}},
    {"Apollo 15",
     {{"Hadley Rille west of the LM", Form::Channel, 261, 1920, 700, 300},
      {"Hadley Rille at the Elbow", Form::Channel, 213.7, 3600, 700, 300},
      {"Hadley Delta", Form::Beyond, 156, 11060, 7000, 3500},
      {"Mons Hadley", Form::Beyond, 68.9, 31090, 12500, 4600}}},
    {"Apollo 16",
     {{"Flag crater", Form::Bowl, 273.4, 1533, 135, 46},
      {"Plum crater", Form::Bowl, 269.8, 1435, 15, 6},
      {"Spook crater", Form::Bowl, 272.9, 781, 170, 41},
      {"North Ray crater", Form::Bowl, 0, 4600, 500, 230},
      {"South Ray crater", Form::Bowl, 214, 6480, 340, 136},
      {"Stone Mountain", Form::Top, 175.2, 6020, 2800, 550}}},
    {"Apollo 17",
     {{"Camelot crater", Form::Bowl, 268.6, 1195, 305, 73},
      {"North Massif", Form::Top, 0, 6300, 2800, 2000},
      {"South Massif", Form::Beyond, 241.3, 12080, 8000, 2200},
      {"Lee-Lincoln scarp", Form::Step, 270, 5000, 600, 80}}},
};

void PrintTo(const Site& site, std::ostream* out) { *out << site.mission; }

// The ground the program loaded, in metres about the LM's stand, x east and z north.
class LoadedGround {
 public:
  LoadedGround()
      : x_(LandingSpot.EastWest + double{ApproachTouchdown}), z_(LandingSpot.NorthSouth) {}
  // NaN where no tile answers.
  double Height(double east, double north) const {
    const float h =
        TerrainHeight(static_cast<float>(x_ + east / MetresPerWorldUnit - LMPosition.x),
                      static_cast<float>(z_ + north / MetresPerWorldUnit - LMPosition.z));
    return h == NoTerrainHeight ? std::nan("") : h * MetresPerWorldUnit;
  }
  // Metres east and north of the stand of a world point.
  std::array<double, 2> From(double x, double z) const {
    return {(x - x_) * MetresPerWorldUnit, (z - z_) * MetresPerWorldUnit};
  }

 private:
  double x_, z_;
};

std::array<double, 2> Offset(double bearing, double distance) {
  return {distance * std::sin(bearing / DegreesPerRadian),
          distance * std::cos(bearing / DegreesPerRadian)};
}

double RingMean(const LoadedGround& ground, std::array<double, 2> at, double radius) {
  double sum = 0;
  int n = 0;
  for (int k = 0; k < 32; ++k) {
    const auto [e, n2] = Offset(k * 360.0 / 32, radius);
    const double h = ground.Height(at[0] + e, at[1] + n2);
    if (!std::isnan(h)) sum += h, ++n;
  }
  return n == 0 ? std::nan("") : sum / n;
}

// The middle of the bowl or top about `at`: the mean place of the samples within `reach` whose
// height lies within a fifth of the relief from the extreme; and the relief from `around`.
struct Found {
  std::array<double, 2> at;
  double relief;
};

Found FindExtreme(const LoadedGround& ground, std::array<double, 2> at, double reach, double around,
                  double sign) {
  constexpr int Steps = 24;
  std::vector<std::array<double, 3>> samples;
  double extreme = -1e30;
  for (int i = -Steps; i <= Steps; ++i)
    for (int j = -Steps; j <= Steps; ++j) {
      const double e = at[0] + reach * i / Steps, n = at[1] + reach * j / Steps;
      const double h = ground.Height(e, n);
      if (std::isnan(h) || std::hypot(e - at[0], n - at[1]) > reach) continue;
      samples.push_back({e, n, sign * h});
      extreme = std::max(extreme, sign * h);
    }
  const double level = sign * RingMean(ground, at, around);
  const double cut = extreme - 0.2 * (extreme - level);
  double se = 0, sn = 0;
  int count = 0;
  for (const auto& [e, n, h] : samples)
    if (h >= cut) se += e, sn += n, ++count;
  return {{se / count, sn / count}, extreme - level};
}

// The highest angle above the LM's eye at which the ground stands along `bearing`, degrees.
double HorizonAngle(const LoadedGround& ground, double bearing) {
  const double eye = ground.Height(0, 0) + 3;
  double highest = -90;
  for (double d = 500; d < 12000; d += 50) {
    const auto [e, n] = Offset(bearing, d);
    const double h = ground.Height(e, n);
    if (!std::isnan(h)) highest = std::max(highest, std::atan2(h - eye, d) * DegreesPerRadian);
  }
  return highest;
}

void Check(const LoadedGround& ground, const Landmark& mark) {
  const auto at = Offset(mark.bearing, mark.distance);
  const std::string what = std::string(mark.name) + " at " + std::to_string(mark.bearing) +
                           " degrees, " + std::to_string(mark.distance) + " m";
  switch (mark.form) {
    case Form::Bowl:
    case Form::Top: {
      const bool bowl = mark.form == Form::Bowl;
      const Found found = FindExtreme(ground, at, bowl ? mark.radius : 0.6 * mark.radius,
                                      bowl ? 1.2 * mark.radius : 1.3 * mark.radius, bowl ? -1 : 1);
      EXPECT_LT(std::hypot(found.at[0] - at[0], found.at[1] - at[1]), Tolerance * mark.distance)
          << what << ": found at " << found.at[0] << " m east, " << found.at[1] << " m north";
      EXPECT_GT(found.relief, (bowl ? 0.5 : 0.7) * mark.relief) << what;
      break;
    }
    case Form::Beyond: {
      // From the LM it stands at its bearing, nearly as high in the sky as the real one.
      const double seen = HorizonAngle(ground, mark.bearing);
      EXPECT_GT(seen, 0.7 * std::atan2(mark.relief, mark.distance) * DegreesPerRadian) << what;
      for (double off : {-30.0, 30.0})
        EXPECT_LT(HorizonAngle(ground, mark.bearing + off), seen) << what << ", " << off;
      break;
    }
    case Form::Channel:
      EXPECT_GT(ground.Height(0, 0) - ground.Height(at[0], at[1]), 0.7 * mark.relief) << what;
      break;
    case Form::Step: {
      const double west = ground.Height(at[0] - mark.radius, at[1]);
      const double east = ground.Height(at[0] + mark.radius, at[1]);
      EXPECT_GT(west - east, 0.5 * mark.relief) << what;
      break;
    }
  }
}

// The landing targets of the mission's scenarios, world units.
std::vector<std::array<double, 2>> Targets(const std::string& mission) {
  std::vector<std::array<double, 2>> targets;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(MAROVIN_PROGRAM_FOLDER) / "Missions" / mission)) {
    if (entry.path().extension() != ".sit") continue;
    std::ifstream file(entry.path());
    std::optional<double> ew, ns;
    double feet = 1.45;
    for (std::string line; std::getline(file, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto value = [&](const std::string& key) -> std::optional<double> {
        if (!line.starts_with(key + "=")) return std::nullopt;
        return std::stod(line.substr(key.size() + 1));
      };
      if (auto v = value("Landing Spot EW")) ew = v;
      if (auto v = value("Landing Spot NS")) ns = v;
      if (auto v = value("FtPerWorldUnit")) feet = *v;
    }
    if (ew && ns) targets.push_back({*ew / feet, *ns / feet});
  }
  return targets;
}

// The slope of the plane through the ground under the footpads (11 units about the middle) of an
// LM standing at the world point x, z; degrees.
double SlopeAt(double x, double z) {
  const auto h = [&](double dx, double dz) {
    return TerrainHeight(static_cast<float>(x + dx - LMPosition.x),
                         static_cast<float>(z + dz - LMPosition.z));
  };
  constexpr double Pad = 11;
  const double gx = (h(Pad, 0) - h(-Pad, 0)) / (2 * Pad), gz = (h(0, Pad) - h(0, -Pad)) / (2 * Pad);
  return std::atan(std::hypot(gx, gz)) * DegreesPerRadian;
}

// The mission's ground as the program loads it for a flight, measured during the fly-by; only the
// whole program shows the tiles placed and read as the flights use them.
class SiteLandmarks : public Journey, public ::testing::WithParamInterface<Site> {};

TEST_P(SiteLandmarks, LieWhereTheMapsPutThem) {
  const Site& site = GetParam();
  Choose(site.mission, "Approach P64");
  Continue();
  WaitFor(
      "the fly-by", [] { return RunFlag && IntroFlyby; }, 60s);
  Do("the landmarks and the targets", [&] {
    const LoadedGround ground;
    for (const Landmark& mark : site.landmarks) Check(ground, mark);
    for (const auto& [x, z] : Targets(site.mission))
      EXPECT_LT(SlopeAt(x, z), SteepestLanding) << "the target at " << x << ", " << z;
    if (std::string(site.mission) == "Apollo 12") {
      // Surveyor III near the crater's east rim, about 160 m south-east of the LM.
      const auto [e, n] = ground.From(SurveyorPosition.x, SurveyorPosition.z);
      const auto expected = Offset(131, 160);
      EXPECT_LT(std::hypot(e - expected[0], n - expected[1]), Tolerance * 160)
          << "Surveyor III at " << e << " m east, " << n << " m north";
    }
  });
  Press(engine::scan::kSpace);  // Exit Intro Screen
  WatchTheFlyby();
  Start();
  LeaveFlight();
  Quit();
  Run();
}

INSTANTIATE_TEST_SUITE_P(Sites, SiteLandmarks, ::testing::ValuesIn(Sites),
                         [](const ::testing::TestParamInfo<Site>& site) {
                           return journey::FlightCaseName(site.param.mission, "Landmarks");
                         });

}  // namespace
