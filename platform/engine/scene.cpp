/*
 * Builds and places the engine's scene objects: meshes with triangle geometry, per-group materials
 * and a placement, render surfaces that send drawing into a texture, and the scene that keeps
 * them, picks with the mouse and releases them. Clones may share one geometry, while each mesh's
 * scale, rotation, origin and position become a local matrix only when GetMatrix asks for it, and
 * that matrix is then composed with each parent's matrix up the chain. Two counters hand out ever
 * larger revisions. Geometry revisions tell a MeshGeometry when its cached bounds are stale, and
 * placement revisions let SetMatrixFrom skip a source whose world placement has not changed.
 * StartRender must be matched by EndRender, and destroyed meshes stay flagged in the scene's list
 * until the next mesh is kept.
 */
#include "platform/engine/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/d3dx/intersect.h"
#include "platform/d3dx/x_file_mesh.h"
#include "platform/d3dx/x_file_reader.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/resources.h"
#include "platform/win/app_path.h"
#include "platform/win/ascii_case.h"

namespace engine {

using d3dx::D3DXMATRIX;
using d3dx::D3DXVECTOR2;
using d3dx::D3DXVECTOR3;

namespace {

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  d3dx::D3DXMatrixIdentity(&m);
  return m;
}

// Opaque white, with every channel full: the colour given to quad vertices and to X-file vertices
// that bring no colour of their own.
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Larger than every placement revision before it: a world revision, the largest along a mesh's
// parents, moves on whenever any of them is placed again.
uint64_t NextPlacementRevision() {
  // Starts at zero and only counts up, so the first revision handed out is 1.
  static uint64_t last = 0;
  return ++last;
}

}  // namespace

// Shared by every MeshGeometry. Each call returns a value no earlier call returned, so a freshly
// stamped geometry never equals the revision Measure last recorded.
uint64_t NextGeometryRevision() {
  static uint64_t last = 0;
  return ++last;
}

// Recomputes the cached bounds only when the geometry's revision has moved. The box is
// axis-aligned; the sphere is centred on the box and reaches the farthest vertex. For vertices
// (0,0,0), (2,0,0) and (0,2,0), the box runs from (0,0,0) to (2,2,0), the centre is (1,1,0) and
// the radius is √2 ≈ 1.414.
void MeshGeometry::Measure() const {
  if (boundRevision_ == revision) return;
  // The revision is recorded first, so an empty geometry is also marked measured, and it keeps the
  // default sphere and box set just below.
  boundRevision_ = revision;
  bound_ = Sphere{};
  box_ = Box{};
  if (positions.empty()) return;
  D3DXVECTOR3 low = positions[0], high = positions[0];
  for (const D3DXVECTOR3& p : positions) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  box_ = {low, high};
  bound_.centre = (low + high) * 0.5f;
  for (const D3DXVECTOR3& p : positions) {
    const D3DXVECTOR3 out = p - bound_.centre;
    bound_.radius = std::max(bound_.radius, d3dx::D3DXVec3Length(&out));
  }
}

const MeshGeometry::Sphere& MeshGeometry::Bound() const {
  Measure();
  return bound_;
}

const MeshGeometry::Box& MeshGeometry::BoundingBox() const {
  Measure();
  return box_;
}

// Vertices are stored loose, and each third one closes a triangle from the last three, in group 0.
// Six calls give indices 0,1,2 and 3,4,5, which make two triangles.
void MeshGeometry::AddVertex(const D3DXVECTOR3& position, uint32_t colour,
                             const D3DXVECTOR2& texcoord) {
  // A new revision makes the next Bound or BoundingBox measure again.
  revision = NextGeometryRevision();
  positions.push_back(position);
  colours.push_back(colour);
  texcoords.push_back(texcoord);
  // With fewer than three vertices pending, the vertex stays loose and belongs to no triangle yet.
  if (++looseVertices < 3) return;
  const auto last = static_cast<uint32_t>(positions.size() - 1);
  indices.insert(indices.end(), {last - 2, last - 1, last});
  groups.push_back(0);
  looseVertices = 0;
}

// Starts with an empty geometry of its own, one material group, identity rotation and local
// matrix, and a fresh placement revision.
EngineMesh::EngineMesh(Engine& engine, std::string name)
    : engine_(engine),
      name_(std::move(name)),
      geometry_(std::make_shared<MeshGeometry>()),
      groups_(1),
      rotation_(Identity()),
      local_(Identity()),
      placementRevision_(NextPlacementRevision()) {}

// The fresh revision is larger than any revision the parent held, so a world revision cached from
// a child cannot match again.
EngineMesh::~EngineMesh() {
  // The children that outlive this mesh stand on their own from now on.
  for (const auto& child : children_) child->placementRevision_ = NextPlacementRevision();
}

// Resolves the program path, reads the X file and merges its frames into one mesh. Read or parse
// failures come back as an EngineError that names the path. The new geometry is built aside, so a
// failed or empty load leaves the mesh as it was.
void EngineMesh::LoadXFile(const std::string& programPath, int32_t, int32_t) {
  const std::filesystem::path path = win::ResolvePath(programPath);
  d3dx::XMesh merged;
  try {
    merged = d3dx::MergeXMeshes(d3dx::LoadXModel(d3dx::ReadXFile(path)).root);
  } catch (const std::exception& e) {
    throw EngineError("LoadXFile: " + path.string() + ": " + e.what());
  }
  if (merged.indices.empty())
    throw EngineError("LoadXFile: " + path.string() + " holds no triangles");
  auto geometry = std::make_shared<MeshGeometry>();
  geometry->positions = std::move(merged.positions);
  // Normals are taken only when there is one per vertex; otherwise the geometry gets none.
  if (merged.normals.size() == geometry->positions.size())
    geometry->normals = std::move(merged.normals);
  // Texture coordinates and colours are trimmed or padded to one per vertex, and missing colours
  // become white.
  geometry->texcoords = merged.texcoords;
  geometry->texcoords.resize(geometry->positions.size());
  geometry->colours = merged.colors;
  geometry->colours.resize(geometry->positions.size(), kWhite);
  geometry->indices = std::move(merged.indices);
  geometry->groups = std::move(merged.attributes);
  // Each triangle has one group entry, and a triangle without an attribute falls into group 0.
  geometry->groups.resize(geometry->TriangleCount(), 0);
  // There is at least one group, even for a file with no materials, so groups_ is never empty.
  geometry->groupCount = std::max<uint32_t>(1, static_cast<uint32_t>(merged.materials.size()));
  geometry_ = std::move(geometry);
  // Any earlier per-group material and texture choices are dropped along with the old geometry.
  groups_.assign(geometry_->groupCount, MeshGroup{});
  // The old file materials are deleted only if no clone or duplicate still shares their list.
  ReleaseFileMaterials();
  fileMaterials_ = std::make_shared<std::vector<int32_t>>();
  for (size_t g = 0; g < merged.materials.size(); ++g) {
    const d3dx::XMaterial& file = merged.materials[g];
    Material material;
    // Ambient follows diffuse and keeps diffuse alpha, while specular and emissive are made
    // opaque.
    material.diffuse = material.ambient =
        d3dx::D3DXCOLOR(file.diffuse[0], file.diffuse[1], file.diffuse[2], file.diffuse[3]);
    material.specular = d3dx::D3DXCOLOR(file.specular[0], file.specular[1], file.specular[2], 1);
    material.emissive = d3dx::D3DXCOLOR(file.emissive[0], file.emissive[1], file.emissive[2], 1);
    // Stored on the backend first, so the registry entry carries the device handle that
    // ReleaseFileMaterials later deletes.
    material.device = engine_.Backend().StoreMaterial(material);
    groups_[g].material = engine_.Materials().Add("", material);
    fileMaterials_->push_back(groups_[g].material);
    if (file.textureFilename.empty()) continue;
    // The texture path is taken relative to the X file's folder. If the load fails, the group is
    // left untextured rather than failing the whole mesh.
    try {
      groups_[g].texture = EngineTextureFactory(engine_).LoadTexture(
          (path.parent_path() / file.textureFilename).string(), "");
    } catch (const EngineError&) {
      groups_[g].texture = 0;
    }
  }
}

void EngineMesh::AddVertex(float x, float y, float z, uint32_t colour, float u, float v) {
  geometry_->AddVertex({x, y, z}, colour, {u, v});
}

// Clones share this geometry, so the move shows in every mesh cloned from it. The revision bump
// makes their bounds be measured again.
void EngineMesh::SetVertex(int32_t index, float x, float y, float z) {
  if (index < 0 || static_cast<size_t>(index) >= geometry_->positions.size())
    throw EngineError("SetVertex: no vertex " + std::to_string(index) + " in mesh \"" + name_ +
                      "\"");
  geometry_->positions[static_cast<size_t>(index)] = {x, y, z};
  geometry_->revision = NextGeometryRevision();
}

// Emits corners 0,1,2 and 0,2,3 as six loose vertices, which AddVertex closes into two triangles.
// The v coordinate runs from vRepeat at corner 0 to 0 at corner 1, and u from 0 to uRepeat. With
// uRepeat 2, for example, the texture repeats twice across.
void EngineMesh::CreateQuad(int32_t texture, const D3DXVECTOR3 corners[4], float uRepeat,
                            float vRepeat) {
  const D3DXVECTOR2 uv[4] = {{0, vRepeat}, {0, 0}, {uRepeat, 0}, {uRepeat, vRepeat}};
  for (int corner : {0, 1, 2, 0, 2, 3})
    AddVertex(corners[corner].x, corners[corner].y, corners[corner].z, kWhite, uv[corner].x,
              uv[corner].y);
  // Texture 0 leaves the groups' textures as they were.
  if (texture != 0) SetTexture(texture);
}

void EngineMesh::AddFlatQuad(int32_t texture, float x1, float z1, float x2, float z2, float y,
                             float uRepeat, float vRepeat) {
  // Clockwise seen from above, the front face in a left-handed system.
  const D3DXVECTOR3 corners[4] = {{x1, y, z1}, {x1, y, z2}, {x2, y, z2}, {x2, y, z1}};
  CreateQuad(texture, corners, uRepeat, vRepeat);
}

// A vertical quad in the plane x = 0, spanning z1 to z2 and rising from bottom to bottom + height.
void EngineMesh::AddUprightQuad(int32_t texture, float z1, float z2, float height, float bottom,
                                float uRepeat, float vRepeat) {
  const D3DXVECTOR3 corners[4] = {
      {0, bottom, z1}, {0, bottom + height, z1}, {0, bottom + height, z2}, {0, bottom, z2}};
  CreateQuad(texture, corners, uRepeat, vRepeat);
}

// Carries over the look, the placement and the built local matrix with its stale flag, so the copy
// needs no rebuild. It has no parent or children, and its placement revision is its own from the
// constructor. The file-material list is shared, which keeps those materials alive until the last
// holder releases them.
std::shared_ptr<EngineMesh> EngineMesh::Copy(const std::string& name,
                                             std::shared_ptr<MeshGeometry> geometry) const {
  auto copy = std::make_shared<EngineMesh>(engine_, name);
  copy->geometry_ = std::move(geometry);
  copy->groups_ = groups_;
  copy->fileMaterials_ = fileMaterials_;
  copy->look_ = look_;
  copy->position_ = position_;
  copy->scale_ = scale_;
  copy->origin_ = origin_;
  copy->rotation_ = rotation_;
  copy->local_ = local_;
  copy->stale_ = stale_;
  copy->given_ = given_;
  copy->enabled_ = enabled_;
  copy->pickable_ = pickable_;
  // A copy of a mesh kept by a scene is kept by that scene too.
  return scene_ ? scene_->Keep(copy) : copy;
}

std::shared_ptr<EngineMesh> EngineMesh::Duplicate(const std::string& name) const {
  // The copy gets its own geometry, so vertex edits to either mesh stay apart.
  return Copy(name, std::make_shared<MeshGeometry>(*geometry_));
}

std::shared_ptr<EngineMesh> EngineMesh::Clone(const std::string& name) const {
  // Shares the geometry: SetVertex or AddVertex on either mesh changes both.
  return Copy(name, geometry_);
}

void EngineMesh::AttachChild(const std::shared_ptr<EngineMesh>& child) {
  if (!child) throw EngineError("AttachChild: no mesh");
  // Walks from this mesh to the root. Attaching this mesh itself or any ancestor of it would close
  // a loop; for example, if A is B's parent, B->AttachChild(A) finds A on the walk and throws.
  for (const EngineMesh* above = this; above != nullptr; above = above->Parent())
    if (above == child.get())
      throw EngineError("AttachChild: \"" + child->name_ + "\" would become its own parent");
  // The child first leaves its old parent's list, so it is never listed under two parents.
  if (EngineMesh* old = child->Parent()) std::erase(old->children_, child);
  child->parent_ = weak_from_this();
  child->parentAddress_ = this;
  // The child's world matrix now depends on a new chain, so cached world revisions for it must not
  // match.
  child->placementRevision_ = NextPlacementRevision();
  children_.push_back(child);
}

void EngineMesh::Rebuild() const {
  // toOrigin x scale x rotation x translation, written out, and only when the matrix is asked for:
  // meshes are placed thousands of times a frame (stars, rocks), each by several calls, and the
  // products were most of a headless frame. The origin is the point of the model that the
  // position places and that turns stay about.
  const float scale[3] = {scale_.x, scale_.y, scale_.z};
  const float origin[3] = {origin_.x, origin_.y, origin_.z};
  const float position[3] = {position_.x, position_.y, position_.z};
  // Row i of a is scale[i] times rotation row i, and row 3 moves the origin to zero. With scale 2,
  // identity rotation and origin (1,0,0), row 3 becomes (-2,0,0,1).
  D3DXMATRIX a;
  for (int j = 0; j < 4; ++j) {
    a.m[3][j] = rotation_.m[3][j];
    for (int i = 0; i < 3; ++i) {
      a.m[i][j] = scale[i] * rotation_.m[i][j];
      a.m[3][j] -= origin[i] * a.m[i][j];
    }
  }
  // This adds the position through column 3, which SetRotationMatrix keeps at (0,0,0,1).
  // Continuing with position (5,0,0), row 3 becomes (3,0,0,1), and the model point (1,0,0) lands
  // at 1·2 + 3 = 5, on the position.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) local_.m[i][j] = a.m[i][j] + (j < 3 ? a.m[i][3] * position[j] : 0);
}

void EngineMesh::SetPosition(float x, float y, float z) {
  position_ = {x, y, z};
  Moved();
}

void EngineMesh::SetRotation(float x, float y, float z) {
  // The angles are in radians: y is yaw, x is pitch and z is roll, each about the axis it names.
  d3dx::D3DXMatrixRotationYawPitchRoll(&rotation_, y, x, z);
  Moved();
}

void EngineMesh::Turn(float angle, D3DXMATRIX* (*rotation)(D3DXMATRIX*, float)) {
  D3DXMATRIX about;
  // The turn comes first, so it is about the mesh's own axes as they stand.
  rotation_ = *rotation(&about, angle) * rotation_;
  Moved();
}

void EngineMesh::SetScale(float x, float y, float z) {
  scale_ = {x, y, z};
  Moved();
}

void EngineMesh::SetOrigin(float x, float y, float z) {
  origin_ = {x, y, z};
  Moved();
}

void EngineMesh::SetRotationMatrix(const D3DXMATRIX& rotation) {
  rotation_ = rotation;
  // Only the upper 3×3 is kept, so Rebuild's translation comes from origin and position alone and
  // column 3 stays (0,0,0,1).
  rotation_.m[3][0] = rotation_.m[3][1] = rotation_.m[3][2] = 0;
  rotation_.m[0][3] = rotation_.m[1][3] = rotation_.m[2][3] = 0;
  rotation_.m[3][3] = 1;
  Moved();
}

// Every placement change goes through here. The matrix rebuilds on the next GetMatrix, world
// revisions move, and both SetMatrix shortcuts are cleared so that neither skips a matrix after
// the move.
void EngineMesh::Moved() {
  stale_ = true;
  placementRevision_ = NextPlacementRevision();
  given_.reset();
  givenBy_ = nullptr;
}

void EngineMesh::SetMatrix(const D3DXMATRIX& local) {
  // The same matrix again, with nothing placed since, would be taken apart into the same scale,
  // turn and place: the flight hands its groups their stages' matrices each frame, turned or not.
  if (given_ && d3dx::SameBits(*given_, local)) return;
  // Each of the first three rows gives its length as the scale and, once divided by it, a rotation
  // row; row 3 gives the position. A row (0,3,0) becomes scale 3 and rotation row (0,1,0). A
  // zero-length row is left as zeros.
  D3DXMATRIX rotation = local;
  float lengths[3];
  for (int row = 0; row < 3; ++row) {
    const D3DXVECTOR3 axis{local.m[row][0], local.m[row][1], local.m[row][2]};
    lengths[row] = d3dx::D3DXVec3Length(&axis);
    if (lengths[row] > 0)
      for (int column = 0; column < 3; ++column) rotation.m[row][column] /= lengths[row];
  }
  scale_ = {lengths[0], lengths[1], lengths[2]};
  position_ = {local.m[3][0], local.m[3][1], local.m[3][2]};
  origin_ = {};
  // SetRotationMatrix ends in Moved, which clears given_, so given_ has to be recorded after it.
  SetRotationMatrix(rotation);
  given_ = local;
}

void EngineMesh::SetMatrixFrom(const EngineMesh& source) {
  // The flight hands its groups their stages' and the pivot's matrices each frame, turned or not:
  // a source that has not moved would give the same matrix, bit for bit, and a revision is
  // cheaper to compare than a matrix is to take and compare. Revisions are never handed out
  // twice, so another mesh made later at the source's address cannot pass for it.
  const uint64_t revision = source.WorldRevision();
  if (givenBy_ == &source && givenRevision_ == revision) return;
  // Set after SetMatrix, whose Moved would otherwise clear them.
  SetMatrix(source.GetMatrix());
  givenBy_ = &source;
  givenRevision_ = revision;
}

// Rebuilds the local matrix only if a setter has run since. It then multiplies by the parent's
// world matrix, found recursively, so the local placement applies first and each ancestor after
// it.
D3DXMATRIX EngineMesh::GetMatrix() const {
  const EngineMesh* parent = Parent();
  if (stale_) {
    Rebuild();
    stale_ = false;
  }
  return parent ? local_ * parent->GetMatrix() : local_;
}

// The largest placement revision along the chain. A child at 7 under a parent at 12 gives 12; once
// the parent moves to 20, it gives 20 and a cached 12 no longer matches.
uint64_t EngineMesh::WorldRevision() const {
  uint64_t revision = placementRevision_;
  for (const EngineMesh* above = Parent(); above != nullptr; above = above->Parent())
    revision = std::max(revision, above->placementRevision_);
  return revision;
}

D3DXVECTOR3 EngineMesh::TransformVector(const D3DXVECTOR3& point) const {
  const D3DXMATRIX world = GetMatrix();
  D3DXVECTOR3 out;
  // Treats the input as a point in model space, so the world translation applies and w is divided
  // out.
  d3dx::D3DXVec3TransformCoord(&out, &point, &world);
  return out;
}

// A negative group changes every group; an index past the last group throws. For example,
// EnableGroup(-1, false) hides all groups.
void EngineMesh::ForGroups(int32_t group, void (*change)(MeshGroup&, int32_t), int32_t value) {
  if (group < 0) {
    for (MeshGroup& each : groups_) change(each, value);
    return;
  }
  if (static_cast<size_t>(group) >= groups_.size())
    throw EngineError("mesh \"" + name_ + "\" has no material group " + std::to_string(group));
  change(groups_[static_cast<size_t>(group)], value);
}

void EngineMesh::SetMaterial(int32_t material, int32_t group) {
  // Material 0 is accepted without a lookup and clears the group's material.
  if (material != 0 && engine_.Materials().Get(material) == nullptr)
    throw EngineError("SetMaterial: no material " + std::to_string(material));
  ForGroups(
      group, [](MeshGroup& g, int32_t id) { g.material = id; }, material);
}

void EngineMesh::SetTexture(int32_t texture, float group) {
  if (texture != 0 && engine_.Textures().Get(texture) == nullptr)
    throw EngineError("SetTexture: no texture " + std::to_string(texture));
  ForGroups(
      static_cast<int32_t>(std::lround(group)), [](MeshGroup& g, int32_t id) { g.texture = id; },
      texture);
}

void EngineMesh::EnableGroup(int32_t group, bool shown) {
  ForGroups(
      group, [](MeshGroup& g, int32_t on) { g.enabled = on != 0; }, shown ? 1 : 0);
}

void EngineMesh::SetAlphaTest(bool enabled, int32_t reference, int32_t, int32_t) {
  look_.alphaTest = enabled;
  look_.alphaReference = reference;
}

void EngineMesh::SetAlphaBlending(bool enabled, int32_t sourceBlend, int32_t destinationBlend,
                                  int32_t, int32_t) {
  look_.alphaBlending = enabled;
  look_.sourceBlend = sourceBlend;
  look_.destinationBlend = destinationBlend;
}

void EngineMesh::SetShadowCast(bool enabled, int32_t light, float) {
  look_.castsShadow = enabled;
  look_.shadowLight = light;
}

// A mesh counts as shown only if it and every ancestor are enabled and none is destroyed.
bool EngineMesh::IsShown() const {
  for (const EngineMesh* mesh = this; mesh != nullptr; mesh = mesh->Parent())
    if (!mesh->enabled_ || mesh->destroyed_) return false;
  return true;
}

void EngineMesh::Render() {
  if (destroyed_) throw EngineError("Render: mesh \"" + name_ + "\" was destroyed");
  // A disabled mesh hides its whole subtree, because its children are drawn only from here, after
  // their parent.
  if (!enabled_) return;
  engine_.Backend().DrawMesh(*this, engine_.CurrentCameraView());
  for (const auto& child : children_) child->Render();
}

void EngineMesh::ShadowPass() {
  // Checks the whole parent chain through IsShown, but draws only this mesh's shadow; children are
  // not visited.
  if (look_.castsShadow && IsShown())
    engine_.Backend().DrawShadowVolume(*this, look_.shadowLight, engine_.ShadowColour(),
                                       engine_.ShadowRange(), engine_.CurrentCameraView());
}

void EngineMesh::ReleaseFileMaterials() {
  // Only the last holder of the shared list deletes the materials, first on the backend and then
  // from the registry. Every other holder just drops its reference.
  if (fileMaterials_ && fileMaterials_.use_count() == 1) {
    for (const int32_t id : *fileMaterials_) {
      if (const Material* material = engine_.Materials().Get(id))
        engine_.Backend().DeleteMaterial(material->device);
      engine_.Materials().Remove(id);
    }
  }
  fileMaterials_.reset();
}

// The flag makes Render throw and IsShown fail for this mesh and its children. The mesh stays in
// the scene's list until the next Keep prunes it.
void EngineMesh::Destroy() {
  destroyed_ = true;
  ReleaseFileMaterials();
  if (EngineMesh* parent = Parent())
    std::erase_if(parent->children_, [this](const auto& c) { return c.get() == this; });
  parent_.reset();
  parentAddress_ = nullptr;
  // Children keep this mesh as parent, and their world revisions take in this new one.
  placementRevision_ = NextPlacementRevision();
}

EngineRenderSurface::EngineRenderSurface(Engine& engine, int32_t width, int32_t height)
    : engine_(engine), width_(width), height_(height) {
  if (width <= 0 || height <= 0)
    throw EngineError("CreateRenderSurface: no surface of " + std::to_string(width) + " x " +
                      std::to_string(height));
  // Beyond what the device takes, the surface is halved until it fits, keeping its shape.
  while (width_ > engine_.MaxTextureSide() || height_ > engine_.MaxTextureSide()) {
    width_ = std::max(1, width_ / 2);
    height_ = std::max(1, height_ / 2);
  }
  Texture texture{"", width_, height_, 0};
  texture.device = engine_.Backend().CreateSurface(width_, height_);
  // The surface's texture is registered unnamed; Forget removes it from both the backend and the
  // registry.
  texture_ = engine_.Textures().Add("", texture);
}

EngineRenderSurface::~EngineRenderSurface() { Forget(); }

void EngineRenderSurface::Forget() {
  // Zero marks a surface already released, which makes Forget safe to run again from the
  // destructor.
  if (texture_ == 0) return;
  if (const Texture* texture = engine_.Textures().Get(texture_); texture != nullptr)
    engine_.Backend().DeleteTexture(texture->device);
  engine_.Textures().Remove(texture_);
  texture_ = 0;
}

void EngineRenderSurface::StartRender(bool clear, uint32_t clearColour) {
  if (texture_ == 0) throw EngineError("StartRender: the surface was released");
  if (rendering_) throw EngineError("StartRender: the surface is already being drawn");
  rendering_ = true;
  // The push comes before BeginTarget, which is handed the engine's current target after the push.
  // EndRender undoes the two steps in reverse order.
  engine_.PushSurface(*this);
  engine_.Backend().BeginTarget(engine_.CurrentTarget(), clear, clearColour);
}

void EngineRenderSurface::EndRender() {
  if (!rendering_) throw EngineError("EndRender without StartRender");
  engine_.Backend().EndTarget();
  engine_.PopSurface(*this);
  rendering_ = false;
}

void EngineRenderSurface::ShowOver(float left, float top, float right, float bottom) {
  engine_.ShowSurfaceOver(texture_, left, top, right, bottom);
}

void EngineRenderSurface::SetFrustum(float angleDegrees, float farPlane, float nearPlane) {
  camera_.SetViewFrustum(angleDegrees, farPlane, nearPlane);
}

void EngineRenderSurface::SetCamera(float eyeX, float eyeY, float eyeZ, float atX, float atY,
                                    float atZ) {
  camera_.SetCamera({eyeX, eyeY, eyeZ}, {atX, atY, atZ});
}

void EngineRenderSurface::Release() {
  // An open render is closed first, so the engine's surface stack is popped before the texture
  // goes.
  if (rendering_) EndRender();
  Forget();
}

void EngineScene::SetSpecularLighting(bool on) {
  specular_ = on;
  engine_.Backend().SetSpecularLighting(on);
}

std::shared_ptr<EngineMesh> EngineScene::Keep(std::shared_ptr<EngineMesh> mesh) {
  // Pointing the mesh at this scene makes its later Clone and Duplicate copies land here too.
  // Destroyed meshes are pruned on each keep.
  mesh->scene_ = this;
  std::erase_if(meshes_, [](const auto& m) { return m->Destroyed(); });
  meshes_.push_back(mesh);
  return mesh;
}

std::shared_ptr<EngineMesh> EngineScene::CreateMesh(const std::string& name) {
  return Keep(std::make_shared<EngineMesh>(engine_, name));
}

std::shared_ptr<EngineMesh> EngineScene::CreateBillboard(int32_t texture, float x, float y, float z,
                                                         float width, float height,
                                                         const std::string& name, int32_t, int32_t,
                                                         int32_t, int32_t, int32_t) {
  auto mesh = CreateMesh(name);
  const float w = width / 2, h = height / 2;
  // A quad centred on the mesh origin in its xy plane, width by height, with the texture shown
  // once.
  const D3DXVECTOR3 corners[4] = {{-w, -h, 0}, {-w, h, 0}, {w, h, 0}, {w, -h, 0}};
  mesh->CreateQuad(texture, corners, 1, 1);
  mesh->look_.billboard = true;
  mesh->SetPosition(x, y, z);
  return mesh;
}

std::shared_ptr<EngineRenderSurface> EngineScene::CreateRenderSurface(int32_t width, int32_t height,
                                                                      int32_t, int32_t, int32_t) {
  auto surface = std::make_shared<EngineRenderSurface>(engine_, width, height);
  // Caller-owned surfaces are listed only so ReleaseAll can release those still alive.
  surfaces_.push_back(surface);
  return surface;
}

void EngineScene::MousePick(int32_t x, int32_t y, int32_t, int32_t, EnginePickResult& result) {
  // Reset first, so any early return or a miss leaves an empty result.
  result = EnginePickResult{};
  const int32_t width = engine_.Width(), height = engine_.Height();
  if (width <= 0 || height <= 0) return;
  const EngineCamera& camera = engine_.MainCamera();
  const D3DXMATRIX viewProjection =
      camera.View() * camera.Projection(static_cast<float>(width) / static_cast<float>(height));
  D3DXMATRIX unproject;
  if (d3dx::D3DXMatrixInverse(&unproject, nullptr, &viewProjection) == nullptr) return;
  // The inverse of ProjectPoint, so a point projected to (x, y) is picked at (x, y).
  const float ndcX = 2.0f * static_cast<float>(x) / static_cast<float>(width) - 1.0f;
  const float ndcY = 1.0f - 2.0f * static_cast<float>(y) / static_cast<float>(height);
  D3DXVECTOR3 nearPoint{ndcX, ndcY, 0}, farPoint{ndcX, ndcY, 1};
  d3dx::D3DXVec3TransformCoord(&nearPoint, &nearPoint, &unproject);
  d3dx::D3DXVec3TransformCoord(&farPoint, &farPoint, &unproject);
  D3DXVECTOR3 direction = farPoint - nearPoint;
  d3dx::D3DXVec3Normalize(&direction, &direction);

  float nearest = std::numeric_limits<float>::max();
  // Newest first, so that of two meshes hit at one distance the newest wins.
  for (auto it = meshes_.rbegin(); it != meshes_.rend(); ++it) {
    const auto& mesh = *it;
    if (!mesh->IsPickable() || !mesh->IsShown()) continue;
    const MeshGeometry& geometry = mesh->Geometry();
    // The ray goes into the mesh's own space rather than every vertex into the world's: the hit's
    // parameter along the ray is the same in both, and so is the world distance it gives.
    const D3DXMATRIX world = mesh->GetMatrix();
    // Most meshes lie off the ray: their bounding sphere, carried into the world and grown by the
    // largest of the matrix's scales, says so without a look at their triangles.
    const MeshGeometry::Sphere& bound = geometry.Bound();
    D3DXVECTOR3 centre;
    d3dx::D3DXVec3TransformCoord(&centre, &bound.centre, &world);
    // The longest row of the world's 3×3 bounds how far the model is stretched, so scales (1,3,1)
    // grow the radius threefold.
    float largestScale = 0;
    for (int row = 0; row < 3; ++row) {
      const D3DXVECTOR3 axis{world.m[row][0], world.m[row][1], world.m[row][2]};
      largestScale = std::max(largestScale, d3dx::D3DXVec3Length(&axis));
    }
    if (!d3dx::D3DXSphereBoundProbe(&centre, bound.radius * largestScale, &nearPoint, &direction))
      continue;
    D3DXMATRIX toMesh;
    // A matrix that cannot be inverted, such as one with a zero scale, makes the mesh unpickable.
    if (d3dx::D3DXMatrixInverse(&toMesh, nullptr, &world) == nullptr) continue;
    D3DXVECTOR3 origin, along;
    d3dx::D3DXVec3TransformCoord(&origin, &nearPoint, &toMesh);
    // Only the direction, without translation; it is not normalised, which keeps the hit parameter
    // equal to the world distance from nearPoint.
    d3dx::D3DXVec3TransformNormal(&along, &direction, &toMesh);
    for (size_t t = 0; t < geometry.TriangleCount(); ++t) {
      // A group index past the mesh's groups is clamped to the last group: with two groups, index
      // 5 reads group 1. Triangles in hidden groups cannot be picked.
      if (!mesh->Groups()[std::min<size_t>(geometry.groups[t], mesh->Groups().size() - 1)].enabled)
        continue;
      const uint32_t* corner = &geometry.indices[t * 3];
      float u = 0, v = 0, distance = 0;
      if (d3dx::D3DXIntersectTri(&geometry.positions[corner[0]], &geometry.positions[corner[1]],
                                 &geometry.positions[corner[2]], &origin, &along, &u, &v,
                                 &distance) &&
          distance < nearest) {
        nearest = distance;
        // The hit point is rebuilt in world space along the unit direction.
        result.Set(mesh, nearPoint + direction * distance, distance);
      }
    }
  }
}

std::shared_ptr<EngineMesh> EngineScene::FindMesh(const std::string& name) const {
  // Newest first and case-insensitive, so of two live meshes with one name the newer is found; the
  // result is null when none matches.
  for (auto it = meshes_.rbegin(); it != meshes_.rend(); ++it)
    if (!(*it)->Destroyed() && win::EqualsIgnoringCase((*it)->GetName(), name)) return *it;
  return nullptr;
}

void EngineScene::SetMouseCursor(int32_t texture, float width, float height, int32_t hotX,
                                 int32_t hotY) {
  cursorTexture_ = texture;
  const Texture* shown = engine_.Textures().Get(texture);
  // An unknown texture id hands the backend device 0.
  engine_.Backend().SetPointer(shown != nullptr ? shown->device : 0, width, height, hotX, hotY);
  // "nomouse" is the program's invisible cursor: the window system's pointer goes with it.
  engine_.HidePointer(texture == 0 || texture == engine_.Textures().Find("nomouse"));
}

void EngineScene::SetDepthBuffer(int32_t depth) { engine_.Backend().SetDepthBuffer(depth); }

void EngineScene::SetCameraLookAt(float eyeX, float eyeY, float eyeZ, float atX, float atY,
                                  float atZ) {
  engine_.MainCamera().SetCamera({eyeX, eyeY, eyeZ}, {atX, atY, atZ});
}

void EngineScene::ReleaseAll() {
  // Each mesh is destroyed, not just dropped, so callers still holding one see it as destroyed and
  // its file materials are freed.
  for (const auto& mesh : meshes_) mesh->Destroy();
  meshes_.clear();
  for (const auto& weak : surfaces_)
    if (auto surface = weak.lock()) surface->Release();
  surfaces_.clear();
  // Only the remembered id is reset; the backend pointer is left as it was.
  cursorTexture_ = 0;
}

size_t EngineScene::MeshCount() const {
  // Destroyed meshes stay listed until the next Keep, so they are left out of the count.
  return static_cast<size_t>(
      std::count_if(meshes_.begin(), meshes_.end(), [](const auto& m) { return !m->Destroyed(); }));
}

}  // namespace engine
