// Every landing site as the user sees it through the OpenGL device on Mesa's software rasteriser:
// Spot View 1 with the LM held over its landing target at 1,000 ft, then just over the ground. The
// pictures are laid out in site_views.png in the build folder (the site_views target), one row a
// site (Apollo 11 to 17), 1,000 ft on the left and the ground on the right, for a person to look
// the sites over; the journey asks that no two sites look alike.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine_draw/library_backend.h"
#include "program/flight/flight_state.h"
#include "program/scene/views.h"
#include "tests/journeys/journey.h"
#include "tests/platform/d3dx/image_encoders.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* Sites[] = {"Apollo 11", "Apollo 12", "Apollo 13", "Apollo 14",
                                 "Apollo 15", "Apollo 16", "Apollo 17"};
constexpr double PivotAboveFootpads = 7.9;  // world units
constexpr uint32_t Cell = 480;              // pixels across one picture of the sheet

// The back buffer, scaled down to a cell of the sheet by averaging.
d3dx::ArgbImage Picture() {
  const int32_t w = Engine->Width(), h = Engine->Height();
  const std::vector<uint32_t> pixels = Engine->Backend().ReadBackBuffer(w, h);
  const uint32_t cellHeight = Cell * static_cast<uint32_t>(h) / static_cast<uint32_t>(w);
  d3dx::ArgbImage picture(Cell, cellHeight);
  for (uint32_t y = 0; y < cellHeight; ++y)
    for (uint32_t x = 0; x < Cell; ++x) {
      const auto x0 = static_cast<int32_t>(x * static_cast<uint32_t>(w) / Cell);
      const auto y0 = static_cast<int32_t>(y * static_cast<uint32_t>(h) / cellHeight);
      const int32_t x1 =
          std::max(x0 + 1, static_cast<int32_t>((x + 1) * static_cast<uint32_t>(w) / Cell));
      const int32_t y1 =
          std::max(y0 + 1, static_cast<int32_t>((y + 1) * static_cast<uint32_t>(h) / cellHeight));
      std::array<uint32_t, 3> sum{};
      for (int32_t v = y0; v < y1; ++v)
        for (int32_t u = x0; u < x1; ++u) {
          const uint32_t p =
              pixels[static_cast<size_t>(v) * static_cast<size_t>(w) + static_cast<size_t>(u)];
          sum[0] += p >> 16 & 0xFF;
          sum[1] += p >> 8 & 0xFF;
          sum[2] += p & 0xFF;
        }
      const auto n = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
      picture.At(x, y) = 0xFF000000u | (sum[0] / n) << 16 | (sum[1] / n) << 8 | sum[2] / n;
    }
  return picture;
}

// The mean difference of two pictures' pixels, 0 to 255.
double Difference(const d3dx::ArgbImage& a, const d3dx::ArgbImage& b) {
  double sum = 0;
  for (size_t k = 0; k < a.pixels.size(); ++k)
    for (int shift : {16, 8, 0})
      sum += std::abs(static_cast<int>(a.pixels[k] >> shift & 0xFF) -
                      static_cast<int>(b.pixels[k] >> shift & 0xFF));
  return sum / static_cast<double>(a.pixels.size() * 3);
}

class SiteViews : public journey::Journey {
 protected:
  void SetUp() override {
    EngineBackendMaker = [] { return engine::MakeLibraryBackend(engine::GlDirect3D()); };
    Journey::SetUp();
  }
  // The LM held still over the landing target, its footpads `feet` above the levelled ground, for
  // a second, Spot View 1 chosen there, and its picture a second later.
  void LookFrom(double feet, d3dx::ArgbImage& picture) {
    const auto hold = [feet] {
      LMPosition = {LandingSpot.EastWest, LevelledGround + PivotAboveFootpads + feet / WorldScale,
                    LandingSpot.NorthSouth};
      LMVelocity = {0, 0, 0};
    };
    Fly(1s, hold);
    // Chosen where the LM is held and reset (the S key), the view's camera stands level with it
    // at the same distance and bearing at every site.
    Do("Spot View 1", [] { SelectView(SpotView1); });
    Press(engine::scan::kS);  // Reset Spot View
    Fly(1s, hold);
    Do("the picture", [&picture] { picture = Picture(); });
  }
  static constexpr double LevelledGround = 5;  // world units, the height every target lies at
};

TEST_F(SiteViews, EachSiteLooksLikeNoOther) {
  std::array<std::array<d3dx::ArgbImage, 2>, std::size(Sites)> pictures;
  for (size_t s = 0; s < std::size(Sites); ++s) {
    StartPastTheFlyby(Sites[s], "Approach P64");
    LookFrom(1000, pictures[s][0]);
    // Held just clear of the ground: a tilted LM's lowest footpad in it would be a crash.
    LookFrom(5, pictures[s][1]);
    LeaveFlight();
  }
  Quit();
  Run();

  const uint32_t height = pictures[0][0].height;
  ASSERT_GT(height, 0u);
  d3dx::ArgbImage sheet(2 * Cell, static_cast<uint32_t>(std::size(Sites)) * height);
  for (size_t s = 0; s < std::size(Sites); ++s)
    for (size_t k = 0; k < 2; ++k)
      for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < Cell; ++x)
          sheet.At(static_cast<uint32_t>(k) * Cell + x, static_cast<uint32_t>(s) * height + y) =
              pictures[s][k].At(x, y);
  const std::vector<uint8_t> png = d3dx_test::EncodePng(sheet);
  std::ofstream(MAROVIN_SITE_VIEWS, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

  // Apollo 13 and 14 share the Fra Mauro ground but not their targets on it.
  for (size_t a = 0; a < std::size(Sites); ++a)
    for (size_t b = a + 1; b < std::size(Sites); ++b)
      for (size_t k = 0; k < 2; ++k)
        EXPECT_GT(Difference(pictures[a][k], pictures[b][k]), 4.0)
            << Sites[a] << " and " << Sites[b] << (k == 0 ? " at 1,000 ft" : " on the ground");
}

}  // namespace
