// The landscape: its chunks in the device, at their levels of detail, and what of them is in view.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "library/core/vortanautil.h"
#include "platform/engine_draw/library_backend_class.h"
#include "platform/win/app_path.h"

namespace engine::library_draw {
namespace {

// Cells along a side of a landscape chunk, the unit drawn or culled.
constexpr uint32_t kChunkCells = 32;
// A landscape is drawn whole within this many chunks of the eye at the default precision (that
// of a tile Generate did not prepare); a precision of p reaches 2 / p as far.
constexpr float kDetailChunks = 3.0f;
constexpr float kDefaultPrecision = 2.0f;
constexpr int32_t kFinestPrecision = 1;  // precision mode: whole everywhere while the eye is low
// A landscape chunk's sides, in the order of its skirts: first row, last row, first column, last
// column. Each level of a chunk has a group of its surface, then one of each side's skirt.
constexpr uint32_t kSides = 4;
constexpr size_t kLevelGroups = 1 + kSides;
// A landscape's detail texture repeats every this many cells.
constexpr float kDetailCells = 8.0f;
// Depths (clip w, the eye's distance along its view) nearer than this have no bounded picture.
constexpr float kNearestDepth = 1e-3f;
// Farther off the viewport than this a picture's edge is taken as there [pixels].
constexpr float kFarthestPixel = 1e6f;
// A finer landscape's offset may move by this share of its spacing before what it hides is worked
// out again.
constexpr float kOffsetDrift = 0.01f;
// How near a grid's edge a place is taken as on it, in samples.
constexpr float kOnSample = 1e-3f;
// A ground picture is magnified many times under a low eye and shrunk far off: sampled between
// its texels and between its levels, where the nearest texel draws blocks and shimmers.
constexpr DWORD kGroundFilter = D3DTEXF_LINEAR;
constexpr std::array<DWORD, 2> kGroundStages = {0, 1};  // the picture and the detail
// Every sample is lit as level ground: a ground picture carries the shading of its slopes, and
// the light of the slopes the grid resolves would shade them over again, darkening the slopes
// turned from the light twice and washing out those facing it.
constexpr d3dx::D3DXVECTOR3 kLevelNormal{0, 1, 0};

}  // namespace

bool OutsideView(const std::array<d3dx::D3DXVECTOR3, 2>& box, const d3dx::D3DXMATRIX& toClip) {
  int outside[6] = {};
  for (int corner = 0; corner < 8; ++corner) {
    const d3dx::D3DXVECTOR4 point{box[corner & 1].x, box[(corner >> 1) & 1].y,
                                  box[(corner >> 2) & 1].z, 1};
    d3dx::D3DXVECTOR4 clip;
    d3dx::D3DXVec4Transform(&clip, &point, &toClip);
    outside[0] += clip.x < -clip.w;
    outside[1] += clip.x > clip.w;
    outside[2] += clip.y < -clip.w;
    outside[3] += clip.y > clip.w;
    outside[4] += clip.z < 0;
    outside[5] += clip.z > clip.w;
  }
  return std::ranges::any_of(outside, [](int count) { return count == 8; });
}

void ScreenBox(const std::array<d3dx::D3DXVECTOR3, 2>& box, const d3dx::D3DXMATRIX& toClip,
               const D3DVIEWPORT8& viewport, PixelRect* pixels) {
  std::array<d3dx::D3DXVECTOR4, 8> clip;
  for (int corner = 0; corner < 8; ++corner) {
    const d3dx::D3DXVECTOR4 point{box[corner & 1].x, box[(corner >> 1) & 1].y,
                                  box[(corner >> 2) & 1].z, 1};
    d3dx::D3DXVec4Transform(&clip[static_cast<size_t>(corner)], &point, &toClip);
  }
  float left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;
  const auto take = [&](const d3dx::D3DXVECTOR4& point) {
    if (!(point.w > kNearestDepth)) return false;
    const float x = static_cast<float>(viewport.X) +
                    (point.x / point.w + 1) * 0.5f * static_cast<float>(viewport.Width);
    const float y = static_cast<float>(viewport.Y) +
                    (1 - point.y / point.w) * 0.5f * static_cast<float>(viewport.Height);
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    return true;
  };
  // What is drawn of the box is the part in front of the near plane: its corners there, and where
  // its edges cross that plane (clip coordinates are linear along an edge).
  for (size_t a = 0; a < clip.size(); ++a) {
    if (clip[a].z >= 0 && !take(clip[a])) return;
    for (size_t bit = 1; bit < clip.size(); bit <<= 1) {
      if ((a & bit) != 0) continue;
      const d3dx::D3DXVECTOR4& p = clip[a];
      const d3dx::D3DXVECTOR4& q = clip[a | bit];
      if ((p.z < 0) == (q.z < 0)) continue;
      const float t = p.z / (p.z - q.z);
      if (!take({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, 0, p.w + (q.w - p.w) * t})) return;
    }
  }
  if (!std::isfinite(left + top + right + bottom)) return;
  const auto pixel = [](float edge) {
    return static_cast<int32_t>(std::clamp(edge, -kFarthestPixel, kFarthestPixel));
  };
  *pixels = {pixel(std::floor(left)) - 1, pixel(std::floor(top)) - 1, pixel(std::ceil(right)) + 1,
             pixel(std::ceil(bottom)) + 1};
}

bool Meet(const PixelRect& a, const PixelRect& b) {
  return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

namespace {

// True when some of the box (in the axes world puts in the world) is in view and, unless area is
// null, may reach that area of the viewport.
bool Seen(const std::array<d3dx::D3DXVECTOR3, 2>& box, const d3dx::D3DXMATRIX& toClip,
          const D3DVIEWPORT8& viewport, const PixelRect* area) {
  if (OutsideView(box, toClip)) return false;
  if (area == nullptr) return true;
  PixelRect pixels = *area;
  ScreenBox(box, toClip, viewport, &pixels);
  return Meet(pixels, *area);
}

// The runs of the chunk's index buffer (first index, triangles) that draw what of the shown groups
// of its level may be seen within the area of the viewport (null: anywhere in view): its rows of
// cells from the first to the last that may be, then each skirt shown that may be, adjoining runs
// joined. What is left out lies wholly outside the view or the area, where it would shade
// nothing; what is drawn keeps its order.
std::vector<std::pair<UINT, UINT>> SeenRuns(const Chunk& chunk, size_t level,
                                            const std::array<bool, kLevelGroups>& shown,
                                            float spacing, const d3dx::D3DXMATRIX& toClip,
                                            const D3DVIEWPORT8& viewport, const PixelRect* area) {
  const Upload& upload = chunk.upload;
  const size_t first = level * kLevelGroups;
  const uint32_t step = uint32_t{1} << level;
  const uint32_t strips = (chunk.cellRows + step - 1) / step;
  const UINT stripTriangles = 2 * ((chunk.cellColumns + step - 1) / step);
  const auto& [low, high] = chunk.bounds;
  // The box of strip i: the cells of rows i x step on, up to step of them.
  const auto strip = [&](uint32_t i) {
    const uint32_t r0 = i * step, r1 = std::min(r0 + step, chunk.cellRows);
    std::array<d3dx::D3DXVECTOR3, 2> box{
        d3dx::D3DXVECTOR3{low.x, high.y, low.z + static_cast<float>(r0) * spacing},
        d3dx::D3DXVECTOR3{high.x, low.y, low.z + static_cast<float>(r1) * spacing}};
    for (uint32_t r = r0; r < r1; ++r) {
      box[0].y = std::min(box[0].y, chunk.rowHeights[r][0]);
      box[1].y = std::max(box[1].y, chunk.rowHeights[r][1]);
    }
    return box;
  };
  std::vector<std::pair<UINT, UINT>> runs;
  const auto add = [&](UINT start, UINT triangles) {
    if (!runs.empty() && runs.back().first + 3 * runs.back().second == start)
      runs.back().second += triangles;
    else
      runs.emplace_back(start, triangles);
  };
  uint32_t from = 0, to = strips;
  while (from < to && !Seen(strip(from), toClip, viewport, area)) ++from;
  while (to > from && !Seen(strip(to - 1), toClip, viewport, area)) --to;
  if (from < to)
    add(upload.groupStart[first] + 3 * from * stripTriangles, (to - from) * stripTriangles);
  // The skirts hang from the sides (first row, last row, first column, last column).
  for (uint32_t side = 0; side < kSides; ++side) {
    if (!shown[1 + side]) continue;
    std::array<d3dx::D3DXVECTOR3, 2> box = chunk.bounds;
    box[0].y -= chunk.skirt;
    if (side == 0) box[1].z = low.z;
    if (side == 1) box[0].z = high.z;
    if (side == 2) box[1].x = low.x;
    if (side == 3) box[0].x = high.x;
    if (Seen(box, toClip, viewport, area))
      add(upload.groupStart[first + 1 + side], upload.groupTriangles[first + 1 + side]);
  }
  return runs;
}

// True when the chunk lies wholly within the finer grid, whose ground, drawn whole there, covers
// it from any eye above that ground: the finer tile is the ground wherever it lies. Where the finer
// ground dips under the chunk's (a small crater under a coarse cell's plane), the coarse ground
// would show through it, a patch of another picture and light bounded by the coarse grid's
// lines. The chunk's grid lies at the origin and the finer one at its offset, both with positive
// scales.
bool UnderFiner(const Chunk& chunk, const HeightGrid& grid, const d3dx::D3DXVECTOR3& scale,
                const HeightGrid& finer, const d3dx::D3DXVECTOR3& finerOrigin,
                const d3dx::D3DXVECTOR3& finerScale) {
  const float stepX = grid.spacing * scale.x, stepZ = grid.spacing * scale.z;
  const float fineX = finer.spacing * finerScale.x, fineZ = finer.spacing * finerScale.z;
  const float x0 = std::round(chunk.bounds[0].x / grid.spacing) * stepX;
  const float z0 = std::round(chunk.bounds[0].z / grid.spacing) * stepZ;
  const float x1 = x0 + static_cast<float>(chunk.cellColumns) * stepX;
  const float z1 = z0 + static_cast<float>(chunk.cellRows) * stepZ;
  const float reach = kOnSample * std::min(fineX, fineZ);
  return x0 >= finerOrigin.x - reach && z0 >= finerOrigin.z - reach &&
         x1 <= finerOrigin.x + static_cast<float>(finer.columns - 1) * fineX + reach &&
         z1 <= finerOrigin.z + static_cast<float>(finer.rows - 1) * fineZ + reach;
}

}  // namespace

const std::vector<bool>& LibraryBackend::HiddenChunks(Ground& ground,
                                                      const EngineLandscape& landscape,
                                                      const EngineLandscape& finer) {
  Cover& cover = ground.cover;
  const d3dx::D3DXVECTOR3 offset = finer.GetPosition() - landscape.GetPosition();
  const d3dx::D3DXVECTOR3 scale = landscape.GetScale(), finerScale = finer.GetScale();
  // The tiles move with the eye each frame, and their offset with the rounding of that alone.
  const float drift = kOffsetDrift * finer.Grid().spacing;
  const auto moved = [drift](const d3dx::D3DXVECTOR3& a, const d3dx::D3DXVECTOR3& b) {
    return std::fabs(a.x - b.x) > drift || std::fabs(a.y - b.y) > drift ||
           std::fabs(a.z - b.z) > drift;
  };
  if (cover.finer == &finer && cover.finerRevision == finer.HeightRevision() &&
      cover.hidden.size() == ground.chunks.size() && !moved(cover.offset, offset) &&
      cover.scale == scale && cover.finerScale == finerScale)
    return cover.hidden;
  cover = {&finer, finer.HeightRevision(), offset, scale, finerScale, {}};
  cover.hidden.assign(ground.chunks.size(), false);
  const bool placed = scale.x > 0 && scale.y > 0 && scale.z > 0 && finerScale.x > 0 &&
                      finerScale.y > 0 && finerScale.z > 0;
  if (!placed) return cover.hidden;
  for (size_t k = 0; k < ground.chunks.size(); ++k)
    cover.hidden[k] =
        UnderFiner(ground.chunks[k], landscape.Grid(), scale, finer.Grid(), offset, finerScale);
  return cover.hidden;
}

LibraryBackend::Ground& LibraryBackend::CurrentGround(const EngineLandscape& landscape) {
  Ground& ground = grounds_[&landscape];
  ground.lastFrame = frame_;
  if (ground.revision == landscape.HeightRevision()) return ground;
  for (Chunk& chunk : ground.chunks) Release(chunk.upload);
  ground.chunks.clear();
  ground.cover = {};
  ground.revision = landscape.HeightRevision();
  const HeightGrid& grid = landscape.Grid();
  const auto at = [&](uint32_t c, uint32_t r) {
    return d3dx::D3DXVECTOR3{static_cast<float>(c) * grid.spacing, grid.At(c, r),
                             static_cast<float>(r) * grid.spacing};
  };
  const float uStep = 1.0f / static_cast<float>(std::max(1u, grid.columns - 1));
  const float vStep = 1.0f / static_cast<float>(std::max(1u, grid.rows - 1));
  ground.across = (grid.columns - 2) / kChunkCells + 1;
  for (uint32_t row0 = 0; row0 + 1 < grid.rows; row0 += kChunkCells) {
    for (uint32_t column0 = 0; column0 + 1 < grid.columns; column0 += kChunkCells) {
      const uint32_t columns = std::min(kChunkCells, grid.columns - 1 - column0) + 1;
      const uint32_t rows = std::min(kChunkCells, grid.rows - 1 - row0) + 1;
      std::vector<MeshVertex> vertices;
      d3dx::D3DXVECTOR3 low = at(column0, row0), high = low;
      for (uint32_t r = row0; r < row0 + rows; ++r) {
        for (uint32_t c = column0; c < column0 + columns; ++c) {
          const d3dx::D3DXVECTOR3 place = at(c, r);
          low = {std::min(low.x, place.x), std::min(low.y, place.y), std::min(low.z, place.z)};
          high = {std::max(high.x, place.x), std::max(high.y, place.y), std::max(high.z, place.z)};
          vertices.push_back({place,
                              kLevelNormal,
                              kUntinted,
                              {static_cast<float>(c) * uStep, static_cast<float>(r) * vStep}});
        }
      }
      // Each level drops every other sample of the one before; its skirts hang from its edges
      // deep enough to close the gaps to a neighbour drawn at another level.
      const float skirt = high.y - low.y + grid.spacing;
      const auto edge = [&](uint32_t side, uint32_t k) {
        return side < 2 ? (side == 0 ? k : (rows - 1) * columns + k)
                        : (side == 2 ? k * columns : k * columns + columns - 1);
      };
      const auto skirtStart = static_cast<uint32_t>(vertices.size());
      for (uint32_t side = 0; side < kSides; ++side) {
        const uint32_t count = side < 2 ? columns : rows;
        for (uint32_t k = 0; k < count; ++k) {
          MeshVertex lowered = vertices[edge(side, k)];
          lowered.position.y -= skirt;
          vertices.push_back(lowered);
        }
      }
      Chunk made;
      made.bounds = {low, high};
      made.skirt = skirt;
      made.cellColumns = columns - 1;
      made.cellRows = rows - 1;
      for (uint32_t r = 0; r + 1 < rows; ++r) {
        std::array<float, 2> heights{high.y, low.y};
        for (uint32_t v = r * columns; v < (r + 2) * columns; ++v)
          heights = {std::min(heights[0], vertices[v].position.y),
                     std::max(heights[1], vertices[v].position.y)};
        made.rowHeights.push_back(heights);
      }
      Upload& chunk = made.upload;
      std::vector<uint32_t> indices;
      // Each level's groups: its surface, then the skirt of each side.
      const auto endGroup = [&] {
        chunk.groupTriangles.push_back(
            static_cast<UINT>((indices.size() - chunk.groupStart.back()) / 3));
      };
      for (uint32_t step = 1; step <= kChunkCells; step *= 2) {
        chunk.groupStart.push_back(static_cast<UINT>(indices.size()));
        const auto last = [step](uint32_t count, uint32_t k) {
          return std::min(k + step, count - 1);
        };
        // Each cell split along its diagonal from (column, row) to (column + 1, row + 1), as the
        // heights and picks split it, both halves clockwise seen from above.
        for (uint32_t r = 0; r + 1 < rows; r += step) {
          for (uint32_t c = 0; c + 1 < columns; c += step) {
            const uint32_t r1 = last(rows, r), c1 = last(columns, c);
            const uint32_t v00 = r * columns + c, v10 = r * columns + c1, v01 = r1 * columns + c,
                           v11 = r1 * columns + c1;
            indices.insert(indices.end(), {v00, v11, v10, v00, v01, v11});
          }
        }
        endGroup();
        uint32_t lowered = skirtStart;
        for (uint32_t side = 0; side < kSides; ++side) {
          chunk.groupStart.push_back(static_cast<UINT>(indices.size()));
          const uint32_t count = side < 2 ? columns : rows;
          for (uint32_t k = 0; k + 1 < count; k += step) {
            const uint32_t k1 = last(count, k);
            const uint32_t a = edge(side, k), b = edge(side, k1), a2 = lowered + k,
                           b2 = lowered + k1;
            // Seen from either side.
            indices.insert(indices.end(), {a, b, b2, a, b2, a2, a, b2, b, a, a2, b2});
          }
          lowered += count;
          endGroup();
        }
      }
      Fill(chunk, vertices, indices);
      ground.chunks.push_back(std::move(made));
    }
  }
  return ground;
}

void LibraryBackend::DrawLandscape(const EngineLandscape& landscape, const CameraView& camera,
                                   const EngineLandscape* finer) {
  Flush();
  Pass(kLandscapePass, true);
  if (direct3d_ == nullptr || engine_ == nullptr || landscape.Grid().columns < 2 ||
      landscape.Grid().rows < 2)
    return;
  EnsureScene();
  Ground& ground = CurrentGround(landscape);
  const std::vector<bool>* hidden =
      finer != nullptr ? &HiddenChunks(ground, landscape, *finer) : nullptr;
  const d3dx::D3DXVECTOR3 scale = landscape.GetScale(), place = landscape.GetPosition();
  d3dx::D3DXMATRIX scaling, translation, world, toClip;
  d3dx::D3DXMatrixScaling(&scaling, scale.x, scale.y, scale.z);
  d3dx::D3DXMatrixTranslation(&translation, place.x, place.y, place.z);
  d3dx::D3DXMatrixMultiply(&world, &scaling, &translation);
  toClip = world * camera.view * camera.projection;
  device_->SetTransform(D3DTS_WORLD, &world);
  device_->SetTransform(D3DTS_VIEW, &camera.view);
  device_->SetTransform(D3DTS_PROJECTION, &camera.projection);
  SetLook(MeshLook{});
  int32_t texture = 0;
  if (const Texture* set = engine_->Textures().Get(landscape.Texture()); set != nullptr) {
    texture = set->device;
  } else if (!landscape.TexturePath().empty()) {
    auto [found, added] = groundTextures_.try_emplace(landscape.TexturePath(), 0);
    if (added) {
      const std::string name = "engine ground " + std::to_string(++made_);
      found->second = TextureFactory_LoadTextureFromFile(
          win::ResolvePath(landscape.TexturePath()).string().c_str(), name.c_str(), -1, -1, 0, 0,
          0);
    }
    texture = found->second;
  }
  SetSurface(landscape.Material(), texture);
  // The other drawings keep their own filters.
  std::array<std::array<DWORD, kFilterStates.size()>, kGroundStages.size()> filters{};
  for (size_t s = 0; s < kGroundStages.size(); ++s)
    for (size_t k = 0; k < kFilterStates.size(); ++k) {
      device_->GetTextureStageState(kGroundStages[s], kFilterStates[k], &filters[s][k]);
      device_->SetTextureStageState(kGroundStages[s], kFilterStates[k], kGroundFilter);
    }
  const HeightGrid& grid = landscape.Grid();
  const Texture* detail = engine_->Textures().Get(landscape.DetailTexture());
  if (detail != nullptr) {
    // The tile's coordinates, scaled to repeat the detail every few cells.
    d3dx::D3DXMATRIX repeat;
    d3dx::D3DXMatrixScaling(&repeat, static_cast<float>(grid.columns - 1) / kDetailCells,
                            static_cast<float>(grid.rows - 1) / kDetailCells, 1);
    device_->SetTransform(D3DTS_TEXTURE1, &repeat);
    device_->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    TextureFactory_ApplyTexture(1, detail->device);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, static_cast<DWORD>(landscape.DetailMode()));
    device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device_->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
  }
  device_->SetVertexShader(kMeshFvf);
  // Chunks nearer than the detail distance are drawn whole, each doubling of it halves the
  // samples. The finest precision mode draws every chunk whole while the eye is low, within that
  // distance of some chunk; higher up, none is near enough to be drawn whole at any precision, and
  // the levels halve the samples of ground whose cells then span a few pixels at most.
  const d3dx::D3DXVECTOR3 eye = Row(CameraInWorld(camera), 3);
  const float chunkSide = static_cast<float>(kChunkCells) * grid.spacing *
                          std::max(std::fabs(scale.x), std::fabs(scale.z));
  const float precision =
      landscape.Precision() > 0 ? static_cast<float>(landscape.Precision()) : kDefaultPrecision;
  const float wholeWithin = chunkSide * kDetailChunks * kDefaultPrecision / precision;
  // The eye's distance to the chunk's box.
  const auto distanceTo = [&](const Chunk& chunk) {
    d3dx::D3DXVECTOR3 a, b;
    d3dx::D3DXVec3TransformCoord(&a, &chunk.bounds[0], &world);
    d3dx::D3DXVec3TransformCoord(&b, &chunk.bounds[1], &world);
    const auto gap = [](float e, float p, float q) {
      return std::max({std::min(p, q) - e, e - std::max(p, q), 0.0f});
    };
    return std::hypot(gap(eye.x, a.x, b.x), gap(eye.y, a.y, b.y), gap(eye.z, a.z, b.z));
  };
  const bool whole = landscape.PrecisionMode() == kFinestPrecision &&
                     std::ranges::any_of(ground.chunks, [&](const Chunk& chunk) {
                       return distanceTo(chunk) < wholeWithin;
                     });
  // The level of each chunk drawn, kCulled for one outside the view.
  constexpr size_t kCulled = ~size_t{0};
  levels_.assign(ground.chunks.size(), kCulled);
  nearFirst_.clear();
  for (size_t k = 0; k < ground.chunks.size(); ++k) {
    const Chunk& chunk = ground.chunks[k];
    if (OutsideView(chunk.bounds, toClip)) continue;
    const float distance = distanceTo(chunk);
    nearFirst_.emplace_back(distance, k);
    size_t level = 0;
    if (!whole) {
      for (float reach = wholeWithin;
           distance >= reach && level + 1 < chunk.upload.groupStart.size() / kLevelGroups;
           reach *= 2)
        ++level;
    }
    levels_[k] = level;
  }
  // A skirt closes the gap to a neighbour drawn at another level; between neighbours of one level
  // the edges meet and the skirt would hang unseen below them. The landscape's border keeps its.
  const size_t across = ground.across;
  const size_t down = ground.chunks.size() / across;
  HeadlessControl* control = IntoBackBuffer() ? Headless(device_) : nullptr;
  D3DVIEWPORT8 viewport{};
  device_->GetViewport(&viewport);
  // The nearest chunks first: the ground they hide fails the depth test before it is shaded.
  std::ranges::sort(nearFirst_);
  for (const auto& near : nearFirst_) {
    const size_t k = near.second;
    // Its level stays among the neighbours', whose skirts meet it below the finer ground.
    if (hidden != nullptr && (*hidden)[k]) continue;
    const size_t level = levels_[k];
    const Chunk& chunk = ground.chunks[k];
    // Each chunk is kept to what the covers leave of the pixels its surface and skirts may reach
    // (of the whole back buffer when its box has no bounded picture), split where a cover's edge
    // crosses them, as the scene is to the one rectangle around all the covers leave: a chunk
    // beside a cover, or reaching the strip under it, is not drawn under it. None: the scene's
    // scissor.
    // Into a surface seen only in part, a chunk whose picture stays outside that part is not
    // drawn.
    std::vector<PixelRect> areas;
    const bool partSeen = !IntoBackBuffer() && surfaceShown_ != PixelRect{};
    if (control != nullptr || partSeen) {
      std::array<d3dx::D3DXVECTOR3, 2> reach = chunk.bounds;
      reach[0].y -= chunk.skirt;
      PixelRect pixels = control != nullptr ? PixelRect{0, 0, engine_->Width(), engine_->Height()}
                                            : PixelRect{0, 0, static_cast<int32_t>(viewport.Width),
                                                        static_cast<int32_t>(viewport.Height)};
      ScreenBox(reach, toClip, viewport, &pixels);
      if (partSeen && !Meet(pixels, surfaceShown_)) continue;
      if (control != nullptr) {
        areas = engine_->SceneAreas(pixels);
        if (areas.empty()) continue;
      }
    }
    const size_t row = k / across, column = k % across;
    const std::array<bool, kSides> beside = {row > 0, row + 1 < down, column > 0,
                                             column + 1 < across};
    const std::array<size_t, kSides> neighbour = {k - across, k + across, k - 1, k + 1};
    std::array<bool, kLevelGroups> shown{true};
    for (uint32_t side = 0; side < kSides; ++side)
      shown[1 + side] = !beside[side] || levels_[neighbour[side]] != level;
    device_->SetStreamSource(0, chunk.upload.vertices, sizeof(MeshVertex));
    device_->SetIndices(chunk.upload.indices, 0);
    // What of the shown groups may be seen, once into each area.
    for (size_t part = 0; part < std::max<size_t>(areas.size(), 1); ++part) {
      if (!areas.empty()) control->SetScissor(ScissorOf(areas[part]));
      const PixelRect* area = !areas.empty() ? &areas[part] : partSeen ? &surfaceShown_ : nullptr;
      for (const auto& [start, triangles] :
           SeenRuns(chunk, level, shown, grid.spacing, toClip, viewport, area))
        device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, chunk.upload.vertexCount, start,
                                      triangles);
    }
  }
  // What is drawn next is kept to the scene's rectangle again.
  if (control != nullptr) control->SetScissor(ScissorOf(engine_->SceneArea()));
  for (size_t s = 0; s < kGroundStages.size(); ++s)
    for (size_t k = 0; k < kFilterStates.size(); ++k)
      device_->SetTextureStageState(kGroundStages[s], kFilterStates[k], filters[s][k]);
}

}  // namespace engine::library_draw
