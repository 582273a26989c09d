// The passes that draw into the view surface and the cockpit window surfaces, and the markers of
// the historic landing spot.
#pragma once

// Where the frame loops draw ViewSurface's picture over the screen [pixels]: twice as wide as high,
// a wide screen shows it across its whole height, centred; a narrower one squeezes it into its
// width.
struct ScreenPlace {
  float left, top, right, bottom;
};
ScreenPlace ViewSurfaceOnScreen();
// The coarser of the two tiles the main pass draws over the scene surface's picture, the next finer
// one after it; 0: none. Over the far tile, it and the middle one are drawn; over the finest, the
// middle one and it. The race's surface holds no ground after the fly-by, so over its middle tile,
// which stands higher than the finest in places of the course, they are drawn too, or the ground
// would vanish there.
int CoarseTileOverSurface();
// Lights the ground by the sun alone (true), or gives the fill and point lights back (false).
void LightGroundBySun(bool ground);
// The scene as the view camera sees it, into ViewSurface (surface missions).
void RenderViewSurface();
// The Moon and the command module into ViewSurface with fixed planes (the Orbital mission).
void RenderViewSurfaceFixed();
// The sky alone into WindowViewSurface, composed with the leg wrap into WindowOverlaySurface, and
// both put on the LM's foil and leg meshes.
void RenderWindowSurfaces();
void PlaceGroundMarkers();
