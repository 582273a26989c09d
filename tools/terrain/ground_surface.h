// The ground a mission's terrain is made of: one surface in world units, the site's features
// (site_grounds.cpp) on gentle relief with a field of random craters, as heights on any grid.
// make_terrain.cpp writes its tiles and shades their pictures.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/engine/height_grid.h"
#include "tools/terrain/land_tile_layout.h"
#include "tools/terrain/site_grounds.h"

inline constexpr float Pi = std::numbers::pi_v<float>;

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
inline constexpr uint32_t PictureSide = 1024;
constexpr float PictureSpacing(const TileLayout& tile) { return tile.Extent() / PictureSide; }

// World units over which the ground's broad forms (relief, ridges, massifs, rilles and scarps)
// change little, so that they are worked out this far apart and interpolated between.
inline constexpr float BroadSpacing = 16;

// The length of (dx, dz): the heights' inner loops need neither hypot's care for overflow nor its
// time.
inline float Distance(float dx, float dz) { return std::sqrt(dx * dx + dz * dz); }

inline float Smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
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

// The crater field, in bands of radius, each band's number from the power law. A band is laid
// over the widest tile whose grid holds its craters, and then, beyond that, over the widest whose
// picture still shows them: the coarser grids do not hold the smaller craters, but their pictures
// show the same crater field as the finer tiles', so that no edge shows where a finer tile
// begins. The craters beyond take their own run of the hash, so that the ground the grids hold
// does not change with what the pictures show.
void PlaceCraters(Ground& ground);

// How far into an ellipse x, z lies: 0 in its middle, 1 on its outline.
float EllipseRadius(float cx, float cz, float rx, float rz, float angle, float x, float z);

// A massif's height: a broad dome whose outline the noise makes irregular and whose flanks it
// gullies.
float MountainHeight(const Mountain& m, float x, float z, unsigned seed);

// The boulders strewn about the named craters' rims, each a low mound a few metres wide.
std::vector<Crater> Boulders(const SiteGround& site);

// A far massif as seen from the first landing point, shrunk toward it until its far side meets the
// coarse tile's edge: the same bearing, angular width and angular height.
Mountain AtCoarseRim(const SiteGround& site, const Mountain& m);

// The ground at x, z before the spots are levelled: its broad forms and the named craters with
// their boulders (the random craters are added per tile).
float SiteHeightAt(const Ground& g, float x, float z, bool boulders);

// The ground's heights on one tile's grid, with the craters no smaller than its samples show.
engine::HeightGrid Heights(const Ground& g, const TileLayout& tile);

// Lowers the coarse tile wherever the fine one lies under its triangles: each coarse sample comes
// no higher than any fine sample within one coarse plus one fine spacing of it, so every coarse
// triangle lies under the fine surface that covers it.
void KeepUnder(engine::HeightGrid& coarse, const TileLayout& coarseTile,
               const engine::HeightGrid& fine, const TileLayout& fineTile);
