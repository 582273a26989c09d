#include "tools/terrain/ground_surface.h"

#include <array>
#include <limits>

#include "tools/common/canvas.h"

namespace {

// A crater shows as a bowl on a grid only if its radius spans this many samples: a smaller one
// falls between the samples, which then catch its rim and not its floor, and it reads as a lump.
constexpr float SamplesPerRadius = 1.5f;
// A crater reads as a pit in a picture, its shadow and its lit wall each some pixels wide, when
// its radius spans this many pixels; a smaller one is a speck.
constexpr float PixelsPerRadius = 3;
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

}  // namespace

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

namespace {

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

}  // namespace

float EllipseRadius(float cx, float cz, float rx, float rz, float angle, float x, float z) {
  const float dx = x - cx, dz = z - cz;
  const float c = std::cos(angle), s = std::sin(angle);
  const float u = (dx * c + dz * s) / rx, v = (-dx * s + dz * c) / rz;
  return std::sqrt(u * u + v * v);
}

float MountainHeight(const Mountain& m, float x, float z, unsigned seed) {
  const float plain = EllipseRadius(m.x, m.z, m.rx, m.rz, m.angle, x, z);
  if (plain * 0.8f >= 1) return 0;  // beyond the widest outline the noise gives it
  const float outline = FractalNoise(x / 2500 + 3, z / 2500 + 3, 4, seed + 400);
  const float q = plain * (0.8f + 0.4f * outline);
  if (q >= 1) return 0;
  const float gullies = 0.9f + 0.2f * FractalNoise(x / 1500, z / 1500, 3, seed + 500);
  return m.height * (1 - q * q) * (1 - q * q) * gullies;
}

namespace {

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

}  // namespace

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

namespace {

// The ground's broad forms at x, z: relief, ridges, massifs, rilles and scarps.
float BroadHeightAt(const Ground& g, float x, float z) {
  const SiteGround& site = *g.site;
  float h = g.lift + Relief(site, x, z) + RidgeHeight(site.ridges, x, z, site.seed);
  for (const Mountain& m : g.mountains) h += MountainHeight(m, x, z, site.seed);
  for (const Rille& rille : site.rilles) h -= RilleDepth(rille, x, z);
  for (const Scarp& scarp : site.scarps) h += ScarpHeight(scarp, x, z);
  return h;
}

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
    const auto [c0, c1] =
        SamplesWithin(x, reach + tile.spacing, tile.x, tile.spacing, tile.samples);
    const auto [r0, r1] =
        SamplesWithin(z, reach + tile.spacing, tile.z, tile.spacing, tile.samples);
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

}  // namespace

float SiteHeightAt(const Ground& g, float x, float z, bool boulders) {
  return BroadHeightAt(g, x, z) + NamedHeightAt(g, x, z, boulders);
}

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
