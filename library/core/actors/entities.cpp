// The entity table, the exports that read or change one record without reaching its model, and
// the segment tests every kind runs against its model's bounds.
#include "library/core/actors/entities.h"

#include <cmath>
#include <cstring>

#include "library/core/frame/debug_log.h"
#include "library/core/frame/file_paths.h"
#include "library/core/frame/frame_state.h"
#include "library/core/frame/scene_time.h"
#include "library/core/geometry/maths.h"

using d3d::D3DMATRIX;
using d3d::D3DVECTOR;
using d3dx::D3DXMATRIX;
using d3dx::D3DXVECTOR3;

// Records are addressed by their index, and each record's identifier equals that index.
// Entity_AllocateSlot sets it when the table grows and Entity_Abandon restores it after a reset.
// The table only shrinks in Entity_FreeAll.
std::vector<EntityRecord> EntityTable;

namespace {

D3DXMATRIX Identity() {
  D3DXMATRIX identity;
  d3dx::D3DXMatrixIdentity(&identity);
  return identity;
}

// Gives the same refusal, logging and dirty marking to the three axis exports. Because where
// defaults at the caller, a bad index is logged as coming from the export that called this.
int32_t Rotate(int32_t entity, float angle, int32_t world,
               D3DXMATRIX* (*rotation)(D3DXMATRIX*, float), CallSite where = CallSite::Here()) {
  EntityRecord* record = NamedEntity(entity, where);
  if (record == nullptr) return 0;
  D3DXMATRIX turn;
  rotation(&turn, angle);
  // With D3DX row vectors, rotation * turn applies the turn after the current rotation, so it
  // turns about the world axis. turn * rotation applies it first, so it turns about the entity's
  // own axis. For example, world 1 with angle pi/2 about Y turns the entity about the scene's Y.
  record->rotation = world != 0 ? record->rotation * turn : turn * record->rotation;
  record->dirty = true;
  return 1;
}

// Writes a group field of one group, or of every group for -1; false for any other group.
bool SetGroupField(EntityRecord& record, int32_t group, int32_t AttributeMaterial::*field,
                   int32_t value) {
  // A record with no groups refuses every group number, -1 included.
  if (record.groups.empty()) return false;
  // A keyframe model has one group, which every group number names.
  if (record.kind == kModelKindMD2) group = 0;
  const int32_t count = static_cast<int32_t>(record.groups.size());
  // With three groups, -1 writes all three, 0 to 2 write one, and 3 or -2 write none and return
  // false.
  if (group < -1 || group >= count) return false;
  for (int32_t g = 0; g < count; ++g)
    if (group == -1 || g == group) record.groups[static_cast<size_t>(g)].*field = value;
  return true;
}

// Unlike SetGroupField, this takes no -1 and does not fold a keyframe model's groups into group 0.
// The pointer is into groups, so it is only good until that vector is resized.
AttributeMaterial* GroupAt(int32_t entity, int32_t group, CallSite where = CallSite::Here()) {
  EntityRecord* record = NamedEntity(entity, where);
  if (record == nullptr || group < 0 || static_cast<size_t>(group) >= record->groups.size())
    return nullptr;
  return &record->groups[static_cast<size_t>(group)];
}

// Lets getters take null for any component the caller does not want.
void Write(float* out, float value) {
  if (out != nullptr) *out = value;
}

}  // namespace

// The override starts disabled (enabled 0) and multiplies by identity, so enabling it unchanged
// leaves the bone as it was.
BoneOverride IdentityOverride() {
  BoneOverride override{};
  override.matrix = Identity();
  override.combine = 1;
  override.last = 1;
  return override;
}

std::string EntityText(const char* text) {
  if (text == nullptr) return {};
  // strnlen stops at kEntityNameLength, so an unterminated or longer text yields at most 255
  // characters. A null text yields an empty string.
  return std::string(text, strnlen(text, kEntityNameLength));
}

int32_t Entity_AllocateSlot() {
  // A reused free record keeps its old identifier and is only marked in use; its other fields stay
  // as they are. Alpha test and frustum culling are set only on an appended record.
  for (EntityRecord& record : EntityTable) {
    if (!record.inUse) {
      record.inUse = true;
      return record.identifier;
    }
  }
  // With three records all in use, the new record gets identifier 3. emplace_back may reallocate,
  // so any EntityRecord pointer taken before this call may no longer be valid.
  EntityRecord& record = EntityTable.emplace_back();
  record.identifier = static_cast<int32_t>(EntityTable.size() - 1);
  record.inUse = true;
  record.alphaTest = 1;
  record.alphaRef = kAppendedAlphaRef;
  record.frustumCulling = 1;
  return record.identifier;
}

EntityRecord* EntityAt(int32_t entity) {
  // Range is the only check: a free record (inUse false) is still returned.
  if (entity < 0 || static_cast<size_t>(entity) >= EntityTable.size()) return nullptr;
  return &EntityTable[static_cast<size_t>(entity)];
}

EntityRecord* NamedEntity(int32_t entity, CallSite where) {
  EntityRecord* record = EntityAt(entity);
  // The refusal is logged under "ENTITY MANAGER" at the caller's site, with the bad index in the
  // text.
  if (record == nullptr) LogRefusal("ENTITY MANAGER", where, "no entity " + std::to_string(entity));
  return record;
}

EntityRecord* LoggedEntityAt(int32_t entity, const char* message) {
  EntityRecord* record = EntityAt(entity);
  // message is a printf-style format that receives the index through %d.
  if (record == nullptr) AddLog(message, entity);
  return record;
}

void Entity_Begin(EntityRecord& record, int32_t kind, int32_t model, const char* path,
                  const char* name) {
  record.kind = kind;
  // Only the index field of the given kind keeps the model; the other two are zeroed, so
  // Entity_DetachModel can match on that one field.
  record.mdlModel = kind == kModelKindMDL ? model : 0;
  record.md2Model = kind == kModelKindMD2 ? model : 0;
  record.skinnedModel = kind == kModelKindSkinned ? model : 0;
  record.path = EntityText(path);
  const std::string given = EntityText(name);
  // The comparison is made after truncation. For example, a record with identifier 5 named
  // "noname" becomes "Entity5". groups, bones, alpha test and inUse are left to the caller.
  record.name = given == "noname" ? "Entity" + std::to_string(record.identifier) : given;
  record.enabled = 1;
  record.cullMode = d3d::D3DCULL_NONE;
  record.frustumCulling = 1;
  record.axisMode = 0;
  record.position = {};
  record.angles = {};
  record.scale = {{1.0f, 1.0f, 1.0f}};
  record.world = Identity();
  record.rotation = Identity();
  record.customRange = false;
  record.customStart = record.customEnd = 0.0f;
  record.animation = 0;
  record.frame = 0.0f;
  record.dirty = true;
}

void Entity_Abandon(int32_t entity) {
  EntityRecord* record = EntityAt(entity);
  if (record == nullptr) return;
  *record = EntityRecord{};
  // The reset clears inUse, so the next Entity_AllocateSlot reuses this record. It also sets
  // identifier back to 0, which this line undoes.
  record->identifier = entity;
}

// Only the kind is cleared; the record stays in use and keeps its stale model index. Records of
// other kinds with the same index are untouched.
void Entity_DetachModel(int32_t kind, int32_t model) {
  for (EntityRecord& record : EntityTable) {
    if (!record.inUse || record.kind != kind) continue;
    const int32_t index = kind == kModelKindMDL   ? record.mdlModel
                          : kind == kModelKindMD2 ? record.md2Model
                                                  : record.skinnedModel;
    if (index == model) record.kind = kModelKindNone;
  }
}

void Entity_FreeAll() {
  // Swapping with an empty vector releases the capacity as well, which clear() would keep.
  // Identifiers start again from 0.
  std::vector<EntityRecord>().swap(EntityTable);
  // The last frame's time belongs to the scene that is gone.
  ElapsedTime = 0.0f;
}

// Tests against record.world as it stands in the record.
int32_t Entity_BoundsTest(const EntityRecord& record, const ModelBounds& bounds,
                          const D3DVECTOR* start, const D3DVECTOR* end, int32_t kind,
                          CollisionResult* result) {
  return Entity_SpaceTest(record.world, record.identifier, bounds, start, end, kind, result);
}

int32_t Entity_SpaceTest(const D3DXMATRIX& space, int32_t identifier, const ModelBounds& bounds,
                         const D3DVECTOR* start, const D3DVECTOR* end, int32_t kind,
                         CollisionResult* result) {
  // The result is cleared before any early return, so every miss leaves hit 0 and cleared zeroed.
  result->cleared[0] = result->cleared[1] = 0;
  result->hit = 0;
  D3DXMATRIX inverse;
  // A matrix with no inverse, such as one with a zero scale, is a miss.
  if (d3dx::D3DXMatrixInverse(&inverse, nullptr, &space) == nullptr) return 0;
  const D3DXVECTOR3 from = TransformCoord(AsVector(*start), inverse);
  const D3DXVECTOR3 to = TransformCoord(AsVector(*end), inverse);
  const D3DXVECTOR3 segment = to - from;
  const float length = d3dx::D3DXVec3Length(&segment);
  D3DXVECTOR3 point, normal;
  if (kind == 1) {
    float along = 0.0f;
    // A sphere behind the start, or one the segment ends before, is not met.
    if (BoundingSphere2_Test(&from, &segment, &bounds.centre, bounds.radius, &along, &point,
                             &normal) == 0 ||
        along < 0.0f || along > length)
      return 0;
  } else if (BoundingBox2_Test(&from, &segment, &bounds.min, &bounds.max, nullptr, &point,
                               &normal) == 0) {
    return 0;
  }
  // The hit point and normal are carried back to the world. TransformNormal ignores the
  // translation, and the normal is renormalised because a scaled space changes its length.
  const D3DXVECTOR3 worldPoint = TransformCoord(point, space);
  D3DXVECTOR3 worldNormal;
  d3dx::D3DXVec3TransformNormal(&worldNormal, &normal, &space);
  d3dx::D3DXVec3Normalize(&worldNormal, &worldNormal);
  const D3DXVECTOR3 startPoint = AsVector(*start);
  const D3DXVECTOR3 offset = worldPoint - startPoint;
  result->normal = worldNormal;
  result->point = worldPoint;
  // The distance is measured in world units from the unconverted start. A start at (0,0,0) that
  // hits at (3,4,0) gives 5.
  result->distance = d3dx::D3DXVec3Length(&offset);
  result->hit = 1;
  result->hitKind = 1;
  result->entity = identifier;
  result->reserved[0] = result->reserved[1] = 0;
  return 1;
}

// ---- Life and options
// ----------------------------------------------------------------------------

int32_t Entity_Enable(int32_t entity, int32_t enable) {
  // Any nonzero enable is stored as 1; for example, 7 becomes 1.
  EntityRecord* record = NamedEntity(entity);
  if (record == nullptr) return 0;
  record->enabled = enable != 0 ? 1 : 0;
  return 1;
}

int32_t Entity_IsVisible(int32_t entity) {
  const EntityRecord* record = NamedEntity(entity);
  // -1 marks a bad index, so it cannot be taken for the stored visible value.
  return record == nullptr ? -1 : record->visible;
}

int32_t Entity_EnableFrustumCulling(int32_t entity, int32_t enable) {
  EntityRecord* record = NamedEntity(entity);
  if (record == nullptr) return 0;
  // Unlike enabled, the flag is stored exactly as given.
  record->frustumCulling = enable;
  return 1;
}

int32_t Entity_SetCullingMode(int32_t entity, int32_t cullMode) {
  EntityRecord* record = NamedEntity(entity);
  if (record == nullptr) return 0;
  record->cullMode = cullMode;
  return 1;
}

int32_t Entity_SetAlphaTest(int32_t entity, int32_t enable, int32_t reference) {
  EntityRecord* record =
      LoggedEntityAt(entity, "ENTITY MANAGER : Entity_SetAlphaTest : Bad entity index %d");
  if (record == nullptr) return 0;
  record->alphaTest = enable;
  record->alphaRef = reference;
  return 1;
}

int32_t Entity_ShowBoundingBox(int32_t entity, int32_t box, int32_t hitBoxes) {
  EntityRecord* record =
      LoggedEntityAt(entity, "ENTITY MANAGER : Entity index out of range -> %d ");
  if (record == nullptr) return 0;
  // Negative flags count as set: -2 is stored as 2.
  record->showBoundingBox = std::abs(box);
  record->showHitBoxes = std::abs(hitBoxes);
  return 1;
}

// Accepts any arguments, changes nothing and reports success.
int32_t Entity_SetShadowOptions(int32_t, const d3dx::D3DXPLANE*, const float*, float) { return 1; }

// ---- Names
// ---------------------------------------------------------------------------------------

int32_t Entity_GetName(int32_t entity, char* name) {
  const EntityRecord* record = NamedEntity(entity);
  if (record == nullptr || name == nullptr) return 0;
  // The buffer size passed is kPathBufferSize, so name must have room for that many bytes.
  CopyToField(name, kPathBufferSize, record->name);
  return 1;
}

int32_t Entity_SetName(int32_t entity, const char* name) {
  EntityRecord* record = NamedEntity(entity);
  if (record == nullptr || name == nullptr) return 0;
  // The new name is cut to kEntityNameLength characters like any name.
  record->name = EntityText(name);
  return 1;
}

int32_t Entity_GetEntityIDByName(const char* name) {
  if (!PointersGiven("ENTITY MANAGER", {name})) return -1;
  // Names need not be unique: the first in-use record in table order (the lowest identifier) wins.
  // Free records are skipped.
  for (const EntityRecord& record : EntityTable)
    if (record.inUse && record.name == name) return record.identifier;
  return -1;
}

// ---- Transform
// -----------------------------------------------------------------------------------

int32_t Entity_SetPosition(int32_t entity, float x, float y, float z) {
  EntityRecord* record = NamedEntity(entity);
  if (record == nullptr) return 0;
  record->position = {{x, y, z}};
  record->dirty = true;
  return 1;
}

int32_t Entity_GetPosition(int32_t entity, float* x, float* y, float* z) {
  const EntityRecord* record = NamedEntity(entity);
  if (record == nullptr) return 0;
  Write(x, record->position.x);
  Write(y, record->position.y);
  Write(z, record->position.z);
  return 1;
}

int32_t Entity_SetScale(int32_t entity, float x, float y, float z) {
  EntityRecord* record = NamedEntity(entity);
  if (record == nullptr) return 0;
  record->scale = {{x, y, z}};
  record->dirty = true;
  return 1;
}

int32_t Entity_GetScale(int32_t entity, float* x, float* y, float* z) {
  const EntityRecord* record = NamedEntity(entity);
  if (record == nullptr) return 0;
  Write(x, record->scale.x);
  Write(y, record->scale.y);
  Write(z, record->scale.z);
  return 1;
}

int32_t Entity_SetRotation(int32_t entity, float x, float y, float z) {
  EntityRecord* record = NamedEntity(entity);
  if (record == nullptr) return 0;
  record->angles = {{x, y, z}};
  // D3DX takes yaw, pitch, roll, so y turns about Y, x about X and z about Z. angles keeps the
  // values for Entity_GetRotation. Entity_RotateX/Y/Z change only the matrix, so angles reports
  // the last values set here.
  d3dx::D3DXMatrixRotationYawPitchRoll(&record->rotation, y, x, z);
  record->dirty = true;
  return 1;
}

int32_t Entity_GetRotation(int32_t entity, float* x, float* y, float* z) {
  const EntityRecord* record =
      LoggedEntityAt(entity, "ENTITY MANAGER : Entity_GetRotation : Bad entity index %d");
  if (record == nullptr) return 0;
  Write(x, record->angles.x);
  Write(y, record->angles.y);
  Write(z, record->angles.z);
  return 1;
}

int32_t Entity_RotateX(int32_t entity, float angle, int32_t world) {
  return Rotate(entity, angle, world, d3dx::D3DXMatrixRotationX);
}

int32_t Entity_RotateY(int32_t entity, float angle, int32_t world) {
  return Rotate(entity, angle, world, d3dx::D3DXMatrixRotationY);
}

int32_t Entity_RotateZ(int32_t entity, float angle, int32_t world) {
  return Rotate(entity, angle, world, d3dx::D3DXMatrixRotationZ);
}

int32_t Entity_SetRotationAxis(int32_t entity, int32_t axisMode) {
  EntityRecord* record =
      LoggedEntityAt(entity, "ENTITY MANAGER : Entity_SetRotationAxis : Bad entity index %d");
  if (record == nullptr) return 0;
  record->axisMode = axisMode;
  record->dirty = true;
  return 1;
}

int32_t Entity_SetRotationMatrix(int32_t entity, const D3DMATRIX* matrix) {
  EntityRecord* record = NamedEntity(entity);
  if (record == nullptr || matrix == nullptr) return 0;
  // Assigning through the D3DMATRIX base lets a plain matrix overwrite the D3DX one.
  static_cast<D3DMATRIX&>(record->rotation) = *matrix;
  record->dirty = true;
  return 1;
}

int32_t Entity_GetRotationMatrix(int32_t entity, D3DMATRIX* matrix) {
  const EntityRecord* record = NamedEntity(entity);
  if (record == nullptr || matrix == nullptr) return 0;
  *matrix = record->rotation;
  return 1;
}

int32_t Entity_SetMatrix(int32_t entity, const D3DMATRIX* matrix) {
  EntityRecord* record = NamedEntity(entity);
  if (record == nullptr || matrix == nullptr) return 0;
  // The world matrix is taken as given. Its translation row becomes the position, and the rotation
  // keeps only the upper 3x3, with any scale still in it. For example, a translation of (1,2,3)
  // gives position (1,2,3). angles and scale are not updated.
  static_cast<D3DMATRIX&>(record->world) = *matrix;
  static_cast<D3DMATRIX&>(record->rotation) = *matrix;
  record->position = {{matrix->m[3][0], matrix->m[3][1], matrix->m[3][2]}};
  for (int column = 0; column < 3; ++column) record->rotation.m[3][column] = 0.0f;
  record->dirty = true;
  return 1;
}

int32_t Entity_GetMatrix(int32_t entity, D3DMATRIX* matrix) {
  const EntityRecord* record = NamedEntity(entity);
  if (record == nullptr || matrix == nullptr) return 0;
  *matrix = record->world;
  return 1;
}

int32_t Entity_MoveRelative(int32_t entity, float alongZ, float alongY, float alongX) {
  EntityRecord* record =
      LoggedEntityAt(entity, "ENTITY MANAGER : Entity_MoveRelative : Index out of range => %d");
  if (record == nullptr) return 0;
  // The parameters arrive Z first, so they are reordered to match the rotation rows: row 0 is the
  // entity's X axis, row 1 its Y axis, row 2 its Z axis.
  const float amounts[3] = {alongX, alongY, alongZ};
  for (int row = 0; row < 3; ++row) {
    if (amounts[row] == 0.0f) continue;
    const float* axis = record->rotation.m[row];
    // With an identity rotation, alongZ 2 adds 2 to position.z. A turned entity moves along its
    // own turned axis instead.
    record->position = record->position + D3DXVECTOR3{{axis[0], axis[1], axis[2]}} * amounts[row];
  }
  record->dirty = true;
  return 1;
}

int32_t Entity_GetLookAtPoint(int32_t entity, int32_t, float* x, float* y, float* z) {
  if (EntityAt(entity) != nullptr) return 1;
  // A bad index is logged, and any outputs that were given are zeroed.
  AddLog("ENTITY MANAGER : Entity_GetLookAtPoint : Bad entity index %d", entity);
  Write(x, 0.0f);
  Write(y, 0.0f);
  Write(z, 0.0f);
  return 0;
}

int32_t VortanaUtils_SetSettings(int32_t entity, const D3DVECTOR* position,
                                 const D3DVECTOR* rotation, const D3DVECTOR* scale) {
  EntityRecord* record = NamedEntity(entity);
  if (record == nullptr) return 0;
  // Each null pointer leaves its field as it is.
  if (position != nullptr) record->position = AsVector(*position);
  if (rotation != nullptr) record->angles = AsVector(*rotation);
  if (scale != nullptr) record->scale = AsVector(*scale);
  record->dirty = true;
  return 1;
}

// ---- Material groups
// -----------------------------------------------------------------------------

int32_t Entity_GetMaterialCount(int32_t entity) {
  // Gives the same count as Entity_GetGroupNumber; only the logging of a bad index differs. This
  // message has no %d.
  const EntityRecord* record =
      LoggedEntityAt(entity, "ENTITY MANAGER : Entity index out of bound !");
  return record == nullptr ? 0 : static_cast<int32_t>(record->groups.size());
}

int32_t Entity_GetGroupNumber(int32_t entity) {
  const EntityRecord* record = NamedEntity(entity);
  return record == nullptr ? 0 : static_cast<int32_t>(record->groups.size());
}

int32_t Entity_GetMaterial(int32_t entity, int32_t group) {
  const AttributeMaterial* attribute = GroupAt(entity, group);
  return attribute == nullptr ? 0 : attribute->material;
}

int32_t Entity_GetTexture(int32_t entity, int32_t group) {
  const AttributeMaterial* attribute = GroupAt(entity, group);
  return attribute == nullptr ? 0 : attribute->texture;
}

int32_t Entity_SetMaterial(int32_t entity, int32_t material, int32_t group) {
  EntityRecord* record = NamedEntity(entity);
  // group -1 writes every group. A keyframe model's single group takes any group number in range.
  return record != nullptr && SetGroupField(*record, group, &AttributeMaterial::material, material)
             ? 1
             : 0;
}

int32_t Entity_SetTexture(int32_t entity, int32_t texture, int32_t group) {
  EntityRecord* record = NamedEntity(entity);
  return record != nullptr && SetGroupField(*record, group, &AttributeMaterial::texture, texture)
             ? 1
             : 0;
}

int32_t Entity_SetSphereMapping(int32_t entity, int32_t enable, int32_t texture, int32_t group) {
  AttributeMaterial* attribute = GroupAt(entity, group);
  if (attribute == nullptr) return 0;
  // Only a single valid group is accepted. Disabling stores 0 whatever texture is passed.
  attribute->sphereMap = enable != 0 ? texture : 0;
  return 1;
}
