// The sky box, the sun and its flares, and particle systems.

#include <algorithm>
#include <cmath>

#include "library/core/vortanautil.h"
#include "platform/engine_draw/library_backend_class.h"

namespace engine::library_draw {
namespace {

// The sky box and the sun stand this share of the far plane away, inside the view's depth.
constexpr float kSkyShareOfFar = 0.5f;
// The sun's billboard size (the library's unit: 200 world units of half side) at the engine's sun
// distance of 2550 units: about 9 degrees across.
constexpr float kSunSize = 1.0f;
// The engine's flare sizes and spacings are sixteenths of a world unit.
constexpr float kFlareUnit = 1.0f / 16.0f;
// A flare is a ghost of the sun in the lens, far fainter than its disc: its colour is scaled by
// this share, which the flares' blend (the colour times itself) squares. Full strength, the
// largest flare, drawn with the sun's own picture, stood beside the sun as a second one.
constexpr float kFlareShare = 0.4f;

// A colour's red, green and blue scaled by share, its alpha kept.
uint32_t Dimmed(uint32_t colour, float share) {
  uint32_t dimmed = colour & 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const auto channel = static_cast<float>(colour >> shift & 0xFFu) * share;
    dimmed |= static_cast<uint32_t>(std::lround(channel)) << shift;
  }
  return dimmed;
}

// A vertex drawn unlit: particles.
struct ColouredVertex {
  d3dx::D3DXVECTOR3 position;
  uint32_t colour;
  d3dx::D3DXVECTOR2 texcoord;
};
constexpr DWORD kColouredFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

}  // namespace

void LibraryBackend::DrawSky(const EngineAtmosphere& atmosphere, const CameraView& camera,
                             const EngineLandscape* ground) {
  Flush();
  Pass(kSkyPass, true);
  if (direct3d_ == nullptr || engine_ == nullptr) return;
  if (ground != nullptr && !KeepSkyOverGround(*ground, camera)) return;
  EnsureScene();
  const auto device = [&](int32_t texture) {
    const Texture* found = engine_->Textures().Get(texture);
    return found != nullptr ? found->device : 0;
  };
  const int32_t* box = atmosphere.SkyBox();
  // The engine keeps the faces in the library's order: x-, x+, z-, z+, y+, y-.
  Atmosphere_SkyBoxSetTexture(device(box[0]), device(box[1]), device(box[2]), device(box[3]),
                              device(box[4]), device(box[5]));
  Atmosphere_SkyBoxEnable(std::any_of(box, box + 6, [](int32_t t) { return t != 0; }) ? 1 : 0);
  // Box and sun inside the far plane, or the view would cut them away; the sun keeps its size
  // in the view wherever it stands.
  const float far = camera.FarPlane();
  const d3dx::D3DXVECTOR3 sun = atmosphere.SunPosition();
  const float sunDistance = d3dx::D3DXVec3Length(&sun);
  const float sunShare =
      far > 0 && sunDistance > far * kSkyShareOfFar ? far * kSkyShareOfFar / sunDistance : 1;
  if (far > 0) Atmosphere_SkyBoxSetDistance(far * kSkyShareOfFar);
  const bool sunShown = atmosphere.Enabled() && atmosphere.SunTexture() != 0;
  Atmosphere_SunEnable(sunShown ? 1 : 0);
  Atmosphere_SunSetBillboardSize(kSunSize * sunShare);
  Atmosphere_SunSetPosition(sun.x * sunShare, sun.y * sunShare, sun.z * sunShare);
  Atmosphere_SunSetTexture(device(atmosphere.SunTexture()));
  const auto& flares = atmosphere.Flares();
  Atmosphere_LensFlareEnable(atmosphere.LensFlare() ? 1 : 0);
  Atmosphere_LensFlareSetLensNumber(static_cast<int32_t>(flares.size()));
  for (size_t f = 0; f < flares.size(); ++f)
    Atmosphere_LensFlareSetLensParams(static_cast<int32_t>(f + 1), device(flares[f].texture),
                                      flares[f].size * kFlareUnit, flares[f].position * kFlareUnit,
                                      Dimmed(flares[f].colour, kFlareShare), 0);
  // The sky's textures modulate its vertex colours, on one stage.
  SetSurface(0, 0);
  for (D3DTEXTURESTAGESTATETYPE op : {D3DTSS_COLOROP, D3DTSS_ALPHAOP}) {
    device_->SetTextureStageState(0, op, D3DTOP_MODULATE);
    device_->SetTextureStageState(1, op, D3DTOP_DISABLE);
  }
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  device_->SetTransform(D3DTS_VIEW, &camera.view);
  device_->SetTransform(D3DTS_PROJECTION, &camera.projection);
  // The sun's billboard faces the camera.
  const d3dx::D3DXMATRIX placed = CameraInWorld(camera);
  d3dx::D3DXMATRIX facing = placed;
  facing.m[3][0] = facing.m[3][1] = facing.m[3][2] = 0;
  const d3dx::D3DXVECTOR3 eye = Row(placed, 3), lookAt = eye + Row(placed, 2);
  const D3DVECTOR eyeAt{eye.x, eye.y, eye.z}, lookingAt{lookAt.x, lookAt.y, lookAt.z};
  Atmosphere_Render(&eyeAt, &lookingAt, &facing, &camera.view);
  if (HeadlessControl* control = Headless(device_); ground != nullptr && control != nullptr)
    control->SetScissor(PassScissor(true));
}

bool LibraryBackend::KeepSkyOverGround(const EngineLandscape& ground, const CameraView& camera) {
  HeadlessControl* control = Headless(device_);
  if (control == nullptr) return true;
  D3DVIEWPORT8 viewport{};
  device_->GetViewport(&viewport);
  const auto left = static_cast<int32_t>(viewport.X), top = static_cast<int32_t>(viewport.Y);
  PixelRect area = ground.OpenView(camera, {left, top, left + static_cast<int32_t>(viewport.Width),
                                            top + static_cast<int32_t>(viewport.Height)});
  const RECT pass = PassScissor(true);
  if (pass.right > pass.left)
    area = {std::max(area.left, static_cast<int32_t>(pass.left)),
            std::max(area.top, static_cast<int32_t>(pass.top)),
            std::min(area.right, static_cast<int32_t>(pass.right)),
            std::min(area.bottom, static_cast<int32_t>(pass.bottom))};
  if (area.right <= area.left || area.bottom <= area.top) return false;
  control->SetScissor({area.left, area.top, area.right, area.bottom});
  return true;
}

void LibraryBackend::DrawParticles(const EngineParticleSystem& system, const CameraView& camera) {
  Flush();
  Pass(kParticlePass, true);
  if (direct3d_ == nullptr || engine_ == nullptr || system.Particles().empty()) return;
  EnsureScene();
  const d3dx::D3DXMATRIX placed = CameraInWorld(camera);
  const float half = system.Size() / 2;
  const d3dx::D3DXVECTOR3 right = Row(placed, 0) * half, up = Row(placed, 1) * half;
  std::vector<ColouredVertex> vertices;
  vertices.reserve(system.Particles().size() * 6);
  for (const auto& particle : system.Particles()) {
    const d3dx::D3DXVECTOR3& p = particle.position;
    const ColouredVertex corners[4] = {{p - right + up, kUntinted, {0, 0}},
                                       {p + right + up, kUntinted, {1, 0}},
                                       {p + right - up, kUntinted, {1, 1}},
                                       {p - right - up, kUntinted, {0, 1}}};
    for (int k : {0, 1, 2, 0, 2, 3}) vertices.push_back(corners[k]);
  }
  MeshLook look;
  look.blendMode = kAdditiveBlend;
  look.lightingMode = kUnlit;
  look.drawMode = kBothFaces;
  SetLook(look);
  const Texture* texture = engine_->Textures().Get(system.Texture());
  SetSurface(0, texture != nullptr ? texture->device : 0);
  d3dx::D3DXMATRIX identity;
  d3dx::D3DXMatrixIdentity(&identity);
  device_->SetTransform(D3DTS_WORLD, &identity);
  device_->SetTransform(D3DTS_VIEW, &camera.view);
  device_->SetTransform(D3DTS_PROJECTION, &camera.projection);
  device_->SetVertexShader(kColouredFvf);
  device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices.size() / 3),
                           vertices.data(), sizeof(ColouredVertex));
}

}  // namespace engine::library_draw
