/*
 * Builds and keeps terrains held in a table indexed by identifier: Terrain_Create makes or resets
 * a record, and Terrain_Generate reads a height map image into memory, samples one vertex grid per
 * chunk, smooths it, computes normals, averages the shared chunk edges, packs chunks into vertex
 * buffer groups, and builds one index list for the terrain and a quadtree over its chunks.
 * Generation reports progress through the engine callback. Any failure frees what was built, so
 * the record reads as holding no data (chunk count -1). Position, rotation and scale setters mark
 * the world matrix dirty, and UpdateWorldMatrix rebuilds it on demand. The remaining calls query
 * or adjust chunks and the quadtree's height ranges once a terrain is generated.
 */
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "library/core/frame/buffers.h"
#include "library/core/frame/debug_log.h"
#include "library/core/frame/frame_state.h"
#include "library/core/terrain/terrain.h"
#include "library/core/terrain/terrain_texgen.h"
#include "library/core/vortanautil.h"
#include "platform/d3dx/filter.h"
#include "platform/d3dx/mesh.h"
#include "platform/d3dx/texture.h"

using namespace d3d;
using namespace d3dx;

// Records indexed by terrain identifier, TerrainCount of them; Terrain_Create grows the table up
// to the requested identifier and Terrain_FreeAll releases it.
TerrainRecord* TerrainTable = nullptr;
int32_t TerrainCount = 0;

namespace {

// Frees the node and its subtree; nothing for no node.
void FreeNodeTree(Land_TerrainQuadtree* node) {
  if (node == nullptr) return;
  // Only inner nodes have their children visited; a leaf's child slots are never read.
  if (node->leaf == 0) {
    for (Land_TerrainQuadtree* child : node->children) FreeNodeTree(child);
  }
  delete node;
}

// Passed as the first argument of EngineCallback on every progress report.
constexpr int32_t kProgressEvent = 50;
// Progress stages 0 to 4: index list, each chunk, seams, log, quadtree, as Terrain_Generate
// reports them.
constexpr int32_t kProgressStages = 5;
constexpr int32_t kExtraProgressSteps = 5;  // index list, seams, buffers, log, quadtree
// The progress step is this divided by the chunk count plus kExtraProgressSteps; with 4 chunks
// each report adds 100 / 9, about 11.1.
constexpr float kPercent = 100.0f;
constexpr float kNoRangeMin = 99999.0f;  // terrain units; any box lies below it
constexpr int32_t kLeafCells = 4;        // cells a leaf side spans at most
// Far more terrains than a scene holds; an identifier past it would only make the table huge.
constexpr int32_t kMaxTerrainId = 65535;

// 0 takes a pixel's first byte as its height; any other value combines three bytes (see
// PixelValue). It is read while sampling, so it applies to later generations.
int32_t HeightMapMode = 0;
// Copied into each record when it is generated; Terrain_ChangeFlipMode sets one record directly.
float TerrainFlipSign = 1.0f;
// One word a generation stage, handed to the callback; the library neither writes nor reads them.
int32_t TerrainProgressWords[kProgressStages] = {};

// The progress of generation as event 50; the value slot carries the float's bits.
class Progress {
 public:
  // The step is fixed at construction from the chunk count, so a Progress serves one generation.
  Progress(int32_t id, int32_t chunks)
      : id_(id), step_(kPercent / static_cast<float>(chunks + kExtraProgressSteps)) {}
  void Report(int32_t stage) {
    // The step is added before the callback, so the first report already carries one step, not
    // zero.
    value_ += step_;
    if (EngineCallback != nullptr) {
      // The float is passed bit for bit as an int32; the receiver must reinterpret it, not convert
      // it.
      EngineCallback(kProgressEvent, id_, std::bit_cast<int32_t>(value_),
                     &TerrainProgressWords[stage]);
    }
  }

 private:
  int32_t id_;
  float step_;
  float value_ = 0.0f;
};

// Every field is first reset to its default value. chunkCount -1 marks a record with no generated
// data, which Terrain_Create and Terrain_FreeMemory test. weightSum set to kNoWeightTable makes
// BuildChunks smooth with Terrain_Affine rather than Terrain_Affine2. heightFactor is left at its
// reset value; Terrain_Generate replaces a zero with 1.
void ResetRecord(TerrainRecord& terrain, int32_t id) {
  terrain = TerrainRecord{};
  terrain.flipSign = 1.0f;
  terrain.id = id;
  terrain.chunkCount = -1;
  terrain.detailMapMode = D3DTOP_ADDSIGNED;
  terrain.lightmapBlend = 1.0f;
  terrain.matrixDirty = 1;
  std::fill(std::begin(terrain.weights), std::end(terrain.weights), 1.0f);
  terrain.weightSum = kNoWeightTable;
  D3DXMatrixIdentity(&terrain.world);
  std::fill(std::begin(terrain.scale), std::end(terrain.scale), 1.0f);
  TerrainWater& water = terrain.water;
  std::fill(std::begin(water.colour), std::end(water.colour), 1.0f);
  water.textureScale[0] = water.textureScale[1] = 1.0f;
  // As the caller's settings have always defaulted: inverse source alpha over source alpha.
  water.sourceBlend = D3DBLEND_INVSRCALPHA;
  water.destinationBlend = D3DBLEND_SRCALPHA;
  water.speed = 1.0f;
}

// The pixels of a height map as X8R8G8B8, four bytes a pixel.
struct HeightMap {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

// Loads the image into an X8R8G8B8 surface of the image's own size with point filtering, so no
// pixels are blended, then copies it out row by row. Returns false with a log line on any failure,
// and releases the surface on every path after it is created. map is written only on success.
bool ReadHeightMap(const char* file, HeightMap& map) {
  D3DXIMAGE_INFO info{};
  if (FAILED(D3DXGetImageInfoFromFileA(file, &info))) {
    AddLog("LANDSCAPE : ERROR Couldn't open the heightmap %s. File not found", file);
    return false;
  }
  IDirect3DSurface8* surface = nullptr;
  if (FAILED(
          CurrentDevice->CreateImageSurface(info.Width, info.Height, D3DFMT_X8R8G8B8, &surface))) {
    AddLog(
        "LANDSCAPE : ERROR Couldn't create a image surface in memory of size %dx%d. Ask the "
        "Vortana Team about it.",
        static_cast<int>(info.Width), static_cast<int>(info.Height));
    return false;
  }
  const HRESULT loaded = D3DXLoadSurfaceFromFileA(surface, nullptr, nullptr, file, nullptr,
                                                  D3DX_FILTER_POINT, 0, nullptr);
  if (FAILED(loaded)) {
    SafeRelease(surface);
    AddLog("LANDSCAPE : ERROR Couldn't load the heightmap %s in memory. hr : %d", file,
           static_cast<int>(loaded));
    return false;
  }
  D3DLOCKED_RECT locked{};
  const HRESULT lockResult = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  if (FAILED(lockResult)) {
    SafeRelease(surface);
    AddLog("LANDSCAPE : Couldn't lock the heightmap surface. hr : %d",
           static_cast<int>(lockResult));
    return false;
  }
  map.width = info.Width;
  map.height = info.Height;
  // Rows are copied one at a time because the locked Pitch may be wider than the four bytes a
  // pixel the copy keeps.
  const size_t rowBytes = size_t{info.Width} * 4;
  map.pixels.resize(rowBytes * info.Height);
  for (uint32_t row = 0; row < info.Height; ++row) {
    std::memcpy(&map.pixels[row * rowBytes],
                static_cast<const uint8_t*>(locked.pBits) + size_t(locked.Pitch) * row, rowBytes);
  }
  surface->UnlockRect();
  SafeRelease(surface);
  return true;
}

// In X8R8G8B8 memory order the first byte is blue, then green, then red.
float PixelValue(const uint8_t* pixel) {
  if (HeightMapMode == 0) return pixel[0];
  // Up to 2^32 - 1: unsigned, as a blue byte of 128 or more passes the signed range.
  return static_cast<float>((uint32_t{pixel[0]} * 65536u + pixel[1]) * 256u + pixel[2]);
}

// Where a grid samples its image: the grid of columns x rows vertices is chunk (chunkColumn,
// chunkRow) of chunkColumns x chunkRows across the whole image.
struct SampledGrid {
  // columns and rows count vertices; precision is the spacing between them in terrain units;
  // originX and originZ are the position of the first vertex.
  int32_t columns, rows;
  float chunkColumn, chunkRow, chunkColumns, chunkRows;
  int32_t precision;
  int32_t originX, originZ;
  float heightFactor;
};

// A grid's vertices (positions, normals and coordinates; y is left to the caller) and heights
// from width x height pixels whose value (px, py) gives; no value: flat.
void SampleGrid(const SampledGrid& grid, uint32_t width, uint32_t height,
                const std::function<float(uint32_t, uint32_t)>& value, TVertex* vertices,
                float* heights) {
  // columns and rows must be at least 2, or u and v divide by zero.
  const float lastColumn = static_cast<float>(grid.columns - 1);
  const float lastRow = static_cast<float>(grid.rows - 1);
  for (int32_t i = 0; i < grid.rows; ++i) {
    for (int32_t j = 0; j < grid.columns; ++j) {
      TVertex& vertex = vertices[i * grid.columns + j];
      const float u = static_cast<float>(j) / lastColumn;
      const float v = static_cast<float>(i) / lastRow;
      vertex.x = static_cast<float>(grid.originX + j * grid.precision);
      vertex.z = static_cast<float>(grid.originZ + i * grid.precision);
      vertex.nx = 0.0f;
      vertex.ny = 1.0f;
      vertex.nz = 0.0f;
      vertex.colorU = vertex.detailU = u;
      vertex.colorV = vertex.detailV = v;
      float sampled = 0.0f;
      if (value) {
        // The chunk's share of the image: with a width of 256 and 4 chunk columns, chunk 1 samples
        // from 64 at u = 0 to 128 at u = 1, so neighbouring chunks read the same pixels along
        // their shared edge.
        uint32_t px =
            static_cast<uint32_t>(static_cast<float>(width) *
                                  (grid.chunkColumn / grid.chunkColumns + u / grid.chunkColumns));
        uint32_t py = static_cast<uint32_t>(static_cast<float>(height) *
                                            (grid.chunkRow / grid.chunkRows + v / grid.chunkRows));
        // At u = 1 in the last chunk the pixel index equals width, so it is clamped to the last
        // pixel. The clamp runs only when value is set, so a zero width is never reached here.
        sampled = grid.heightFactor * value(std::min(px, width - 1), std::min(py, height - 1));
      }
      heights[i * grid.columns + j] = sampled;
    }
  }
}

// One chunk's vertices from the height map (or flat), heights into heights.
void SampleHeightMap(const TerrainRecord& terrain, const HeightMap* map, int32_t chunkColumn,
                     int32_t chunkRow, TerrainChunk& chunk, std::vector<float>& heights) {
  // Field order must match SampledGrid's declaration, as this is aggregate initialisation.
  const SampledGrid grid{chunk.columns,
                         chunk.rows,
                         static_cast<float>(chunkColumn),
                         static_cast<float>(chunkRow),
                         static_cast<float>(terrain.chunkColumns),
                         static_cast<float>(terrain.chunkRows),
                         terrain.precision,
                         chunk.originX,
                         chunk.originZ,
                         terrain.heightFactor};
  std::function<float(uint32_t, uint32_t)> value;
  // With no map, value stays empty and SampleGrid writes zero heights, giving a flat chunk.
  if (map != nullptr) {
    value = [map](uint32_t px, uint32_t py) {
      return PixelValue(&map->pixels[(size_t{py} * map->width + px) * 4]);
    };
  }
  SampleGrid(grid, map != nullptr ? map->width : 0, map != nullptr ? map->height : 0, value,
             chunk.vertices, heights.data());
}

// Both vertices get the mean height, for example 2 and 4 give 3, and the normalised sum of their
// normals, so the two sides of a seam match exactly.
void AverageVertices(TVertex& a, TVertex& b) {
  const float height = (a.y + b.y) * 0.5f;
  a.y = b.y = height;
  D3DXVECTOR3 normal{{a.nx + b.nx, a.ny + b.ny, a.nz + b.nz}};
  D3DXVec3Normalize(&normal, &normal);
  a.nx = b.nx = normal.x;
  a.ny = b.ny = normal.y;
  a.nz = b.nz = normal.z;
}

bool CreateIndexBuffer(TerrainRecord& terrain, const std::vector<uint16_t>& indices) {
  // At least one index is allocated, so the device is never asked for a zero-byte buffer.
  const UINT bytes = static_cast<UINT>(std::max<size_t>(indices.size(), 1) * sizeof(uint16_t));
  const HRESULT created = CurrentDevice->CreateIndexBuffer(
      bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &terrain.indexBuffer);
  if (FAILED(created)) {
    terrain.indexBuffer = nullptr;
    AddLog(
        "LANDSCAPE : ERROR Couldn't create index buffer for the terrain engine with precision %d. "
        "hr : %d",
        terrain.precision, static_cast<int>(created));
    return false;
  }
  BYTE* data = nullptr;
  // On a lock failure the buffer stays in the record; Terrain_Generate's FreeChunks then releases
  // it.
  if (FAILED(terrain.indexBuffer->Lock(0, bytes, &data, 0))) {
    AddLog("LANDSCAPE : ERROR Couldn't lock the indices buffer with a size of %d.",
           static_cast<int>(bytes));
    return false;
  }
  std::memcpy(data, indices.data(), indices.size() * sizeof(uint16_t));
  terrain.indexBuffer->Unlock();
  // Set only after the copy, so the count matches the buffer's contents.
  terrain.indexCount = static_cast<int32_t>(indices.size());
  return true;
}

// Chunks in index order, each appended to the last group while it holds 65000 vertices or fewer.
bool BuildChunks(TerrainRecord& terrain, const HeightMap* map, int32_t smoothLevel,
                 Progress& progress) {
  // One grid side, and so one vertex count, for every chunk; the reused heights array holds one
  // chunk.
  const int32_t side = GridSide(terrain.precision);
  // Value-initialised so that every chunk's arrays start null; a failure partway lets FreeChunks
  // delete them all, built or not. Groups are sized to the chunk count, the most there can be.
  terrain.chunks = new (std::nothrow) TerrainChunk[static_cast<size_t>(terrain.chunkCount)]();
  terrain.groups = new (std::nothrow) ChunkVertexBuffer[static_cast<size_t>(terrain.chunkCount)]();
  if (terrain.chunks == nullptr || terrain.groups == nullptr) return false;
  // Group 0 is open from the start, with firstChunk 0 from value-initialisation.
  terrain.groupCount = 1;
  std::vector<float> heights(static_cast<size_t>(side * side));
  for (int32_t row = 0; row < terrain.chunkRows; ++row) {
    for (int32_t column = 0; column < terrain.chunkColumns; ++column) {
      const int32_t index = row * terrain.chunkColumns + column;
      TerrainChunk& chunk = terrain.chunks[index];
      chunk.vertexCount = side * side;
      chunk.originX = column * kChunkSide;
      chunk.originZ = row * kChunkSide;
      chunk.columns = chunk.rows = side;
      chunk.enabled = 1;
      ChunkVertexBuffer* group = &terrain.groups[terrain.groupCount - 1];
      // A chunk that would take the open group past kMaxGroupVertices starts a new group, so no
      // chunk is ever split across buffers.
      if (group->vertexCount + chunk.vertexCount > kMaxGroupVertices) {
        group = &terrain.groups[terrain.groupCount++];
        group->firstChunk = index;
      }
      group->lastChunk = index;
      group->vertexCount += chunk.vertexCount;
      chunk.vertices = new (std::nothrow) TVertex[static_cast<size_t>(chunk.vertexCount)]();
      chunk.normalWork = new (std::nothrow) float[static_cast<size_t>(chunk.vertexCount) * 3]();
      if (chunk.vertices == nullptr || chunk.normalWork == nullptr) return false;
      SampleHeightMap(terrain, map, column, row, chunk, heights);
      // Level 0 copies the sampled heights as they are; any other level smooths them into the
      // vertices' y, with the weight table when the record has one.
      if (smoothLevel == 0) {
        for (int32_t v = 0; v < chunk.vertexCount; ++v) chunk.vertices[v].y = heights[size_t(v)];
      } else if (terrain.weightSum == kNoWeightTable) {
        Terrain_Affine(side, side, smoothLevel, heights.data(), chunk.vertices);
      } else {
        Terrain_Affine2(terrain.id, side, side, smoothLevel, heights.data(), chunk.vertices);
      }
      // Normals come from the smoothed heights, so this must follow the smoothing.
      Terrain_ComputeNormals(side, side, chunk.vertices, chunk.normalWork);
      progress.Report(1);
    }
  }
  return true;
}

// Runs after every chunk has its heights and normals and before FillVertexBuffers, so the buffers
// receive the averaged values. First each horizontally neighbouring pair's shared edge, then each
// vertically neighbouring pair's; a vertex at a four-chunk corner is averaged in both passes.
void AverageSeams(TerrainRecord& terrain) {
  const int32_t side = GridSide(terrain.precision);
  for (int32_t row = 0; row < terrain.chunkRows; ++row) {
    for (int32_t column = 0; column + 1 < terrain.chunkColumns; ++column) {
      TerrainChunk& left = terrain.chunks[row * terrain.chunkColumns + column];
      TerrainChunk& right = terrain.chunks[row * terrain.chunkColumns + column + 1];
      for (int32_t k = 0; k < side; ++k) {
        AverageVertices(GridVertex(left, k, side - 1), GridVertex(right, k, 0));
      }
    }
  }
  for (int32_t row = 0; row + 1 < terrain.chunkRows; ++row) {
    for (int32_t column = 0; column < terrain.chunkColumns; ++column) {
      TerrainChunk& upper = terrain.chunks[row * terrain.chunkColumns + column];
      TerrainChunk& lower = terrain.chunks[(row + 1) * terrain.chunkColumns + column];
      for (int32_t k = 0; k < side; ++k) {
        AverageVertices(GridVertex(upper, side - 1, k), GridVertex(lower, 0, k));
      }
    }
  }
}

// Creates one buffer per group, then walks the chunks in index order and gives each its group and
// its vertex offset inside it, which restarts at zero for every new group. A chunk's bounds are
// computed here from its final vertices. Any failure returns false with buffers still held, for
// the caller to free.
bool FillVertexBuffers(TerrainRecord& terrain) {
  for (int32_t g = 0; g < terrain.groupCount; ++g) {
    ChunkVertexBuffer& group = terrain.groups[g];
    if (FAILED(CurrentDevice->CreateVertexBuffer(
            static_cast<UINT>(group.vertexCount) * sizeof(TVertex), 0, kTerrainFvf, D3DPOOL_MANAGED,
            &group.buffer))) {
      group.buffer = nullptr;
      AddLog(
          "LANDSCAPE : ERROR Couldn't create the vertex buffer #%d for the chunks %d to %d. Maybe "
          "out of memory.",
          g, group.firstChunk, group.lastChunk);
      return false;
    }
  }
  int32_t group = 0;
  int32_t firstVertex = 0;
  for (int32_t index = 0; index < terrain.chunkCount; ++index) {
    TerrainChunk& chunk = terrain.chunks[index];
    // Groups hold consecutive chunks, so the group changes only when the index passes its
    // lastChunk.
    if (index > terrain.groups[group].lastChunk) {
      ++group;
      firstVertex = 0;
    }
    chunk.group = group;
    chunk.firstVertex = firstVertex;
    firstVertex += chunk.vertexCount;
    D3DXComputeBoundingBox(chunk.vertices, static_cast<DWORD>(chunk.vertexCount), kTerrainFvf,
                           &chunk.boxMin, &chunk.boxMax);
    D3DXComputeBoundingSphere(chunk.vertices, static_cast<DWORD>(chunk.vertexCount), kTerrainFvf,
                              &chunk.sphereCenter, &chunk.sphereRadius);
    IDirect3DVertexBuffer8* buffer = terrain.groups[group].buffer;
    BYTE* data = nullptr;
    const HRESULT locked =
        buffer->Lock(static_cast<UINT>(chunk.firstVertex) * sizeof(TVertex),
                     static_cast<UINT>(chunk.vertexCount) * sizeof(TVertex), &data, 0);
    if (FAILED(locked)) {
      AddLog("LANDSCAPE : ERROR Couldn't lock the vertex buffer. hr %d", static_cast<int>(locked));
      return false;
    }
    std::memcpy(data, chunk.vertices, static_cast<size_t>(chunk.vertexCount) * sizeof(TVertex));
    buffer->Unlock();
  }
  return true;
}

// Index of the chunk under (x, z) for chunk side S: x = 1.5 S, z = 2.2 S with 4 chunk columns
// gives 1 + 4 * 2 = 9.
int32_t ChunkAt(const TerrainRecord& terrain, float x, float z) {
  return static_cast<int32_t>(std::floor(x / kChunkSideF)) +
         terrain.chunkColumns * static_cast<int32_t>(std::floor(z / kChunkSideF));
}

// The cell within its chunk: the remainder of the coordinate by the chunk side, divided by the
// precision. A coordinate on a chunk boundary gives cell 0.
int32_t CellOf(float coordinate, int32_t precision) {
  return static_cast<int32_t>(
      std::floor(std::fmod(coordinate, kChunkSideF) / static_cast<float>(precision)));
}

// Splits a square node into four until its side is at most the leaf side. Nodes starting at or
// past the terrain's extent become outside leaves, so the power-of-two root can exceed the chunk
// grid. Leaves record the range of cells they cover in their chunk.
void BuildNode(TerrainRecord& terrain, Land_TerrainQuadtree* node) {
  node->leaf = node->outside = 0;
  node->chunk = 0;
  if (node->minX >= static_cast<float>(terrain.chunkColumns * kChunkSide) ||
      node->minZ >= static_cast<float>(terrain.chunkRows * kChunkSide)) {
    node->outside = 1;
    node->leaf = 1;
    return;
  }
  const float side = node->maxX - node->minX;
  // A node never spans more than one chunk, whatever the precision, so every leaf names its chunk.
  const float leafSide = std::min(static_cast<float>(kLeafCells * terrain.precision), kChunkSideF);
  node->chunk = ChunkAt(terrain, node->minX, node->minZ);
  if (side > leafSide) {
    // A node exactly one chunk wide takes that chunk's height range; larger nodes keep the range
    // they inherited from the root.
    if (side == kChunkSideF) {
      node->minY = terrain.chunks[node->chunk].boxMin.y;
      node->maxY = terrain.chunks[node->chunk].boxMax.y;
    }
    const float midX = (node->minX + node->maxX) * 0.5f;
    const float midZ = (node->minZ + node->maxZ) * 0.5f;
    for (int32_t k = 0; k < 4; ++k) {
      auto* child = new Land_TerrainQuadtree{};
      child->parent = node;
      // Bit 0 of k picks the upper x half, bit 1 the upper z half; children start with the
      // parent's height range.
      child->minX = (k & 1) != 0 ? midX : node->minX;
      child->maxX = (k & 1) != 0 ? node->maxX : midX;
      child->minZ = (k & 2) != 0 ? midZ : node->minZ;
      child->maxZ = (k & 2) != 0 ? node->maxZ : midZ;
      child->minY = node->minY;
      child->maxY = node->maxY;
      node->children[k] = child;
      BuildNode(terrain, child);
    }
    return;
  }
  node->leaf = 1;
  // When a chunk holds several leaves, this keeps the one built last.
  terrain.chunks[node->chunk].leaf = node;
  const int32_t lastCell = kChunkSide / terrain.precision;
  node->firstColumn = CellOf(node->minX, terrain.precision);
  node->firstRow = CellOf(node->minZ, terrain.precision);
  node->lastColumn = CellOf(node->maxX, terrain.precision);
  node->lastRow = CellOf(node->maxZ, terrain.precision);
  // A leaf ending on its chunk's far edge has a max coordinate on the boundary, where CellOf gives
  // 0; that case is taken as the chunk's last cell.
  if (node->lastColumn == 0) node->lastColumn = lastCell;
  if (node->lastRow == 0) node->lastRow = lastCell;
}

// Releases group buffers, chunk arrays, the index buffer and the quadtree, and marks the record as
// holding no data. It reads groupCount and chunkCount before resetting them, so both must still
// hold the allocated counts when it runs.
void FreeChunks(TerrainRecord& terrain) {
  if (terrain.groups != nullptr) {
    for (int32_t g = 0; g < terrain.groupCount; ++g) SafeRelease(terrain.groups[g].buffer);
  }
  delete[] terrain.groups;
  terrain.groups = nullptr;
  terrain.groupCount = 0;
  if (terrain.chunks != nullptr) {
    for (int32_t c = 0; c < terrain.chunkCount; ++c) {
      delete[] terrain.chunks[c].vertices;
      delete[] terrain.chunks[c].normalWork;
    }
  }
  delete[] terrain.chunks;
  terrain.chunks = nullptr;
  SafeRelease(terrain.indexBuffer);
  terrain.indexCount = 0;
  FreeNodeTree(terrain.root);
  terrain.root = nullptr;
  terrain.chunkCount = -1;
}

int64_t ElapsedMilliseconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// Writes three floats into a placement field of the record and marks its matrix for rebuilding;
// the caller has already checked the identifier.
void SetPlacement(int32_t id, float* field, float x, float y, float z) {
  field[0] = x;
  field[1] = y;
  field[2] = z;
  TerrainTable[id].matrixDirty = 1;
}

}  // namespace

// Null for any identifier outside the table, without logging.
TerrainRecord* TerrainAt(int32_t id) {
  return id >= 0 && id < TerrainCount ? &TerrainTable[id] : nullptr;
}

TerrainRecord* FindTerrain(int32_t id, CallSite where) {
  TerrainRecord* terrain = TerrainAt(id);
  if (terrain == nullptr) LogRefusal("LANDSCAPE", where, "no landscape #" + std::to_string(id));
  return terrain;
}

TerrainRecord* FindGeneratedTerrain(int32_t id, CallSite where) {
  TerrainRecord* terrain = FindTerrain(id, where);
  // A generated terrain has at least one chunk; a record that was never generated, or was freed,
  // holds -1.
  if (terrain == nullptr || terrain->chunkCount >= 1) return terrain;
  LogRefusal("LANDSCAPE", where, "landscape #" + std::to_string(id) + " holds no chunks");
  return nullptr;
}

// Does nothing unless a setter has marked the matrix dirty.
void UpdateWorldMatrix(TerrainRecord& terrain) {
  if (terrain.matrixDirty == 0) return;
  // A zero in any scale component resets all three to 1, so the matrix is never flattened.
  if (terrain.scale[0] == 0.0f || terrain.scale[1] == 0.0f || terrain.scale[2] == 0.0f) {
    std::fill(std::begin(terrain.scale), std::end(terrain.scale), 1.0f);
  }
  D3DXMATRIX rotation;
  D3DXMATRIX scaling;
  // Yaw is rotation[1] (about y), pitch rotation[0], roll rotation[2].
  D3DXMatrixRotationYawPitchRoll(&rotation, terrain.rotation[1], terrain.rotation[0],
                                 terrain.rotation[2]);
  D3DXMatrixScaling(&scaling, terrain.scale[0], terrain.scale[1], terrain.scale[2]);
  // Rotation times scaling: in D3DX's row-vector order a vertex is rotated, then scaled. The
  // translation goes into row 3 directly.
  D3DXMatrixMultiply(&terrain.world, &rotation, &scaling);
  terrain.world(3, 0) = terrain.position[0];
  terrain.world(3, 1) = terrain.position[1];
  terrain.world(3, 2) = terrain.position[2];
  terrain.matrixDirty = 0;
}

// Above or on the diagonal (column >= row) a cell qualifies when row < columns - column - 1,
// otherwise when column >= rows - row - 2. With 4 x 4, cell (1, 0) qualifies as 0 < 2, and cell
// (2, 1) does not as 1 < 1 fails.
bool IsAntiDiagonalCell(int32_t column, int32_t row, int32_t columns, int32_t rows) {
  if (column >= row) return row < columns - column - 1;
  return column >= rows - row - 2;
}

// Pairs of vertex indices that wind ring by ring from the grid's outer edge to its centre, with
// index row * side + column. Each ring makes four runs: right along its top, down its right side,
// left along its bottom, up its left side, then moves one vertex inward on every side. With side 3
// this gives 16 indices starting 0, 3, 1, 4, 2, 5. Indices are 16-bit, so side * side must stay
// within 65536.
void BuildSpiralStrip(int32_t side, std::vector<uint16_t>& indices) {
  indices.clear();
  const auto pair = [&](int32_t a, int32_t b) {
    indices.push_back(static_cast<uint16_t>(a));
    indices.push_back(static_cast<uint16_t>(b));
  };
  const int32_t l = side;
  int32_t r = 0;
  int32_t c = 0;
  int32_t s = side;
  while (s > 2) {
    for (int32_t k = 0; k < s; ++k, ++c) pair(l * r + c, l * (r + 1) + c);
    ++r;
    for (int32_t k = 0; k < s - 1; ++k, ++r) pair(l * r + c - 1, l * r + c - 2);
    c -= 2;
    for (int32_t k = 0; k < s - 1; ++k, --c) pair(l * (r - 1) + c, l * (r - 2) + c);
    r -= 2;
    for (int32_t k = 0; k < s - 2; ++k, --r) pair(l * r + c + 1, l * r + c + 2);
    ++r;
    c += 2;
    s -= 2;
  }
  // An even side leaves the centre cell: the first run of one more ring covers it.
  if (s == 2) {
    for (int32_t k = 0; k < s; ++k, ++c) pair(l * r + c, l * (r + 1) + c);
  }
}

// Rewrites one chunk's vertices into its range of its group's buffer and rederives its sphere from
// the stored box: the centre is the box's midpoint and the radius half its diagonal. The box
// itself is not recomputed. A missing buffer or a failed lock returns without changes.
void CopyChunkToBuffer(TerrainRecord& terrain, int32_t index) {
  TerrainChunk& chunk = terrain.chunks[index];
  IDirect3DVertexBuffer8* buffer = terrain.groups[chunk.group].buffer;
  BYTE* data = nullptr;
  const UINT bytes = static_cast<UINT>(chunk.vertexCount) * sizeof(TVertex);
  if (buffer == nullptr ||
      FAILED(
          buffer->Lock(static_cast<UINT>(chunk.firstVertex) * sizeof(TVertex), bytes, &data, 0))) {
    return;
  }
  std::memcpy(data, chunk.vertices, bytes);
  chunk.sphereCenter = (chunk.boxMin + chunk.boxMax) * 0.5f;
  const D3DXVECTOR3 diagonal = chunk.boxMax - chunk.boxMin;
  chunk.sphereRadius = D3DXVec3Length(&diagonal) * 0.5f;
  buffer->Unlock();
}

// Accepts identifiers 0 to kMaxTerrainId and returns the identifier, or 0 on refusal. An existing
// record's data is freed and the record reset, along with its texture-generation layers.
int32_t Terrain_Create(int32_t id) {
  if (id < 0 || id > kMaxTerrainId) {
    AddLog("LANDSCAPE : Can't create the landscape object #%d", id);
    return 0;
  }
  if (id >= TerrainCount) {
    const int32_t first = TerrainCount;
    if (!GrowTable(&TerrainTable, &TerrainCount, id + 1 - TerrainCount)) return 0;
    // The records the table grew by before id are not created: nothing of theirs is to be freed.
    for (int32_t k = first; k < id; ++k) ResetRecord(TerrainTable[k], k);
  }
  if (TerrainTable[id].chunkCount >= 0) Terrain_FreeMemory(id);
  ResetRecord(TerrainTable[id], id);
  TexGenForgetLayers(id);
  AddLog("LANDSCAPE : Landscape object #%d has been created", id);
  return id;
}

// Validates every argument before touching the record. The height map is read before any chunk
// field is set, so a read failure leaves the record without data. Order: index list, chunks,
// seams, vertex buffers, log, quadtree, with a progress report after each.
int32_t Terrain_Generate(int32_t id, const char* heightMapFile, int32_t precision,
                         int32_t chunkColumns, int32_t chunkRows, float x, float y, float z,
                         int32_t smoothLevel) {
  TerrainRecord* terrain = TerrainAt(id);
  if (terrain == nullptr) {
    AddLog("LANDSCAPE : Landscape object #%d doesn't exist", id);
    return 0;
  }
  if (precision < kMinPrecision || precision > kMaxPrecision) {
    AddLog("LANDSCAPE : Can't generate the terrain with a precision of %d", precision);
    return 0;
  }
  // Chunk and vertex counts are 32-bit throughout: a size whose product does not fit would wrap
  // to a chunk table too small for the chunks written into it.
  const int64_t chunks = int64_t{chunkColumns} * chunkRows;
  // For example 1000 x 1000 chunks with a side of 50 vertices give 2.5 billion vertices, past the
  // int32 maximum, and are refused.
  const int64_t side = GridSide(precision);
  if (chunkColumns <= 0 || chunkRows <= 0 ||
      chunks * side * side > std::numeric_limits<int32_t>::max()) {
    AddLog("LANDSCAPE : Can't generate the terrain with a size of %dx%d", chunkColumns, chunkRows);
    return 0;
  }
  if (smoothLevel < 0) {
    AddLog("LANDSCAPE : Can't generate the terrain with a smoothing level of %d", smoothLevel);
    return 0;
  }
  if (CurrentDevice == nullptr) {
    AddLog("LANDSCAPE : Can't generate the terrain #%d without a 3D device", id);
    return 0;
  }
  const auto start = std::chrono::steady_clock::now();
  if (heightMapFile != nullptr) {
    AddLog("LANDSCAPE : Generating landscape #%d from heightmap %s", id, heightMapFile);
  } else {
    AddLog("LANDSCAPE : heightmap filename is a NULL ! Creating a empty terrain #%d", id);
  }
  // The reset record holds a zero factor; Terrain_SetFactorY never stores one below 0.0001, so
  // this applies only when no factor was set.
  if (terrain->heightFactor == 0.0f) terrain->heightFactor = 1.0f;
  if (terrain->chunkCount >= 0) {
    AddLog("LANDSCAPE : Id #%d already initialized with data, trying with other", id);
    Terrain_FreeMemory(id);
  }
  terrain->flipSign = TerrainFlipSign;
  // The translation is stored in position as well, and the matrix is marked dirty, so the next
  // UpdateWorldMatrix rebuilds it from position, rotation and scale.
  D3DXMatrixTranslation(&terrain->world, x, y, z);
  terrain->matrixDirty = 1;
  terrain->position[0] = x;
  terrain->position[1] = y;
  terrain->position[2] = z;
  HeightMap map;
  if (heightMapFile != nullptr && !ReadHeightMap(heightMapFile, map)) return 0;

  terrain->chunkColumns = chunkColumns;
  terrain->chunkRows = chunkRows;
  // Set before BuildChunks so that FreeChunks, on a failure, walks exactly the chunks allocated.
  terrain->chunkCount = chunkColumns * chunkRows;
  terrain->precision = precision;
  Progress progress(id, terrain->chunkCount);
  std::vector<uint16_t> indices;
  // One spiral serves every chunk, since all chunks share the same grid side.
  BuildSpiralStrip(GridSide(precision), indices);
  progress.Report(0);
  // A failure frees what was made, so that the terrain reads as holding no data.
  if (!CreateIndexBuffer(*terrain, indices) ||
      !BuildChunks(*terrain, heightMapFile != nullptr ? &map : nullptr, smoothLevel, progress)) {
    FreeChunks(*terrain);
    return 0;
  }
  AverageSeams(*terrain);
  progress.Report(2);
  if (!FillVertexBuffers(*terrain)) {
    FreeChunks(*terrain);
    return 0;
  }
  int32_t vertices = 0;
  for (int32_t c = 0; c < terrain->chunkCount; ++c) vertices += terrain->chunks[c].vertexCount;
  AddLog(
      "LANDSCAPE : %dx%d Landscape successfully generated with %d vertices and %d indices in %d "
      "milliseconds.",
      chunkColumns, chunkRows, vertices, terrain->chunkCount * terrain->indexCount,
      static_cast<int>(ElapsedMilliseconds(start)));
  progress.Report(3);
  Terrain_GenerateQuadtree(id);
  progress.Report(4);
  return id;
}

int32_t Terrain_GenerateEmptyTerrain(int32_t id, int32_t precision, int32_t chunkColumns,
                                     int32_t chunkRows, float x, float z) {
  return Terrain_Generate(id, nullptr, precision, chunkColumns, chunkRows, x, 0.0f, z, 0);
}

// Rebuilds the tree from scratch, replacing any earlier one.
int32_t Terrain_GenerateQuadtree(int32_t id) {
  TerrainRecord* terrain = FindGeneratedTerrain(id);
  if (terrain == nullptr) return 0;
  const auto start = std::chrono::steady_clock::now();
  FreeNodeTree(terrain->root);
  int32_t side = 1;
  while (side < std::max(terrain->chunkColumns, terrain->chunkRows)) side *= 2;
  auto* root = new Land_TerrainQuadtree{};
  // Starts from an empty range so the first chunk's box sets both ends.
  root->minY = kNoRangeMin;
  root->maxY = -kNoRangeMin;
  for (int32_t c = 0; c < terrain->chunkCount; ++c) {
    root->minY = std::min(root->minY, terrain->chunks[c].boxMin.y);
    root->maxY = std::max(root->maxY, terrain->chunks[c].boxMax.y);
  }
  root->maxX = root->maxZ = static_cast<float>(side * kChunkSide);
  terrain->root = root;
  BuildNode(*terrain, root);
  AddLog("LANDSCAPE : Quadtree created for the landscape in %d milliseconds.",
         static_cast<int>(ElapsedMilliseconds(start)));
  return 1;
}

// Frees the given subtree and returns 0 whether or not a node was given.
int32_t Terrain_FreeNodes(Land_TerrainQuadtree* node) {
  if (!PointersGiven("LANDSCAPE", {node})) return 0;
  FreeNodeTree(node);
  return 0;
}

int32_t Terrain_FreeMemory(int32_t id) {
  TerrainRecord* terrain = FindTerrain(id);
  // Returns 0 for an unknown identifier or a record already without data, 1 once its data is
  // freed.
  if (terrain == nullptr || terrain->chunkCount < 0) return 0;
  FreeChunks(*terrain);
  return 1;
}

int32_t Terrain_FreeAll() {
  for (int32_t id = 0; id < TerrainCount; ++id) Terrain_FreeMemory(id);
  TexGenFreeLayers();
  void* table = TerrainTable;
  // The table pointer is passed through a void* copy, so the global is cleared separately.
  FreeTable(&table, &TerrainCount);
  TerrainTable = nullptr;
  return 1;
}

int32_t Terrain_SetHMMode(int32_t mode) {
  HeightMapMode = mode;
  return 1;
}

int32_t Terrain_SetFlipMode(int32_t flip) {
  // Takes effect for terrains generated afterwards, as Terrain_Generate copies it.
  TerrainFlipSign = flip != 0 ? -1.0f : 1.0f;
  return 1;
}

int32_t Terrain_ChangeFlipMode(int32_t id, int32_t flip) {
  TerrainRecord* terrain = FindTerrain(id);
  if (terrain == nullptr) return 0;
  terrain->flipSign = flip != 0 ? -1.0f : 1.0f;
  return 1;
}

int32_t Terrain_SetFactorY(int32_t id, float factor) {
  constexpr float kMinimumFactor = 0.0001f;
  TerrainRecord* terrain = FindTerrain(id);
  if (terrain == nullptr) return 0;
  // Negative or tiny factors become 0.0001: -2 is stored as 0.0001. The factor is used at the next
  // generation.
  terrain->heightFactor = std::max(factor, kMinimumFactor);
  return 1;
}

int32_t Terrain_SetPosition(int32_t id, float x, float y, float z) {
  // FindTerrain has checked the identifier, so the table can be indexed directly.
  if (FindTerrain(id) == nullptr) return 0;
  SetPlacement(id, TerrainTable[id].position, x, y, z);
  return 1;
}

int32_t Terrain_SetRotation(int32_t id, float x, float y, float z) {
  if (FindTerrain(id) == nullptr) return 0;
  SetPlacement(id, TerrainTable[id].rotation, x, y, z);
  // Rotation and scaling return Terrain_ComputeWater's result; position does not call it.
  return Terrain_ComputeWater(id);
}

int32_t Terrain_SetScaling(int32_t id, float x, float y, float z) {
  if (FindTerrain(id) == nullptr) return 0;
  SetPlacement(id, TerrainTable[id].scale, x, y, z);
  return Terrain_ComputeWater(id);
}

int32_t Terrain_SetMatrix(int32_t id, const D3DXMATRIX* matrix) {
  TerrainRecord* terrain = FindTerrain(id);
  if (terrain == nullptr || matrix == nullptr) return 0;
  // Clearing the flag keeps the given matrix until a position, rotation or scale setter marks it
  // dirty, when UpdateWorldMatrix rebuilds it from those fields instead.
  terrain->matrixDirty = 0;
  terrain->world = *matrix;
  return 1;
}

int32_t Terrain_GetMatrix(int32_t id, D3DXMATRIX* matrix) {
  TerrainRecord* terrain = FindTerrain(id);
  if (terrain == nullptr || matrix == nullptr) return 0;
  *matrix = terrain->world;
  return 1;
}

int32_t Terrain_GetExtent(int32_t id, float* width, float* depth) {
  TerrainRecord* terrain = FindTerrain(id);
  if (terrain == nullptr || width == nullptr || depth == nullptr) return 0;
  *width = static_cast<float>(terrain->chunkColumns) * terrain->scale[0] * kChunkSideF;
  *depth = static_cast<float>(terrain->chunkRows) * terrain->scale[2] * kChunkSideF;
  return 1;
}

namespace {
// Refuses with a log line unless the terrain is generated and the chunk index is within its chunk
// count.
TerrainChunk* FindChunk(int32_t id, int32_t chunk, CallSite where = CallSite::Here()) {
  TerrainRecord* terrain = FindGeneratedTerrain(id, where);
  if (terrain == nullptr) return nullptr;
  if (chunk < 0 || chunk >= terrain->chunkCount) {
    LogRefusal("LANDSCAPE", where, "no chunk " + std::to_string(chunk));
    return nullptr;
  }
  return &terrain->chunks[chunk];
}
}  // namespace

int32_t Terrain_EnableChunk(int32_t id, int32_t chunk, int32_t enabled) {
  TerrainChunk* found = FindChunk(id, chunk);
  if (found == nullptr) return 0;
  found->enabled = enabled;
  return 1;
}

int32_t Terrain_EnableChunk2(int32_t id, int32_t column, int32_t row, int32_t enabled) {
  const TerrainRecord* terrain = FindGeneratedTerrain(id);
  // Only the column is checked here; a row out of range gives an index outside the chunk count,
  // which FindChunk refuses.
  if (terrain == nullptr || column < 0 || column >= terrain->chunkColumns) return 0;
  return Terrain_EnableChunk(id, column + row * terrain->chunkColumns, enabled);
}

int32_t Terrain_IsVisible(int32_t id, int32_t chunk) {
  const TerrainChunk* found = FindChunk(id, chunk);
  return found != nullptr ? found->visible : 0;
}

int32_t Terrain_GetTexture(int32_t id, int32_t chunk) {
  const TerrainChunk* found = FindChunk(id, chunk);
  return found != nullptr ? found->texture : 0;
}

int32_t Terrain_GetMaterial(int32_t id, int32_t chunk) {
  const TerrainChunk* found = FindChunk(id, chunk);
  return found != nullptr ? found->material : 0;
}

namespace {

// Sets the height range of the node's inner subtree; 0 for no node, one outside or a leaf.
int32_t SetSubtreeRange(Land_TerrainQuadtree* node, float maxY, float minY) {
  // Leaves and outside nodes keep their own ranges; only inner nodes of the subtree are set.
  if (node == nullptr || node->outside != 0 || node->leaf != 0) return 0;
  node->minY = minY;
  node->maxY = maxY;
  for (Land_TerrainQuadtree* child : node->children) SetSubtreeRange(child, maxY, minY);
  return 1;
}

}  // namespace

int32_t Terrain_RecurseChildsForUpdate(Land_TerrainQuadtree* node, float maxY, float minY) {
  if (!PointersGiven("LANDSCAPE", {node})) return 0;
  return SetSubtreeRange(node, maxY, minY);
}

int32_t Terrain_UpdateQuadtreeForChunk(int32_t id, int32_t chunk) {
  TerrainChunk* found = FindChunk(id, chunk);
  if (found == nullptr || found->leaf == nullptr) return 0;
  // Each node from the chunk's leaf up to the root widens its range to cover the chunk's box but
  // never narrows it: a node at 0 to 10 with a box from -2 to 5 becomes -2 to 10.
  SetSubtreeRange(found->leaf, found->boxMax.y, found->boxMin.y);
  for (Land_TerrainQuadtree* node = found->leaf; node != nullptr; node = node->parent) {
    node->minY = std::min(node->minY, found->boxMin.y);
    node->maxY = std::max(node->maxY, found->boxMax.y);
  }
  return 1;
}

int32_t Terrain_UpdateQuadtreeForPoint(int32_t id, float x, float z, float y) {
  TerrainRecord* terrain = FindGeneratedTerrain(id);
  if (terrain == nullptr || terrain->root == nullptr) return 0;
  // The root widens too, or a ray above its old range would never reach the raised point.
  Land_TerrainQuadtree* node = terrain->root;
  // Descends along the path to the point, widening each node to include y, and stops at a leaf or
  // where no child contains (x, z).
  while (node != nullptr) {
    node->minY = std::min(node->minY, y);
    node->maxY = std::max(node->maxY, y);
    if (node->leaf != 0) break;
    Land_TerrainQuadtree* next = nullptr;
    for (Land_TerrainQuadtree* child : node->children) {
      // Bounds are inclusive, so on a shared edge the child with the lower k is taken.
      if (x >= child->minX && x <= child->maxX && z >= child->minZ && z <= child->maxZ) {
        next = child;
        break;
      }
    }
    node = next;
  }
  return 1;
}

// Samples a caller's grid into caller-owned heights and vertices, each holding columns x rows
// entries. A nonzero flat skips the image, leaves heights at zero and does not require pixels. The
// unnamed parameter is ignored.
int32_t Terrain_LoadFromHeightData(int32_t columns, int32_t rows, float chunkColumn, float chunkRow,
                                   float chunkColumns, float chunkRows, int32_t imageWidth,
                                   int32_t imageHeight, float* heights, TVertex* vertices,
                                   const uint8_t* pixels, int32_t precision, int32_t originX,
                                   int32_t originZ, int32_t flat, int32_t, float heightFactor) {
  const bool sampled = flat == 0;
  // In the flat case heights stands in for pixels, so only given arrays are checked.
  if (!PointersGiven("LANDSCAPE",
                     {heights, vertices, sampled ? static_cast<const void*>(pixels) : heights}))
    return 0;
  // Grids need at least 2 vertices a side, or SampleGrid divides by zero; the negated comparisons
  // also refuse NaN chunk counts.
  if (columns < 2 || rows < 2 || !(chunkColumns > 0) || !(chunkRows > 0) ||
      (sampled && (imageWidth <= 0 || imageHeight <= 0))) {
    return Refused("LANDSCAPE", "the grid or the image has no size");
  }
  const auto width = static_cast<uint32_t>(std::max(imageWidth, 0));
  std::function<float(uint32_t, uint32_t)> value;
  if (sampled) {
    // Three bytes a pixel; the first is the height.
    value = [pixels, width](uint32_t px, uint32_t py) {
      // Rows are width * 3 bytes with no padding.
      return static_cast<float>(pixels[(size_t{py} * width + px) * 3]);
    };
  }
  SampleGrid({columns, rows, chunkColumn, chunkRow, chunkColumns, chunkRows, precision, originX,
              originZ, heightFactor},
             width, static_cast<uint32_t>(std::max(imageHeight, 0)), value, vertices, heights);
  return 1;
}
