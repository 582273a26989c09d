// Meshes, their materials, lights and shadow volumes, and the device's uploads of their geometry.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "library/core/vortanautil.h"
#include "platform/engine/engine_error.h"
#include "platform/engine_draw/library_backend_class.h"

namespace engine::library_draw {
namespace {

// An upload of a mesh geometry not drawn for this many presents is let go.
constexpr uint64_t kKeptFrames = 2;
// A shadow volume indexes its vertices with 16 bits.
constexpr size_t kMaxShadowVertices = 0xFFFF;

// Unit normals of the file, else the mean of the faces' around each vertex (a clockwise face in
// left-handed axes faces along (b - a) x (c - a)).
std::vector<d3dx::D3DXVECTOR3> Normals(const MeshGeometry& geometry) {
  if (geometry.normals.size() == geometry.positions.size()) return geometry.normals;
  std::vector<d3dx::D3DXVECTOR3> normals(geometry.positions.size());
  for (size_t t = 0; t < geometry.TriangleCount(); ++t) {
    const uint32_t* corner = &geometry.indices[t * 3];
    const auto& a = geometry.positions[corner[0]];
    d3dx::D3DXVECTOR3 edge1 = geometry.positions[corner[1]] - a;
    d3dx::D3DXVECTOR3 edge2 = geometry.positions[corner[2]] - a;
    d3dx::D3DXVECTOR3 face;
    d3dx::D3DXVec3Cross(&face, &edge1, &edge2);
    for (int k = 0; k < 3; ++k) normals[corner[k]] = normals[corner[k]] + face;
  }
  for (auto& normal : normals) d3dx::D3DXVec3Normalize(&normal, &normal);
  return normals;
}

D3DCOLORVALUE Value(const d3dx::D3DXCOLOR& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

int32_t LibraryBackend::StoreMaterial(const Material& material) {
  if (direct3d_ == nullptr) return 0;
  int32_t id = material.device;
  if (id == 0) {
    const std::string name = "engine material " + std::to_string(++made_);
    id = MaterialFactory_CreateQuickMaterial(1, 1, 1, 1, name.c_str());
    if (id == 0) throw EngineError("CreateMaterial: the device cannot make another material");
  }
  const D3DMATERIAL8 record{Value(material.diffuse), Value(material.ambient),
                            Value(material.specular), Value(material.emissive), 0};
  MaterialFactory_SetMaterialInfo(id, &record);
  return id;
}

int32_t LibraryBackend::StoreLight(const Light& light) {
  if (direct3d_ == nullptr) return 0;
  int32_t id = light.device;
  if (light.record.Type == 0) {
    if (id != 0) LightFactory_EnableLight(id, 0);
    return id;
  }
  D3DLIGHT8 record = light.record;
  if (id == 0) {
    const std::string name = "engine light " + std::to_string(++made_);
    id = LightFactory_CreateLight(&record, name.c_str(), 0);
    if (id <= 0) throw EngineError("CreateLight: the device cannot make another light");
  } else {
    LightFactory_UpdateLight(id, &record);
  }
  LightFactory_EnableLight(id, light.enabled ? 1 : 0);
  return id;
}

Upload* LibraryBackend::Current(const MeshGeometry& geometry) {
  auto found = uploads_.find(geometry.revision);
  if (found != uploads_.end()) {
    found->second.lastFrame = frame_;
    return &found->second;
  }
  if (geometry.indices.empty()) return nullptr;
  Upload upload;
  upload.vertexCount = static_cast<UINT>(geometry.positions.size());
  upload.lastFrame = frame_;
  std::vector<MeshVertex> vertices(geometry.positions.size());
  const std::vector<d3dx::D3DXVECTOR3> normals = Normals(geometry);
  for (size_t v = 0; v < vertices.size(); ++v)
    vertices[v] = {geometry.positions[v], normals[v], geometry.colours[v], geometry.texcoords[v]};
  std::vector<uint32_t> indices;
  indices.reserve(geometry.indices.size());
  for (uint32_t group = 0; group < geometry.groupCount; ++group) {
    upload.groupStart.push_back(static_cast<UINT>(indices.size()));
    for (size_t t = 0; t < geometry.TriangleCount(); ++t)
      if (std::min(geometry.groups[t], geometry.groupCount - 1) == group)
        indices.insert(indices.end(), &geometry.indices[t * 3], &geometry.indices[t * 3 + 3]);
    upload.groupTriangles.push_back(
        static_cast<UINT>((indices.size() - upload.groupStart.back()) / 3));
  }
  Fill(upload, vertices, indices);
  return &uploads_.emplace(geometry.revision, std::move(upload)).first->second;
}

void LibraryBackend::Fill(Upload& upload, const std::vector<MeshVertex>& vertices,
                          const std::vector<uint32_t>& indices) {
  const auto vertexBytes = static_cast<UINT>(vertices.size() * sizeof(MeshVertex));
  const auto indexBytes = static_cast<UINT>(indices.size() * sizeof(uint32_t));
  if (FAILED(device_->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, kMeshFvf, D3DPOOL_MANAGED,
                                         &upload.vertices)) ||
      FAILED(device_->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32,
                                        D3DPOOL_MANAGED, &upload.indices))) {
    if (upload.vertices != nullptr) upload.vertices->Release();
    throw EngineError("Render: the device has no room for " + std::to_string(vertices.size()) +
                      " vertices");
  }
  BYTE* data = nullptr;
  upload.vertices->Lock(0, 0, &data, 0);
  std::memcpy(data, vertices.data(), vertexBytes);
  upload.vertices->Unlock();
  upload.indices->Lock(0, 0, &data, 0);
  std::memcpy(data, indices.data(), indexBytes);
  upload.indices->Unlock();
  upload.vertexCount = static_cast<UINT>(vertices.size());
}

void LibraryBackend::Release(const Upload& upload) {
  upload.vertices->Release();
  upload.indices->Release();
}

void LibraryBackend::ReleaseUploads(bool all) {
  // Each frame looks at every upload: by reference, as a copy would copy its groups' lists.
  std::erase_if(uploads_, [&](const auto& entry) {
    const Upload& upload = entry.second;
    if (!all && upload.lastFrame + kKeptFrames >= frame_) return false;
    Release(upload);
    if (upload.shadow != 0 && !all) {
      ShadowVolume_Free(upload.shadow);
      freeVolumes_.push_back(upload.shadow);
    }
    return true;
  });
  std::erase_if(grounds_, [&](const auto& entry) {
    const Ground& ground = entry.second;
    if (!all && ground.lastFrame + kKeptFrames >= frame_) return false;
    for (const Chunk& chunk : ground.chunks) Release(chunk.upload);
    return true;
  });
}

void LibraryBackend::SetLook(const MeshLook& look) {
  const bool additive = look.blendMode == kAdditiveBlend;
  const bool blended = additive || look.alphaBlending;
  device_->SetRenderState(D3DRS_LIGHTING, look.lightingMode == kUnlit ? 0 : 1);
  device_->SetRenderState(D3DRS_SPECULARENABLE, look.surfaceFlag ? 1 : 0);
  device_->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
  // Lit, the material gives every colour; unlit, the vertex colours do.
  for (D3DRENDERSTATETYPE source : {D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
                                    D3DRS_SPECULARMATERIALSOURCE, D3DRS_EMISSIVEMATERIALSOURCE})
    device_->SetRenderState(source, D3DMCS_MATERIAL);
  device_->SetRenderState(D3DRS_CULLMODE, look.drawMode == kBothFaces ? D3DCULL_NONE : D3DCULL_CCW);
  // The sky and the shadows leave depth tests of their own.
  device_->SetRenderState(D3DRS_ZENABLE, 1);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, blended || look.drawMode == kNoDepthWrites ? 0 : 1);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, look.alphaTest ? 1 : 0);
  device_->SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(look.alphaReference));
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, blended ? 1 : 0);
  if (blended) {
    const DWORD source = additive                ? D3DBLEND_ONE
                         : look.sourceBlend != 0 ? static_cast<DWORD>(look.sourceBlend)
                                                 : D3DBLEND_SRCALPHA;
    const DWORD destination = additive ? D3DBLEND_ONE
                              : look.destinationBlend != 0
                                  ? static_cast<DWORD>(look.destinationBlend)
                                  : D3DBLEND_INVSRCALPHA;
    device_->SetRenderState(D3DRS_SRCBLEND, source);
    device_->SetRenderState(D3DRS_DESTBLEND, destination);
  }
  // The tint multiplies what stage 0 gives.
  const bool tinted = look.colour != kUntinted;
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, look.colour);
  for (D3DTEXTURESTAGESTATETYPE op : {D3DTSS_COLOROP, D3DTSS_ALPHAOP})
    device_->SetTextureStageState(1, op, tinted ? D3DTOP_MODULATE : D3DTOP_DISABLE);
  for (auto [first, second] : {std::pair{D3DTSS_COLORARG1, D3DTSS_COLORARG2},
                               std::pair{D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2}}) {
    device_->SetTextureStageState(1, first, D3DTA_CURRENT);
    device_->SetTextureStageState(1, second, D3DTA_TFACTOR);
  }
}

void LibraryBackend::SetSurface(int32_t material, int32_t texture) {
  D3DMATERIAL8 record{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  if (const Material* found = engine_->Materials().Get(material); found != nullptr)
    MaterialFactory_GetMaterialInfo(found->device, &record);
  device_->SetMaterial(&record);
  TextureFactory_ApplyTexture(0, texture);
  const DWORD op = texture != 0 ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
  device_->SetTextureStageState(0, D3DTSS_COLOROP, op);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, op);
  for (auto arg : {D3DTSS_COLORARG1, D3DTSS_ALPHAARG1})
    device_->SetTextureStageState(0, arg, D3DTA_TEXTURE);
  for (auto arg : {D3DTSS_COLORARG2, D3DTSS_ALPHAARG2})
    device_->SetTextureStageState(0, arg, D3DTA_DIFFUSE);
}

bool LibraryBackend::Unseen(const MeshGeometry::Box& box, const d3dx::D3DXMATRIX& toClip) {
  if (OutsideView(box, toClip)) return true;
  if (!IntoBackBuffer()) return false;
  D3DVIEWPORT8 viewport{};
  device_->GetViewport(&viewport);
  PixelRect pixels{0, 0, engine_->Width(), engine_->Height()};
  ScreenBox(box, toClip, viewport, &pixels);
  return !Meet(pixels, engine_->SceneArea());
}

void LibraryBackend::DrawMesh(const EngineMesh& mesh, const CameraView& camera) {
  Flush();
  Pass(kMeshPass, true);
  if (direct3d_ == nullptr || engine_ == nullptr) return;
  Upload* upload = Current(mesh.Geometry());
  if (upload == nullptr) return;
  EnsureScene();
  d3dx::D3DXMATRIX world = mesh.GetMatrix();
  if (!mesh.Look().billboard &&
      Unseen(mesh.Geometry().BoundingBox(), world * camera.view * camera.projection))
    return;
  if (mesh.Look().billboard) {
    // The camera's axes in place of the mesh's turn, its scale kept.
    // Row r of the camera's turn back to the world is column r of the view's.
    for (int r = 0; r < 3; ++r) {
      float* row = world.m[r];
      const float scale = std::hypot(row[0], row[1], row[2]);
      for (int c = 0; c < 3; ++c) row[c] = camera.view.m[c][r] * scale;
    }
  }
  device_->SetTransform(D3DTS_WORLD, &world);
  device_->SetTransform(D3DTS_VIEW, &camera.view);
  device_->SetTransform(D3DTS_PROJECTION, &camera.projection);
  SetLook(mesh.Look());
  device_->SetVertexShader(kMeshFvf);
  device_->SetStreamSource(0, upload->vertices, sizeof(MeshVertex));
  device_->SetIndices(upload->indices, 0);
  const auto& groups = mesh.Groups();
  for (size_t g = 0; g < upload->groupStart.size() && g < groups.size(); ++g) {
    if (!groups[g].enabled || upload->groupTriangles[g] == 0) continue;
    const Texture* texture = engine_->Textures().Get(groups[g].texture);
    SetSurface(groups[g].material, texture != nullptr ? texture->device : 0);
    device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, upload->vertexCount, upload->groupStart[g],
                                  upload->groupTriangles[g]);
  }
}

void LibraryBackend::DrawShadowVolume(const EngineMesh& mesh, int32_t light, uint32_t colour,
                                      float range, const CameraView& camera) {
  Interrupt();
  EndBatch();
  if (direct3d_ == nullptr || engine_ == nullptr) return;
  const auto& lights = engine_->Lights();
  if (light < 1 || static_cast<size_t>(light) > lights.size()) return;
  const D3DLIGHT8& record = lights[static_cast<size_t>(light - 1)].record;
  const MeshGeometry& geometry = mesh.Geometry();
  Upload* upload = Current(geometry);
  if (upload == nullptr || record.Type == 0 || geometry.positions.size() > kMaxShadowVertices)
    return;
  if (upload->shadow == 0) {
    int32_t volume = 0;
    if (!freeVolumes_.empty()) {
      volume = freeVolumes_.back();
      freeVolumes_.pop_back();
    } else {
      volume = ++volumesMade_;
      ShadowVolume_Create(volume);
    }
    std::vector<uint16_t> indices(geometry.indices.begin(), geometry.indices.end());
    if (ShadowVolume_InitShadowFromPointers(
            volume, geometry.positions.data(), sizeof(d3dx::D3DXVECTOR3),
            static_cast<int32_t>(geometry.positions.size()), indices.data(),
            static_cast<int32_t>(indices.size()), 0) == 0) {
      freeVolumes_.push_back(volume);
      return;
    }
    upload->shadow = volume;
  }
  EnsureScene();
  // The volumes are drawn with the camera of the target they fall in.
  device_->SetTransform(D3DTS_VIEW, &camera.view);
  device_->SetTransform(D3DTS_PROJECTION, &camera.projection);
  const bool directional = record.Type == D3DLIGHT_DIRECTIONAL;
  shadows_.push_back({upload->shadow, mesh.GetMatrix(), directional,
                      directional ? record.Direction : record.Position});
  shadowColour_ = colour;
  shadowRange_ = range;
}

void LibraryBackend::DrawShadows() {
  if (shadows_.empty()) return;
  Pass(kShadowPass, true);
  ShadowVolume_SetShadowParameters(shadowColour_, shadowRange_);
  ShadowVolume_SilhouettePrepare();
  for (const ShadowRequest& request : shadows_)
    ShadowVolume_AddToRenderList(&request.world, request.volume, 1, request.directional ? 1 : 0,
                                 &request.light, nullptr);
  shadows_.clear();
  ShadowVolume_SilhouetteUnlockRender();
  ShadowVolume_RenderAlphaBlendedTri();
  ShadowVolume_ResetAll();
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}

}  // namespace engine::library_draw
