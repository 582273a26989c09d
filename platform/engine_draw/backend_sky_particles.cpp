// The sky box, the sun and its flares, and particle systems.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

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

// A vertex drawn unlit: particles.
struct ColouredVertex {
  d3dx::D3DXVECTOR3 position;
  uint32_t colour;
  d3dx::D3DXVECTOR2 texcoord;
};
constexpr DWORD kColouredFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The most samples of the ground near the eye tried for clearance of the near plane; more, and the
// sky is drawn whole.
constexpr size_t kNearSamples = 4096;

// The far plane of a left-handed perspective projection [world units]; 0 when it is not one.
float FarPlane(const d3dx::D3DXMATRIX& projection) {
  const float z = projection.m[2][2];
  const float far = projection.m[3][2] / (1 - z);
  return std::isfinite(far) && far > 0 ? far : 0;
}

// The near plane of a left-handed perspective projection [world units]; 0 when it is not one.
float NearPlane(const d3dx::D3DXMATRIX& projection) {
  const float near = -projection.m[3][2] / projection.m[2][2];
  return std::isfinite(near) && near > 0 ? near : 0;
}

// The heights of the ground's samples, where it lies [world units].
float GroundHeight(const EngineLandscape& ground, uint32_t column, uint32_t row) {
  return ground.GetPosition().y + ground.GetScale().y * ground.Grid().At(column, row);
}

// How steeply a ray from the eye may fall [its rise over its run] and still pass over the edge of
// the ground, which is drawn with no gap down to its edge: the lowest edge sample seen from the
// nearest edge. None when the eye is not above the ground well clear of the near plane's reach
// (clipped ground would let the sky show nearer) or not within its sides.
std::optional<float> SteepestMiss(const EngineLandscape& ground, const d3dx::D3DXVECTOR3& eye,
                                  float nearReach) {
  const HeightGrid& grid = ground.Grid();
  const d3dx::D3DXVECTOR3 place = ground.GetPosition(), scale = ground.GetScale();
  if (!(scale.x > 0 && scale.y > 0 && scale.z > 0) || !(nearReach > 0)) return std::nullopt;
  const float stepX = grid.spacing * scale.x, stepZ = grid.spacing * scale.z;
  const float toEdge = std::min({eye.x - place.x, eye.z - place.z,
                                 place.x + static_cast<float>(grid.columns - 1) * stepX - eye.x,
                                 place.z + static_cast<float>(grid.rows - 1) * stepZ - eye.z});
  if (!(toEdge > nearReach)) return std::nullopt;
  // The samples within the near plane's reach of the eye, and one more each way.
  const auto index = [](float at, float step, uint32_t count) {
    return static_cast<uint32_t>(std::clamp(at / step, 0.0f, static_cast<float>(count - 1)));
  };
  const uint32_t c0 = index(eye.x - place.x - nearReach - stepX, stepX, grid.columns);
  const uint32_t c1 = index(eye.x - place.x + nearReach + 2 * stepX, stepX, grid.columns);
  const uint32_t r0 = index(eye.z - place.z - nearReach - stepZ, stepZ, grid.rows);
  const uint32_t r1 = index(eye.z - place.z + nearReach + 2 * stepZ, stepZ, grid.rows);
  if (size_t{c1 - c0 + 1} * size_t{r1 - r0 + 1} > kNearSamples) return std::nullopt;
  for (uint32_t r = r0; r <= r1; ++r)
    for (uint32_t c = c0; c <= c1; ++c)
      if (!(eye.y - GroundHeight(ground, c, r) > nearReach)) return std::nullopt;
  float lowest = std::numeric_limits<float>::max();
  for (uint32_t c = 0; c < grid.columns; ++c)
    lowest = std::min({lowest, GroundHeight(ground, c, 0), GroundHeight(ground, c, grid.rows - 1)});
  for (uint32_t r = 0; r < grid.rows; ++r)
    lowest =
        std::min({lowest, GroundHeight(ground, 0, r), GroundHeight(ground, grid.columns - 1, r)});
  // The edge must lie below the eye, or the part of the view over it need not reach the sides.
  if (!(lowest < eye.y)) return std::nullopt;
  return (lowest - eye.y) / toEdge;
}

// The pixels of the viewport a ray may reach the sky through, past the ground drawn next; none
// (an empty rectangle) when the ground fills the view; the whole viewport when that cannot be told.
// A ray falling more steeply than SteepestMiss meets the ground, so the sky's part of the view is
// the rest of the viewport less a convex cone: its extent along either axis is reached on the
// viewport's sides, where each pixel is tried.
PixelRect SkyArea(const EngineLandscape& ground, const CameraView& camera,
                  const D3DVIEWPORT8& viewport) {
  const auto left = static_cast<int32_t>(viewport.X), top = static_cast<int32_t>(viewport.Y);
  const auto width = static_cast<int32_t>(viewport.Width);
  const auto height = static_cast<int32_t>(viewport.Height);
  const PixelRect whole{left, top, left + width, top + height};
  const float near = NearPlane(camera.projection);
  // The farthest a point of the near plane within the view lies from the eye.
  const float nearReach =
      near * std::hypot(1.0f, 1 / camera.projection.m[0][0], 1 / camera.projection.m[1][1]);
  const d3dx::D3DXMATRIX placed = CameraInWorld(camera);
  const std::optional<float> steepest = SteepestMiss(ground, Row(placed, 3), nearReach);
  d3dx::D3DXMATRIX toWorld, toClip = camera.view * camera.projection;
  if (!steepest || d3dx::D3DXMatrixInverse(&toWorld, nullptr, &toClip) == nullptr) return whole;
  PixelRect seen{whole.right, whole.bottom, whole.left, whole.top};
  const auto tryPixel = [&](int32_t x, int32_t y) {
    const float nx = (static_cast<float>(x - left) + 0.5f) / static_cast<float>(width) * 2 - 1;
    const float ny = 1 - (static_cast<float>(y - top) + 0.5f) / static_cast<float>(height) * 2;
    d3dx::D3DXVECTOR3 from, to;
    const d3dx::D3DXVECTOR3 nearPoint{nx, ny, 0}, farPoint{nx, ny, 1};
    d3dx::D3DXVec3TransformCoord(&from, &nearPoint, &toWorld);
    d3dx::D3DXVec3TransformCoord(&to, &farPoint, &toWorld);
    const d3dx::D3DXVECTOR3 ray = to - from;
    if (ray.y < *steepest * std::hypot(ray.x, ray.z)) return;
    seen = {std::min(seen.left, x), std::min(seen.top, y), std::max(seen.right, x + 1),
            std::max(seen.bottom, y + 1)};
  };
  for (int32_t x = whole.left; x < whole.right; ++x) {
    tryPixel(x, whole.top);
    tryPixel(x, whole.bottom - 1);
  }
  for (int32_t y = whole.top; y < whole.bottom; ++y) {
    tryPixel(whole.left, y);
    tryPixel(whole.right - 1, y);
  }
  if (seen.right <= seen.left) return {};
  // A pixel to spare each way, for the ground's edges rasterised between the rays tried.
  return {std::max(seen.left - 1, whole.left), std::max(seen.top - 1, whole.top),
          std::min(seen.right + 1, whole.right), std::min(seen.bottom + 1, whole.bottom)};
}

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
  const float far = FarPlane(camera.projection);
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
                                      flares[f].colour, 0);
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
  PixelRect area = SkyArea(ground, camera, viewport);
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
