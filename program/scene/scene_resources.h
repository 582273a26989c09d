// The shared engine resources of the scene: the lights, the screen fonts, the render surfaces, the
// explosion billboard and the exhaust emitters. The font and emitter services the main display
// calls (RecreateFonts, CreateExhaustEmitters, StartAscentExhaust) are declared with the flight's
// other scene services.
#pragma once

#include <cstdint>

#include "platform/d3dx/math.h"

// Points the sun light and the sky's sun, with its lens flare, at SiteSun: the sun the mission's
// ground pictures are shaded under. The Orbital loop points the light elsewhere every frame, so
// each flight sets it back.
// Also keeps the landscape tiles' diffuse terms at LandTileDiffuse x GroundDiffuseGain.
void ApplySiteSun();

// The window view surface, the LM's foils' picture of what lies about it: its side, field and far
// plane.
inline constexpr int32_t WindowViewSide = 128;   // pixels
inline constexpr float WindowViewAngle = 90.0f;  // degrees
inline constexpr float WindowViewFar = 5000.0f;  // world units

// Creates the four lights from their records and switches the near point light on.
void CreateLights();
// The near point light's colour as built: the cabin's light, dimmed from the hatch on an EVA,
// is white again for the next flight.
void RestoreNearLight();
// Creates the fonts at sizes scaled by ScreenHeight; called again whenever the window may have
// changed size, each time replacing FontIds.
void CreateFonts();
// The edge of the scene view surface: 256, 512 or 1024 by the screen height, times RenderDetail
// [pixels].
int32_t RenderSurfaceSize();
// The render surfaces of the first scene build, and their changes for a later flight.
void CreateRenderSurfaces();
void RebuildRenderSurfaces();
// The explosion billboard, ExplosionMesh.
void CreateExplosion();
// Sets up the ascent and attitude-jet exhaust emitters; the textures are loaded first.
void InitParticleSystem();
