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
