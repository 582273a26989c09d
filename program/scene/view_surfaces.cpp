#include "program/scene/view_surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "program/flight/flight_maths.h"
#include "program/flight/flight_scene.h"
#include "program/flight/flight_state.h"
#include "program/missions/missions_state.h"
#include "program/scene/engine_objects.h"
#include "program/scene/placement.h"
#include "program/scene/scene_resources.h"
#include "program/scene/scene_state.h"

namespace {

constexpr float NearPlaneShare = 0.2f;        // of the height
constexpr float NearestPlane = 1.0f;          // world units
constexpr float PlaneRatio = 100000.0f;       // far over near
constexpr float NearestFarPlane = 600000.0f;  // world units
constexpr float OrbitalFarPlane = 50000000.0f;
constexpr float OrbitalNearPlane = 500.0f;
constexpr float MarkerHalf = 12.5f;         // world units, half the marker's side
constexpr float MarkerLift = 1.0f;          // world units above the ground
constexpr float MarkerSpacing = 50.0f;      // world units along x between the two markers
constexpr float LeastMarkerWidth = 0.025f;  // radians across, seen from the LM
constexpr float OverlayWidth = 64.0f;       // pixels of WindowOverlaySurface
constexpr float OverlayHeight = 128.0f;
constexpr uint32_t White = 0xFFFFFFFF;
// The regolith under a low sun, as the foils show it (red, green, blue; the alpha fades it).
constexpr uint32_t ReflectedGroundColour = 0x6A6A66;
constexpr uint32_t SameAsFirst = engine::EngineScreen2DDraw::kSameAsFirst;
// Blend factors of the composed layer, and those the 2D drawing keeps otherwise.
constexpr int32_t SourceAlpha = 2, InverseSourceColour = 3;
constexpr int32_t DrawSourceAlpha = 5, DrawInverseAlpha = 12;

void TakeViewCamera(engine::EngineRenderSurface& surface) {
  surface.GetCamera().SetMatrix(ViewCameras[1]->GetMatrix());
}

void RenderTile(int k) { LandTiles[static_cast<size_t>(k)]->Render(0, 0); }

void DrawWhole(int32_t texture) {
  Screen2DDraw->DrawTexture(texture, 0, 0, OverlayWidth, OverlayHeight, White, SameAsFirst,
                            SameAsFirst, SameAsFirst, 0, 0, 1.0f, 1.0f);
}

// The frame draws the picture over the screen and nowhere else: the engine draws only what of it
// shows there.
void StartViewSurface() {
  const ScreenPlace place = ViewSurfaceOnScreen();
  ViewSurface->ShowOver(place.left, place.top, place.right, place.bottom);
  ViewSurface->StartRender(true);
}

// The sunlit ground below the horizon in the window view surface, so that the foils near the
// surface show it below the black sky, as foil does, not the sky alone, which made the LM's front
// a black panel. It fades out as the LM climbs to the surface's far plane: in orbit the Moon
// below is the Orbital scene's own, which the surface does not draw.
void DrawReflectedGround(const d3dx::D3DXVECTOR3& looking) {
  const float reach = WindowViewFar * WorldScale;  // feet
  if (reach <= 0.0f) return;
  const float shown = 1.0f - std::clamp(AltitudeAboveGround / reach, 0.0f, 1.0f);
  if (shown <= 0.0f) return;
  // The camera turns about no axis of its look, so a level plane's horizon crosses the picture
  // level, the tangent of its pitch below the middle, in halves of the picture.
  const float pitch = std::atan2(looking.y, std::hypot(looking.x, looking.z));
  const float tanHalfField = std::tan(WindowViewAngle * RadiansPerDegreeSingle / 2);
  const float side = static_cast<float>(WindowViewSide);
  const float horizon = std::clamp((1.0f + std::tan(pitch) / tanHalfField) / 2, 0.0f, 1.0f) * side;
  if (horizon >= side) return;
  const uint32_t ground =
      static_cast<uint32_t>(std::lround(shown * 255.0f)) << 24 | ReflectedGroundColour;
  Screen2DDraw->Begin();
  Screen2DDraw->DrawFilledBox(0, horizon, side, side, ground, ground, ground, ground);
  Screen2DDraw->End();
}

}  // namespace

int CoarseTileOverSurface() {
  if (!LandTilesCreated) return 0;
  if (ActiveLandTile == 2) return 2;
  if (ActiveLandTile == 0 || MissionType == LMRaceMission) return 1;
  return 0;
}

ScreenPlace ViewSurfaceOnScreen() {
  const float w = static_cast<float>(ScreenWidth);
  const float h = static_cast<float>(ScreenHeight);
  return w > h ? ScreenPlace{w / 2 - h, 0, w / 2 + h, h} : ScreenPlace{0, 0, w, h};
}

// The fill light stands for what the ground throws back onto the LM, from below, and the point
// lights are the cabin's lamps, whose reach the device does not bound: on the ground they lit the
// crater walls the low sun leaves dark, so that the craters read as lumps.
void LightGroundBySun(bool ground) {
  for (const LightIndex light : {FillLight, NearPointLight, InstrumentPointLight})
    LightEngine->EnableLight(LightIds[light], !ground);
}

void RenderViewSurface() {
  const float nearPlane = std::max(AltitudeAboveGround * NearPlaneShare, NearestPlane);
  const float farPlane = std::max(nearPlane * PlaneRatio, NearestFarPlane);
  ViewSurface->SetFrustum(FieldOfView, farPlane, nearPlane);
  TakeViewCamera(*ViewSurface);
  StartViewSurface();
  // The sky of the view surface is the atmosphere's, drawn where the ground leaves it seen.
  const bool race = MissionType == LMRaceMission;
  if (!race)
    Atmosphere->RenderSkyAbove(*LandTiles[2]);
  else if (IntroFlyby)
    Atmosphere->RenderSkyAbove(*LandTiles[1]);
  else
    Atmosphere->RenderSky();
  LightGroundBySun(true);
  if (!race) {
    // The tiles the main pass lays over the picture, from the coarser of them down, hide what the
    // surface would hold of them: it keeps the ground beyond them.
    const int laid = CoarseTileOverSurface();
    if (laid == 1) {
      LandTiles[2]->RenderUnder(*LandTiles[1]);
    } else if (laid == 0) {
      if (RenderNearTiles) {
        LandTiles[2]->RenderUnder(*LandTiles[1]);
        LandTiles[1]->RenderUnder(*LandTiles[0]);
        RenderTile(0);
      } else {
        RenderTile(2);
      }
    }
    if (ShowGroundMarkers) PlaceGroundMarkers();
  } else if (IntroFlyby) {
    for (int pass = RenderNearTiles ? 2 : 1; pass > 0; --pass) {
      RenderTile(1);
      RenderTile(0);
    }
  }
  // The gates stand only in the race; other missions have destroyed them.
  if (race && StartMesh && FinishMesh) {
    StartMesh->Render();
    FinishMesh->Render();
  }
  ViewSurface->EndRender();
}

void RenderViewSurfaceFixed() {
  TakeViewCamera(*ViewSurface);
  ViewSurface->SetFrustum(FieldOfView, OrbitalFarPlane, OrbitalNearPlane);
  StartViewSurface();
  OrbitalMoonMesh->Render();
  CommandModuleMesh->Render();
  ViewSurface->EndRender();
}

void RenderWindowSurfaces() {
  const bool outside = SpotViewFlag || ExteriorViewFlag;
  const d3dx::D3DXVECTOR3 eye =
      outside ? d3dx::D3DXVECTOR3{CameraLookAt.x, CameraLookAt.y, CameraLookAt.z}
              : CameraMesh->TransformVector(engine::EngineGlobals::MakeVector(0, 0, 1));
  const d3dx::D3DXVECTOR3 at =
      outside ? d3dx::D3DXVECTOR3{ViewCameraPosition.x, ViewCameraPosition.y, ViewCameraPosition.z}
              : CameraMesh->TransformVector(engine::EngineGlobals::MakeVector(0, 0, 0));
  WindowViewSurface->SetCamera(eye.x, eye.y, eye.z, at.x, at.y, at.z);
  WindowViewSurface->StartRender(true);
  Atmosphere->SetSkyState(-1, -1);
  Atmosphere->RenderSky();
  Atmosphere->SetSkyState(0, -1);
  if (MissionType != OrbitalMission) DrawReflectedGround(at - eye);
  WindowViewSurface->EndRender();
  if (MissionType == OrbitalMission)
    CMShinyMesh->SetTexture(WindowViewSurface->GetTexture(), -1.0f);
  if (SimpleLM) return;

  Screen2DDraw->SetDrawState(SourceAlpha, InverseSourceColour, -1);
  WindowOverlaySurface->StartRender(true);
  Screen2DDraw->Begin();
  DrawWhole(TextureIds.LegWrap);
  DrawWhole(WindowViewSurface->GetTexture());
  Screen2DDraw->End();
  WindowOverlaySurface->EndRender();
  Screen2DDraw->SetDrawState(DrawSourceAlpha, DrawInverseAlpha, -1);

  const auto overlay = [] { return WindowOverlaySurface->GetTexture(); };
  const auto view = [] { return WindowViewSurface->GetTexture(); };
  AscentGoldFoilMesh->SetTexture(overlay(), -1.0f);
  for (const MeshPtr* foil : {&DescentRedFoilMesh, &DescentGoldFoilMesh, &DescentSilverFoilMesh})
    (*foil)->SetTexture(view(), -1.0f);
  DescentLegFoilMesh->SetTexture(overlay(), -1.0f);
  AscentSilverFoilMesh->SetTexture(view(), -1.0f);
  // The leg groups in the ship's material are dark.
  const float shipGroups[FootpadCount] = {1.0f, 2.0f, 5.0f, 5.0f};
  for (size_t leg = 0; leg < DescentLegMeshes.size(); ++leg) {
    DescentLegMeshes[leg]->SetTexture(view(), -1.0f);
    DescentLegMeshes[leg]->SetTexture(TextureIds.BlackSolid, shipGroups[leg]);
  }
}

namespace {

// The ground under a render point: the highest tile that answers there, else the site's datum.
float MarkerGround(float x, float z) {
  int tile = -1;
  const float h = HighestTileHeight(x, z, tile);
  return h == NoTerrainHeight ? -LMMeshPosition.y : h;
}

}  // namespace

void PlaceGroundMarkers() {
  // The square marks the point the guidance flies to, where the pilot's redesignations move it;
  // the landing marker stands by the historic landing spot. Each stands on the ground of whichever
  // tile holds it there, so that the window shows them from as far as it shows the ground.
  const float tx = LandingSpot.EastWest - LMMeshPosition.x;
  const float tz = LandingSpot.NorthSouth - LMMeshPosition.z;
  // Far off, the square grows to stay as wide as the scale's gap shows it, a little over a degree.
  const float ty = MarkerGround(tx, tz);
  const float grow =
      std::max(1.0f, std::sqrt(tx * tx + ty * ty + tz * tz) * LeastMarkerWidth / (2 * MarkerHalf));
  LandingSpotMesh->SetScale(grow, 1.0f, grow);
  LandingSpotMesh->SetPosition(tx - MarkerHalf * grow, ty + MarkerLift, tz - MarkerHalf * grow);
  const float hx = HistoricLandingSpot.EastWest - LMMeshPosition.x;
  const float hz = HistoricLandingSpot.NorthSouth - LMMeshPosition.z;
  ArrowSpotMesh->SetPosition(hx - MarkerHalf + MarkerSpacing, MarkerGround(hx, hz) + MarkerLift,
                             hz - MarkerHalf);
  // Both markers are placed to be seen, so both are drawn.
  LandingSpotMesh->Render();
  ArrowSpotMesh->Render();
}
