#include "program/scene/site_sun.h"

#include <cmath>

#include "program/flight/flight_maths.h"

namespace {

// Level ground's share of the sun's light under the sun the ground's light was set for, its rays
// falling 1 in 4: sin (atan (1 / 4)).
constexpr float GroundLightSunShare = 0.24253563f;

}  // namespace

d3dx::D3DXVECTOR3 TowardSun(const SunPlace& sun) {
  const float elevation = sun.elevation * RadiansPerDegreeSingle;
  const float azimuth = sun.azimuth * RadiansPerDegreeSingle;
  return {std::cos(elevation) * std::sin(azimuth), std::sin(elevation),
          std::cos(elevation) * std::cos(azimuth)};
}

float GroundDiffuseGain() { return GroundLightSunShare / TowardSun(SiteSun).y; }
