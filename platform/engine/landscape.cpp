#include "platform/engine/landscape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/d3dx/intersect.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_error.h"
#include "platform/win/app_path.h"

namespace engine {

using d3dx::D3DXVECTOR3;

namespace {

// The most samples of the ground near the eye tried for clearance of the near plane; more, and
// the whole view is taken as open.
constexpr size_t kNearSamples = 4096;

}  // namespace

void EngineLandscape::Generate(const std::string& texturePath, int32_t precision, float, float,
                               int32_t, int32_t, int32_t) {
  texturePath_ = texturePath;
  precision_ = precision;
}

void EngineLandscape::LoadHeightMap(const std::string& programPath, int32_t, int32_t, int32_t) {
  std::string why;
  auto grid = ReadHeightGridFile(win::ResolvePath(programPath), &why);
  if (!grid) throw EngineError("LoadHeightMap: " + why);
  grid_ = std::move(*grid);
  heightRevision_ = NextGeometryRevision();
}

void EngineLandscape::SetTexture(int32_t texture, int32_t, int32_t, float, float, int32_t) {
  if (texture != 0 && engine_.Textures().Get(texture) == nullptr)
    throw EngineError("Landscape SetTexture: no texture " + std::to_string(texture));
  texture_ = texture;
}

void EngineLandscape::SetMaterial(int32_t material, int32_t, int32_t) {
  if (material != 0 && engine_.Materials().Get(material) == nullptr)
    throw EngineError("Landscape SetMaterial: no material " + std::to_string(material));
  material_ = material;
}

float EngineLandscape::GetWidth() const {
  return Loaded() ? static_cast<float>(grid_.columns - 1) * grid_.spacing * scale_.x : 0.0f;
}

float EngineLandscape::GetDepth() const {
  return Loaded() ? static_cast<float>(grid_.rows - 1) * grid_.spacing * scale_.z : 0.0f;
}

bool EngineLandscape::Locate(float x, float z, uint32_t& column, uint32_t& row, float& fx,
                             float& fz) const {
  if (!Loaded() || scale_.x == 0 || scale_.z == 0) return false;
  const float gx = (x - position_.x) / (grid_.spacing * scale_.x);
  const float gz = (z - position_.z) / (grid_.spacing * scale_.z);
  const float lastColumn = static_cast<float>(grid_.columns - 1),
              lastRow = static_cast<float>(grid_.rows - 1);
  if (!(gx >= 0 && gz >= 0 && gx <= lastColumn && gz <= lastRow)) return false;
  column = std::min(static_cast<uint32_t>(gx), grid_.columns - 2);
  row = std::min(static_cast<uint32_t>(gz), grid_.rows - 2);
  fx = gx - static_cast<float>(column);
  fz = gz - static_cast<float>(row);
  return true;
}

D3DXVECTOR3 EngineLandscape::Sample(uint32_t column, uint32_t row) const {
  return {position_.x + static_cast<float>(column) * grid_.spacing * scale_.x,
          position_.y + grid_.At(column, row) * scale_.y,
          position_.z + static_cast<float>(row) * grid_.spacing * scale_.z};
}

float EngineLandscape::GetHeight(float x, float z) const {
  uint32_t column = 0, row = 0;
  float fx = 0, fz = 0;
  if (!Locate(x, z, column, row, fx, fz)) return 0.0f;
  const float h00 = grid_.At(column, row), h11 = grid_.At(column + 1, row + 1);
  // Below the diagonal the triangle (00, 10, 11), above it (00, 11, 01).
  const float h =
      fx >= fz
          ? h00 + fx * (grid_.At(column + 1, row) - h00) + fz * (h11 - grid_.At(column + 1, row))
          : h00 + fz * (grid_.At(column, row + 1) - h00) + fx * (h11 - grid_.At(column, row + 1));
  return position_.y + h * scale_.y;
}

D3DXVECTOR3 EngineLandscape::GetNormal(float x, float z) const {
  uint32_t column = 0, row = 0;
  float fx = 0, fz = 0;
  if (!Locate(x, z, column, row, fx, fz)) return {0, 1, 0};
  const D3DXVECTOR3 p00 = Sample(column, row), p11 = Sample(column + 1, row + 1);
  const D3DXVECTOR3 other = fx >= fz ? Sample(column + 1, row) : Sample(column, row + 1);
  // Edges taken so that the cross product points up in a left-handed system.
  D3DXVECTOR3 a = fx >= fz ? p11 - p00 : other - p00;
  D3DXVECTOR3 b = fx >= fz ? other - p00 : p11 - p00;
  D3DXVECTOR3 normal;
  d3dx::D3DXVec3Cross(&normal, &a, &b);
  if (normal.y < 0) normal = -normal;
  d3dx::D3DXVec3Normalize(&normal, &normal);
  return normal;
}

void EngineLandscape::SetHeight(float x, float z, float h) {
  uint32_t column = 0, row = 0;
  float fx = 0, fz = 0;
  if (!Locate(x, z, column, row, fx, fz) || scale_.y == 0) return;
  grid_.At(column + (fx >= 0.5f ? 1 : 0), row + (fz >= 0.5f ? 1 : 0)) =
      (h - position_.y) / scale_.y;
  heightRevision_ = NextGeometryRevision();
}

EnginePickResult EngineLandscape::PickRay(const D3DXVECTOR3& p1, const D3DXVECTOR3& p2) const {
  EnginePickResult result;
  if (!Loaded() || scale_.x == 0 || scale_.z == 0) return result;
  const D3DXVECTOR3 along = p2 - p1;
  const float length = d3dx::D3DXVec3Length(&along);
  if (length == 0) return result;
  D3DXVECTOR3 direction = along * (1.0f / length);
  // Only the cells under the segment's bounding rectangle can be hit.
  const float cellX = grid_.spacing * scale_.x, cellZ = grid_.spacing * scale_.z;
  auto cellRange = [](float a, float b, float origin, float cell, uint32_t cells, uint32_t& first,
                      uint32_t& last) {
    float lo = (std::min(a, b) - origin) / cell, hi = (std::max(a, b) - origin) / cell;
    if (lo > hi) std::swap(lo, hi);
    if (hi < 0 || lo > static_cast<float>(cells)) return false;
    first = static_cast<uint32_t>(std::max(0.0f, std::floor(lo)));
    last = std::min(cells - 1, static_cast<uint32_t>(std::max(0.0f, std::floor(hi))));
    return true;
  };
  uint32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  if (!cellRange(p1.x, p2.x, position_.x, cellX, grid_.columns - 1, c0, c1) ||
      !cellRange(p1.z, p2.z, position_.z, cellZ, grid_.rows - 1, r0, r1))
    return result;
  float nearest = std::numeric_limits<float>::max();
  for (uint32_t row = r0; row <= r1; ++row)
    for (uint32_t column = c0; column <= c1; ++column) {
      const D3DXVECTOR3 p00 = Sample(column, row), p10 = Sample(column + 1, row);
      const D3DXVECTOR3 p01 = Sample(column, row + 1), p11 = Sample(column + 1, row + 1);
      const D3DXVECTOR3* triangles[2][3] = {{&p00, &p10, &p11}, {&p00, &p11, &p01}};
      for (const auto& t : triangles) {
        float u = 0, v = 0, distance = 0;
        if (d3dx::D3DXIntersectTri(t[0], t[1], t[2], &p1, &direction, &u, &v, &distance) &&
            distance <= length && distance < nearest) {
          nearest = distance;
          result.Set(nullptr, p1 + direction * distance, distance);
        }
      }
    }
  return result;
}

void EngineLandscape::Render(int32_t, int32_t) {
  if (Loaded()) engine_.Backend().DrawLandscape(*this, engine_.CurrentCameraView(), nullptr);
}

void EngineLandscape::RenderUnder(const EngineLandscape& finer) {
  if (Loaded())
    engine_.Backend().DrawLandscape(*this, engine_.CurrentCameraView(),
                                    finer.Loaded() ? &finer : nullptr);
}

// A ray falling more steeply than from the eye to the lowest edge sample at the nearest edge meets
// the ground, which has no gap down to its edge; the rest of the view is the viewport less a convex
// cone, whose extent along either axis is reached on the viewport's sides, where each pixel is
// tried.
PixelRect EngineLandscape::OpenView(const CameraView& camera, const PixelRect& viewport) const {
  const D3DXVECTOR3 place = position_, scale = scale_;
  const float stepX = grid_.spacing * scale.x, stepZ = grid_.spacing * scale.z;
  d3dx::D3DXMATRIX toWorld, fromEye, toClip = camera.view * camera.projection;
  if (!Loaded() || !(scale.x > 0 && scale.y > 0 && scale.z > 0) ||
      d3dx::D3DXMatrixInverse(&toWorld, nullptr, &toClip) == nullptr ||
      d3dx::D3DXMatrixInverse(&fromEye, nullptr, &camera.view) == nullptr)
    return viewport;
  const D3DXVECTOR3 eye{fromEye.m[3][0], fromEye.m[3][1], fromEye.m[3][2]};
  // The farthest a point of the near plane within the view lies from the eye.
  const float nearReach = camera.NearPlane() * std::hypot(1.0f, 1 / camera.projection.m[0][0],
                                                          1 / camera.projection.m[1][1]);
  const float width = static_cast<float>(grid_.columns - 1) * stepX;
  const float depth = static_cast<float>(grid_.rows - 1) * stepZ;
  const float toEdge = std::min(
      {eye.x - place.x, eye.z - place.z, place.x + width - eye.x, place.z + depth - eye.z});
  if (!(nearReach > 0) || !(toEdge > nearReach)) return viewport;
  const auto height = [&](uint32_t column, uint32_t row) {
    return place.y + scale.y * grid_.At(column, row);
  };
  // The samples within the near plane's reach of the eye, and one more each way, stand clear of
  // it.
  const auto index = [](float at, float step, uint32_t count) {
    return static_cast<uint32_t>(std::clamp(at / step, 0.0f, static_cast<float>(count - 1)));
  };
  const uint32_t c0 = index(eye.x - place.x - nearReach - stepX, stepX, grid_.columns);
  const uint32_t c1 = index(eye.x - place.x + nearReach + 2 * stepX, stepX, grid_.columns);
  const uint32_t r0 = index(eye.z - place.z - nearReach - stepZ, stepZ, grid_.rows);
  const uint32_t r1 = index(eye.z - place.z + nearReach + 2 * stepZ, stepZ, grid_.rows);
  if (size_t{c1 - c0 + 1} * size_t{r1 - r0 + 1} > kNearSamples) return viewport;
  for (uint32_t r = r0; r <= r1; ++r)
    for (uint32_t c = c0; c <= c1; ++c)
      if (!(eye.y - height(c, r) > nearReach)) return viewport;
  const Extremes& extremes = HeightExtremes();
  const float edgeLowest = place.y + scale.y * extremes.edgeLowest;
  // The edge must lie below the eye, or the open part of the view need not reach the sides.
  if (!(edgeLowest < eye.y)) return viewport;
  // Where a ray meets the ground it lies within the far plane.
  const float lowest = extremes.lowest, highest = extremes.highest;
  const float across = std::hypot(std::max(eye.x - place.x, place.x + width - eye.x),
                                  std::max(eye.z - place.z, place.z + depth - eye.z));
  const float below = std::max(std::fabs(eye.y - place.y - scale.y * lowest),
                               std::fabs(eye.y - place.y - scale.y * highest));
  if (!(std::hypot(across, below) < camera.FarPlane())) return viewport;
  const float steepest = (edgeLowest - eye.y) / toEdge;
  const float pixelsAcross = static_cast<float>(viewport.right - viewport.left);
  const float pixelsDown = static_cast<float>(viewport.bottom - viewport.top);
  PixelRect open{viewport.right, viewport.bottom, viewport.left, viewport.top};
  const auto tryPixel = [&](int32_t x, int32_t y) {
    const float nx = (static_cast<float>(x - viewport.left) + 0.5f) / pixelsAcross * 2 - 1;
    const float ny = 1 - (static_cast<float>(y - viewport.top) + 0.5f) / pixelsDown * 2;
    D3DXVECTOR3 from, to;
    const D3DXVECTOR3 nearPoint{nx, ny, 0}, farPoint{nx, ny, 1};
    d3dx::D3DXVec3TransformCoord(&from, &nearPoint, &toWorld);
    d3dx::D3DXVec3TransformCoord(&to, &farPoint, &toWorld);
    const D3DXVECTOR3 ray = to - from;
    if (ray.y < steepest * std::hypot(ray.x, ray.z)) return;
    open = {std::min(open.left, x), std::min(open.top, y), std::max(open.right, x + 1),
            std::max(open.bottom, y + 1)};
  };
  for (int32_t x = viewport.left; x < viewport.right; ++x) {
    tryPixel(x, viewport.top);
    tryPixel(x, viewport.bottom - 1);
  }
  for (int32_t y = viewport.top; y < viewport.bottom; ++y) {
    tryPixel(viewport.left, y);
    tryPixel(viewport.right - 1, y);
  }
  if (open.right <= open.left) return {};
  // A pixel to spare each way, for the ground's edges rasterised between the rays tried.
  return {std::max(open.left - 1, viewport.left), std::max(open.top - 1, viewport.top),
          std::min(open.right + 1, viewport.right), std::min(open.bottom + 1, viewport.bottom)};
}

const EngineLandscape::Extremes& EngineLandscape::HeightExtremes() const {
  if (extremes_.revision == heightRevision_) return extremes_;
  const auto [lowest, highest] = std::ranges::minmax(grid_.heights);
  float edgeLowest = std::numeric_limits<float>::max();
  for (uint32_t c = 0; c < grid_.columns; ++c)
    edgeLowest = std::min({edgeLowest, grid_.At(c, 0), grid_.At(c, grid_.rows - 1)});
  for (uint32_t r = 0; r < grid_.rows; ++r)
    edgeLowest = std::min({edgeLowest, grid_.At(0, r), grid_.At(grid_.columns - 1, r)});
  extremes_ = {lowest, highest, edgeLowest, heightRevision_};
  return extremes_;
}

void EngineLandscape::Destroy() {
  grid_ = HeightGrid{};
  texture_ = detailTexture_ = material_ = 0;
}

}  // namespace engine
