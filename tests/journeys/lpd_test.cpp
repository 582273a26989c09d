// The landing point in sight: in Approach P64 the commander looks through his window along the
// landing point designator's scale and finds the point the guidance flies to under the mark that
// noun 64 shows. The whole program is needed because the chain runs through all of it: the
// guidance's angle, the DSKY's register, the mission's cockpit eye, the cabin model's panes and the
// picture of their marks as drawn, the LM's attitude as flown, the camera as placed and the ground
// under the point. Each site flies from P64's start down to 500 ft (under a minute of flight).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "program/cockpit/cockpit_state.h"
#include "program/flight/flight_scene.h"
#include "program/flight/flight_state.h"
#include "program/scene/cockpit_models.h"
#include "program/scene/lpd_scale.h"
#include "tests/journeys/journey.h"

namespace {

using journey::Journey;
using namespace std::chrono_literals;

constexpr double Degrees = 180 / std::numbers::pi;

// A point in the view camera's axes: x right, y up, z ahead.
d3dx::D3DXVECTOR3 InCamera(const d3dx::D3DXVECTOR3& world) {
  const d3dx::D3DXMATRIX m = ViewCameras[1]->GetMatrix();
  const d3dx::D3DXVECTOR3 v{world.x - m.m[3][0], world.y - m.m[3][1], world.z - m.m[3][2]};
  const auto row = [&](int r) { return v.x * m.m[r][0] + v.y * m.m[r][1] + v.z * m.m[r][2]; };
  return {row(0), row(1), row(2)};
}

// How far below the view's middle a point appears, in degrees.
double Below(const d3dx::D3DXVECTOR3& world) {
  const d3dx::D3DXVECTOR3 c = InCamera(world);
  return -std::atan2(c.y, c.z) * Degrees;
}

// Where the mark of `degrees` on the inner pane is drawn, in render axes: the pane's own point
// carried out by the pane's mesh as the frame drew it.
d3dx::D3DXVECTOR3 Mark(int degrees) {
  const float y = lpd::InnerPaneCentre.y + lpd::InnerPaneHalfHeight -
                  2 * lpd::InnerPaneHalfHeight * lpd::PaneRow(static_cast<float>(degrees));
  // The cabin's meshes are drawn at (-0.025, 0.025, -0.025) of their files' units.
  return CockpitPart("LPDInside")
      .TransformVector({lpd::InnerPaneCentre.x / -0.025f, y / 0.025f,
                        lpd::InnerPaneCentre.z / -0.025f});
}

// The guidance's landing point on the ground, in render axes.
d3dx::D3DXVECTOR3 LandingPoint() {
  const float x = LandingSpot.EastWest - LMMeshPosition.x;
  const float z = LandingSpot.NorthSouth - LMMeshPosition.z;
  return {x, TerrainHeight(x, z), z};
}

// What the commander reads on the scale at the landing point: the marks around the angle noun 64
// shows, and the point's place between them in the picture.
double ScaleReading() {
  const double point = Below(LandingPoint());
  int mark = LPDAngle;
  while (mark > lpd::LowestMark && Below(Mark(mark)) > point) --mark;
  while (mark < lpd::HighestMark - 1 && Below(Mark(mark + 1)) < point) ++mark;
  const double a = Below(Mark(mark)), b = Below(Mark(mark + 1));
  return mark + (point - a) / (b - a);
}

// The point is in the picture: within the view's frustum.
bool InPicture(const d3dx::D3DXVECTOR3& world) {
  const d3dx::D3DXVECTOR3 c = InCamera(world);
  const double half = std::tan(ViewCameras[1]->FieldOfView() / 2 / Degrees);
  const double aspect = static_cast<double>(Engine->Width()) / Engine->Height();
  return c.z > 0 && std::abs(c.y / c.z) < half && std::abs(c.x / c.z) < half * aspect;
}

struct Site {
  const char* mission;
  int fps;
};

class LandingPointInSight : public Journey, public ::testing::WithParamInterface<Site> {};

TEST_P(LandingPointInSight, LiesOnTheScaleAtNoun64sAngle) {
  const Site& site = GetParam();
  struct Worst {
    double error = 0;  // degrees between the reading and noun 64's angle
    double feet = 0;
    int angle = 0;
    double reading = 0;
  } worst;
  int frames = 0, outOfPicture = 0;
  std::optional<double> readingBefore;
  double spotBefore = 0, stepBefore = 0, readingAfter = 0, spotAfter = 0;
  const auto read = [&] {
    if (AltitudeAboveGround > 1950 || !ViewRecords[VirtualView1].Active || TransitionIndex > 0)
      return;
    ++frames;
    if (!InPicture(LandingPoint())) ++outOfPicture;
    const double reading = ScaleReading();
    // Noun 64's angle is whole degrees: the reading lies within half a degree of it, and within
    // a degree allowing for the frame's own turn.
    const double error = std::abs(reading - LPDAngle);
    if (error > worst.error) worst = {error, AltitudeAboveGround, LPDAngle, reading};
  };

  StartPastTheFlyby(site.mission, "Approach P64");
  journey::PaceFrames(site.fps);
  Press(engine::scan::k1);  // the commander's window
  WaitFor(
      "1,000 ft", [&] { return read(), AltitudeAboveGround < 1000; }, 60s);
  // PRO lets the guidance take redesignations; then one downrange: the hand controller pushed
  // forward (the down arrow).
  Do("Num Lock on", [] { Engine->Input().SetNumLock(true); });
  Press(engine::scan::kKeypadMultiply);
  WaitFor(
      "noun 64 steady", [] { return !VerbFlash; }, 5s);
  Do("the reading before", [&] {
    readingBefore = ScaleReading();
    spotBefore = LandingSpot.EastWest;
    stepBefore = LPDStep;
  });
  Hold(engine::scan::kDown, 50ms);
  Do("the reading after", [&] {
    readingAfter = ScaleReading();
    spotAfter = LandingSpot.EastWest;
  });
  WaitFor(
      "500 ft", [&] { return read(), AltitudeAboveGround < 500; }, 60s);
  LeaveFlight();
  Quit();
  Run();

  EXPECT_GT(frames, 20);
  EXPECT_EQ(outOfPicture, 0) << "frames with the landing point out of the picture";
  EXPECT_LE(worst.error, 1.0) << "noun 64 " << worst.angle << ", the scale "
                              << worst.reading << " at " << worst.feet << " ft";
  ASSERT_TRUE(readingBefore);
  // The step is the one the guidance gave for the frame before the key's.
  EXPECT_NEAR(spotBefore - spotAfter, stepBefore, 0.02 * stepBefore)
      << "the point moves downrange by its step";
  EXPECT_NEAR(*readingBefore - readingAfter, lpd::DownrangeStepDegrees, 0.15)
      << "and up the scale by its angle";
}

INSTANTIATE_TEST_SUITE_P(Sites, LandingPointInSight,
                         ::testing::Values(Site{"Apollo 11", 60}, Site{"Apollo 12", 8},
                                           Site{"Apollo 13", 60}, Site{"Apollo 14", 8},
                                           Site{"Apollo 15", 60}, Site{"Apollo 16", 8},
                                           Site{"Apollo 17", 60}),
                         [](const ::testing::TestParamInfo<Site>& site) {
                           return journey::FlightCaseName(site.param.mission, "") +
                                  std::to_string(site.param.fps) + "fps";
                         });

}  // namespace
