// make_terrain FOLDER MOON_MAP MISSION: writes a mission's ground into its "Textures" folder: the
// three height grids temp0.ht to temp2.ht and their pictures Land0.jpg to Land2.jpg.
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
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <limits>
#include <numbers>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/height_grid.h"
#include "platform/win/byte_writer.h"
#include "program/missions/missions_state.h"
#include "tools/common/canvas.h"
#include "tools/common/elapsed.h"
#include "tools/terrain/land_tile_layout.h"
#include "tools/terrain/site_grounds.h"

namespace {

namespace fs = std::filesystem;
constexpr float Pi = std::numbers::pi_v<float>;

struct Crater {
  float x, z, radius;
};

struct Ground {
  const SiteGround* site = nullptr;
  float lift = 0;                   // world units added to the whole ground
  std::vector<Mountain> mountains;  // the site's, and its far ones brought to the coarse tile's rim
  std::vector<Crater> craters;      // largest first
  std::vector<Crater> boulders;     // about the named craters, each a mound of that radius
};

// Each tile's picture, square, this many pixels a side.
constexpr uint32_t PictureSide = 1024;
// A crater shows as a bowl on a grid only if its radius spans this many samples: a smaller one
// falls between the samples, which then catch its rim and not its floor, and it reads as a lump.
constexpr float SamplesPerRadius = 1.5f;
constexpr float PictureSpacing(const TileLayout& tile) { return tile.Extent() / PictureSide; }
// A crater reads as a pit in a picture, its shadow and its lit wall each some pixels wide, when
// its radius spans this many pixels; a smaller one is a speck.
constexpr float PixelsPerRadius = 3;
// The JPEG quality of each tile's picture: the coarser ones are seen magnified and filtered,
// where the finer steps of their tones are lost.
constexpr std::array<int, LandTileLayout.size()> PictureQuality = {80, 70, 70};
// The smallest crater, world units: the finest grid holds it, as the ground the LM stands on.
constexpr float SmallestCrater = LandTileLayout[0].spacing * SamplesPerRadius;
constexpr float LargestCrater = 700.0f;
constexpr float CraterDensity = 0.007f;  // craters wider than r per square world unit: this / r^2
constexpr float CraterReach = 2.5f;      // radii beyond which a crater changes nothing
constexpr float RandomCraterDepth = 0.09f;  // of the diameter: old, worn craters
// The craters only the fine tile's grid holds, a few metres wide, are this many times as many as
// the larger ones' power law gives: the maria are saturated with them, and the crews stood among
// them.
constexpr float SmallCraterAbundance = 8;
constexpr float LargestSmallCrater = LandTileLayout[1].spacing * SamplesPerRadius;

// The length of (dx, dz): the heights' inner loops need neither hypot's care for overflow nor its
// time.
float Distance(float dx, float dz) { return std::sqrt(dx * dx + dz * dz); }

float Smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Whether a crater of that radius at x, z would reach into a spot's crater-free ground.
bool ReachesClearGround(const SiteGround& site, float x, float z, float radius) {
  return std::ranges::any_of(site.spots, [&](const LevelledSpot& spot) {
    const float along = std::clamp(x - spot.x, 0.0f, spot.shortfall);
    return std::hypot(x - spot.x - along, z - spot.z) < spot.clear + radius * 1.5f;
  });
}

// The widest tile whose spacing, times perRadius, is no wider than a crater of radius r.
const TileLayout& WidestShowing(float r, float (*spacing)(const TileLayout&), float perRadius) {
  const TileLayout* widest = &LandTileLayout[0];
  for (const TileLayout& tile : LandTileLayout)
    if (spacing(tile) * perRadius <= r) widest = &tile;
  return *widest;
}

// Whether a random crater would land on a named one or its rim and ejecta, large enough to spoil
// its shape: the site's landmarks are known by their outlines, and a crew found them whole.
bool Overprints(const SiteGround& site, const Crater& crater) {
  return std::ranges::any_of(site.craters, [&](const NamedCrater& named) {
    return crater.radius > 0.1f * named.radius &&
           std::hypot(crater.x - named.x, crater.z - named.z) < 1.5f * named.radius + crater.radius;
  });
}

// The crater field, in bands of radius, each band's number from the power law. A band is laid
// over the widest tile whose grid holds its craters, and then, beyond that, over the widest whose
// picture still shows them: the coarser grids do not hold the smaller craters, but their pictures
// show the same crater field as the finer tiles', so that no edge shows where a finer tile
// begins. The craters beyond take their own run of the hash, so that the ground the grids hold
// does not change with what the pictures show.
void PlaceCraters(Ground& ground) {
  const SiteGround& site = *ground.site;
  const float density = CraterDensity * (0.6f + 0.8f * site.roughness);
  constexpr uint32_t FirstBeyond = 1u << 24;  // the run of the craters only the pictures show
  uint32_t index = 0, beyond = FirstBeyond;
  for (float r0 = LargestCrater / 2; r0 * 2 > SmallestCrater; r0 /= 2) {
    const float r1 = r0 * 2;
    const float margin = r1 * CraterReach;
    const float abundance = r1 < LargestSmallCrater ? SmallCraterAbundance : 1;
    // Over the square of the region, and its margin, less that of `within` (none: nothing).
    const auto scatter = [&](const TileLayout& region, const TileLayout* within, uint32_t& run) {
      const float extent = region.Extent() + 2 * margin;
      const float x0 = region.x - margin, z0 = region.z - margin;
      const double count = abundance * density * extent * extent * (1 / (r0 * r0) - 1 / (r1 * r1));
      for (uint32_t k = 0; k < static_cast<uint32_t>(count); ++k, ++run) {
        const auto i = static_cast<int32_t>(run);
        const Crater crater{x0 + extent * Hash01(i, 0, site.seed),
                            z0 + extent * Hash01(i, 1, site.seed),
                            std::max(SmallestCrater, r0 * std::pow(2.0f, Hash01(i, 2, site.seed)))};
        const bool inside = within != nullptr && crater.x >= within->x - margin &&
                            crater.x < within->x + within->Extent() + margin &&
                            crater.z >= within->z - margin &&
                            crater.z < within->z + within->Extent() + margin;
        if (!inside && !ReachesClearGround(site, crater.x, crater.z, crater.radius) &&
            !Overprints(site, crater))
          ground.craters.push_back(crater);
      }
    };
    const TileLayout& held = WidestShowing(
        r1, [](const TileLayout& tile) { return tile.spacing; }, SamplesPerRadius);
    const TileLayout& shown = WidestShowing(r1, PictureSpacing, PixelsPerRadius);
    scatter(held, nullptr, index);
    if (&shown != &held) scatter(shown, &held, beyond);
  }
}

// A crater's height change at distance d from its centre: a bowl `depth` (a fraction of the
// diameter) deep from the rim's crest, the rim raised a fifth of that above the ground around, its
// ejecta thinning outward. Bowl and ejecta meet in a rounded crest, so that no ring of kinked
// slopes shows.
float CraterProfile(float d, float r, float depth) {
  const float q = d / r;
  const float bowl = 2 * depth * r, rim = 0.2f * bowl;
  const float t = Smoothstep(0.85f, 1.15f, q);
  const float inside = t < 1 ? rim - bowl * (1 - q * q) : 0;
  const float near = std::max(q, 0.5f);
  const float outside = t > 0 ? rim / (near * near * near) *
                                    std::min(1.0f, std::max(0.0f, 1 - (q - 1) / (CraterReach - 1)))
                              : 0;
  return inside * (1 - t) + outside * t;
}

// The gentle relief: value noise of a few octaves, in world units, without the lift.
float Relief(const SiteGround& site, float x, float z) {
  const float amplitude = 8 + 70 * site.roughness;
  return amplitude * (FractalNoise(x / 3000 + 50, z / 3000 + 50, 5, site.seed + 100) - 0.5f) * 2;
}

// How far into an ellipse x, z lies: 0 in its middle, 1 on its outline.
float EllipseRadius(float cx, float cz, float rx, float rz, float angle, float x, float z) {
  const float dx = x - cx, dz = z - cz;
  const float c = std::cos(angle), s = std::sin(angle);
  const float u = (dx * c + dz * s) / rx, v = (-dx * s + dz * c) / rz;
  return std::sqrt(u * u + v * v);
}

// A massif's height: a broad dome whose outline the noise makes irregular and whose flanks it
// gullies.
float MountainHeight(const Mountain& m, float x, float z, unsigned seed) {
  const float plain = EllipseRadius(m.x, m.z, m.rx, m.rz, m.angle, x, z);
  if (plain * 0.8f >= 1) return 0;  // beyond the widest outline the noise gives it
  const float outline = FractalNoise(x / 2500 + 3, z / 2500 + 3, 4, seed + 400);
  const float q = plain * (0.8f + 0.4f * outline);
  if (q >= 1) return 0;
  const float gullies = 0.9f + 0.2f * FractalNoise(x / 1500, z / 1500, 3, seed + 500);
  return m.height * (1 - q * q) * (1 - q * q) * gullies;
}

// How far x, z lies from the rille's middle line.
float RilleOffset(const Rille& rille, float x, float z) {
  float nearest = std::numeric_limits<float>::max();
  for (size_t k = 1; k < rille.path.size(); ++k) {
    const GroundPoint a = rille.path[k - 1], b = rille.path[k];
    const float ux = b.x - a.x, uz = b.z - a.z;
    const float t = std::clamp(((x - a.x) * ux + (z - a.z) * uz) / (ux * ux + uz * uz), 0.0f, 1.0f);
    nearest = std::min(nearest, Distance(x - a.x - t * ux, z - a.z - t * uz));
  }
  return nearest;
}

// A rille's floor a quarter of its width across, its walls steep.
float RilleDepth(const Rille& rille, float x, float z) {
  const float q = RilleOffset(rille, x, z) / rille.halfWidth;
  return q >= 1 ? 0 : rille.depth * (1 - Smoothstep(0.25f, 1, q));
}

// How much a scarp raises the ground at x, z.
float ScarpHeight(const Scarp& scarp, float x, float z) {
  const float dx = x - scarp.x, dz = z - scarp.z;
  const float c = std::cos(scarp.angle), s = std::sin(scarp.angle);
  const float along = std::abs(dx * c + dz * s), left = -dx * s + dz * c;
  return scarp.height * Smoothstep(-scarp.width / 2, scarp.width / 2, left) *
         (1 - Smoothstep(0.4f * scarp.length, 0.5f * scarp.length, along));
}

float RidgeHeight(const Ridges& ridges, float x, float z, unsigned seed) {
  if (ridges.height == 0) return 0;
  const float c = std::cos(ridges.angle), s = std::sin(ridges.angle);
  const float along = x * c + z * s;
  // Crests that wander and break off, not a ploughed field.
  const float wander = FractalNoise(along / (4 * ridges.spacing), 5, 3, seed + 610) - 0.5f;
  const float across = -x * s + z * c + 2 * ridges.spacing * wander;
  const float crest = 0.5f + 0.5f * std::cos(2 * Pi * across / ridges.spacing);
  const float strength = Smoothstep(
      0.3f, 0.7f, FractalNoise(x / (3 * ridges.spacing), z / (3 * ridges.spacing), 2, seed + 600));
  return ridges.height * crest * crest * strength;
}

// The boulders strewn about the named craters' rims, each a low mound a few metres wide.
std::vector<Crater> Boulders(const SiteGround& site) {
  std::vector<Crater> boulders;
  const unsigned seed = site.seed;
  for (const NamedCrater& crater : site.craters)
    for (int k = 0; k < crater.boulders; ++k) {
      const float angle = 2 * Pi * Hash01(k, 10, seed);
      const float d = crater.radius * (0.8f + 0.9f * Hash01(k, 11, seed) * Hash01(k, 12, seed));
      boulders.push_back({crater.x + d * std::cos(angle), crater.z + d * std::sin(angle),
                          3 + 5 * Hash01(k, 13, seed) * Hash01(k, 14, seed)});
    }
  return boulders;
}

// A far massif as seen from the first landing point, shrunk toward it until its far side meets the
// coarse tile's edge: the same bearing, angular width and angular height.
Mountain AtCoarseRim(const SiteGround& site, const Mountain& m) {
  const TileLayout& coarse = LandTileLayout.back();
  const float ox = site.spots.front().x, oz = site.spots.front().z;
  const float dx = m.x - ox, dz = m.z - oz, distance = std::hypot(dx, dz);
  // How far the ray from the landing point toward the massif runs before leaving the tile.
  const auto reach = [&](float d, float origin, float low) {
    if (d == 0) return std::numeric_limits<float>::max();
    return ((d > 0 ? low + coarse.Extent() : low) - origin) / d;
  };
  const float edge =
      std::min(reach(dx / distance, ox, coarse.x), reach(dz / distance, oz, coarse.z));
  const float s = edge / (distance + std::max(m.rx, m.rz));
  return {ox + dx * s, oz + dz * s, m.rx * s, m.rz * s, m.angle, m.height * s};
}

// The ground's broad forms at x, z: relief, ridges, massifs, rilles and scarps, none of which
// changes much over BroadSpacing.
float BroadHeightAt(const Ground& g, float x, float z) {
  const SiteGround& site = *g.site;
  float h = g.lift + Relief(site, x, z) + RidgeHeight(site.ridges, x, z, site.seed);
  for (const Mountain& m : g.mountains) h += MountainHeight(m, x, z, site.seed);
  for (const Rille& rille : site.rilles) h -= RilleDepth(rille, x, z);
  for (const Scarp& scarp : site.scarps) h += ScarpHeight(scarp, x, z);
  return h;
}
constexpr float BroadSpacing = 16;  // world units

// What a named crater adds to the ground at dx, dz from its middle, out to its reach.
float NamedCraterReach(const NamedCrater& crater) { return crater.radius * CraterReach; }
float NamedCraterHeight(const NamedCrater& crater, float dx, float dz) {
  const float d = Distance(dx, dz);
  return d < NamedCraterReach(crater) ? CraterProfile(d, crater.radius, crater.depth) : 0;
}

// What a boulder's mound adds at dx, dz from its middle, out to its radius.
float BoulderHeight(const Crater& boulder, float dx, float dz) {
  const float q = Distance(dx, dz) / boulder.radius;
  return q < 1 ? 0.8f * boulder.radius * (1 - q * q) : 0;
}

// What the named craters, and with `boulders` their boulders, add to the ground at x, z.
float NamedHeightAt(const Ground& g, float x, float z, bool boulders) {
  float h = 0;
  for (const NamedCrater& crater : g.site->craters)
    h += NamedCraterHeight(crater, x - crater.x, z - crater.z);
  if (boulders)
    for (const Crater& b : g.boulders) h += BoulderHeight(b, x - b.x, z - b.z);
  return h;
}

// The first and last of a row of `samples` samples, `spacing` apart from `origin`, that lie
// within `reach` of `centre`.
std::array<int, 2> SamplesWithin(float centre, float reach, float origin, float spacing,
                                 uint32_t samples) {
  const int lo = static_cast<int>(std::ceil((centre - reach - origin) / spacing));
  const int hi = static_cast<int>(std::floor((centre + reach - origin) / spacing));
  return {std::max(lo, 0), std::min(hi, static_cast<int>(samples) - 1)};
}

// NamedHeightAt on every sample of a tile's grid, each feature worked out only about itself: a
// boulder covers a few samples of the hundreds of thousands. The features are added in the same
// order, so each sample's sum is the same to the bit.
std::vector<float> NamedHeights(const Ground& g, const TileLayout& tile, bool boulders) {
  std::vector<float> heights(size_t{tile.samples} * tile.samples);
  const auto add = [&](float x, float z, float reach, const auto& height) {
    // A sample more on each side: the feature's own test of its reach decides.
    const auto [c0, c1] = SamplesWithin(x, reach + tile.spacing, tile.x, tile.spacing, tile.samples);
    const auto [r0, r1] = SamplesWithin(z, reach + tile.spacing, tile.z, tile.spacing, tile.samples);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        heights[static_cast<size_t>(r) * tile.samples + static_cast<size_t>(c)] +=
            height(tile.x + static_cast<float>(c) * tile.spacing - x,
                   tile.z + static_cast<float>(r) * tile.spacing - z);
  };
  for (const NamedCrater& crater : g.site->craters)
    add(crater.x, crater.z, NamedCraterReach(crater),
        [&](float dx, float dz) { return NamedCraterHeight(crater, dx, dz); });
  if (boulders)
    for (const Crater& b : g.boulders)
      add(b.x, b.z, b.radius, [&](float dx, float dz) { return BoulderHeight(b, dx, dz); });
  return heights;
}

// The ground at x, z before the spots are levelled: its broad forms and the named craters with
// their boulders (the random craters are added per tile).
float SiteHeightAt(const Ground& g, float x, float z, bool boulders) {
  return BroadHeightAt(g, x, z) + NamedHeightAt(g, x, z, boulders);
}

// f(column, row) on every sample of a square grid `samples` a side (two or more), worked out every
// `step` samples and bilinearly between them: for what changes little over that many samples.
template <typename F>
std::vector<float> Interpolated(uint32_t samples, uint32_t step, F f) {
  const uint32_t cells = (samples - 2) / step + 1;  // of the lattice along a side, past the last
  const uint32_t across = cells + 1;
  std::vector<float> lattice(size_t{across} * across);
  for (uint32_t j = 0; j < across; ++j)
    for (uint32_t i = 0; i < across; ++i)
      lattice[size_t{j} * across + i] =
          f(static_cast<float>(i * step), static_cast<float>(j * step));
  std::vector<float> values(size_t{samples} * samples);
  const float share = 1 / static_cast<float>(step);
  for (uint32_t r = 0; r < samples; ++r) {
    const uint32_t j = std::min(r / step, cells - 1);
    const float v = static_cast<float>(r - j * step) * share;
    for (uint32_t c = 0; c < samples; ++c) {
      const uint32_t i = std::min(c / step, cells - 1);
      const float u = static_cast<float>(c - i * step) * share;
      const float* near = &lattice[size_t{j} * across + i];
      const float* far = near + across;
      const float top = near[0] + (near[1] - near[0]) * u;
      const float bottom = far[0] + (far[1] - far[0]) * u;
      values[size_t{r} * samples + c] = top + (bottom - top) * v;
    }
  }
  return values;
}

// The ground's heights on one tile's grid, with the craters no smaller than its samples show.
engine::HeightGrid Heights(const Ground& g, const TileLayout& tile) {
  const SiteGround& site = *g.site;
  engine::HeightGrid grid;
  grid.columns = grid.rows = tile.samples;
  grid.spacing = tile.spacing;
  const bool boulders = tile.spacing <= LandTileLayout[0].spacing;
  const auto step = static_cast<uint32_t>(std::max(1.0f, BroadSpacing / tile.spacing));
  grid.heights = Interpolated(tile.samples, step, [&](float c, float r) {
    return BroadHeightAt(g, tile.x + c * tile.spacing, tile.z + r * tile.spacing);
  });
  const std::vector<float> named = NamedHeights(g, tile, boulders);
  for (size_t k = 0; k < named.size(); ++k) grid.heights[k] += named[k];
  const float smallest = tile.spacing * SamplesPerRadius;
  for (const Crater& crater : g.craters) {
    if (crater.radius < smallest) continue;
    const float reach = crater.radius * CraterReach;
    const auto [c0, c1] = SamplesWithin(crater.x, reach, tile.x, tile.spacing, tile.samples);
    const auto [r0, r1] = SamplesWithin(crater.z, reach, tile.z, tile.spacing, tile.samples);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        const float dx = tile.x + static_cast<float>(c) * tile.spacing - crater.x;
        const float dz = tile.z + static_cast<float>(r) * tile.spacing - crater.z;
        grid.At(static_cast<uint32_t>(c), static_cast<uint32_t>(r)) +=
            CraterProfile(std::sqrt(dx * dx + dz * dz), crater.radius, RandomCraterDepth);
      }
  }
  // A stand at the ground's own height takes the height of the whole ground there.
  std::vector<float> levels;
  for (const LevelledSpot& spot : site.spots) {
    float own = SiteHeightAt(g, spot.x, spot.z, boulders);
    for (const Crater& crater : g.craters)
      if (crater.radius >= smallest)
        own += CraterProfile(std::hypot(spot.x - crater.x, spot.z - crater.z), crater.radius,
                             RandomCraterDepth);
    levels.push_back(spot.height.value_or(own));
  }
  for (uint32_t r = 0; r < tile.samples; ++r)
    for (uint32_t c = 0; c < tile.samples; ++c) {
      const float x = tile.x + static_cast<float>(c) * tile.spacing;
      const float z = tile.z + static_cast<float>(r) * tile.spacing;
      float& h = grid.At(c, r);
      for (size_t k = 0; k < site.spots.size(); ++k) {
        const LevelledSpot& spot = site.spots[k];
        // Level inside the radius, the ground's own slopes growing back gently out to three
        // times as far, so that no ring shows where the level ground meets them.
        const float w =
            1 - Smoothstep(spot.radius, 3 * spot.radius, Distance(x - spot.x, z - spot.z));
        h = h * (1 - w) + levels[k] * w;
      }
      const TileLayout& fine = LandTileLayout[0];
      if (site.ceiling != 0 && x >= fine.x && x <= fine.x + fine.Extent() && z >= fine.z &&
          z <= fine.z + fine.Extent())
        h = std::min(h, site.ceiling);
    }
  return grid;
}
// Lowers the coarse tile wherever the fine one lies under its triangles: each coarse sample comes
// no higher than any fine sample within one coarse plus one fine spacing of it, so every coarse
// triangle lies under the fine surface that covers it.
void KeepUnder(engine::HeightGrid& coarse, const TileLayout& coarseTile,
               const engine::HeightGrid& fine, const TileLayout& fineTile) {
  const float reach = coarseTile.spacing + fineTile.spacing;
  for (uint32_t r = 0; r < coarse.rows; ++r)
    for (uint32_t c = 0; c < coarse.columns; ++c) {
      const float x = coarseTile.x + static_cast<float>(c) * coarseTile.spacing;
      const float z = coarseTile.z + static_cast<float>(r) * coarseTile.spacing;
      const auto [c0, c1] = SamplesWithin(x, reach, fineTile.x, fineTile.spacing, fine.columns);
      const auto [r0, r1] = SamplesWithin(z, reach, fineTile.z, fineTile.spacing, fine.rows);
      float& h = coarse.At(c, r);
      for (int fr = r0; fr <= r1; ++fr)
        for (int fc = c0; fc <= c1; ++fc)
          h = std::min(h, fine.At(static_cast<uint32_t>(fc), static_cast<uint32_t>(fr)) - 0.05f);
    }
}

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
          mapAlbedo[at] *
          (patches[at] + mottling(x, z) + FeatureAlbedo(g, x, z) + steep);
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
    std::cout << "make_terrain: " << site.mission << " " << ground.craters.size() << " craters "
              << elapsed.Text() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "make_terrain: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
