// Each mission's ground as the terrain generator builds it: the landing points the scenarios fly
// to, and the features that make the place recognisable, in world units (x east, z north).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "program/missions/missions_state.h"

// World units are the scenarios' feet / 1.45.
inline constexpr float MetresPerWorldUnit = 1.45f * 0.3048f;

// How far east of the target the guidance sets the LM down from Approach P64 (README), world
// units: there the LM stands where the crew's did.
inline constexpr float ApproachTouchdown = 145;

// A point the scenarios land at or stand something on: the ground is levelled to `height` (none:
// the ground's own height at the point) within `radius`, and kept free of random craters within
// `clear` of the stretch from the point to `shortfall` east of it, where the guidance, flying in
// from the east, touches down short of its target.
struct LevelledSpot {
  float x, z, radius;
  std::optional<float> height;
  float clear;
  float shortfall;
};

// A crater the site is known by. depth is a fraction of the diameter; boulders strew the rim.
struct NamedCrater {
  float x, z, radius, depth;
  int boulders;
  bool rays;  // young and bright, with rays of ejecta
};

// A massif or hill: an ellipse of radii rx, rz turned by `angle` (radians from +x toward +z),
// rising to `height` in its middle.
struct Mountain {
  float x, z, rx, rz, angle, height;
};

struct GroundPoint {
  float x, z;
};

// A sinuous channel along a path of points, `halfWidth` from rim to middle, `depth` deep.
struct Rille {
  std::vector<GroundPoint> path;
  float halfWidth, depth;
};

// A fault scarp: the ground on the left of its trace (through x, z along `angle`, radians from +x
// toward +z) stands `height` above the right, the step `width` wide, fading out `length` / 2 from
// the middle along the trace.
struct Scarp {
  float x, z, angle, length, height, width;
};

// Ground lighter than its surroundings, as an ellipse (as a Mountain's) whose albedo rises by
// `brightness` in its middle.
struct BrightPatch {
  float x, z, rx, rz, angle, brightness;
};

// Ridges across the whole ground, their crests along `angle`, `spacing` apart.
struct Ridges {
  float height, spacing, angle;
};

struct SiteGround {
  std::string_view mission;
  unsigned seed;
  float roughness;  // 0 a smooth mare, 1 rough highlands
  float lift;       // world units added to the whole ground
  float ceiling;    // the fine tile's highest ground, world units (the race course); 0 for none
  float latitude, longitude;  // degrees; where the Moon map gives the ground its albedo
  std::vector<LevelledSpot> spots;
  std::vector<NamedCrater> craters;
  std::vector<Mountain> mountains;
  // Massifs wholly beyond the coarse tile's reach, drawn at its rim as they look from the first
  // landing point: shrunk toward it so that their bearing and their angular width and height stay.
  std::vector<Mountain> farMountains;
  std::vector<Rille> rilles;
  Ridges ridges;
  std::vector<Scarp> scarps;
  std::vector<BrightPatch> patches;
  // Degrees above the eastern horizon, as it stood at the crew's landing.
  float sunElevation = DefaultSun.elevation;
};

// The mission's ground; throws std::runtime_error for a mission it does not know.
const SiteGround& SiteGroundFor(std::string_view mission);
