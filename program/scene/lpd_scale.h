// The landing point designator: the scale on the commander's window, marked in degrees below the
// LM's forward axis as the commander sees them from his eye. The cabin's model lays the two panes
// of the scale, the picture generator draws the marks, the guidance measures the angle it shows in
// noun 64 and the commander's view looks from the eye; all of them take the geometry from here, so
// that the landing point seen on the scale lies under the mark the DSKY names.
//
// LM axes, world units about the LM's pivot: forward (the hatch, the windows) is -x, up is +y, the
// commander stands on the left, at -z.
#pragma once

#include <cmath>
#include <numbers>

namespace lpd {

struct Point {
  float x = 0, y = 0, z = 0;
};

// The commander's eye, where the two panes' marks line up (the mission files' first cockpit eye).
inline constexpr Point DesignEye{-4.06f, 5.7f, -1.4f};

// The inner pane: its centre, half sizes across and up; it stands upright, facing aft.
inline constexpr Point InnerPaneCentre{-4.46f, 5.27f, -1.4f};
inline constexpr float InnerPaneHalfWidth = 0.85f;
inline constexpr float InnerPaneHalfHeight = 0.45f;
// The outer pane stands this much further forward, on the outside of the glass.
inline constexpr float OuterPaneX = -4.52f;

// The outer pane is the inner one seen from the eye, carried out to its place: both then show
// each mark at the same angle, as the real reticle's two scales do when the eye is right.
inline constexpr float OuterPaneScale =
    (DesignEye.x - OuterPaneX) / (DesignEye.x - InnerPaneCentre.x);
inline constexpr Point OuterPaneCentre{
    OuterPaneX, DesignEye.y + (InnerPaneCentre.y - DesignEye.y) * OuterPaneScale,
    DesignEye.z + (InnerPaneCentre.z - DesignEye.z) * OuterPaneScale};

// The marks run from the forward axis down to the steepest angle the pane shows.
inline constexpr int LowestMark = 0;
inline constexpr int HighestMark = 65;  // degrees

// The height on the panes of the mark `degrees` below the forward axis, as a share of the pane's
// height from its top (0) to its bottom (1): where the line from the eye at that angle meets the
// inner pane.
inline float PaneRow(float degrees) {
  const float ahead = DesignEye.x - InnerPaneCentre.x;
  const float y = DesignEye.y - ahead * std::tan(degrees * std::numbers::pi_v<float> / 180);
  const float top = InnerPaneCentre.y + InnerPaneHalfHeight;
  return (top - y) / (2 * InnerPaneHalfHeight);
}

// The cockpit panel views' camera looks from the cabin this far below the forward axis, with this
// vertical field (the mission files' CockpitViewAngle and CockpitView1 VVFrustram); their scale
// is laid over the picture instead of on the glass.
inline constexpr float PanelViewPitch = 25.0f;  // degrees
inline constexpr float PanelViewField = 66.66f;  // degrees

// The height in the panel view's picture, as a share of it from its top (0) to its bottom (1),
// where that camera sees the direction `degrees` below the forward axis.
inline float PanelViewRow(float degrees) {
  constexpr float radians = std::numbers::pi_v<float> / 180;
  return 0.5f + 0.5f * std::tan((degrees - PanelViewPitch) * radians) /
                    std::tan(PanelViewField / 2 * radians);
}

// One redesignation by the hand controller's pitch moves the landing point by this angle on the
// scale (downrange); one by its roll turns the track by RedesignationAngle (radians, elsewhere).
inline constexpr float DownrangeStepDegrees = 0.5f;

}  // namespace lpd
