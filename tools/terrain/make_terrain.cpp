// make_terrain FOLDER MOON_MAP MISSION: writes a mission's ground into its "Textures" folder: the
// three height grids temp0.ht to temp2.ht, their pictures Land0.jpg to Land2.jpg, and Sun.ini,
// the sun the pictures are shaded under, by which the flight lights the scene.
//
// The ground is one surface in world units: gentle relief (rougher in the highlands), craters whose
// sizes follow a power law (many small, few large), each a bowl with a raised rim and ejecta, and
// the site's own features (site_grounds.cpp): its named craters, massifs, rilles, ridges and
// scarps, and the far massifs brought to the coarse tile's rim as they look from the site. Each
// landing point is levelled under the LM and kept free of random craters there and where the
// guidance touches down short of it. The tiles are levels of detail of that surface, laid out as
// every scenario places them (LandTileLayout below, docs/formats.md): tile 0 fine and small, tile
// 2 coarse and wide, and a coarser tile never rises above a finer one where they overlap, so the
// finer one is the ground there. The pictures shade the whole ground at their own pixels, finer
// than the grids, under the site's low sun from the east, with the shadows that rims and crests
// cast: a crater is a pit with a black crescent on its sunward side; their albedo comes from the
// Moon map round the site's latitude and longitude, with bright ejecta, rays, steep walls and the
// site's lighter ground. No height is exactly 0, the height the program takes for no ground.
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <iostream>
#include <limits>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/height_grid.h"
#include "platform/win/byte_writer.h"
#include "program/missions/missions_state.h"
#include "tools/common/canvas.h"
#include "tools/common/elapsed.h"
#include "tools/terrain/ground_surface.h"
#include "tools/terrain/land_tile_layout.h"
#include "tools/terrain/site_grounds.h"

namespace {

namespace fs = std::filesystem;

// The JPEG quality of each tile's picture: the coarser ones are seen magnified and filtered,
// where the finer steps of their tones are lost.
constexpr std::array<int, LandTileLayout.size()> PictureQuality = {80, 70, 70};

// The Moon map's brightness round the site, relative to the whole map's: dark maria, bright
// highlands. The map has about 4 km to a pixel, so it tells the coarse tile's tones and the site's
// own tone, not the fine tiles' detail.
class MapAlbedo {
 public:
  MapAlbedo(const fs::path& path, const SiteGround& site)
      : map_(ReadImage(path)), latitude_(site.latitude), longitude_(site.longitude) {
    double sum = 0;
    for (uint32_t p : map_.pixels) sum += Luminance(p);
    mean_ = static_cast<float>(sum / static_cast<double>(map_.pixels.size()));
  }
  // At x, z world units from the map's origin, taken as the site's landing point.
  float At(float x, float z) const {
    constexpr float MetresPerDegree = 1737400.0f * Pi / 180;
    const float latitude = latitude_ + z * MetresPerWorldUnit / MetresPerDegree;
    const float longitude =
        longitude_ + x * MetresPerWorldUnit / (MetresPerDegree * std::cos(latitude_ * Pi / 180));
    const float px = (longitude + 180) / 360 * static_cast<float>(map_.width) - 0.5f;
    const float py = (90 - latitude) / 180 * static_cast<float>(map_.height) - 0.5f;
    const auto pixel = [&](int ix, int iy) {
      ix = std::clamp(ix, 0, static_cast<int>(map_.width) - 1);
      iy = std::clamp(iy, 0, static_cast<int>(map_.height) - 1);
      return Luminance(map_.At(static_cast<uint32_t>(ix), static_cast<uint32_t>(iy)));
    };
    const float fx = std::floor(px), fy = std::floor(py);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = px - fx, ty = py - fy;
    const float top = pixel(ix, iy) + (pixel(ix + 1, iy) - pixel(ix, iy)) * tx;
    const float bottom = pixel(ix, iy + 1) + (pixel(ix + 1, iy + 1) - pixel(ix, iy + 1)) * tx;
    return std::clamp((top + (bottom - top) * ty) / mean_, 0.55f, 1.6f);
  }

 private:
  static float Luminance(uint32_t p) {
    return 0.3f * static_cast<float>((p >> 16) & 0xFF) +
           0.59f * static_cast<float>((p >> 8) & 0xFF) + 0.11f * static_cast<float>(p & 0xFF);
  }
  ArgbImage map_;
  float latitude_, longitude_;
  float mean_ = 1;
};

// What the site's features add to the albedo at x, z: fresh ejecta and rays about the young
// craters, a lighter blanket about the others, the massifs' lighter highland rock.
float FeatureAlbedo(const Ground& g, float x, float z) {
  const SiteGround& site = *g.site;
  float extra = 0;
  for (const NamedCrater& crater : site.craters) {
    const float dx = x - crater.x, dz = z - crater.z;
    const float q = Distance(dx, dz) / crater.radius;
    if (!crater.rays) {
      extra += 0.18f * Smoothstep(0.6f, 0.95f, q) * (1 - Smoothstep(1.2f, 2.2f, q));
      continue;
    }
    extra += 0.45f * Smoothstep(0.5f, 0.9f, q) * (1 - Smoothstep(1.1f, 3.0f, q));
    // The rays reach out some twenty radii, as South Ray's to the Apollo 16 site; beyond them, and
    // on the bright blanket inside them, their pattern adds nothing, and its noise is spared.
    const float outside = Smoothstep(1, 1.5f, q), within = 1 - Smoothstep(2, 20, q);
    if (outside == 0 || within == 0) continue;
    const float angle = std::atan2(dz, dx);
    // Rays round the whole circle, their pattern meeting itself where the angle wraps.
    const float turn = (angle + Pi) / (2 * Pi) * 24;
    const float ray = std::pow(ValueNoise(turn, 3, site.seed + 700) * (1 - turn / 24) +
                                   ValueNoise(turn - 24, 3, site.seed + 700) * (turn / 24),
                               3.0f);
    extra += 0.9f * ray * outside * within;
  }
  for (const Mountain& m : g.mountains)
    extra += 0.2f * std::min(1.0f, 3 * MountainHeight(m, x, z, site.seed) / m.height);
  for (const BrightPatch& p : site.patches)
    extra += p.brightness *
             (1 - Smoothstep(0.6f, 1, EllipseRadius(p.x, p.z, p.rx, p.rz, p.angle, x, z)));
  return extra;
}

constexpr float GrainSize = 15;  // world units across the soil's fine mottling

// Pixels beyond each edge of a picture whose ground is worked out too: the slopes at the edge
// pixels, and the shadows the ground just east of the picture casts into it.
constexpr uint32_t PictureMargin = 16;

// How far into the shadow of the ground east of it each sample of a row of heights (west to east,
// `spacing` apart) lies, from 0 (in the sun) to 1 (in shadow): the sun stands due east, so
// one sweep from the east keeps the line that the ground's highest shadow-casting crests draw, and
// a sample under it lies in their shadow. A sample's width of softening keeps the shadows'
// edges from stepping.
std::vector<float> RowShadows(std::span<const float> heights, float spacing, float rise) {
  std::vector<float> shadow(heights.size());
  const float drop = spacing * rise;  // how far the shadow line sinks from one sample to the next
  float line = -std::numeric_limits<float>::max();
  for (size_t c = heights.size(); c-- > 0;) {
    line = std::max(line - drop, heights[c]);
    shadow[c] = std::clamp((line - heights[c]) / drop, 0.0f, 1.0f);
  }
  return shadow;
}

constexpr float LevelLight = 0.65f;  // level ground in the sun
constexpr float ShadowLight = 0.1f;  // ground the sun does not reach, lit by the sunlit about it

// Tile k's picture: the ground's slopes shaded by the low sun, with the shadows its crests and
// crater rims cast; the albedo from the Moon map and the features, with the steep walls lighter,
// where fresh rock shows. The ground is worked out at the picture's own pixels, so a crater a few
// pixels wide keeps its bowl and rim, and every tile's picture shows the same ground.
std::vector<float> Shaded(const Ground& g, size_t k, const MapAlbedo& map) {
  const SiteGround& site = *g.site;
  const TileLayout& tile = LandTileLayout[k];
  const float pixel = PictureSpacing(tile);
  const float start = 0.5f - static_cast<float>(PictureMargin);
  const TileLayout around{tile.x + start * pixel, tile.z + start * pixel,
                          PictureSide + 2 * PictureMargin, pixel};
  const engine::HeightGrid ground = Heights(g, around);
  std::vector<float> tones(size_t{PictureSide} * PictureSide);
  // The map's origin: the site's first landing point, or the fine tile's middle.
  const TileLayout& fine = LandTileLayout[0];
  const float originX = site.spots.empty() ? fine.x + fine.Extent() / 2 : site.spots[0].x;
  const float originZ = site.spots.empty() ? fine.z + fine.Extent() / 2 : site.spots[0].z;
  // The albedo's broad part: the Moon map's and the soil's wide patches.
  const auto step = static_cast<uint32_t>(std::max(1.0f, BroadSpacing / pixel));
  const auto broad = [&](auto f) {
    return Interpolated(PictureSide, step, [&](float c, float r) {
      return f(tile.x + (c + 0.5f) * pixel, tile.z + (r + 0.5f) * pixel);
    });
  };
  const std::vector<float> mapAlbedo =
      broad([&](float x, float z) { return map.At(x - originX, z - originZ); });
  const std::vector<float> patches = broad([&](float x, float z) {
    return 0.75f + 0.35f * FractalNoise(x / 900 + 7, z / 900 + 7, 4, site.seed + 200);
  });
  // The soil's fine mottling, as much as the pixels show of it: none in pixels wider than it,
  // where it would fall between them as noise.
  const float grain = 0.12f * std::max(0.0f, 1 - pixel / GrainSize);
  const auto mottling = [&](float x, float z) {
    return grain > 0 ? grain * (ValueNoise(x / GrainSize, z / GrainSize, site.seed + 300) - 0.5f)
                     : 0.0f;
  };
  const float elevation = site.sunElevation * Pi / 180;
  const float sunX = std::cos(elevation), sunY = std::sin(elevation);
  double levelSum = 0, toneSum = 0;
  for (uint32_t py = 0; py < PictureSide; ++py) {
    const uint32_t r = py + PictureMargin;
    const std::vector<float> shadow =
        RowShadows(std::span(ground.heights).subspan(size_t{r} * ground.columns, ground.columns),
                   pixel, sunY / sunX);
    for (uint32_t px = 0; px < PictureSide; ++px) {
      const uint32_t c = px + PictureMargin;
      const float x = tile.x + (static_cast<float>(px) + 0.5f) * pixel;
      const float z = tile.z + (static_cast<float>(py) + 0.5f) * pixel;
      const float dx = (ground.At(c + 1, r) - ground.At(c - 1, r)) / (2 * pixel);
      const float dz = (ground.At(c, r + 1) - ground.At(c, r - 1)) / (2 * pixel);
      const float n = 1 / std::sqrt(dx * dx + dz * dz + 1);
      // The soil scatters the light back toward the sun: seen down-sun, as the crews saw it, a
      // slope facing the sun is lit only a little more than level ground (Lommel-Seeliger's law
      // with the eye near the sun), and one facing away darkens to its shadow.
      const float lit = std::max(0.0f, (sunY - dx * sunX) * n) / sunY;
      const float light =
          ShadowLight + (LevelLight - ShadowLight) * 2 * lit / (1 + lit) * (1 - shadow[c]);
      const float steep = 0.3f * Smoothstep(0.35f, 0.8f, Distance(dx, dz));
      const size_t at = size_t{py} * PictureSide + px;
      const float albedo =
          mapAlbedo[at] * (patches[at] + mottling(x, z) + FeatureAlbedo(g, x, z) + steep);
      tones[at] = light * albedo * 200.0f;
      levelSum += LevelLight * albedo * 200.0f;
      toneSum += tones[at];
    }
  }
  // As bright on the whole as level ground of its albedo in the sun: the slopes and shadows move
  // the light about, as the eye adapted to the sunlit plain sees them, but do not dim the whole.
  // Without this the lower the sun and the rougher the ground, the darker the site.
  const auto gain = static_cast<float>(levelSum / toneSum);
  for (float& tone : tones) tone *= gain;
  return tones;
}

// The mean tone of the pixels of tile k's picture that lie on `within`.
double MeanTone(const std::vector<float>& tones, size_t k, const TileLayout& within) {
  const TileLayout& tile = LandTileLayout[k];
  const float pixel = PictureSpacing(tile);
  const auto span = [&](float from, float origin) {
    const auto first = static_cast<uint32_t>(std::ceil((from - origin) / pixel - 0.5f));
    const auto last =
        static_cast<uint32_t>(std::floor((from + within.Extent() - origin) / pixel - 0.5f));
    return std::array<uint32_t, 2>{first, std::min(last, PictureSide - 1)};
  };
  const auto [c0, c1] = span(within.x, tile.x);
  const auto [r0, r1] = span(within.z, tile.z);
  double sum = 0;
  for (uint32_t r = r0; r <= r1; ++r)
    for (uint32_t c = c0; c <= c1; ++c) sum += tones[size_t{r} * PictureSide + c];
  return sum / (static_cast<double>(c1 - c0 + 1) * static_cast<double>(r1 - r0 + 1));
}

// A picture as the JPEG holds it, a little warmer than grey.
ArgbImage Picture(const std::vector<float>& tones) {
  ArgbImage image(PictureSide, PictureSide);
  for (uint32_t py = 0; py < PictureSide; ++py)
    for (uint32_t px = 0; px < PictureSide; ++px) {
      const auto v =
          static_cast<uint32_t>(std::clamp(tones[size_t{py} * PictureSide + px], 0.0f, 255.0f));
      image.At(px, py) =
          Argb(v, v, static_cast<uint32_t>(std::min(255.0f, static_cast<float>(v) * 0.97f)));
    }
  return image;
}

// The sun the pictures were shaded under, for the flight to light the scene by.
void WriteSiteSun(const fs::path& path, const SiteGround& site) {
  std::ostringstream text;
  text << "[" << SiteSunSection << "]\r\n"
       << SunElevationKey << "=" << site.sunElevation << "\r\n"
       << SunAzimuthKey << "=" << DefaultSun.azimuth << "\r\n";
  const std::string bytes = text.str();
  if (!win::WriteFileBytes(path,
                           std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())))
    throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_terrain FOLDER MOON_MAP MISSION\n";
    return 2;
  }
  const Elapsed elapsed;
  try {
    const fs::path folder = argv[1];
    Ground ground;
    ground.site = &SiteGroundFor(argv[3]);
    const SiteGround& site = *ground.site;
    ground.boulders = Boulders(site);
    ground.mountains = site.mountains;
    for (const Mountain& far : site.farMountains)
      ground.mountains.push_back(AtCoarseRim(site, far));
    // The whole ground raised or lowered so that the first landing point's own ground lies at
    // its levelled height, which the levelling then barely changes.
    ground.lift = site.lift;
    if (!site.spots.empty() && site.spots[0].height)
      ground.lift +=
          *site.spots[0].height - SiteHeightAt(ground, site.spots[0].x, site.spots[0].z, false);
    PlaceCraters(ground);
    const MapAlbedo map(argv[2], site);
    std::vector<engine::HeightGrid> grids;
    for (const TileLayout& tile : LandTileLayout) grids.push_back(Heights(ground, tile));
    for (size_t k = 1; k < grids.size(); ++k)
      for (size_t finer = 0; finer < k; ++finer)
        KeepUnder(grids[k], LandTileLayout[k], grids[finer], LandTileLayout[finer]);
    // A coarser picture is as bright on average as the finer one where that lies: the finer
    // shows more of the small craters' shadows, and without this a step in brightness showed
    // where its tile begins.
    std::vector<std::vector<float>> pictures;
    for (size_t k = 0; k < LandTileLayout.size(); ++k) {
      pictures.push_back(Shaded(ground, k, map));
      if (k == 0) continue;
      const TileLayout& finer = LandTileLayout[k - 1];
      const auto gain = static_cast<float>(MeanTone(pictures[k - 1], k - 1, finer) /
                                           MeanTone(pictures[k], k, finer));
      for (float& tone : pictures[k]) tone *= gain;
    }
    fs::create_directories(folder);
    for (size_t k = 0; k < grids.size(); ++k) {
      for (float& h : grids[k].heights)
        if (h == 0.0f) h = 0.001f;
      const std::string n = std::to_string(k);
      const fs::path heights = folder / LandHeightFile(static_cast<int>(k));
      if (!win::WriteFileBytes(heights, engine::WriteHeightGrid(grids[k])))
        throw std::runtime_error("cannot write " + heights.string());
      WriteJpeg(folder / ("Land" + n + ".jpg"), Picture(pictures[k]), PictureQuality[k]);
    }
    WriteSiteSun(folder / SiteSunFile, site);
    std::cout << "make_terrain: " << site.mission << " " << ground.craters.size() << " craters "
              << elapsed.Text() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "make_terrain: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
