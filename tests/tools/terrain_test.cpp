// The ground each mission's folder holds, read back as the program reads it: its fine picture
// shows the craters of its heights as pits under the low morning sun, their sunward parts in
// shadow, and its tiles' pictures are equally bright where one lies over another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "platform/engine/height_grid.h"
#include "platform/win/app_path.h"
#include "program/flight/flight_state.h"
#include "program/missions/mission_file.h"
#include "program/missions/missions_state.h"
#include "tests/program/saved_variables.h"
#include "tools/common/canvas.h"
#include "tools/terrain/land_tile_layout.h"
#include "tools/terrain/site_grounds.h"

namespace {

namespace fs = std::filesystem;

// The folders of the missions that have ground.
std::vector<fs::path> GroundFolders() {
  std::vector<fs::path> folders;
  for (const auto& mission : fs::directory_iterator(MAROVIN_PROGRAM_FOLDER "/Missions"))
    if (fs::exists(mission.path() / "Textures" / LandHeightFile(0)))
      folders.push_back(mission.path() / "Textures");
  std::ranges::sort(folders);
  return folders;
}

float Tone(const ArgbImage& picture, uint32_t x, uint32_t y) {
  return static_cast<float>((picture.At(x, y) >> 8) & 0xFF);
}

// The mean tone of the picture's square of pixels from `first` to `last`, both included.
double MeanTone(const ArgbImage& picture, uint32_t first, uint32_t last) {
  double sum = 0;
  for (uint32_t y = first; y <= last; ++y)
    for (uint32_t x = first; x <= last; ++x) sum += Tone(picture, x, y);
  const auto side = static_cast<double>(last - first + 1);
  return sum / (side * side);
}

TEST(GroundPicturesTest, CratersCastTheirShadowsUnderAMorningSunFromTheEast) {
  // No landing had the sun higher than this: the ground in shadow under it is in shadow under
  // every site's own sun, lower still.
  const float rise = std::tan(15 * std::numbers::pi_v<float> / 180);
  // Ground this far under the shadow line is well within the shadow [world units].
  constexpr float Within = 1.0f;
  for (const fs::path& folder : GroundFolders()) {
    SCOPED_TRACE(folder.string());
    std::string why;
    const auto grid = engine::ReadHeightGridFile(folder / LandHeightFile(0), &why);
    ASSERT_TRUE(grid) << why;
    const ArgbImage picture = ReadImage(folder / "Land0.jpg");
    // The picture's pixels span the grid's extent, two to a sample's spacing: the four about a
    // sample tell its tone.
    ASSERT_EQ(picture.width, 2 * (grid->columns - 1));
    double shadowSum = 0, sunSum = 0;
    size_t shadowed = 0, sunlit = 0;
    for (uint32_t r = 1; r + 1 < grid->rows; ++r) {
      float line = -std::numeric_limits<float>::max();
      for (uint32_t c = grid->columns - 1; c-- > 1;) {
        const float h = grid->At(c, r);
        line = std::max(line - grid->spacing * rise, h);
        double tone = 0;
        for (uint32_t y : {2 * r - 1, 2 * r})
          for (uint32_t x : {2 * c - 1, 2 * c}) tone += Tone(picture, x, y) / 4;
        // Ground that faces the sun enough to be lit under any of the sites' suns, were nothing
        // in the way.
        const float slope = (grid->At(c + 1, r) - grid->At(c - 1, r)) / (2 * grid->spacing);
        if (line - h > Within && slope < rise / 2) {
          shadowSum += tone;
          ++shadowed;
        } else if (line == h) {
          sunSum += tone;
          ++sunlit;
        }
      }
    }
    const size_t samples = size_t{grid->columns} * grid->rows;
    EXPECT_GT(shadowed, samples / 1000) << "too few craters deep enough to cast a shadow";
    ASSERT_GT(sunlit, samples / 2);
    EXPECT_LT(shadowSum / static_cast<double>(shadowed),  // dark, not merely shaded
              0.35 * sunSum / static_cast<double>(sunlit));
  }
}

TEST(GroundPicturesTest, ACoarserPictureIsAsBrightAsTheFinerWhereThatLies) {
  for (const fs::path& folder : GroundFolders()) {
    SCOPED_TRACE(folder.string());
    std::vector<ArgbImage> pictures;
    for (int k = 0; k < 3; ++k)
      pictures.push_back(ReadImage(folder / ("Land" + std::to_string(k) + ".jpg")));
    for (size_t k = 1; k < pictures.size(); ++k) {
      SCOPED_TRACE(k);
      // Where the finer tile lies in the coarser one's picture.
      const TileLayout& tile = LandTileLayout[k];
      const TileLayout& finer = LandTileLayout[k - 1];
      const float pixel = tile.Extent() / static_cast<float>(pictures[k].width);
      const auto first = static_cast<uint32_t>(std::lround((finer.x - tile.x) / pixel));
      const auto last = first + static_cast<uint32_t>(std::lround(finer.Extent() / pixel)) - 1;
      ASSERT_EQ(finer.x - tile.x, finer.z - tile.z);
      const double fine = MeanTone(pictures[k - 1], 0, pictures[k - 1].width - 1);
      EXPECT_NEAR(MeanTone(pictures[k], first, last), fine, 0.015 * fine);
    }
  }
}

// The flight lights the LM and places the sky's sun by the sun each ground's pictures were
// shaded under, as the generator wrote it beside them.
TEST(GroundPicturesTest, EachGroundTellsTheFlightTheSunItsPicturesAreShadedUnder) {
  SavedVariables mission(MissionName, SiteSun);
  const std::string programFolder = win::AppPath();
  win::SetAppPath(MAROVIN_PROGRAM_FOLDER);
  for (const fs::path& folder : GroundFolders()) {
    MissionName = folder.parent_path().filename().string();
    SCOPED_TRACE(MissionName);
    SiteSun = {};
    LoadSiteSun();
    EXPECT_FLOAT_EQ(SiteSun.elevation, SiteGroundFor(MissionName).sunElevation);
    EXPECT_FLOAT_EQ(SiteSun.azimuth, DefaultSun.azimuth);
  }
  win::SetAppPath(programFolder);
}

// The ground's detail picture is laid edge to edge every few cells of every tile: each edge must
// run on into the opposite one as the picture runs on from one row to the next, or a seam runs
// straight across the ground every few cells, and under the LM where one passes by it.
TEST(GroundPicturesTest, TheGroundDetailRunsOnAcrossItsEdges) {
  const ArgbImage detail =
      ReadImage(fs::path(MAROVIN_PROGRAM_FOLDER) / "Textures/lunartexture.png");
  const uint32_t w = detail.width, h = detail.height;
  // The mean step in tone from each row to the next, the last to the first apart; the same for
  // the columns.
  double rows = 0, columns = 0, acrossRows = 0, acrossColumns = 0;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const double right = std::abs(Tone(detail, x, y) - Tone(detail, (x + 1) % w, y));
      const double down = std::abs(Tone(detail, x, y) - Tone(detail, x, (y + 1) % h));
      (x + 1 == w ? acrossColumns : columns) += right;
      (y + 1 == h ? acrossRows : rows) += down;
    }
  rows /= static_cast<double>(w) * (h - 1);
  columns /= static_cast<double>(h) * (w - 1);
  acrossRows /= w;
  acrossColumns /= h;
  EXPECT_LT(acrossRows, 1.5 * rows + 0.5);
  EXPECT_LT(acrossColumns, 1.5 * columns + 0.5);
}

}  // namespace
