#include "program/cockpit/small_readouts.h"

#include <array>
#include <sstream>
#include <string>

#include "program/cockpit/draw_2d.h"
#include "program/flight/flight_state.h"
#include "program/scene/scene_state.h"
#include "program/scene/view_surfaces.h"

namespace {

constexpr uint32_t SceneBackground = ArgbBlack;
constexpr int FirstPathPoint = 3;
constexpr float RibbonHalfWidth = 1.0f;  // world units either side of the path

// The shortest text that reads back as the same single.
std::string ShortestText(float value) {
  for (int digits = 1; digits <= 9; ++digits) {
    std::ostringstream out;
    out.precision(digits);
    out << value;
    if (std::stof(out.str()) == value) return out.str();
  }
  return std::to_string(value);
}

// A black box in a 2D batch of its own, under a text to come.
void BlackBox(float x1, float y1, float x2, float y2) {
  Screen2DDraw->Begin();
  Screen2DDraw->DrawFilledBox(x1, y1, x2, y2, ArgbBlack, ArgbBlack, ArgbBlack, ArgbBlack);
  Screen2DDraw->End();
}

void Sprite(const PanelItem& item, int32_t texture, uint32_t tint) {
  DrawQuad(texture, ScaledX(item.Left), ScaledY(item.Top), ScaledX(item.Right),
           ScaledY(item.Bottom), tint);
}

void DrawSurfaceOverScreen() {
  Engine->Clear(SceneBackground);
  const ScreenPlace place = ViewSurfaceOnScreen();
  Screen2DDraw->Begin();
  DrawQuad(ViewSurface->GetTexture(), place.left, place.top, place.right, place.bottom);
  Screen2DDraw->End();
}

d3dx::D3DXVECTOR3 FromLM(const Vector3& p) {
  return {p.x - LMMeshPosition.x, p.y - LMMeshPosition.y, p.z - LMMeshPosition.z};
}

// The final approach as an upright band of quads, one per stretch between points.
void BuildRibbon() {
  PathRibbonMesh = Scene->CreateMesh("PathRibbon");
  for (size_t i = FirstPathPoint; i < FinalPathLine.size() - 1; ++i) {
    const Vector3& a = FinalPathLine[i];
    const Vector3& b = FinalPathLine[i + 1];
    const d3dx::D3DXVECTOR3 corners[4] = {{a.x, a.y - RibbonHalfWidth, a.z},
                                          {b.x, b.y - RibbonHalfWidth, b.z},
                                          {b.x, b.y + RibbonHalfWidth, b.z},
                                          {a.x, a.y + RibbonHalfWidth, a.z}};
    PathRibbonMesh->CreateQuad(0, corners, 1, 1);
  }
  PathRibbonMesh->SetMaterial(MaterialIds.ScoreMat1, -1);
}

}  // namespace

void DrawFPS() {
  const std::string text = ShortestText(FramesPerSecond) + " fps";
  const float x = static_cast<float>(ScreenWidth) * 0.01f;
  const float y = static_cast<float>(ScreenHeight) * 0.01f;
  const int32_t font = NthFont(5);
  int32_t w = 0, h = 0;
  Screen2DText->GetTextSize(text, font, w, h);
  // The grey figure stands on black of its own: the in-flight menu's panel under it is shaded
  // through the same grey, which would swallow the digits where they meet it.
  BlackBox(x, y, x + static_cast<float>(w), y + static_cast<float>(h));
  DrawScreenText(text, x, y, ArgbDarkGray, font);
}

void DrawValueLines() {
  if (ValueLineCount < 1) {
    ValueLineCount = 0;
    return;
  }
  const int32_t font = NthFont(6);
  const float w = static_cast<float>(ScreenWidth);
  float y = 0;
  for (int32_t n = 1; n <= ValueLineCount; ++n) {
    const ValueLine& line = ValueLineList[static_cast<size_t>(n)];
    int32_t tw = 0, th = 0;
    Screen2DText->GetTextSize(line.Value, font, tw, th);
    y += static_cast<float>(th);
    BlackBox(w * 0.1f, y, w * 0.35f + static_cast<float>(tw), y + static_cast<float>(th));
    DrawScreenText(line.Label, w * 0.1f, y, line.Colour, font);
    DrawScreenText(line.Value, w * 0.35f, y, line.Colour, font);
  }
  ValueLineCount = 0;
}

void DrawButtonSprite2(const PanelItem& item, uint32_t tint) {
  if (!item.Enabled) return;
  if (item.SwitchPosition == 0) Sprite(item, TextureIds.SwitchDown, tint);
  if (item.SwitchPosition == 1) Sprite(item, TextureIds.SwitchUp, tint);
}

void DrawButtonSprite3(const PanelItem& item, uint32_t tint) {
  if (!item.Enabled) return;
  const std::array<int32_t, 3> textures = {TextureIds.SwitchDown, TextureIds.SwitchMiddle,
                                           TextureIds.SwitchUp};
  if (item.SwitchPosition >= 0 && item.SwitchPosition <= 2)
    Sprite(item, textures[static_cast<size_t>(item.SwitchPosition)], tint);
}

void LayGroundOverSceneSurface() {
  if (const int k = CoarseTileOverSurface(); k > 0)
    Engine->LayGroundOverSurfaces(*LandTiles[static_cast<size_t>(k)]);
}

void DrawSceneSurface() {
  DrawSurfaceOverScreen();
  if (const int k = CoarseTileOverSurface(); k > 0) {
    LightGroundBySun(true);
    LandTiles[static_cast<size_t>(k)]->RenderUnder(*LandTiles[static_cast<size_t>(k - 1)]);
    LandTiles[static_cast<size_t>(k - 1)]->Render();
    LightGroundBySun(false);
  }
}

void DrawSceneSurfaceOrbital() { DrawSurfaceOverScreen(); }

void DrawPathLines() {
  Screen2DDraw->Begin();
  for (const auto* path : {&FlownPathLine, &SmoothPathLine})
    for (size_t i = FirstPathPoint; i + 1 < path->size(); ++i)
      Screen2DDraw->DrawLine3D(FromLM((*path)[i]), FromLM((*path)[i + 1]), ArgbGreen, ArgbGreen);
  Screen2DDraw->End();
  // The path may change between frames (a replay's score), so the ribbon is made afresh.
  if (PathRibbonMesh) PathRibbonMesh->Destroy();
  BuildRibbon();
  PathRibbonMesh->SetPosition(-LMMeshPosition.x, -LMMeshPosition.y, -LMMeshPosition.z);
  PathRibbonMesh->Render();
}
