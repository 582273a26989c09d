// Exports called wrongly, as a careless caller would: each refusal returns its code and says so in
// the log, and nothing overflows, dereferences a null pointer or allocates what the call names.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>

#include "platform/win/avi_file.h"
#include "tests/library/core/library_fixture.h"

namespace {

// One export called wrongly and the code its refusal returns.
struct BadCall {
  const char* call;
  std::function<int32_t()> run;
  int32_t refused = 0;
};

// Adds two helpers that turn a table of calls, or a list of log lines, into one expectation each,
// so every test below only lists its cases.
class BadArguments : public LibraryTest {
 protected:
  // Each call returns its refusal's code and writes at least one line to the log.
  void ExpectRefused(std::span<const BadCall> calls, const std::string& when = {}) {
    // Rows run in table order and share whatever state earlier rows leave behind. EXPECT rather
    // than ASSERT lets every row report, so one failing row does not hide the rest of the table.
    for (const BadCall& c : calls) {
      // `when` prefixes the row's label, for example "-1: Viewport_Destroy" in the identifier
      // loop, so the failing iteration shows in the trace as well as the failing export.
      SCOPED_TRACE(when + c.call);
      // Counting lines before the call and comparing after shows that this call added a line, not
      // some earlier one. This relies on the log only growing while the call runs.
      const size_t before = LogMessages().size();
      EXPECT_EQ(c.run(), c.refused);
      // A refusal that returns the right code but writes no new line still fails here.
      EXPECT_GT(LogMessages().size(), before) << "no log line";
    }
  }
  // Checks that each given line appears somewhere in the whole log gathered so far, not only after
  // one particular call, so it can be run once after a whole table.
  void ExpectLogged(std::initializer_list<const char*> lines) {
    for (const char* line : lines) EXPECT_TRUE(Logged(line)) << line;
  }
};

// Each maths call gets one null pointer among otherwise valid ones and must return 0 and log the
// exact line. A valid subtract at the end then shows that the null checks leave the normal path
// working.
TEST_F(BadArguments, NullVectorsAreRefusedWithALogLine) {
  d3d::D3DVECTOR out{};
  const d3d::D3DVECTOR a{1, 2, 3};
  // f is passed three times as D3DX_IntersectTri2's float outputs, so in both triangle rows only
  // the argument left null decides the result.
  float f = 0;
  // Unlike BadCall, each row here carries the exact log text it must produce, and every row
  // expects 0.
  const struct {
    const char* call;
    std::function<int32_t()> run;
    const char* logged;
  } cases[] = {
      {"subtract, no out", [&] { return Maths_VectorSubtract(nullptr, &a, &a); },
       "MATHS : Maths_VectorSubtract : a vector is missing (null)"},
      {"subtract, no b", [&] { return Maths_VectorSubtract(&out, &a, nullptr); },
       "MATHS : Maths_VectorSubtract : a vector is missing (null)"},
      {"add, no a", [&] { return Maths_VectorAdd(&out, nullptr, &a); },
       "MATHS : Maths_VectorAdd : a vector is missing (null)"},
      {"scale, no v", [&] { return Maths_VectorScale(&out, nullptr, 2.0f); },
       "MATHS : Maths_VectorScale : a vector is missing (null)"},
      {"triangle, no point",
       [&] { return D3DX_IntersectTri2(&a, &a, &a, &a, &a, &f, &f, &f, &out, nullptr); },
       "MATHS : D3DX_IntersectTri2 : a pointer is missing (null)"},
      {"triangle, no vertex",
       [&] { return D3DX_IntersectTri2(nullptr, &a, &a, &a, &a, &f, &f, &f, &out, &out); },
       "MATHS : D3DX_IntersectTri2 : a pointer is missing (null)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.run(), 0);
    // Logged only checks that the text is present. The two subtract rows share one message, so the
    // second row is also satisfied by the line the first one wrote.
    EXPECT_TRUE(Logged(c.logged));
  }
  // The F variant answers with a pointer instead of a code, and its refusal is nullptr.
  EXPECT_EQ(Maths_VectorSubtractF(&out, &a, nullptr), nullptr);
  // With all three pointers valid, a minus a returns 1 and writes (0, 0, 0) into out, which Near
  // then compares.
  EXPECT_EQ(Maths_VectorSubtract(&out, &a, &a), 1);
  EXPECT_TRUE(Near(out, {0, 0, 0}));
}

// Counts at the ends of the 32-bit range are refused, or clipped, without a signed overflow.
TEST_F(BadArguments, CountsAtTheEndsOfTheRangeDoNotOverflow) {
  // Both ends of int32_t are passed as the resolution. The log line repeats the value, so for
  // INT32_MIN the expected text reads "1 layers of resolution -2147483648 can't be made".
  for (const int32_t resolution : {INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(CloudSky_Init(1, resolution), 0) << resolution;
    EXPECT_TRUE(Logged("ATMOSPHERE : CloudSky_Init : 1 layers of resolution " +
                       std::to_string(resolution) + " can't be made"));
  }
  // Identifier INT32_MAX is expected to be refused with 0, in a line naming #2147483647, which is
  // INT32_MAX written out.
  EXPECT_EQ(Terrain_Create(INT32_MAX), 0);
  EXPECT_TRUE(Logged("LANDSCAPE : Can't create the landscape object #2147483647"));

  // From here a device, terrain record 0 and its empty terrain all exist, so the expand call below
  // reaches its own arguments rather than stopping at a missing device or record.
  ASSERT_EQ(CreateDevice(), d3d::D3D_OK);
  ASSERT_EQ(Terrain_Create(0), 0);
  ASSERT_EQ(Terrain_GenerateEmptyTerrain(0, 2, 2, 2, 0, 0), 0);
  // With two arguments at INT32_MAX the call still answers 1. This is the "clipped" case named in
  // the test's heading: the call goes ahead instead of refusing.
  EXPECT_EQ(Terrain_ExpandTexture(0, 1, 1, 1, INT32_MAX, INT32_MAX, 1), 1);
}

// A record the table grew by, never created, has nothing to free.
TEST_F(BadArguments, FreeingATerrainNeverCreatedFreesNothing) {
  // Creating record 3 returns 3 and leaves slots 0 to 2 behind it. Each id expects 0 from
  // Terrain_FreeMemory: the grown slots 0 and 2, the created record 3, 4 past it, and -1.
  ASSERT_EQ(Terrain_Create(3), 3);
  for (const int32_t id : {0, 2, 3, 4, -1}) EXPECT_EQ(Terrain_FreeMemory(id), 0) << id;
}

// What needs a device refuses before one exists.
TEST_F(BadArguments, BeforeADeviceCallsThatNeedOneAreRefused) {
  // A writable output for Internal_GetBackbuffer, so that only the absent device can make that row
  // refuse.
  d3d::IDirect3DSurface8* surface = nullptr;
  // Terrain_Create succeeds without a device. Having record 0 means the later
  // Terrain_GenerateEmptyTerrain row can only be refused for the device, not for a missing record.
  ASSERT_EQ(Terrain_Create(0), 0);
  // CreateDevice is never called in this test. Rows without a third value expect 0; CreateBumpMap
  // expects E_FAIL, the screenshot 1 and Scene_CreateEntity -1. The screenshot path's temporary
  // string lives until the full call returns, so its c_str stays valid for that call.
  const BadCall calls[] = {
      {"Viewport_Create", [] { return Viewport_Create(nullptr, 0, "view"); }},
      {"Viewport_Clear", [] { return Viewport_Clear(0, 0); }},
      {"Viewport_Present", [] { return Viewport_Present(0, 0); }},
      {"TextureFactory_LoadTextureFromFile",
       [] { return TextureFactory_LoadTextureFromFile("none.bmp", "none", -1, -1, 0, 0, 0); }},
      {"TextureFactory_CreateBumpMap", [] { return TextureFactory_CreateBumpMap(); }, d3d::E_FAIL},
      {"TextureFactory_CreateRenderSurface",
       [] { return TextureFactory_CreateRenderSurface(64, 64, 1); }},
      {"TextureFont_Create", [] { return TextureFont_Create("font", "DejaVu Sans", 12, 0); }},
      {"Atmosphere_CreateSkySphere", [] { return Atmosphere_CreateSkySphere(8, 8, 100); }},
      {"CloudSky_Init", [] { return CloudSky_Init(1, 8); }},
      {"Terrain_GenerateEmptyTerrain",
       [] { return Terrain_GenerateEmptyTerrain(0, 2, 2, 2, 0, 0); }},
      {"VortanaUtils_ScreenShot",
       [&] { return VortanaUtils_ScreenShot((Folder() / "shot.bmp").string().c_str()); }, 1},
      {"Internal_GetBackbuffer", [&] { return Internal_GetBackbuffer(&surface); }},
      {"Scene_CreateEntity", [] { return Scene_CreateEntity("none.md2", "none", 0); }, -1},
  };
  ExpectRefused(calls);
}

// Identifiers no table holds: negative, past the table's end, and at the ends of the range.
TEST_F(BadArguments, IdentifiersNoTableHoldsAreRefused) {
  ASSERT_EQ(CreateDevice(), d3d::D3D_OK);
  const d3d::D3DVECTOR at{0, 0, 0};
  // Four identifiers: negative, past the end (1000), and both extremes of int32_t. The whole table
  // below runs once for each, labelled with that id.
  for (const int32_t id : {-1, 1000, INT32_MIN, INT32_MAX}) {
    // The buffers and zeroed outputs for the getters are rebuilt for every id, so a refusal can
    // only come from the identifier and never from a missing output.
    char text[1024] = {};
    float f = 0;
    d3d::D3DLIGHT8 light{};
    d3d::D3DMATERIAL8 material{};
    TextureInfo info{};
    d3d::IDirect3DTexture8* texture = nullptr;
    // path holds eight entries and count starts at 8, matching it.
    int32_t path[8] = {}, count = 8;
    d3dx::D3DXVECTOR3 point{0, 0, 0}, out{};
    // Sixteen floats in row order that form the identity, for BSPSystem_SetMatrix.
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Every row here relies on the default refused value of 0.
    const BadCall calls[] = {
        {"Viewport_Destroy", [&] { return Viewport_Destroy(id); }},
        {"Viewport_Clear", [&] { return Viewport_Clear(id, 0); }},
        {"Viewport_SetBackground", [&] { return Viewport_SetBackground(id, 0); }},
        {"Viewport_SetName", [&] { return Viewport_SetName(id, "name"); }},
        {"Viewport_GetName", [&] { return Viewport_GetName(id, text); }},
        {"LightFactory_DeleteLight", [&] { return LightFactory_DeleteLight(id); }},
        {"LightFactory_EnableLight", [&] { return LightFactory_EnableLight(id, 1); }},
        {"LightFactory_GetLightInfo", [&] { return LightFactory_GetLightInfo(id, &light); }},
        {"LightFactory_SetLightRange", [&] { return LightFactory_SetLightRange(id, 1); }},
        {"LightFactory_SetLightPosition", [&] { return LightFactory_SetLightPosition(id, &at); }},
        {"LightFactory_SetLightColor", [&] { return LightFactory_SetLightColor(id, 1, 1, 1, 1); }},
        {"LightFactory_SetLightName", [&] { return LightFactory_SetLightName(id, "name"); }},
        {"LightFactory_GetLightName", [&] { return LightFactory_GetLightName(id, text); }},
        {"MaterialFactory_DeleteMaterial", [&] { return MaterialFactory_DeleteMaterial(id); }},
        {"MaterialFactory_DuplicateMaterial",
         [&] { return MaterialFactory_DuplicateMaterial(id, "copy"); }},
        {"MaterialFactory_GetQuickInfo",
         [&] { return MaterialFactory_GetQuickInfo(id, &material); }},
        {"MaterialFactory_SetDiffuse", [&] { return MaterialFactory_SetDiffuse(id, 1, 1, 1, 1); }},
        {"MaterialFactory_GetDiffuse",
         [&] { return MaterialFactory_GetDiffuse(id, &f, &f, &f, &f); }},
        {"MaterialFactory_SetPower", [&] { return MaterialFactory_SetPower(id, 1); }},
        {"MaterialFactory_GetPower", [&] { return MaterialFactory_GetPower(id, &f); }},
        {"MaterialFactory_SetName", [&] { return MaterialFactory_SetName(id, "name"); }},
        {"MaterialFactory_GetName", [&] { return MaterialFactory_GetName(id, text); }},
        {"TextureFactory_DeleteTexture", [&] { return TextureFactory_DeleteTexture(id); }},
        {"TextureFactory_GetTextureName", [&] { return TextureFactory_GetTextureName(id, text); }},
        {"TextureFactory_SetTextureName",
         [&] { return TextureFactory_SetTextureName(id, "name"); }},
        {"TextureFactory_GetTextureInfo", [&] { return TextureFactory_GetTextureInfo(id, &info); }},
        {"TextureFactory_GetDXTexture", [&] { return TextureFactory_GetDXTexture(id, &texture); }},
        {"TextureFactory_ChangeBumpmapAmplitude",
         [&] { return TextureFactory_ChangeBumpmapAmplitude(id, 1); }},
        {"TextureFactory_StartRender", [&] { return TextureFactory_StartRender(id, nullptr, 0); }},
        {"TextureFactory_EndRender", [&] { return TextureFactory_EndRender(id); }},
        {"Internal_GetTexture", [&] { return Internal_GetTexture(id, &texture); }},
        {"TextureFont_GetTexture", [&] { return TextureFont_GetTexture(id); }},
        {"TextureFont_Render", [&] { return TextureFont_Render(id, 0, 0, "text", 0); }},
        {"TextureFont_GetExtent", [&] { return TextureFont_GetExtent(id, "text", &f, &f); }},
        {"Entity_Destroy", [&] { return Entity_Destroy(id); }},
        {"Entity_SetPosition", [&] { return Entity_SetPosition(id, 0, 0, 0); }},
        {"Entity_GetPosition", [&] { return Entity_GetPosition(id, &f, &f, &f); }},
        {"Entity_SetAnimation", [&] { return Entity_SetAnimation(id, 0); }},
        {"Entity_RotateX", [&] { return Entity_RotateX(id, 1, 0); }},
        {"Entity_GetName", [&] { return Entity_GetName(id, text); }},
        {"Entity_SetMaterial", [&] { return Entity_SetMaterial(id, 0, 0); }},
        {"VortanaUtils_MDLRender", [&] { return VortanaUtils_MDLRender(id, nullptr, nullptr); }},
        {"Terrain_SetPosition", [&] { return Terrain_SetPosition(id, 0, 0, 0); }},
        {"Terrain_GetHeight", [&] { return Terrain_GetHeight(id, &point, &out); }},
        {"Terrain_GetExtent", [&] { return Terrain_GetExtent(id, &f, &f); }},
        {"Terrain_Render", [&] { return Terrain_Render(id); }},
        {"Terrain_SetWaterColor", [&] { return Terrain_SetWaterColor(id, 1, 1, 1, 1); }},
        {"ShadowVolume_SetShadowMode", [&] { return ShadowVolume_SetShadowMode(id, 1); }},
        {"ShadowVolume_BuildEdgesList", [&] { return ShadowVolume_BuildEdgesList(id); }},
        {"ShadowVolume_Free", [&] { return ShadowVolume_Free(id); }},
        {"AI_CheckPath", [&] { return AI_CheckPath(id, 0, 1, path, &count); }},
        {"AI_Unload", [&] { return AI_Unload(id); }},
        {"AStar_FindPath", [&] { return AStar_FindPath(id, 0, 0, 1, 1, path, path); }},
        {"AStar_Draw", [&] { return AStar_Draw(id); }},
        {"BSPSystem_Enable", [&] { return BSPSystem_Enable(id, 1); }},
        {"BSPSystem_SetMatrix", [&] { return BSPSystem_SetMatrix(id, matrix); }},
        {"BSPSystem_RenderBSP", [&] { return BSPSystem_RenderBSP(id); }},
        {"BSPSystem_Destroy", [&] { return BSPSystem_Destroy(id); }},
        {"Archive_ClosePak", [&] { return Archive_ClosePak(id); }},
        {"CloudSky_SetColor", [&] { return CloudSky_SetColor(id, 1, 1, 1, 1); }},
        {"Atmosphere_LensFlareSetLensParams",
         [&] { return Atmosphere_LensFlareSetLensParams(id, 0, 1, 1, 0, 0); }},
    };
    // The label prefix becomes, for example, "2147483647: ", so a failure names the identifier as
    // well as the export.
    ExpectRefused(calls, std::to_string(id) + ": ");
  }
  // A lookup shared by many exports logs in the name of the export that called it.
  ExpectLogged({"LANDSCAPE : Terrain_SetPosition : no landscape #-1",
                "VIEWPORT MANAGER : Viewport_SetName : no viewport 1000",
                "ENTITY MANAGER : Entity_RotateX : no entity -1",
                "TEXTURE FACTORY 2 : TextureFactory_GetDXTexture : no texture 1000"});
}

// Null pointers where the call reads or writes through one.
TEST_F(BadArguments, NullPointersAreRefused) {
  ASSERT_EQ(CreateDevice(), d3d::D3D_OK);
  // Records for the calls that take one.
  ASSERT_EQ(Terrain_Create(0), 0);
  // The empty terrain makes record 0 usable, so Terrain_GetHeight(0, ...) is refused for its null
  // points rather than for a missing terrain.
  ASSERT_EQ(Terrain_GenerateEmptyTerrain(0, 2, 2, 2, 0, 0), 0);
  // AI_Create(0) is expected to answer 1. Record 0 is what AI_AddGraph and AStar_Load receive in
  // the rows below, so their refusal rests on the null pointer.
  ASSERT_EQ(AI_Create(0), 1);
  // BSPSystem_Create gives 0, the identifier that BSPSystem_Load uses in the last row.
  ASSERT_EQ(BSPSystem_Create(), 0);
  // at is only read by NewSort, whose list pointer is the null.
  const d3d::D3DVECTOR at{0, 0, 0};
  const d3d::D3DMATRIX identity{};
  // n receives all five of Imaging_GetFileInfo's outputs; only the path is null.
  int32_t n = 0;
  // Rows without a third value expect 0. SetDevice, NewSort and LoadScript expect 1,
  // Scene_CreateEntity expects -1, and System_OpenMovie expects the AVI layer's AVIERR_BADPARAM.
  const BadCall calls[] = {
      {"GetDllVersion", [] { return GetDllVersion(nullptr, nullptr); }},
      {"SetDevice", [] { return SetDevice(nullptr); }, 1},
      {"Internal_GetDevice", [] { return Internal_GetDevice(nullptr); }},
      {"Internal_GetBackbuffer", [] { return Internal_GetBackbuffer(nullptr); }},
      {"NewSort", [&] { return NewSort(nullptr, 5, &at); }, 1},
      {"SortOpaque", [] { return SortOpaque(nullptr); }},
      {"Viewport_GetViewportByName", [] { return Viewport_GetViewportByName(nullptr); }},
      {"Viewport_ResetDevice", [] { return Viewport_ResetDevice(nullptr); }},
      {"Atmosphere_FogGetColor", [] { return Atmosphere_FogGetColor(nullptr, nullptr, nullptr); }},
      {"Atmosphere_FogGetType", [] { return Atmosphere_FogGetType(nullptr, nullptr); }},
      {"Atmosphere_Render",
       [&] { return Atmosphere_Render(nullptr, nullptr, &identity, &identity); }},
      {"LightFactory_CreateQuickDirectionalLight",
       [] { return LightFactory_CreateQuickDirectionalLight(nullptr, 1, 1, 1, 1, "sun", 0); }},
      {"LightFactory_GetLightIDByName", [] { return LightFactory_GetLightIDByName(nullptr); }},
      {"MaterialFactory_GetMaterialFromName",
       [] { return MaterialFactory_GetMaterialFromName(nullptr); }},
      {"TextureFactory_LoadTextureFromFile",
       [] { return TextureFactory_LoadTextureFromFile(nullptr, "none", -1, -1, 0, 0, 0); }},
      {"TextureFactory_GetTextureIDByName",
       [] { return TextureFactory_GetTextureIDByName(nullptr); }},
      {"Imaging_GetFileInfo", [&] { return Imaging_GetFileInfo(nullptr, &n, &n, &n, &n, &n); }},
      {"Terrain_GetHeight", [] { return Terrain_GetHeight(0, nullptr, nullptr); }},
      {"AI_AddGraph", [] { return AI_AddGraph(0, nullptr, 5); }},
      {"AStar_Load", [] { return AStar_Load(0, nullptr); }},
      {"WAD_Load", [] { return WAD_Load(nullptr); }},
      {"Archive_OpenPak", [] { return Archive_OpenPak(nullptr); }},
      {"Archive_TestPakFile", [] { return Archive_TestPakFile(nullptr); }},
      {"System_OpenMovie", [] { return System_OpenMovie(nullptr, 64, 64, 32, 25); },
       win::AVIERR_BADPARAM},
      {"LoadScript", [] { return LoadScript(nullptr); }, 1},
      {"Scene_CreateEntity", [] { return Scene_CreateEntity(nullptr, nullptr, 0); }, -1},
      {"BSPSystem_Load", [] { return BSPSystem_Load(0, nullptr, 0, 0, nullptr, 0); }},
  };
  ExpectRefused(calls);
}

// The geometry, terrain, model, archive and movie exports: null pointers, a negative level and
// sizes past 32 bits are refused with a log line, never read through or wrapped.
TEST_F(BadArguments, GeometryTerrainModelAndFileExportsRefuseBadArguments) {
  ASSERT_EQ(CreateDevice(), d3d::D3D_OK);
  // a and b are distinct, non-zero vectors, so every slot has real data except the one each row
  // leaves null or sets out of range.
  const d3d::D3DVECTOR a{1, 2, 3}, b{4, 5, 6};
  d3d::D3DVECTOR out{};
  d3d::D3DMATRIX identity{};
  // Sets the diagonal of the zeroed matrix to 1, giving the identity that serves as view,
  // projection and world matrix in the rows below.
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
  // A ray straight down the y axis through the origin, from y = 10 to y = -10, for the terrain
  // picking and tree rows.
  d3dx::D3DXVECTOR3 from{{0, 10, 0}}, to{{0, -10, 0}};
  // Six planes: the output array for the ComputeClipPlanes row whose view matrix is null.
  d3dx::D3DXPLANE planes[6] = {};
  // heights and vertices have four entries each, and the terrain rows pass 2 and 2 as their first
  // two arguments. f starts at 1 and serves both as an input value and as a float output.
  float f = 1, heights[4] = {};
  TVertex vertices[4] = {};
  // n is both an integer output and the counter that the tree-recursion and entity rows write
  // through.
  int32_t n = 0;
  MeshCollisionResult hit{};
  MeshAdvancedCollisionResult advanced{};
  TerrainPickResult picked{};
  d3d::IDirect3DVertexBuffer8* vertexBuffer = nullptr;
  d3d::IDirect3DIndexBuffer8* indexBuffer = nullptr;
  d3dx::D3DXVECTOR3 centre{};
  d3dx::ID3DXBuffer* adjacency = nullptr;
  d3dx::ID3DXMesh* mesh = nullptr;
  // The outputs for the Load3DS rows start null; each of those rows passes their addresses and
  // leaves the path or the file content as the bad argument.
  MAT3DSC* materials = nullptr;
  SAFEARRAY* automation = nullptr;
  // Six bytes are written to this file. The file exists, so the Load3DS_C "no mesh" row is refused
  // for what the file holds rather than for a missing path.
  const std::string noMesh = (Folder() / "empty.3ds").string();
  std::ofstream(noMesh, std::ios::binary).write("\x4D\x4D\x06\x00\x00\x00", 6);
  // The destination for both extract rows and the path for the movie rows. The last check expects
  // none of them to have created it.
  const std::string movie = (Folder() / "movie.avi").string();
  // In the movie rows, 65536 × 32768 = 2,147,483,648, one more than INT32_MAX, so that product of
  // width and height already leaves the signed 32-bit range; INT32_MAX × INT32_MAX does so by far
  // more. Both Load3DS rows expect 1, the bump-map row D3DERR_INVALIDCALL, and the rest 0.
  const BadCall calls[] = {
      {"FastNormalize", [] { return FastNormalize(nullptr); }},
      {"MakeEulerAnglesFromQ", [&] { return MakeEulerAnglesFromQ(nullptr, &out); }},
      {"ComputeClipPlanes", [&] { return ComputeClipPlanes(nullptr, &identity, &identity); }},
      {"ComputeClipPlanes, no view", [&] { return ComputeClipPlanes(planes, nullptr, &identity); }},
      {"ComputeClipPlanesRTS", [&] { return ComputeClipPlanesRTS(&automation, &a, &b, &f, &f); }},
      {"CheckVisibilitySphere2", [&] { return CheckVisibilitySphere2(0, &a, nullptr, &identity); }},
      {"Triangle_RayCollision",
       [&] { return Triangle_RayCollision(&a, &b, &a, &b, &a, nullptr, &f, &f, &out, &out); }},
      {"D3DX_IntersectTri", [&] { return D3DX_IntersectTri(nullptr, &a, &b, &a, &b, 10); }},
      {"Physics_Bounce", [&] { return Physics_Bounce(nullptr, &a, &out); }},
      {"Physics_Bounce, no out", [&] { return Physics_Bounce(&a, &b, nullptr); }},
      {"BoundingBox2_Test",
       [&] { return BoundingBox2_Test(&a, &b, nullptr, &b, nullptr, &out, &out); }},
      {"BoundingSphere2_Test",
       [&] { return BoundingSphere2_Test(&a, &b, nullptr, 1, &f, &out, &out); }},
      {"BoundingBox_Test", [&] { return BoundingBox_Test(&a, &b, &a, &b, nullptr, &out, &out); }},
      {"Mesh_Collision, box",
       [&] {
         // No mesh or buffers are passed. The three Mesh_Collision rows differ in their last
         // argument (0, 1 and 2) and in which pointer is left null.
         return Mesh_Collision(nullptr, nullptr, nullptr, 1, nullptr, nullptr, nullptr, &a, &b,
                               &identity, &hit, 0);
       }},
      {"Mesh_Collision, no result",
       [&] {
         // Here the vectors are given and the result pointer is the null.
         return Mesh_Collision(nullptr, nullptr, &a, 1, &a, &b, nullptr, &a, &b, &identity, nullptr,
                               1);
       }},
      {"Mesh_Collision, no normals",
       [&] {
         // Here a and b are given as the ray, but the normals slot is null.
         return Mesh_Collision(nullptr, nullptr, &a, 1, nullptr, nullptr, nullptr, &a, &b,
                               &identity, &hit, 2);
       }},
      {"Mesh_AdvancedCollision",
       [&] {
         // The advanced-collision result is a real output; the null mesh and buffers must cause
         // the refusal.
         return Mesh_AdvancedCollision(nullptr, nullptr, &a, 1, 0, nullptr, &b, &identity,
                                       &advanced);
       }},
      {"Mesh_CreateNormalArray", [&] { return Mesh_CreateNormalArray(nullptr, &f); }},
      {"D3DX_ComputeNormals", [] { return D3DX_ComputeNormals(nullptr, nullptr); }},
      {"Terrain_Affine", [&] { return Terrain_Affine(2, 2, 1, nullptr, vertices); }},
      {"Terrain_Affine, negative level",
       [&] { return Terrain_Affine(2, 2, -1, heights, vertices); }},
      {"Terrain_ComputeNormals", [&] { return Terrain_ComputeNormals(2, 2, vertices, nullptr); }},
      {"Terrain_LoadFromHeightData",
       [&] {
         // The pointer after vertices is the null. The other arguments are plain numbers or the
         // valid heights and vertices arrays.
         return Terrain_LoadFromHeightData(2, 2, 0, 0, 1, 1, 2, 2, heights, vertices, nullptr, 1, 0,
                                           0, 0, 0, 1);
       }},
      {"Terrain_RayPicking", [&] { return Terrain_RayPicking(0, &from, &to, nullptr, 0); }},
      {"Terrain_RayPickingAll", [&] { return Terrain_RayPickingAll(nullptr, &to, &picked, 1); }},
      {"Terrain_RecurseTreeForCollision",
       [&] { return Terrain_RecurseTreeForCollision(nullptr, &n, nullptr, &from, &to); }},
      {"Terrain_FreeNodes", [] { return Terrain_FreeNodes(nullptr); }},
      {"Terrain_RecurseChildsForUpdate",
       [] { return Terrain_RecurseChildsForUpdate(nullptr, 1, 0); }},
      {"CreateEntity", [&] { return CreateEntity(nullptr, "none", &n, 0); }},
      {"CreateEntityMD2", [&] { return CreateEntityMD2(nullptr, "none", &n, 0); }},
      {"Load3DS, no path",
       [&] { return Load3DS(0, 0, nullptr, &automation, &centre, &f, &adjacency, &mesh); }, 1},
      {"Load3DS_C, no path",
       [&] { return Load3DS_C(0, 0, nullptr, &materials, &n, &centre, &f, &adjacency, &mesh); }, 1},
      {"Load3DS_C, no mesh",
       [&] {
         // The path is valid, so the refusal can only come from the six-byte content.
         return Load3DS_C(0, 0, noMesh.c_str(), &materials, &n, &centre, &f, &adjacency, &mesh);
       },
       1},
      {"BumpMapTool_GenerateBufferFromMesh",
       [&] { return BumpMapTool_GenerateBufferFromMesh(nullptr, &vertexBuffer, &indexBuffer); },
       d3d::D3DERR_INVALIDCALL},
      {"Archive_ExtractFileTo, no name",
       [&] { return Archive_ExtractFileTo(nullptr, movie.c_str(), 0); }},
      {"Archive_ExtractFileTo, in no package",
       [&] {
         // The name is copied into a local array. No package is opened in this test, so no package
         // holds it and the extract must be refused.
         char name[] = "maps/none.bsp";
         return Archive_ExtractFileTo(name, movie.c_str(), 0);
       }},
      {"GetPathDLL", [] { return GetPathDLL(nullptr); }},
      {"VideoSystem_Open", [] { return VideoSystem_Open(nullptr, 0, 0, 0); }},
      {"System_OpenMovie, frames past 32 bits",
       [&] { return System_OpenMovie(movie.c_str(), INT32_MAX, INT32_MAX, 32, 25); },
       win::AVIERR_BADPARAM},
      {"System_OpenMovie, a frame of 4 GB",
       [&] { return System_OpenMovie(movie.c_str(), 65536, 32768, 32, 25); }, win::AVIERR_BADPARAM},
  };
  ExpectRefused(calls);
  // These lines come from the FastNormalize and Terrain_FreeNodes rows. The same wording across
  // two modules shows a shared form of null-pointer message, prefixed by module and export.
  ExpectLogged({"MATHS : FastNormalize : a pointer is missing (null)",
                "LANDSCAPE : Terrain_FreeNodes : a pointer is missing (null)"});
  // Neither the refused System_OpenMovie rows nor the refused extracts left a file at the
  // destination.
  EXPECT_FALSE(std::filesystem::exists(movie));
}

// Every other export that reads or writes through a pointer, called with null pointers (and zero
// for the rest): none reads through one, each returns its refusal and says so in the log.
TEST_F(BadArguments, EveryOtherExportRefusesNullPointersWithALogLine) {
  // Every non-pointer argument is value-initialised with {}, so numbers are zero and only the
  // nulls are unusual.
  ASSERT_EQ(CreateDevice(), d3d::D3D_OK);
  // Codes other than 0 are given as they stand, some as plain integer literals, and compared
  // exactly.
  const BadCall calls[] = {
      {"AStar_Init", [] { return AStar_Init({}, {}, nullptr); }},
      {"Atmosphere_FogGetEnable", [] { return Atmosphere_FogGetEnable(nullptr); }},
      {"Atmosphere_FogGetParameters",
       [] { return Atmosphere_FogGetParameters(nullptr, nullptr, nullptr); }},
      {"Atmosphere_GetReadySky", [] { return Atmosphere_GetReadySky(nullptr); }},
      {"Atmosphere_SkyBoxGetColor",
       [] { return Atmosphere_SkyBoxGetColor(nullptr, nullptr, nullptr, nullptr); }},
      {"Atmosphere_SkyBoxGetDistance", [] { return Atmosphere_SkyBoxGetDistance(nullptr); }},
      {"Atmosphere_SkyBoxGetRotation",
       [] { return Atmosphere_SkyBoxGetRotation(nullptr, nullptr, nullptr); }},
      {"Atmosphere_SkySphereGetColor",
       [] { return Atmosphere_SkySphereGetColor(nullptr, nullptr, nullptr, nullptr); }},
      {"Atmosphere_SkySphereGetRadius", [] { return Atmosphere_SkySphereGetRadius(nullptr); }},
      {"Atmosphere_SkySphereGetRotation",
       [] { return Atmosphere_SkySphereGetRotation(nullptr, nullptr, nullptr); }},
      {"Atmosphere_SkySphereGetTexture", [] { return Atmosphere_SkySphereGetTexture(nullptr); }},
      {"BSPSystem_CombineLightmaps", [] { return BSPSystem_CombineLightmaps({}, nullptr); }},
      {"BSPSystem_CreateLightmapTexture",
       [] { return BSPSystem_CreateLightmapTexture({}, {}, nullptr); }},
      {"BSPSystem_LoadTextures", [] { return BSPSystem_LoadTextures({}, nullptr, {}); }},
      {"BoundingBox_Draw", [] { return BoundingBox_Draw(nullptr, nullptr, nullptr, {}); }},
      {"BoundingSphere_Test",
       [] {
         return BoundingSphere_Test(nullptr, nullptr, {}, {}, nullptr, nullptr, nullptr, nullptr);
       }},
      {"BumpMapTool_GenerateNormalMap",
       [] { return BumpMapTool_GenerateNormalMap(nullptr, nullptr); }, -2005530516},
      {"BumpMapTool_GenerateNormalMap2",
       [] { return BumpMapTool_GenerateNormalMap2(nullptr, nullptr); }, -2005530516},
      {"CloudSky_SetParam", [] { return CloudSky_SetParam({}, {}, {}, {}, nullptr); }},
      {"CreateTextureFromDIB",
       [] { return CreateTextureFromDIB({}, {}, nullptr, nullptr, nullptr); }},
      {"D3_FindMaterial", [] { return D3_FindMaterial(nullptr, nullptr); }},
      {"D3_Load", [] { return D3_Load(nullptr, nullptr); }},
      {"Entity_AdvancedCollision",
       [] { return Entity_AdvancedCollision({}, nullptr, nullptr, nullptr, {}); }},
      {"Entity_Collide", [] { return Entity_Collide({}, nullptr, nullptr, nullptr, {}); }},
      {"Entity_DuplicateActor", [] { return Entity_DuplicateActor({}, nullptr); }, -1},
      {"Entity_GetAnimationIndexByName", [] { return Entity_GetAnimationIndexByName({}, nullptr); },
       -1},
      {"Entity_GetAnimationName", [] { return Entity_GetAnimationName({}, {}, nullptr); }},
      {"Entity_GetBoneMatrix", [] { return Entity_GetBoneMatrix({}, {}, nullptr, nullptr); }},
      {"Entity_GetBoneName", [] { return Entity_GetBoneName({}, {}, nullptr); }},
      {"Entity_GetBonePosition", [] { return Entity_GetBonePosition({}, {}, nullptr, nullptr); }},
      {"Entity_GetBoundingBox", [] { return Entity_GetBoundingBox({}, nullptr, nullptr); }},
      {"Entity_GetBoundingSphere", [] { return Entity_GetBoundingSphere({}, nullptr, nullptr); }},
      {"Entity_GetEntityIDByName", [] { return Entity_GetEntityIDByName(nullptr); }, -1},
      {"Entity_GetKeyFrame", [] { return Entity_GetKeyFrame({}, nullptr); }, -1},
      {"Entity_GetLookAtPoint",
       [] { return Entity_GetLookAtPoint({}, {}, nullptr, nullptr, nullptr); }},
      {"Entity_GetMatrix", [] { return Entity_GetMatrix({}, nullptr); }},
      {"Entity_GetRotation", [] { return Entity_GetRotation({}, nullptr, nullptr, nullptr); }},
      {"Entity_GetRotationMatrix", [] { return Entity_GetRotationMatrix({}, nullptr); }},
      {"Entity_GetScale", [] { return Entity_GetScale({}, nullptr, nullptr, nullptr); }},
      {"Entity_LoadAdditionalAnimations",
       [] { return Entity_LoadAdditionalAnimations({}, nullptr); }},
      {"Entity_Render", [] { return Entity_Render({}, nullptr, nullptr); }},
      {"Entity_SetAnimationByName", [] { return Entity_SetAnimationByName({}, nullptr); }},
      {"Entity_SetBoneMatrix", [] { return Entity_SetBoneMatrix({}, {}, nullptr, {}, {}); }},
      {"Entity_SetBoneRotationMatrix",
       [] { return Entity_SetBoneRotationMatrix({}, {}, nullptr, {}, {}); }},
      {"Entity_SetMatrix", [] { return Entity_SetMatrix({}, nullptr); }},
      {"Entity_SetName", [] { return Entity_SetName({}, nullptr); }},
      {"Entity_SetRotationMatrix", [] { return Entity_SetRotationMatrix({}, nullptr); }},
      {"Internal_GetMesh", [] { return Internal_GetMesh({}, nullptr); }},
      {"LightFactory_GetLightInfoByName",
       [] { return LightFactory_GetLightInfoByName(nullptr, nullptr); }},
      {"LightFactory_SetLightDirection",
       [] { return LightFactory_SetLightDirection({}, nullptr); }},
      {"LightFactory_UpdateLight", [] { return LightFactory_UpdateLight({}, nullptr); }},
      {"MD2System_Collide", [] { return MD2System_Collide({}, nullptr, nullptr, nullptr); }},
      {"MaterialFactory_GetAmbient",
       [] { return MaterialFactory_GetAmbient({}, nullptr, nullptr, nullptr, nullptr); }},
      {"MaterialFactory_GetEmissive",
       [] { return MaterialFactory_GetEmissive({}, nullptr, nullptr, nullptr, nullptr); }},
      {"MaterialFactory_GetMaterialInfo",
       [] { return MaterialFactory_GetMaterialInfo({}, nullptr); }},
      {"MaterialFactory_GetSpecular",
       [] { return MaterialFactory_GetSpecular({}, nullptr, nullptr, nullptr, nullptr); }},
      {"MaterialFactory_SetMaterialInfo",
       [] { return MaterialFactory_SetMaterialInfo({}, nullptr); }},
      {"Scene_AdvancedCollision",
       [] { return Scene_AdvancedCollision(nullptr, nullptr, nullptr, {}, {}); }},
      {"Scene_RenderEntity", [] { return Scene_RenderEntity({}, nullptr, nullptr); }},
      {"ShadowVolume_AddToRenderList",
       [] { return ShadowVolume_AddToRenderList(nullptr, {}, {}, {}, nullptr, nullptr); }},
      {"ShadowVolume_InitShadowFromBuffers",
       [] { return ShadowVolume_InitShadowFromBuffers({}, nullptr, {}, nullptr, {}); }},
      {"ShadowVolume_InitShadowFromMesh",
       [] { return ShadowVolume_InitShadowFromMesh({}, nullptr); }},
      {"ShadowVolume_InitShadowFromPointers",
       [] { return ShadowVolume_InitShadowFromPointers({}, nullptr, {}, {}, nullptr, {}, {}); }},
      {"SortTransparent", [] { return SortTransparent(nullptr); }},
      {"Terrain_Affine2", [] { return Terrain_Affine2({}, {}, {}, {}, nullptr, nullptr); }},
      {"Terrain_Generate",
       [] { return Terrain_Generate({}, nullptr, {}, {}, {}, {}, {}, {}, {}); }},
      {"Terrain_GetMatrix", [] { return Terrain_GetMatrix({}, nullptr); }},
      {"Terrain_GetNormal", [] { return Terrain_GetNormal({}, nullptr, nullptr); }},
      {"Terrain_LoadDynTexture", [] { return Terrain_LoadDynTexture({}, nullptr, {}, {}); }},
      {"Terrain_SaveDynTextures", [] { return Terrain_SaveDynTextures({}, nullptr); }},
      {"Terrain_SaveTerrainData", [] { return Terrain_SaveTerrainData({}, nullptr, {}, {}); }},
      {"Terrain_SetAffineFilter", [] { return Terrain_SetAffineFilter({}, {}, {}, nullptr, {}); }},
      {"Terrain_SetMatrix", [] { return Terrain_SetMatrix({}, nullptr); }},
      {"Terrain_TexGenAddLayer",
       [] { return Terrain_TexGenAddLayer({}, nullptr, {}, {}, {}, {}, {}, {}); }},
      {"Terrain_TexGenGenerate", [] { return Terrain_TexGenGenerate({}, nullptr, nullptr, {}); }},
      {"TextureFactory_GetDXRenderToSurface",
       [] { return TextureFactory_GetDXRenderToSurface({}, nullptr); }},
      {"TextureFactory_GetDXTextureCube",
       [] { return TextureFactory_GetDXTextureCube({}, nullptr); }},
      {"TextureFactory_GetDXTextureNormal",
       [] { return TextureFactory_GetDXTextureNormal({}, nullptr); }},
      {"TextureFactory_GetTextureIDByFilename",
       [] { return TextureFactory_GetTextureIDByFilename(nullptr); }},
      {"TextureFactory_SaveTexture", [] { return TextureFactory_SaveTexture(nullptr, {}, {}); }},
      {"TextureFont_GetFontFromName", [] { return TextureFont_GetFontFromName(nullptr); }},
      {"TextureFont_Render3D", [] { return TextureFont_Render3D({}, nullptr, nullptr, {}); }},
      {"TextureFont_Render3DBillboard",
       [] { return TextureFont_Render3DBillboard({}, nullptr, nullptr, {}, {}, {}, {}); }},
      {"TextureFont_Render3DBillboard2",
       [] { return TextureFont_Render3DBillboard2({}, nullptr, nullptr, {}, {}, {}, {}, {}, {}); }},
      {"VideoSystem_AddFrame", [] { return VideoSystem_AddFrame(nullptr); }, -2147467259},
      {"VortanaSystem_CreateDevice",
       [] { return VortanaSystem_CreateDevice({}, {}, {}, {}, nullptr, nullptr, nullptr); },
       -2005530516},
      {"VortanaUtils_SetSettings",
       [] { return VortanaUtils_SetSettings({}, nullptr, nullptr, nullptr); }},
      {"WAD_LoadTextureFromWAD", [] { return WAD_LoadTextureFromWAD(nullptr, {}); }},
      {"TextureFactory_FixAlpha", [] { return TextureFactory_FixAlpha(nullptr); }, d3d::E_FAIL},
      {"TextureFactory_LoadBumpTexture",
       [] { return TextureFactory_LoadBumpTexture(nullptr, nullptr, 0, 0); }},
      {"TextureFactory_LoadDistorsionBumpMap",
       [] { return TextureFactory_LoadDistorsionBumpMap(nullptr, nullptr); }},
      {"BumpMapTool_PseudoVSDOT3",
       [] { return BumpMapTool_PseudoVSDOT3(nullptr, nullptr, nullptr, nullptr, nullptr, 0); }},
  };
  ExpectRefused(calls);
  // The braced list deduces an std::initializer_list of one function-pointer type, which compiles
  // only while both F variants share a signature. Each is called with three nulls and must answer
  // nullptr.
  for (const auto& returnsOut : {Maths_VectorAddF, Maths_VectorSubtractF})
    EXPECT_EQ(returnsOut(nullptr, nullptr, nullptr), nullptr);
  // The scale variant takes a fourth argument; with null pointers it too must answer nullptr.
  EXPECT_EQ(Maths_VectorScaleF(nullptr, nullptr, 0, 1), nullptr);
}

// The rest of the exports that take a pointer or a count, called with a null or a count no caller
// means: each refuses and says so, where before some crashed, allocated what the count named or
// returned without a word.
TEST_F(BadArguments, TheRemainingPointerAndCountExportsRefuseWithALogLine) {
  ASSERT_EQ(CreateDevice(), d3d::D3D_OK);
  // Both fonts are made with valid arguments and must get positive identifiers, so the font rows
  // below fail only on their null text.
  const int32_t glyphs = TextureFont_Create("glyphs", "DejaVu Sans", 12, 0);
  const int32_t plain = NormalFont_Create("plain", "DejaVu Sans", 12, 0, 0, 0);
  ASSERT_GT(glyphs, 0);
  ASSERT_GT(plain, 0);
  // The bump map's call returns 0, not an identifier.
  ASSERT_EQ(TextureFactory_CreateBumpMap(), 0);
  // The texture is taken as the last slot, count minus one, and is used by the three Set*Data
  // rows, whose data pointer is the null.
  const int32_t texture = TextureFactory_GetCount() - 1;
  // The render surface's identifier must be positive. It is the source for
  // CreateTextureFromRenderSurface, whose -1 argument is the bad value in that row.
  const int32_t surface = TextureFactory_CreateRenderSurface(8, 8, 0);
  ASSERT_GT(surface, 0);
  const d3d::D3DVECTOR a{1, 2, 3}, b{4, 5, 6};
  // The output for the Scene_AdvancedCollision row, whose second vector is the null.
  CollisionResult result{};
  // A real output slot, so the negative-levels row is refused for -1 levels alone.
  d3d::IDirect3DCubeTexture8* cube = nullptr;
  // Its address, cast to ActorModel2 and to ActorModel, is what the two Delete rows receive. Each
  // must answer 1 and log a line instead of freeing it.
  int32_t stranger = 0;  // no model of either table
  // Three vertices and the indices 0, 1, 2 make one triangle. Each D3_PrecomputeBumpInfo row nulls
  // one array or passes -1 as the vertex count, which the log reports as "-1 vertices and 3
  // indices".
  D3_Vertex vertices[3] = {};
  D3_BumpVertex bumpVertices[3] = {};
  const uint16_t indices[3] = {0, 1, 2};
  const std::string movie = (Folder() / "movie.avi").string();
  // The two System_SaveMovieFrame rows expect different AVI codes: BADHANDLE with no movie open,
  // and BADPARAM with a movie open but a null surface.
  const BadCall calls[] = {
      {"CheckEngineRegistration", [] { return CheckEngineRegistration(nullptr); }},
      {"DeRegistration", [] { return DeRegistration(nullptr); }},
      {"System_SaveMovieFrame, no movie", [] { return System_SaveMovieFrame(nullptr); },
       win::AVIERR_BADHANDLE},
      {"System_SaveMovieFrame, no surface",
       [&] {
         // A real 64 by 64 movie is opened first. The EXPECT inside the lambda reports a failed
         // open separately from the row's own result.
         EXPECT_EQ(System_OpenMovie(movie.c_str(), 64, 64, 32, 25), 0);
         const int32_t saved = System_SaveMovieFrame(nullptr);
         // The movie is closed before returning, whatever the save answered, so later rows in the
         // table do not find it still open.
         System_CloseMovie();
         return saved;
       },
       win::AVIERR_BADPARAM},
      {"Atmosphere_RenderSky", [] { return Atmosphere_RenderSky(nullptr); }},
      {"Atmosphere_RenderSkyBox", [] { return Atmosphere_RenderSkyBox(nullptr); }},
      {"Atmosphere_RenderSkySphere", [] { return Atmosphere_RenderSkySphere(nullptr); }},
      {"Atmosphere_SkySphereSetPolyCount", [] { return Atmosphere_SkySphereSetPolyCount(-1); }},
      {"Atmosphere_LensFlareSetLensNumber, past any lens",
       [] { return Atmosphere_LensFlareSetLensNumber(INT32_MAX); }},
      {"Viewport_SetTargetArea", [] { return Viewport_SetTargetArea(0, 0, 0, -1, 480); }},
      {"Screen2D_DrawCircle", [] { return Screen2D_DrawCircle(0, 0, 1, -1, 0); }},
      {"Screen2D_DrawFilledCircle",
       [] { return Screen2D_DrawFilledCircle(0, 0, 1, INT32_MIN, 0); }},
      {"Screen2D_AddInnerText", [&] { return Screen2D_AddInnerText(glyphs, 0, 0, nullptr, 0); }},
      {"TextureFont_Render", [&] { return TextureFont_Render(glyphs, 0, 0, nullptr, 0); }},
      {"NormalFont_Render", [&] { return NormalFont_Render(plain, 0, 0, nullptr, 0); }},
      {"Font_Render, texture font", [&] { return Font_Render(glyphs, 0, 0, nullptr, 0, 0); }},
      {"Font_Render, plain font", [&] { return Font_Render(plain, 0, 0, nullptr, 0, 0); }},
      {"TextureFactory_IsAlreadyLoaded",
       [] { return TextureFactory_IsAlreadyLoaded(nullptr, ""); }},
      {"TextureFactory_SetTextureData",
       [&] { return TextureFactory_SetTextureData(texture, nullptr); }},
      {"TextureFactory_SetCubeTextureData",
       [&] { return TextureFactory_SetCubeTextureData(texture, nullptr); }},
      {"TextureFactory_SetRenderToTextureData",
       [&] { return TextureFactory_SetRenderToTextureData(texture, nullptr); }},
      {"TextureFactory_CreateNormalizationCubeMap, no cube",
       [] { return TextureFactory_CreateNormalizationCubeMap(8, 1, nullptr); },
       d3d::D3DERR_INVALIDCALL},
      {"TextureFactory_CreateNormalizationCubeMap, negative levels",
       [&] { return TextureFactory_CreateNormalizationCubeMap(8, -1, &cube); },
       d3d::D3DERR_INVALIDCALL},
      {"TextureFactory_CreateRenderSurface2",
       [] { return TextureFactory_CreateRenderSurface2(-1, 8, 0, 0, 0, 0); }},
      {"TextureFactory_CreateCubicRenderSurface",
       [] { return TextureFactory_CreateCubicRenderSurface(-1, 0); }},
      {"TextureFactory_CreateTextureFromRenderSurface",
       [&] { return TextureFactory_CreateTextureFromRenderSurface(surface, 8, -1, 0); }},
      {"ShadowVolume_AllocVolumes", [] { return ShadowVolume_AllocVolumes(INT32_MAX); }},
      {"Scene_Collide", [&] { return Scene_Collide(nullptr, &b, nullptr, nullptr, 0, 1); }},
      {"Scene_AdvancedCollision",
       [&] { return Scene_AdvancedCollision(&a, nullptr, &result, 0, 1); }},
      {"MD2_Delete, not a model",
       [&] { return MD2_Delete(reinterpret_cast<ActorModel2*>(&stranger)); }, 1},
      {"MDL_Delete, not a model",
       [&] { return MDL_Delete(reinterpret_cast<ActorModel*>(&stranger)); }, 1},
      {"D3_PrecomputeBumpInfo, no vertices",
       [&] { return D3_PrecomputeBumpInfo(nullptr, indices, bumpVertices, 3, 3); }},
      {"D3_PrecomputeBumpInfo, no indices",
       [&] { return D3_PrecomputeBumpInfo(vertices, nullptr, bumpVertices, 3, 3); }},
      {"D3_PrecomputeBumpInfo, negative count",
       [&] { return D3_PrecomputeBumpInfo(vertices, indices, bumpVertices, -1, 3); }},
  };
  ExpectRefused(calls);
  // The first line shows a "no movie open" refusal is told apart from a null one. The circle line
  // repeats the bad segment count, -1, taken from its row.
  ExpectLogged({"MOVIE : System_SaveMovieFrame : no movie open",
                "ATMOSPHERE : Atmosphere_RenderSky : a pointer is missing (null)",
                "FONT MANAGER : Font_Render : a pointer is missing (null)",
                "SCREEN2D : Screen2D_DrawCircle : -1 segments",
                "D3 MANAGER : D3_PrecomputeBumpInfo : -1 vertices and 3 indices"});
}

// Where a null means "none" or "the default" by design, the call takes it so, without a refusal.
TEST_F(BadArguments, NullsThatMeanNoneOrTheDefaultAreTakenSo) {
  ASSERT_EQ(CreateDevice(), d3d::D3D_OK);
  const d3d::D3DVECTOR a{1, 2, 3}, b{4, 5, 6};
  // Rows hold the value each accepted call must return; no refusal code is involved.
  const struct {
    const char* call;  // and what its null means
    std::function<int32_t()> run;
    // For the create rows, the lambda returns whether the identifier is positive, so 1 means a new
    // record with an identifier above 0.
    int32_t result;
  } takes[] = {
      {"AddLog, nothing to say", [] { return AddLog(nullptr); }, 0},
      {"DllMain, arguments unread", [] { return DllMain(nullptr, 0, nullptr); }, 1},
      {"System_SetVariables, no polygon counter", [] { return System_SetVariables(0, nullptr, 0); },
       1},
      {"Internal_SendMesh, no mesh", [] { return Internal_SendMesh(nullptr); }, 1},
      {"Viewport_SetCamera, the view kept", [] { return Viewport_SetCamera(nullptr, nullptr); }, 1},
      {"Physics_Sliding, does nothing",
       [] { return Physics_Sliding(nullptr, nullptr, nullptr, nullptr, nullptr); }, 1},
      {"Entity_SetShadowOptions, does nothing",
       [] { return Entity_SetShadowOptions(0, nullptr, nullptr, 0); }, 1},
      {"MD2_Delete, nothing to free", [] { return MD2_Delete(nullptr); }, 1},
      {"MDL_Delete, nothing to free", [] { return MDL_Delete(nullptr); }, 1},
      {"Scene_RenderAllEntities, matrices for the shader path only",
       [] { return Scene_RenderAllEntities(nullptr, nullptr); }, 1},
      {"Scene_Collide, distance and entity not wanted",
       [&] { return Scene_Collide(&a, &b, nullptr, nullptr, 0, 1); }, 0},
      {"Screen2D_DrawCircle, no segments: nothing to draw",
       [] { return Screen2D_DrawCircle(0, 0, 1, 0, 0); }, 0},
      // New records named after their identifier; a light of the default values.
      {"LightFactory_CreateLight", [] { return LightFactory_CreateLight(nullptr, nullptr, 0) > 0; },
       1},
      {"MaterialFactory_CreateMaterial2",
       [] { return MaterialFactory_CreateMaterial2(nullptr) > 0; }, 1},
      {"MaterialFactory_CreateQuickMaterial",
       [] { return MaterialFactory_CreateQuickMaterial(1, 1, 1, 1, nullptr) > 0; }, 1},
      {"MaterialFactory_CreateLightMaterial",
       [] { return MaterialFactory_CreateLightMaterial(1, 1, 1, 1, 1, nullptr) > 0; }, 1},
      // A font of no name in the default face.
      {"NormalFont_Create", [] { return NormalFont_Create(nullptr, nullptr, 12, 0, 0, 0) > 0; }, 1},
  };
  for (const auto& c : takes) {
    SCOPED_TRACE(c.call);
    const size_t before = LogMessages().size();
    EXPECT_EQ(c.run(), c.result);
    // The log must not grow at all: a call that returns the right value but also writes a line
    // still fails.
    EXPECT_EQ(LogMessages().size(), before) << "a refusal's line";
  }
}

// After ReleaseAll the identifiers of the session before name nothing, and a second release or
// deletion of one thing finds nothing left to free.
TEST_F(BadArguments, IdentifiersAfterReleaseAllAndSecondReleasesAreRefused) {
  ASSERT_EQ(CreateDevice(), d3d::D3D_OK);
  const d3d::D3DVECTOR at{0, 0, 0};
  // A light, a material, a bump-map texture, a second viewport and terrain record 1 are made, so
  // every table has an entry for ReleaseAll to drop.
  const int32_t light = LightFactory_CreateQuickPointLight(&at, 1, 1, 1, 1, 10, "lamp", 0);
  const int32_t material = MaterialFactory_CreateMaterial("stone");
  ASSERT_EQ(TextureFactory_CreateBumpMap(), 0);
  // Again count minus one, the bump map's slot, because CreateBumpMap answers 0 rather than an
  // identifier.
  const int32_t texture = TextureFactory_GetCount() - 1;
  // The window lives to the end of the test, outlasting the viewport made on it.
  win::Window second{64, 64};
  const int32_t view = Viewport_Create(&second, 0, "second");
  ASSERT_EQ(view, 1);
  ASSERT_EQ(Terrain_Create(1), 1);
  // ReleaseAll answers 1. Afterwards each identifier made above must be refused with 0 and a log
  // line, including Terrain_FreeMemory(1) on the released record.
  ASSERT_EQ(ReleaseAll(), 1);
  float f = 0;
  char text[1024] = {};
  const BadCall released[] = {
      {"LightFactory_EnableLight", [&] { return LightFactory_EnableLight(light, 1); }},
      {"LightFactory_DeleteLight", [&] { return LightFactory_DeleteLight(light); }},
      {"MaterialFactory_GetPower", [&] { return MaterialFactory_GetPower(material, &f); }},
      {"MaterialFactory_DeleteMaterial", [&] { return MaterialFactory_DeleteMaterial(material); }},
      {"TextureFactory_GetTextureName",
       [&] { return TextureFactory_GetTextureName(texture, text); }},
      {"TextureFactory_DeleteTexture", [&] { return TextureFactory_DeleteTexture(texture); }},
      {"Viewport_Clear", [&] { return Viewport_Clear(view, 0); }},
      {"Viewport_Destroy", [&] { return Viewport_Destroy(view); }},
      {"Terrain_Render", [] { return Terrain_Render(1); }},
      {"Terrain_FreeMemory", [] { return Terrain_FreeMemory(1); }},
  };
  ExpectRefused(released, "after ReleaseAll: ");

  // Fresh records made after the release, each to be removed twice.
  const int32_t lamp = LightFactory_CreateQuickPointLight(&at, 1, 1, 1, 1, 10, "lamp", 0);
  win::Window third{64, 64};
  const int32_t side = Viewport_Create(&third, 0, "side");
  const BadCall twice[] = {
      {"LightFactory_DeleteLight", [&] { return LightFactory_DeleteLight(lamp); }},
      {"Viewport_Destroy", [&] { return Viewport_Destroy(side); }},
  };
  // The first round's results are discarded; only the second round is checked.
  for (const BadCall& c : twice) c.run();  // the first: done (a light's answer is its index)
  // Each second removal must answer 0 and add a line, showing that the first one left nothing
  // behind to free again.
  ExpectRefused(twice, "twice: ");
}

// A file larger than its reader takes is refused before it is read, in a line that names the file,
// says that it is too large and gives the limit.
TEST_F(BadArguments, FilesPastTheirReadersLimitAreRefusedAsTooLarge) {
  // BSP record 0 and terrain record 0 exist, so BSPSystem_Load and Terrain_LoadTerrainData get
  // past their identifier to the file itself.
  ASSERT_EQ(CreateDevice(), d3d::D3D_OK);
  ASSERT_EQ(BSPSystem_Create(), 0);
  ASSERT_EQ(Terrain_Create(0), 0);
  d3d::IDirect3DTexture8* texture = nullptr;
  // Each row pairs a file name with its loader and the value its refusal returns: 1 for
  // LoadScript, 0 for the others.
  const struct {
    const char* file;
    std::function<int32_t(const char*)> load;
    int32_t refused;
  } cases[] = {
      {"huge.bsp", [](const char* p) { return BSPSystem_Load(0, p, 0, 0, nullptr, 0); }, 0},
      {"huge.ter", [](const char* p) { return Terrain_LoadTerrainData(0, p, 0); }, 0},
      {"huge.pcx", [&](const char* p) { return LoadPCX(p, &texture); }, 0},
      {"huge.scr", [](const char* p) { return LoadScript(p); }, 1},
  };
  // 2 shifted left by 30 is 2,147,483,648 bytes, one more than INT32_MAX.
  constexpr uintmax_t kHuge = uintmax_t{2}
                              << 30;  // bytes, past every limit; sparse: nothing written
  for (const auto& c : cases) {
    const std::filesystem::path path = Folder() / c.file;
    // Creating an empty file first gives resize_file an existing file to extend.
    std::ofstream(path).close();
    // Extends the file to kHuge bytes; the new bytes read as zeros.
    std::filesystem::resize_file(path, kHuge);
    EXPECT_EQ(c.load(path.string().c_str()), c.refused) << c.file;
    // The expected text is the full path, then " is too large: 2147483648 bytes, where a file of
    // this kind takes at most ". The limit that follows is not checked.
    const std::string said = path.string() + " is too large: " + std::to_string(kHuge) +
                             " bytes, where a file of this kind takes at most ";
    bool found = false;
    // found stays true once set, and the || skips the search on all later lines.
    for (const std::string& line : LogMessages())
      found = found || line.find(said) != std::string::npos;
    EXPECT_TRUE(found) << said;
  }
}

}  // namespace
