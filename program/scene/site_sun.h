// Where the mission's sun stands, as a direction, and what it asks of the ground's light: the
// geometry alone, which the lights and the landscape's fading both take.
#pragma once

#include "platform/d3dx/math.h"
#include "program/missions/missions_state.h"

// The unit vector from the ground toward the sun at `sun` (x east, y up, z north).
d3dx::D3DXVECTOR3 TowardSun(const SunPlace& sun);
// The ground pictures carry the shading of their own site's sun and the landscape is lit as level
// ground, so its light from the sun is level ground's, which a lower sun would dim on top of the
// shading the pictures already have. The tiles' diffuse terms are scaled by this to keep level
// ground as bright as under the sun the ground's light was set for, whatever SiteSun is.
float GroundDiffuseGain();
