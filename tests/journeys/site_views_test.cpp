// Every landing site as a pilot who knows it would look it over, through the OpenGL device on
// Mesa's software rasteriser: Approach P64 flown by the guidance, seen from the cockpit as it
// passes 1,000 ft, then from Spot View 1 after its touchdown, turned (as the orbit keys turn it)
// to look past the LM at the site's near landmark. The pictures are laid out in site_views.png in
// the build folder (the site_views target), one row a site (Apollo 11 to 17): the cockpit, the
// ground, and a shaded relief of the site's height grid about the target (marked red, north up,
// lit from the east; the Surveyor ringed yellow), with the site and the landmarks a pilot looks
// for named under them. The journey asks that every view shows lit ground, not a mostly black
// picture, and that no two sites look alike in their large shapes, with the small craters averaged
// away.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine_draw/library_backend.h"
#include "program/flight/flight_maths.h"
#include "program/flight/flight_state.h"
#include "program/missions/missions_state.h"
#include "program/scene/engine_objects.h"
#include "program/scene/views.h"
#include "tests/journeys/journey.h"
#include "tools/common/canvas.h"
#include "tools/terrain/site_grounds.h"

namespace {

using namespace std::chrono_literals;

// Spot View 1's distance from the LM, world units: its reset distance.
constexpr float SpotDistance = 45;

struct Site {
  const char* mission;
  // What a pilot looks for from the window at 1,000 ft, looking west along the approach. At Apollo
  // 11 West crater lies some 200 m ahead then, under the window's lower edge, and Little West lies
  // by the landing point on the designator's scale; Cone crater and Hadley Delta lie behind or
  // aside.
  const char* window;
  const char* ground;  // what a crew would look for first beside the LM
  // Spot View 1's orbit about the LM on the ground, degrees: its bearing from the LM (from north
  // through east), across the LM from the landmark and a little aside, so that the landmark stands
  // beyond the LM and beside it, not behind it; and how far below level (negative: above) the
  // camera stands, higher where the landmark lies toward the sun and the level ground before it
  // would fill the picture with its shadowed side; and its distance from the LM, world units. The
  // Surveyor, 3 m tall and 160 m off, is seen as the crew came to it: from beyond it, the sun at
  // the camera's back lighting its white faces, the LM past it.
  float yaw, pitch, distance = SpotDistance;
};
constexpr Site Sites[] = {
    {"Apollo 11", "Little West by the landing point, past West crater", "Little West crater", 300,
     -25},
    {"Apollo 12", "Head, Surveyor and Middle Crescent craters", "Surveyor crater and the Surveyor",
     128, -9, 560},
    {"Apollo 13", "the Fra Mauro ridges", "Cone crater on its ridge", 235, -20},
    {"Apollo 14", "the Fra Mauro ridges", "Cone crater on its ridge", 235, -20},
    {"Apollo 15", "Hadley Rille's far wall", "Hadley Delta", 0, -4},
    {"Apollo 16", "Spook and Flag craters, South Ray's rays", "Stone Mountain", 20, -4},
    {"Apollo 17", "the South Massif and Camelot", "the South Massif and the light mantle", 61, -4},
};
// The guidance's frames, a second of the flight's clock: few, so that the flights' descents cost
// the software rasteriser little, enough that the guidance flies them as at any rate.
constexpr int FlightFrameRate = 8;
constexpr float WindowFeet = 1000;
constexpr uint32_t Cell = 480;        // pixels across one picture of the sheet
constexpr uint32_t LabelHeight = 30;  // pixels of the names under a row
// The relief map's half side, world units: the fine and medium tiles about the target.
constexpr float ReliefReach = 4096;
// A pixel brighter than this (of 255, the mean of its channels) shows lit ground or LM.
constexpr uint32_t LitLevel = 40;
// The share of a view's pixels that must be lit: the ground under a low sun fills most of both.
constexpr double LeastLitShare = 0.3;
// The pictures are compared as blocks of this many pixels a side, which averages the small
// craters away and keeps the landforms, the horizon and the light.
constexpr uint32_t Block = 12;

// The back buffer, scaled down to a cell of the sheet by averaging.
d3dx::ArgbImage Picture() {
  const int32_t w = Engine->Width(), h = Engine->Height();
  const std::vector<uint32_t> pixels = Engine->Backend().ReadBackBuffer(w, h);
  d3dx::ArgbImage screen(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  std::copy(pixels.begin(), pixels.end(), screen.pixels.begin());
  return Resized(screen, Cell, Cell * static_cast<uint32_t>(h) / static_cast<uint32_t>(w));
}

uint32_t Level(uint32_t pixel) {
  return ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3;
}

double LitShare(const d3dx::ArgbImage& picture) {
  const auto lit =
      std::ranges::count_if(picture.pixels, [](uint32_t p) { return Level(p) > LitLevel; });
  return static_cast<double>(lit) / static_cast<double>(picture.pixels.size());
}

// The mean difference of two pictures' block averages, 0 to 255.
double Difference(const d3dx::ArgbImage& a, const d3dx::ArgbImage& b) {
  const d3dx::ArgbImage coarseA = Resized(a, a.width / Block, a.height / Block);
  const d3dx::ArgbImage coarseB = Resized(b, b.width / Block, b.height / Block);
  double sum = 0;
  for (size_t k = 0; k < coarseA.pixels.size(); ++k)
    sum += std::abs(static_cast<int>(Level(coarseA.pixels[k])) -
                    static_cast<int>(Level(coarseB.pixels[k])));
  return sum / static_cast<double>(coarseA.pixels.size());
}

// The ground's height at a world place, from the finest tile that holds it (bilinear), or nothing.
std::optional<float> GroundAt(float x, float z) {
  for (size_t k = 0; k < LandTiles.size(); ++k) {
    if (!LandTiles[k]) continue;
    const engine::HeightGrid& grid = LandTiles[k]->Grid();
    const Vector3 at = LandTilePosition[k], scale = LandTileScale[k];
    const float c = (x - at.x) / (grid.spacing * scale.x);
    const float r = (z - at.z) / (grid.spacing * scale.z);
    if (!(c >= 0 && r >= 0 && c < static_cast<float>(grid.columns - 1) &&
          r < static_cast<float>(grid.rows - 1)))
      continue;
    const auto c0 = static_cast<uint32_t>(c), r0 = static_cast<uint32_t>(r);
    const float fc = c - static_cast<float>(c0), fr = r - static_cast<float>(r0);
    const float h = (grid.At(c0, r0) * (1 - fc) + grid.At(c0 + 1, r0) * fc) * (1 - fr) +
                    (grid.At(c0, r0 + 1) * (1 - fc) + grid.At(c0 + 1, r0 + 1) * fc) * fr;
    return at.y + h * scale.y;
  }
  return std::nullopt;
}

// The site's relief about the landing target, side pixels square, north up, lit from the east at
// 20 degrees (higher than the landing's sun, so that the shapes read), the target marked.
d3dx::ArgbImage Relief(uint32_t side) {
  d3dx::ArgbImage relief(side, side, Grey(0));
  const float perPixel = 2 * ReliefReach / static_cast<float>(side);
  constexpr float Elevation = 20 * static_cast<float>(Pi) / 180;
  const float sunX = std::cos(Elevation), sunY = std::sin(Elevation);
  const auto place = [&](uint32_t px, uint32_t py) {
    return std::array<float, 2>{
        LandingSpot.EastWest +
            (static_cast<float>(px) + 0.5f - static_cast<float>(side) / 2) * perPixel,
        LandingSpot.NorthSouth -
            (static_cast<float>(py) + 0.5f - static_cast<float>(side) / 2) * perPixel};
  };
  for (uint32_t py = 0; py < side; ++py)
    for (uint32_t px = 0; px < side; ++px) {
      const auto [x, z] = place(px, py);
      const auto h = GroundAt(x, z), east = GroundAt(x + perPixel, z),
                 north = GroundAt(x, z + perPixel);
      if (!h || !east || !north) continue;
      // The ground's normal, (-dh/dx, 1, -dh/dz) unnormalised, against the sun from +x.
      const float dx = (*east - *h) / perPixel, dz = (*north - *h) / perPixel;
      const float light = (dx * -sunX + sunY) / std::sqrt(dx * dx + dz * dz + 1);
      relief.At(px, py) = Grey(
          static_cast<uint32_t>(std::clamp(40.0f + 215.0f * light / sunY * 0.5f, 0.0f, 255.0f)));
    }
  const float middle = static_cast<float>(side) / 2;
  Line(relief, middle - 8, middle, middle + 8, middle, 2, Argb(255, 40, 40));
  Line(relief, middle, middle - 8, middle, middle + 8, 2, Argb(255, 40, 40));
  // The Surveyor's place, where the scenario stands it, ringed in yellow.
  if (MissionType == 12)
    Ring(relief, middle + (SurveyorPosition.x - LandingSpot.EastWest) / perPixel,
         middle - (SurveyorPosition.z - LandingSpot.NorthSouth) / perPixel, 4, 6,
         Argb(255, 220, 40));
  return relief;
}

class SiteViews : public journey::Journey {
 protected:
  void SetUp() override {
    EngineBackendMaker = [] { return engine::MakeLibraryBackend(engine::GlDirect3D()); };
    SetFontFile(MAROVIN_GENERATOR_FONT);
    Journey::SetUp();
  }
  // Approach P64 from the launcher, flown by the guidance: the commander's window view as the LM
  // passes 1,000 ft; then the LM standing upright where the guidance sets it down, a little short
  // of the target (flying on to the touchdown would cost the rasteriser minutes more), seen from
  // Spot View 1 where the site's orbit puts it.
  void FlyTheApproach(const Site& site, d3dx::ArgbImage& cockpit, d3dx::ArgbImage& ground) {
    StartPastTheFlyby(site.mission, "Approach P64");
    Do("the frame rate and the view", [] {
      journey::PaceFrames(FlightFrameRate);
      SelectView(VirtualView1);
    });
    WaitFor(
        "1,000 ft", [] { return AltitudeAboveGround <= WindowFeet; }, 120s);
    Do("the cockpit's picture", [&cockpit] { cockpit = Picture(); });
    // On the ground where it stands, which lies off the target's levelled ground.
    const auto stand = [] {
      const float x = LandingSpot.EastWest + ApproachTouchdown, z = LandingSpot.NorthSouth;
      const double under = GroundAt(x, z).value_or(LevelledGround);
      LMPosition = {x, under + PivotAboveFootpads + StandClear, z};
      LMVelocity = {0, 0, 0};
    };
    // The flight begun again, the LM upright as at its start, and held there.
    StartFlying();
    Fly(250ms, stand);
    Do("Spot View 1 turned to the landmark", [&site] {
      CameraOrbitYaw = site.yaw;
      CameraOrbitPitch = site.pitch;
      CameraOrbitDistance = site.distance;
      SelectView(SpotView1);
    });
    Fly(1s, stand);
    Do("the ground's picture", [&ground] { ground = Picture(); });
  }
  static constexpr double LevelledGround = 5;  // world units, the height every target lies at
  static constexpr double PivotAboveFootpads = 7.9;
  // Held just clear of the ground: a tilted LM's lowest footpad in it would be a crash.
  static constexpr double StandClear = 5 / 1.45;
};

TEST_F(SiteViews, EachSiteLooksLikeItsPlace) {
  struct Row {
    d3dx::ArgbImage cockpit, ground, relief;
  };
  std::array<Row, std::size(Sites)> rows;
  for (size_t s = 0; s < std::size(Sites); ++s) {
    FlyTheApproach(Sites[s], rows[s].cockpit, rows[s].ground);
    Do("the relief", [&relief = rows[s].relief] { relief = Relief(Cell * 3 / 4); });
    LeaveFlight();
  }
  Quit();
  Run();

  const uint32_t height = rows[0].cockpit.height;
  ASSERT_GT(height, 0u);
  const uint32_t rowHeight = height + LabelHeight;
  d3dx::ArgbImage sheet(2 * Cell + height, static_cast<uint32_t>(std::size(Sites)) * rowHeight,
                        Grey(24));
  const auto place = [&sheet](const d3dx::ArgbImage& picture, uint32_t left, uint32_t top) {
    for (uint32_t y = 0; y < picture.height && top + y < sheet.height; ++y)
      for (uint32_t x = 0; x < picture.width; ++x) sheet.At(left + x, top + y) = picture.At(x, y);
  };
  for (size_t s = 0; s < std::size(Sites); ++s) {
    const uint32_t top = static_cast<uint32_t>(s) * rowHeight;
    place(rows[s].cockpit, 0, top);
    place(rows[s].ground, Cell, top);
    place(Resized(rows[s].relief, height, height), 2 * Cell, top);
    const std::string label = std::string(Sites[s].mission) + ": " + Sites[s].window +
                              " at 1,000 ft; " + Sites[s].ground + " on the ground";
    Text(sheet, label, 8, static_cast<float>(top + height + LabelHeight - 9), 15, Grey(230));
  }
  WritePng(MAROVIN_SITE_VIEWS, sheet);

  for (size_t s = 0; s < std::size(Sites); ++s) {
    EXPECT_GT(LitShare(rows[s].cockpit), LeastLitShare) << Sites[s].mission << " at 1,000 ft";
    EXPECT_GT(LitShare(rows[s].ground), LeastLitShare) << Sites[s].mission << " on the ground";
  }
  // Apollo 13 and 14 share the Fra Mauro ground but not their targets on it.
  for (size_t a = 0; a < std::size(Sites); ++a)
    for (size_t b = a + 1; b < std::size(Sites); ++b) {
      EXPECT_GT(Difference(rows[a].cockpit, rows[b].cockpit), 4.0)
          << Sites[a].mission << " and " << Sites[b].mission << " at 1,000 ft";
      EXPECT_GT(Difference(rows[a].ground, rows[b].ground), 4.0)
          << Sites[a].mission << " and " << Sites[b].mission << " on the ground";
    }
}

}  // namespace
