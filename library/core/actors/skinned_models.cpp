/*
 * Loads DirectX .x files into SkinnedEntityTable records, each a tree of SkinFrame nodes holding
 * mesh containers, plus animation sets whose tracks point at frames, and draws them. Loading walks
 * the document recursively, then links bone names to the frames' combined matrices, measures
 * bounds, works out set lengths and flattens the materials. Each pose needs
 * SkinnedMesh_ResetFrames, which restores the loaded local matrices and applies one set's keys,
 * then SkinnedMesh_UpdateFrames, which multiplies them down the tree, and only then
 * SkinnedMesh_RenderFrames, because drawing reads bone matrices through pointers to those combined
 * matrices.
 */
#include "library/core/actors/skinned_models.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "library/core/actors/actor_resources.h"
#include "library/core/frame/file_paths.h"
#include "library/core/frame/frame_state.h"
#include "library/core/frame/library_file.h"
#include "library/core/render/material_factory.h"
#include "library/core/render/texture_factory.h"
#include "platform/d3dx/x_file_reader.h"

using namespace d3d;
using d3dx::ComPtr;
using d3dx::D3DXMATRIX;
using d3dx::D3DXQUATERNION;
using d3dx::D3DXVECTOR3;

// Indexed by slot. A record's slot equals its position and survives SkinnedMesh_Destroy.
std::vector<SkinnedModelRecord> SkinnedEntityTable;

namespace {

// ReadLibraryFile refuses files larger than 64 MiB.
constexpr size_t kMaxXFileBytes = 64 << 20;
// Position, normal and one texture coordinate: the layout static meshes are converted to.
constexpr DWORD kPlainFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr DWORD kOptimise =
    d3dx::D3DXMESHOPT_COMPACT | d3dx::D3DXMESHOPT_ATTRSORT | d3dx::D3DXMESHOPT_VERTEXCACHE;
// Values of the AnimationKey keyType field. LoadKeys rejects 3 and any value above 4.
constexpr int32_t kRotationKeys = 0, kScaleKeys = 1, kPositionKeys = 2, kMatrixKeys = 4;
constexpr DWORD kSphereMapStage = 1;

// Built once. Its address also serves as the fallback bone matrix for bones without a frame, so it
// must stay in one place.
const D3DXMATRIX& IdentityMatrix() {
  static const D3DXMATRIX identity = [] {
    D3DXMATRIX m;
    d3dx::D3DXMatrixIdentity(&m);
    return m;
  }();
  return identity;
}

// The standard templates plus the progressive-mesh templates, built once and shared by every read.
const d3dx::XTemplateSet& Templates() {
  static const d3dx::XTemplateSet set = [] {
    d3dx::XTemplateSet templates = d3dx::StandardXTemplates();
    d3dx::RegisterXTemplates(d3dx::kXProgressiveMeshTemplates, templates);
    return templates;
  }();
  return set;
}

// Returns nothing when the file cannot be read, and also, after logging, when the parser throws.
std::optional<d3dx::XFileDocument> ReadDocument(const char* path,
                                                CallSite where = CallSite::Here()) {
  auto bytes = ReadLibraryFile(HostPath(path), kMaxXFileBytes, "SKINNED X FILE MANAGER", where);
  if (!bytes) return std::nullopt;
  try {
    return d3dx::ReadXFile(std::span<const uint8_t>(*bytes), Templates());
  } catch (const d3dx::XFileError& error) {
    AddLog("SKINNED X FILE MANAGER : %s couldn't be read : %s", path, error.what());
    return std::nullopt;
  }
}

// Two names match when neither orders before the other under XNameLess.
bool Is(const d3dx::XDataObject& object, const char* name) {
  return !d3dx::XNameLess()(object.templateName, name) &&
         !d3dx::XNameLess()(name, object.templateName);
}

// A linear search; when names repeat, the first frame loaded wins.
SkinFrame* FindFrame(SkinnedModelRecord& model, const std::string& name) {
  for (auto& frame : model.frames)
    if (frame->name == name) return frame.get();
  return nullptr;
}

// Reads sixteen floats row by row. A short object throws XFileError to the caller.
D3DXMATRIX MatrixOf(d3dx::XDataCursor& cursor) {
  D3DXMATRIX m;
  for (auto& row : m.m)
    for (float& value : row) value = cursor.Float("matrix");
  return m;
}

// Tries the name as given, then the name appended to the model file's directory, and returns 0
// when neither loads. When AutoTransColor is enabled its colour is passed as the key colour;
// otherwise 0 is passed.
int32_t LoadTexture(const SkinnedModelRecord& model, const char* name) {
  const DWORD key = AutoTransColor.enabled != 0 ? AutoTransColor.color : 0;
  int32_t texture = 0;
  if (File_Exists(name))
    texture =
        TextureFactory_LoadTextureFromFile(name, name, -1, -1, static_cast<int32_t>(key), 0, 0);
  if (texture != 0) return texture;
  char directory[kPathBufferSize] = "";
  Path_GetDirectory(model.path.c_str(), directory);
  const std::string beside = std::string(directory) + name;
  if (File_Exists(beside.c_str()))
    texture = TextureFactory_LoadTextureFromFile(beside.c_str(), name, -1, -1,
                                                 static_cast<int32_t>(key), 0, 0);
  if (texture != 0)
    AddLog("X FILE MANAGER : Texture found in %s", beside.c_str());
  else
    AddLog("X FILE MANAGER : Texture not found %s at all. Skipping texture loading", name);
  return texture;
}

void LoadMaterials(SkinnedModelRecord& model, MeshContainer& container, d3dx::ID3DXBuffer* buffer,
                   DWORD count) {
  // One record per file material, each with a new material of its own. Textures are loaded only
  // when the model asks for them.
  if (buffer != nullptr && count > 0) {
    const auto* materials = static_cast<const d3dx::D3DXMATERIAL*>(buffer->GetBufferPointer());
    for (DWORD m = 0; m < count; ++m) {
      AttributeMaterial record{};
      record.material = MaterialFactory_CreateMaterial("");
      MaterialFactory_SetMaterialInfo(record.material, &materials[m].MatD3D);
      const char* texture = materials[m].pTextureFilename;
      if (texture != nullptr && texture[0] != '\0' && model.loadTextures != 0)
        record.texture = LoadTexture(model, texture);
      container.materials.push_back(record);
    }
  } else {
    // With no materials, a single default record is added so attribute 0 still has an entry.
    container.materials.push_back(AttributeMaterial{});
  }
}

void GenerateSoftwareMesh(MeshContainer& container) {
  // The method is set before generation, so a failed generation leaves a software container with
  // no mesh; SkinnedMesh_OnResetAll later tries to rebuild it.
  container.method = kSkinMethodSoftware;
  std::vector<DWORD> adjacency(container.adjacency.size());
  if (FAILED(container.skin->GenerateSkinnedMesh(d3dx::D3DXMESH_WRITEONLY, 0.0f,
                                                 container.adjacency.data(), adjacency.data(),
                                                 container.mesh.Out())))
    return;
  DWORD count = 0;
  // The first call gets the count and the second fills the table that the software draw loop
  // walks.
  container.mesh->GetAttributeTable(nullptr, &count);
  container.attributes.resize(count);
  container.mesh->GetAttributeTable(container.attributes.data(), &count);
  container.skin->GetMaxFaceInfluences(&container.maxFaceInfluences);
}

// Each group's bone-combination entry lists the bone index used in each blend slot.
const DWORD* BoneSlots(const MeshContainer& container, DWORD group) {
  return static_cast<const d3dx::D3DXBONECOMBINATION*>(
             container.combinations->GetBufferPointer())[group]
      .BoneId;
}

// The highest bone slot a group uses, or -1 for none.
int32_t HighestSlot(const MeshContainer& container, DWORD group) {
  const DWORD* slots = BoneSlots(container, group);
  int32_t highest = -1;
  // Scans only the first blendMatrices slots, where unused slots hold kUnusedBone. With four slots
  // holding bones 5, 2, unused, unused, the result is 1.
  for (DWORD k = 0; k < container.blendMatrices; ++k)
    if (slots[k] != d3dx::kUnusedBone) highest = static_cast<int32_t>(k);
  return highest;
}

void GenerateBlendedMesh(MeshContainer& container) {
  D3DCAPS8 caps{};
  CurrentDevice->GetDeviceCaps(&caps);
  std::vector<DWORD> adjacency(container.adjacency.size());
  // Converting into the managed pool lets the blended mesh survive a device reset.
  const DWORD options = d3dx::D3DXMESH_MANAGED | d3dx::D3DXMESH_WRITEONLY | kOptimise;
  const HRESULT result = container.skin->ConvertToBlendedMesh(
      options, container.adjacency.data(), adjacency.data(), &container.groupCount,
      container.combinations.Out(), nullptr, nullptr, container.mesh.Out());
  // Both a too-many-influences result and any other failure fall back to software skinning; only
  // the first is logged.
  if (result == d3dx::D3DXERR_TOOMANYINFLUENCES || FAILED(result)) {
    if (result == d3dx::D3DXERR_TOOMANYINFLUENCES)
      AddLog(
          "X FILE MANAGER : Can't use this skinned mesh in hardware mode. The hardware doesn't "
          "support more than 2 bones/vertex. Switching to software.");
    container.combinations.Reset();
    container.groupCount = 0;
    GenerateSoftwareMesh(container);
    return;
  }
  container.method = kSkinMethodBlended;
  // The position format gives the number of weights per vertex, and one more matrix than weights
  // is blended: XYZB1 carries one weight and so blends two matrices.
  switch (container.mesh->GetFVF() & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZB1:
      container.blendMatrices = 2;
      break;
    case D3DFVF_XYZB2:
      container.blendMatrices = 3;
      break;
    case D3DFVF_XYZB3:
      container.blendMatrices = 4;
      break;
    default:
      container.blendMatrices = 1;
      break;
  }
  // Groups whose palette the device cannot blend are drawn with software vertex processing.
  container.firstSoftwareGroup = container.groupCount;
  for (DWORD g = 0; g < container.groupCount; ++g) {
    if (HighestSlot(container, g) + 1 > static_cast<int32_t>(caps.MaxVertexBlendMatrices)) {
      container.firstSoftwareGroup = g;
      break;
    }
  }
  // The whole mesh is cloned for software vertex processing so those groups can be drawn with it
  // switched on. If cloning fails, the hardware mesh is kept.
  if (container.firstSoftwareGroup < container.groupCount) {
    ComPtr<d3dx::ID3DXMesh> clone;
    if (SUCCEEDED(container.mesh->CloneMeshFVF(
            container.mesh->GetOptions() | d3dx::D3DXMESH_SOFTWAREPROCESSING,
            container.mesh->GetFVF(), CurrentDevice, clone.Out())))
      container.mesh = std::move(clone);
  }
}

// A mesh without bones: normals computed, optimised, and kept managed for drawing.
bool PrepareStaticMesh(MeshContainer& container) {
  // Dropping the skin makes DrawContainer take the static branch for this container.
  ComPtr<d3dx::ID3DXMesh> original, system;
  container.skin->GetOriginalMesh(original.Out());
  container.skin.Reset();
  HRESULT result =
      original->CloneMeshFVF(d3dx::D3DXMESH_SYSTEMMEM, kPlainFormat, CurrentDevice, system.Out());
  if (FAILED(result)) {
    AddLog("SKINNED X FILE MANAGER : Couldn't clone the mesh ! hr : %d", result);
    return false;
  }
  // Normals are computed with adjacency first and retried without it; the log reports the second
  // failure.
  if (FAILED(d3dx::D3DXComputeNormals(system.Get(), container.adjacency.data())) &&
      FAILED(result = d3dx::D3DXComputeNormals(system.Get(), nullptr)))
    AddLog("SKINNED X FILE MANAGER : Couldn't compute normals of the mesh ! hr : %d", result);
  std::vector<DWORD> adjacency(container.adjacency.size());
  // Adjacency is replaced only when optimising succeeds, so it always matches the mesh it
  // describes.
  if (SUCCEEDED(system->OptimizeInplace(kOptimise, container.adjacency.data(), adjacency.data(),
                                        nullptr, nullptr)))
    container.adjacency = std::move(adjacency);
  if (FAILED(result = system->CloneMeshFVF(d3dx::D3DXMESH_MANAGED | d3dx::D3DXMESH_WRITEONLY,
                                           kPlainFormat, CurrentDevice, container.mesh.Out()))) {
    AddLog("SKINNED X FILE MANAGER : Couldn't clone the mesh ! hr : %d", result);
    return false;
  }
  // Static draws walk subsets 0 to groupCount - 1, one subset per material record.
  container.groupCount = static_cast<DWORD>(container.materials.size());
  return true;
}

void LoadMesh(SkinnedModelRecord& model, const d3dx::XDataObject& object, SkinFrame& frame) {
  auto container = std::make_unique<MeshContainer>();
  container->name = object.name;
  ComPtr<d3dx::ID3DXBuffer> adjacency, materials, boneNames, boneOffsets;
  DWORD materialCount = 0;
  std::string why;
  const HRESULT result = d3dx::D3DXLoadSkinMeshFromXof(
      object, d3dx::D3DXMESH_SYSTEMMEM, CurrentDevice, adjacency.Out(), materials.Out(),
      &materialCount, boneNames.Out(), boneOffsets.Out(), container->skin.Out(), &why);
  // A mesh object with no data is skipped silently. Other failures are logged and skipped.
  if (result == d3dx::D3DXERR_LOADEDMESHASNODATA) return;
  if (FAILED(result)) {
    AddLog("SKINNED X FILE MANAGER : Mesh %s couldn't be loaded : %s", object.name.c_str(),
           why.c_str());
    return;
  }
  const auto* words = static_cast<const DWORD*>(adjacency->GetBufferPointer());
  // Adjacency is copied out of the D3DX buffer so it outlives that buffer.
  container->adjacency.assign(words, words + adjacency->GetBufferSize() / sizeof(DWORD));
  LoadMaterials(model, *container, materials.Get(), materialCount);
  const DWORD bones = container->skin->GetNumBones();
  // Bones start out pointing at the identity matrix, and LinkBones later points each one at its
  // frame's combined matrix. scratch holds one palette matrix per bone for drawing.
  if (bones > 0) {
    const auto* names = static_cast<char* const*>(boneNames->GetBufferPointer());
    const auto* offsets = static_cast<const D3DXMATRIX*>(boneOffsets->GetBufferPointer());
    container->boneNames.assign(names, names + bones);
    container->boneOffsets.assign(offsets, offsets + bones);
    container->boneFrames.assign(bones, &IdentityMatrix());
    container->scratch.resize(bones);
    GenerateBlendedMesh(*container);
    // A container is dropped when both its blended mesh and its software mesh failed to build.
    if (!container->mesh) return;
  } else if (!PrepareStaticMesh(*container)) {
    return;
  }
  // materialList points into this container's materials, which are not resized afterwards.
  // position records each entry's index in that list.
  for (AttributeMaterial& material : container->materials) {
    material.position = static_cast<int32_t>(model.materialList.size());
    model.materialList.push_back(&material);
  }
  // The frame keeps a plain pointer, while the model owns the container.
  frame.containers.push_back(container.get());
  model.containers.push_back(std::move(container));
}

// The keys of one AnimationKey object; false when its type is unknown or its data runs short.
bool LoadKeys(AnimationTrack& track, const d3dx::XDataObject& object) {
  // The cursor throws XFileError when the data runs short, which turns the load into false.
  try {
    d3dx::XDataCursor cursor(object);
    const uint32_t type = cursor.Dword("keyType");
    const uint32_t count = cursor.Dword("nKeys");
    for (uint32_t k = 0; k < count; ++k) {
      const auto time = static_cast<int32_t>(cursor.Dword("time"));
      const uint32_t values = cursor.Dword("nValues");
      std::vector<float> read(values);
      for (float& value : read) value = cursor.Float("value");
      // Rotation keys need 4 values, matrix keys 16, and scale and position keys 3. Any extra
      // values are ignored.
      const size_t wanted = type == kRotationKeys   ? 4
                            : type == kMatrixKeys   ? 16
                            : type <= kPositionKeys ? 3
                                                    : 0;
      if (wanted == 0 || read.size() < wanted) return false;
      if (type == kRotationKeys) {
        // The file stores w, x, y, z, and the quaternion is built as x, y, z, w, so [1, 0, 0, 0]
        // becomes the identity {0, 0, 0, 1}.
        track.rotations.push_back({time, {read[1], read[2], read[3], read[0]}});
      } else if (type == kMatrixKeys) {
        MatrixKey key{time, {}};
        // The sixteen values fill the matrix row by row.
        std::memcpy(key.value.m, read.data(), sizeof key.value.m);
        track.matrices.push_back(key);
      } else {
        (type == kScaleKeys ? track.scales : track.positions)
            .push_back({time, {{read[0], read[1], read[2]}}});
      }
    }
  } catch (const d3dx::XFileError&) {
    // Keys read before the failure stay in the track.
    return false;
  }
  return true;
}

void LoadAnimation(SkinnedModelRecord& model, const d3dx::XDataObject& object,
                   AnimationSetRecord& set) {
  // Every Animation gets a track, even one that stops early. A track with no frame reference, or
  // whose frame has not been loaded yet, keeps a null frame and is skipped when animating.
  AnimationTrack& track = set.tracks.emplace_back();
  for (const d3dx::XDataObject& child : object.children) {
    if (child.isReference) {
      if (Is(child.Resolved(), "Frame")) track.frame = FindFrame(model, child.Resolved().name);
    } else if (Is(child, "AnimationKey") && !LoadKeys(track, child)) {
      // A bad key object ends this animation, and the rest of its children are not read.
      return;
    }
  }
}

void LoadFrame(SkinnedModelRecord& model, const d3dx::XDataObject& object, SkinFrame& parent) {
  // References are skipped here; only Animation objects resolve references, and only to find their
  // frame.
  if (object.isReference) return;
  if (Is(object, "Mesh")) {
    // A mesh attaches to the frame it appears in, or to the root when it is at top level.
    LoadMesh(model, object, parent);
  } else if (Is(object, "FrameTransformMatrix")) {
    try {
      d3dx::XDataCursor cursor(object);
      // Sets the enclosing frame's local, combined and loaded pose. A malformed matrix is ignored,
      // and the frame keeps what it had.
      parent.local = parent.combined = parent.loaded = MatrixOf(cursor);
    } catch (const d3dx::XFileError&) {
    }
  } else if (Is(object, "AnimationSet")) {
    // Animation sets may appear at any depth, and all of them go into model.sets. Their frame
    // references are looked up now, so the frames must come earlier in the document.
    AnimationSetRecord& set = model.sets.emplace_back();
    set.name = object.name;
    for (const d3dx::XDataObject& child : object.children)
      if (!child.isReference && Is(child, "Animation")) LoadAnimation(model, child, set);
  } else if (Is(object, "Frame")) {
    auto frame = std::make_unique<SkinFrame>();
    frame->local = frame->combined = frame->loaded = IdentityMatrix();
    const size_t position = model.frames.size();
    // Unnamed frames are called Frame plus their position, so the third frame loaded becomes
    // Frame2 with index 3. index - 1 is the frame's slot in an entity's boneOverrides and
    // boneMatrices.
    frame->name = object.name.empty() ? "Frame" + std::to_string(position) : object.name;
    frame->index = static_cast<int32_t>(position + 1);
    frame->parent = &parent;
    // The reference is taken before the unique pointer moves into model.frames. The object itself
    // does not move, so loading the children can keep using it.
    SkinFrame& made = *frame;
    parent.children.push_back(frame.get());
    model.frames.push_back(std::move(frame));
    for (const d3dx::XDataObject& child : object.children) LoadFrame(model, child, made);
  }
}

// Runs after all frames are loaded. A bone that names no frame is logged and follows the identity
// matrix.
void LinkBones(SkinnedModelRecord& model) {
  for (auto& container : model.containers) {
    for (size_t b = 0; b < container->boneNames.size(); ++b) {
      const SkinFrame* frame = FindFrame(model, container->boneNames[b]);
      if (frame == nullptr)
        AddLog("SKINNED X FILE MANAGER : Bone %s names no frame", container->boneNames[b].c_str());
      container->boneFrames[b] = frame != nullptr ? &frame->combined : &IdentityMatrix();
    }
  }
}

// A set lasts until the time of the last key in any list of any of its tracks. A set with no keys
// has length 0.
void ComputeSetLengths(SkinnedModelRecord& model) {
  for (AnimationSetRecord& set : model.sets) {
    set.length = 0;
    auto widen = [&](const auto& keys) {
      if (!keys.empty()) set.length = std::max(set.length, keys.back().time);
    };
    for (const AnimationTrack& track : set.tracks) {
      widen(track.positions);
      widen(track.rotations);
      widen(track.scales);
      widen(track.matrices);
    }
  }
}

// Poses the tree with its loaded local matrices, writing each combined matrix, and transforms each
// vertex's first three floats by its frame's combined matrix; bone weights play no part. Vertices
// exactly at the origin are left out. The centre is the mean of the counted points and the radius
// is the largest distance from it. With no points, the default ModelBounds is kept.
void ComputeBounds(SkinnedModelRecord& model) {
  D3DXVECTOR3 low{{1e9f, 1e9f, 1e9f}}, high{{-1e9f, -1e9f, -1e9f}}, sum{};
  std::vector<D3DXVECTOR3> counted;
  const auto walk = [&](auto& self, SkinFrame& frame, const D3DXMATRIX& parent) -> void {
    frame.combined = frame.local * parent;
    for (MeshContainer* container : frame.containers) {
      BYTE* data = nullptr;
      if (FAILED(container->mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) continue;
      const DWORD stride = container->mesh->GetNumBytesPerVertex();
      for (DWORD v = 0; v < container->mesh->GetNumVertices(); ++v) {
        D3DXVECTOR3 p;
        std::memcpy(&p, data + v * stride, sizeof(float) * 3);
        if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) continue;
        d3dx::D3DXVec3TransformCoord(&p, &p, &frame.combined);
        counted.push_back(p);
        sum = sum + p;
        low = {{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)}};
        high = {{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)}};
      }
      container->mesh->UnlockVertexBuffer();
    }
    for (SkinFrame* child : frame.children) self(self, *child, frame.combined);
  };
  walk(walk, *model.root, IdentityMatrix());
  model.bounds = ModelBounds{};
  if (counted.empty()) return;
  model.bounds.min = low;
  model.bounds.max = high;
  model.bounds.centre = sum * (1.0f / static_cast<float>(counted.size()));
  float largest = 0.0f;
  for (const D3DXVECTOR3& p : counted) {
    const D3DXVECTOR3 d = p - model.bounds.centre;
    largest = std::max(largest, d3dx::D3DXVec3LengthSq(&d));
  }
  model.bounds.radius = std::sqrt(largest);
}

// Rebuilt from materialList each time, so meshes added by SkinnedMesh_LoadAnimations appear too.
// Textures are zeroed in the copies when the model does not load textures.
void BuildMaterialArray(SkinnedModelRecord& model) {
  model.materials.clear();
  for (const AttributeMaterial* material : model.materialList) {
    AttributeMaterial copy = *material;
    if (model.loadTextures == 0) copy.texture = 0;
    model.materials.push_back(copy);
  }
}

template <class T>
T Lerp(const T& a, const T& b, float f) {
  return a + (b - a) * f;
}

D3DXMATRIX Translation(const D3DVECTOR& v) {
  D3DXMATRIX m;
  d3dx::D3DXMatrixTranslation(&m, v.x, v.y, v.z);
  return m;
}

// time wraps into [0, length), and a length of zero or less, or a non-finite result, gives 0. The
// whole part v picks the bracketing keys, and fraction places t between their times: keys at 10
// and 30 with t = 25 give 0.75.
void AnimateTrack(float time, SkinnedModelRecord& model, const AnimationTrack& track,
                  float length) {
  SkinFrame& frame = *track.frame;
  float t = length > 0.0f ? std::fmod(time, length) : 0.0f;
  if (!std::isfinite(t)) t = 0.0f;
  const auto v = static_cast<int32_t>(t);
  auto fraction = [&](const auto& keys, const KeyPair& pair) {
    const float low = static_cast<float>(keys[pair.lower].time);
    const float high = static_cast<float>(keys[pair.upper].time);
    return high == low ? 0.0f : (t - low) / (high - low);
  };
  // Matrix keys are not blended. The nearer key is taken, and the lower one on a tie at 0.5.
  if (!track.matrices.empty()) {
    const KeyPair pair = SkinnedMesh_FindKeys(track.matrices, v);
    frame.local =
        track.matrices[fraction(track.matrices, pair) <= 0.5f ? pair.lower : pair.upper].value;
  } else {
    // The parts multiply as scale, then rotation, then translation, which is the order a
    // row-vector D3DX matrix applies them in. A list with no keys leaves its part out, and with no
    // keys at all the local matrix stays as restored.
    D3DXMATRIX m = IdentityMatrix();
    bool applied = false;
    if (!track.scales.empty()) {
      const KeyPair pair = SkinnedMesh_FindKeys(track.scales, v);
      const D3DXVECTOR3 s = Lerp(track.scales[pair.lower].value, track.scales[pair.upper].value,
                                 fraction(track.scales, pair));
      D3DXMATRIX scaling;
      d3dx::D3DXMatrixScaling(&scaling, s.x, s.y, s.z);
      m = m * scaling;
      applied = true;
    }
    if (!track.rotations.empty()) {
      const auto& keys = track.rotations;
      const KeyPair pair = SkinnedMesh_FindKeys(keys, v);
      const size_t n = keys.size();
      // Squad needs the keys on either side of the pair, taken cyclically: with four keys and
      // lower 0, q0 is key 3.
      const D3DXQUATERNION& q0 = keys[(pair.lower + n - 1) % n].value;
      const D3DXQUATERNION& q3 = keys[(pair.upper + 1) % n].value;
      D3DXQUATERNION a, b, c, q;
      d3dx::D3DXQuaternionSquadSetup(&a, &b, &c, &q0, &keys[pair.lower].value,
                                     &keys[pair.upper].value, &q3);
      d3dx::D3DXQuaternionSquad(&q, &keys[pair.lower].value, &a, &b, &c, fraction(keys, pair));
      // (x, y, z, -w) is the negated conjugate, so the matrix holds the inverse of the
      // interpolated rotation.
      q.w = -q.w;
      D3DXMATRIX rotation;
      d3dx::D3DXMatrixRotationQuaternion(&rotation, &q);
      m = m * rotation;
      applied = true;
    }
    if (!track.positions.empty()) {
      const KeyPair pair = SkinnedMesh_FindKeys(track.positions, v);
      m = m * Translation(Lerp(track.positions[pair.lower].value, track.positions[pair.upper].value,
                               fraction(track.positions, pair)));
      applied = true;
    }
    if (applied) frame.local = m;
  }
  // Per-entity overrides apply after the keys, at slot index - 1. An enabled override either
  // replaces the local matrix or, with combine 1, is multiplied in front of it, and a translation
  // is then put in front as well. Frames the set does not animate get no override here.
  const EntityRecord* entity = EntityAt(model.currentEntity);
  const auto slot = static_cast<size_t>(frame.index - 1);
  if (entity == nullptr || slot >= entity->boneOverrides.size()) return;
  const BoneOverride& override = entity->boneOverrides[slot];
  if (override.enabled != 0)
    frame.local = override.combine == 1 ? override.matrix * frame.local : override.matrix;
  if (override.translate != 0) frame.local = Translation(override.translation) * frame.local;
}

// Binds a group's material and texture, and its sphere map on stage 1; true when one was bound.
bool Bind(const AttributeMaterial& group) {
  if (const D3DMATERIAL8* material = ActorMaterial(group.material))
    CurrentDevice->SetMaterial(material);
  CurrentDevice->SetTexture(0, ActorTexture(group.texture));
  if (group.sphereMap == 0) return false;
  // This texture matrix scales and offsets the camera-space normal generated for stage 1 into
  // texture coordinates.
  D3DXMATRIX transform = IdentityMatrix();
  transform.m[0][0] = 0.5f;
  transform.m[1][1] = -0.5f;
  transform.m[2][0] = 0.5f;
  transform.m[2][1] = 0.5f;
  CurrentDevice->SetTexture(kSphereMapStage, ActorTexture(group.sphereMap));
  CurrentDevice->SetTransform(D3DTS_TEXTURE1, &transform);
  CurrentDevice->SetTextureStageState(kSphereMapStage, D3DTSS_TEXTURETRANSFORMFLAGS,
                                      D3DTTFF_COUNT2);
  CurrentDevice->SetTextureStageState(kSphereMapStage, D3DTSS_TEXCOORDINDEX,
                                      D3DTSS_TCI_CAMERASPACENORMAL);
  CurrentDevice->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
  CurrentDevice->SetRenderState(D3DRS_LOCALVIEWER, 1);
  // Stage 1 adds the sphere map to stage 0's colour and multiplies the alphas.
  CurrentDevice->SetTextureStageState(kSphereMapStage, D3DTSS_COLOROP, D3DTOP_ADD);
  CurrentDevice->SetTextureStageState(kSphereMapStage, D3DTSS_COLORARG1, D3DTA_CURRENT);
  CurrentDevice->SetTextureStageState(kSphereMapStage, D3DTSS_COLORARG2, D3DTA_TEXTURE);
  CurrentDevice->SetTextureStageState(kSphereMapStage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  CurrentDevice->SetTextureStageState(kSphereMapStage, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  CurrentDevice->SetTextureStageState(kSphereMapStage, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
  return true;
}

// Returns stage 1 to no texture, no transform, coordinate set 1 and disabled operations. It is
// called once per container, after any sphere-mapped group.
void ClearSphereMap() {
  CurrentDevice->SetTexture(kSphereMapStage, nullptr);
  CurrentDevice->SetTextureStageState(kSphereMapStage, D3DTSS_TEXTURETRANSFORMFLAGS,
                                      D3DTTFF_DISABLE);
  CurrentDevice->SetTextureStageState(kSphereMapStage, D3DTSS_TEXCOORDINDEX, 1);
  CurrentDevice->SetTextureStageState(kSphereMapStage, D3DTSS_COLOROP, D3DTOP_DISABLE);
  CurrentDevice->SetTextureStageState(kSphereMapStage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// An attribute beyond the material list draws with a default record.
const AttributeMaterial& GroupMaterial(const MeshContainer& container, DWORD attribute) {
  static const AttributeMaterial none{};
  return attribute < container.materials.size() ? container.materials[attribute] : none;
}

// Draws the blended groups whose palette fits (software false) or does not fit the device.
bool DrawBlendedGroups(const MeshContainer& container, DWORD maxBlend, bool software) {
  // A group belongs to the pass whose test it matches. The hardware pass draws groups needing at
  // most maxBlend matrices, and the software pass, starting at firstSoftwareGroup, draws the rest.
  const auto* table =
      static_cast<const d3dx::D3DXBONECOMBINATION*>(container.combinations->GetBufferPointer());
  bool sphereMapped = false;
  DWORD previous = d3dx::kUnusedBone;
  for (DWORD g = software ? container.firstSoftwareGroup : 0; g < container.groupCount; ++g) {
    const int32_t highest = HighestSlot(container, g);
    if ((highest + 1 > static_cast<int32_t>(maxBlend)) != software) continue;
    // Each used slot k gets its bone's palette matrix as world matrix k; bones outside scratch are
    // skipped.
    for (int32_t k = 0; k <= highest; ++k) {
      const DWORD bone = table[g].BoneId[k];
      if (bone != d3dx::kUnusedBone && bone < container.scratch.size())
        CurrentDevice->SetTransform(D3DTS_WORLDMATRIX(static_cast<UINT>(k)),
                                    &container.scratch[bone]);
    }
    // VERTEXBLEND takes the weight count, one less than the matrices, and a group with no used
    // slots gets 0.
    CurrentDevice->SetRenderState(D3DRS_VERTEXBLEND, static_cast<DWORD>(std::max(highest, 0)));
    // Material and texture are rebound only when the attribute differs from the previous group in
    // this pass.
    if (table[g].AttribId != previous)
      sphereMapped |= Bind(GroupMaterial(container, table[g].AttribId));
    previous = table[g].AttribId;
    container.mesh->DrawSubset(g);
  }
  return sphereMapped;
}

// Returns the faces drawn.
int32_t DrawContainer(MeshContainer& container) {
  if (!container.mesh) return 0;
  // Each palette matrix takes a vertex from the mesh's bind space into the bone's space and then
  // through the bone frame's combined matrix. Static meshes have no bones and skip this.
  for (size_t b = 0; b < container.scratch.size(); ++b)
    container.scratch[b] = container.boneOffsets[b] * *container.boneFrames[b];
  bool sphereMapped = false;
  if (container.skin && container.method == kSkinMethodBlended) {
    D3DCAPS8 caps{};
    CurrentDevice->GetDeviceCaps(&caps);
    sphereMapped = DrawBlendedGroups(container, caps.MaxVertexBlendMatrices, false);
    if (container.firstSoftwareGroup < container.groupCount) {
      // Software vertex processing is switched on only for the groups the device cannot blend, and
      // switched off again afterwards.
      CurrentDevice->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, 1);
      sphereMapped |= DrawBlendedGroups(container, caps.MaxVertexBlendMatrices, true);
      CurrentDevice->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, 0);
    }
    CurrentDevice->SetRenderState(D3DRS_VERTEXBLEND, 0);
  } else if (container.skin) {
    // The palette already carries the frame transforms, so world is set to identity, and
    // UpdateSkinnedMesh writes the skinned vertices into the mesh.
    CurrentDevice->SetTransform(D3DTS_WORLD, &IdentityMatrix());
    container.skin->UpdateSkinnedMesh(container.scratch.data(), nullptr, container.mesh.Get());
    for (const d3dx::D3DXATTRIBUTERANGE& range : container.attributes) {
      sphereMapped |= Bind(GroupMaterial(container, range.AttribId));
      container.mesh->DrawSubset(range.AttribId);
    }
  } else {
    for (DWORD j = 0; j < container.groupCount; ++j) {
      sphereMapped |= Bind(GroupMaterial(container, j));
      container.mesh->DrawSubset(j);
    }
  }
  if (sphereMapped) ClearSphereMap();
  // Returns the mesh's full face count, whichever subsets were drawn.
  return static_cast<int32_t>(container.mesh->GetNumFaces());
}

// Replacing the record destroys everything it owns and leaves it unused with its slot kept.
void Reset(SkinnedModelRecord& model, int32_t slot) {
  model = SkinnedModelRecord{};
  model.slot = slot;
}

// Reuses the first unused record or appends a new one. Appending may move records, so references
// taken before this call must not be kept.
int32_t AllocateSlot() {
  for (SkinnedModelRecord& model : SkinnedEntityTable)
    if (!model.inUse) return model.slot;
  SkinnedEntityTable.emplace_back();
  SkinnedEntityTable.back().slot = static_cast<int32_t>(SkinnedEntityTable.size() - 1);
  return SkinnedEntityTable.back().slot;
}

}  // namespace

// Returns the slot of an in-use model whose stored path equals path, or -1 if there is none.
int32_t SkinnedMesh_FindModel(const char* path) {
  if (path == nullptr) return -1;
  for (const SkinnedModelRecord& model : SkinnedEntityTable)
    if (model.inUse && model.path == path) return model.slot;
  return -1;
}

int32_t SkinnedMesh_LoadModel(const char* path, int32_t loadTextures) {
  if (path == nullptr || CurrentDevice == nullptr) return -1;
  std::optional<d3dx::XFileDocument> document = ReadDocument(path);
  if (!document) return -1;
  // Once the document parses, the load always succeeds and the slot is marked in use, even when no
  // mesh was loaded.
  const int32_t slot = AllocateSlot();
  SkinnedModelRecord& model = SkinnedEntityTable[static_cast<size_t>(slot)];
  model.loadTextures = loadTextures;
  model.path = EntityText(path);
  model.root = std::make_unique<SkinFrame>();
  model.root->local = model.root->combined = model.root->loaded = IdentityMatrix();
  // Top-level objects hang from an identity root frame. The steps that follow need the whole tree,
  // so they run only after loading is done.
  for (const d3dx::XDataObject& object : document->objects) LoadFrame(model, object, *model.root);
  LinkBones(model);
  ComputeBounds(model);
  ComputeSetLengths(model);
  BuildMaterialArray(model);
  model.inUse = true;
  return slot;
}

// Adds another document's objects under the same root, so its sets can refer to frames loaded with
// the model. Bounds are not measured again.
bool SkinnedMesh_LoadAnimations(SkinnedModelRecord& model, const char* path) {
  std::optional<d3dx::XFileDocument> document = ReadDocument(path);
  if (!document) return false;
  for (const d3dx::XDataObject& object : document->objects) LoadFrame(model, object, *model.root);
  LinkBones(model);
  ComputeSetLengths(model);
  BuildMaterialArray(model);
  return true;
}

// Counts down one reference and destroys the model when none remain. Bad or unused slots are
// ignored.
void SkinnedMesh_ReleaseModel(int32_t slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= SkinnedEntityTable.size()) return;
  SkinnedModelRecord& model = SkinnedEntityTable[static_cast<size_t>(slot)];
  if (model.inUse && --model.references <= 0) SkinnedMesh_Destroy(slot);
}

void SkinnedMesh_Destroy(int32_t slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= SkinnedEntityTable.size()) return;
  Reset(SkinnedEntityTable[static_cast<size_t>(slot)], slot);
}

// Clears the table, so every slot number becomes invalid.
void SkinnedMesh_DestroyAll() { SkinnedEntityTable.clear(); }

// Every frame first returns to its loaded pose, so frames without a track in this set keep that
// pose, and so do all frames when set is out of range. length comes from the caller, not from the
// set's own length.
void SkinnedMesh_ResetFrames(float time, SkinnedModelRecord& model, int32_t set, float length) {
  for (auto& frame : model.frames) frame->local = frame->loaded;
  if (set < 0 || static_cast<size_t>(set) >= model.sets.size()) return;
  for (const AnimationTrack& track : model.sets[static_cast<size_t>(set)].tracks)
    if (track.frame != nullptr) AnimateTrack(time, model, track, length);
}

void SkinnedMesh_UpdateFrames(SkinnedModelRecord& model, SkinFrame& frame,
                              const D3DXMATRIX& parent) {
  // Depth-first: a frame's combined matrix is its local matrix times its parent's combined matrix,
  // so a child must be visited after its parent.
  frame.combined = frame.local * parent;
  EntityRecord* entity = EntityAt(model.currentEntity);
  const auto slot = static_cast<size_t>(frame.index - 1);
  // The combined matrix is also copied to the current entity's boneMatrices at slot index - 1, for
  // frames with a positive index and a slot in range.
  if (entity != nullptr && frame.index > 0 && slot < entity->boneMatrices.size())
    entity->boneMatrices[slot] = frame.combined;
  for (SkinFrame* child : frame.children) SkinnedMesh_UpdateFrames(model, *child, frame.combined);
}

int32_t SkinnedMesh_RenderFrames(SkinnedModelRecord& model, SkinFrame& frame) {
  int32_t faces = 0;
  // The world matrix is set once per frame from its combined matrix. Containers and children are
  // then drawn in reverse order.
  if (!frame.containers.empty()) CurrentDevice->SetTransform(D3DTS_WORLD, &frame.combined);
  for (auto it = frame.containers.rbegin(); it != frame.containers.rend(); ++it)
    faces += DrawContainer(**it);
  for (auto it = frame.children.rbegin(); it != frame.children.rend(); ++it)
    faces += SkinnedMesh_RenderFrames(model, **it);
  return faces;
}

int32_t SkinnedMesh_OnLostAll() {
  for (SkinnedModelRecord& model : SkinnedEntityTable) {
    if (!model.inUse) continue;
    for (auto& container : model.containers) {
      // Only software-skinned meshes are released, together with their attribute tables; blended
      // and static meshes were made in the managed pool.
      if (container->method != kSkinMethodSoftware) continue;
      container->mesh.Reset();
      container->attributes.clear();
    }
  }
  return 1;
}

int32_t SkinnedMesh_OnResetAll() {
  if (CurrentDevice == nullptr) return 1;
  for (SkinnedModelRecord& model : SkinnedEntityTable) {
    if (!model.inUse) continue;
    for (auto& container : model.containers)
      if (container->method == kSkinMethodSoftware && container->skin && !container->mesh)
        GenerateSoftwareMesh(*container);
  }
  return 1;
}
