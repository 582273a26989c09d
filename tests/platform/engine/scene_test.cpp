// A small scene as a flight builds one: models from X files with a parent, a landscape from a
// height grid, a render surface with its camera; transforms, heights, normals, picks, projections
// and name lookups.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "platform/d3dx/image_file.h"
#include "platform/engine/draw2d.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/landscape.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/win/byte_writer.h"
#include "tests/platform/engine/engine_fixture.h"

namespace {

using d3dx::D3DXVECTOR3;
using engine::EngineError;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTolerance = 1e-4f;

// A two-by-two square in the z = 0 plane, facing -z, inside a frame that lifts it by 2; two
// materials, one per triangle.
constexpr const char* kPanel = R"(xof 0303txt 0032
Frame Lift {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,2,0,1;; }
  Mesh Panel {
    4; -1;-1;0;, -1;1;0;, 1;1;0;, 1;-1;0;;
    2; 3;0,1,2;, 3;0,2,3;;
    MeshMaterialList { 2; 2; 0, 1;;
      Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }
      Material { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; } }
  }
}
)";

constexpr const char* kPointer = R"(xof 0303txt 0032
Mesh Pointer { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; }
)";

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance);
  EXPECT_NEAR(actual.y, expected.y, kTolerance);
  EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

D3DXVECTOR3 Row(const d3dx::D3DXMATRIX& m, int row) {
  return {m.m[row][0], m.m[row][1], m.m[row][2]};
}

class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    folder.WriteFile("Models/Panel.x", kPanel);
    folder.WriteFile("Models/pointer.x", kPointer);
    // The main camera 10 units in front of the origin, looking along +z.
    scene.SetCameraLookAt(0, 0, -10, 0, 0, 0);
  }

  std::shared_ptr<engine::EngineMesh> LoadModel(const std::string& file, const std::string& name) {
    auto mesh = scene.CreateMesh();
    mesh->LoadXFile(ProgramPath("Models\\" + file), -1, -1);
    mesh->SetName(name);
    return mesh;
  }

  engine::EngineScene scene{engine};
};

// A file's group materials live as long as a mesh drawing them: its copies keep them after it is
// destroyed, and the last of them destroyed, or another file loaded, lets them go.
TEST_F(SceneTest, AFilesGroupMaterialsGoWithTheLastMeshThatDrawsThem) {
  const size_t before = engine.Materials().Size();
  auto panel = LoadModel("Panel.x", "Panel");
  EXPECT_EQ(engine.Materials().Size(), before + 2);
  auto copy = panel->Clone("copy");
  panel->Destroy();
  EXPECT_NE(engine.Materials().Get(copy->Groups()[1].material), nullptr);
  copy->Destroy();
  EXPECT_EQ(engine.Materials().Size(), before);
  auto reloaded = LoadModel("Panel.x", "Panel");
  reloaded->LoadXFile(ProgramPath("Models\\Panel.x"), -1, -1);
  EXPECT_EQ(engine.Materials().Size(), before + 2);
}

TEST_F(SceneTest, ModelsLoadThroughProgramPathsWithoutRegardToCase) {
  auto panel = LoadModel("PANEL.X", "Panel");
  ASSERT_EQ(panel->Geometry().TriangleCount(), 2u);
  // The file's frame lifted the square; each material is a group.
  ExpectNear(panel->Geometry().positions[1], {-1, 3, 0});
  EXPECT_EQ(panel->Groups().size(), 2u);
  EXPECT_EQ(panel->Geometry().groups, (std::vector<uint32_t>{0, 1}));

  auto missing = scene.CreateMesh();
  EXPECT_THROW(missing->LoadXFile(ProgramPath("Models\\Nothing.x")), EngineError);
  folder.WriteFile("Models/Broken.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;;");
  EXPECT_THROW(missing->LoadXFile(ProgramPath("Models\\Broken.x")), EngineError);
}

TEST_F(SceneTest, ChildrenFollowTheirParentAndTransformVectorGoesThroughTheWholeWorldMatrix) {
  auto body = LoadModel("Panel.x", "Body");
  auto pointer = LoadModel("Pointer.x", "Pointer");
  body->AttachChild(pointer);
  body->SetPosition(10, 0, 0);
  body->SetRotation(0, kPi / 2, 0);  // a quarter turn about y: the body's +x points along world -z
  pointer->SetPosition(0, -1, 0);

  ExpectNear(pointer->GetPosition(), {0, -1, 0});
  ExpectNear(Row(pointer->GetMatrix(), 3), {10, -1, 0});
  ExpectNear(pointer->TransformVector({1, 0, 0}), {10, -1, -1});
  // Two transformed points give a direction in the world, as the docking code takes them.
  ExpectNear(pointer->TransformVector({0, 0, 1}) - pointer->TransformVector({0, 0, 0}), {1, 0, 0});

  // Relative turns are about the mesh's own axes: after a quarter turn about y, a quarter turn
  // about its own x tips its up axis over to world +x.
  auto turned = scene.CreateMesh("Turned");
  turned->RotateY(kPi / 2);
  turned->RotateX(kPi / 2);
  ExpectNear(Row(turned->GetMatrix(), 1), {1, 0, 0});

  // A whole matrix goes in and comes out unchanged, scale included.
  d3dx::D3DXMATRIX placed = body->GetMatrix();
  placed.m[0][0] *= 2;
  placed.m[0][2] *= 2;
  turned->SetMatrix(placed);
  const d3dx::D3DXMATRIX back = turned->GetMatrix();
  for (int row = 0; row < 4; ++row) ExpectNear(Row(back, row), Row(placed, row));

  EXPECT_THROW(pointer->AttachChild(body), EngineError);
}

// The same matrix given again takes the mesh back to it, whatever placed the mesh in between.
TEST_F(SceneTest, AMatrixGivenAgainUndoesEveryPlacementSince) {
  d3dx::D3DXMATRIX given;
  d3dx::D3DXMatrixRotationY(&given, 0.5f);
  for (int column = 0; column < 3; ++column) given.m[1][column] *= 3;
  given.m[3][0] = 1;
  given.m[3][1] = 2;
  given.m[3][2] = 3;
  d3dx::D3DXMATRIX other;
  d3dx::D3DXMatrixRotationX(&other, 0.25f);
  const std::pair<const char*, std::function<void(engine::EngineMesh&)>> placements[] = {
      {"SetPosition", [](engine::EngineMesh& m) { m.SetPosition(4, 5, 6); }},
      {"SetRotation", [](engine::EngineMesh& m) { m.SetRotation(0.1f, 0.2f, 0.3f); }},
      {"RotateZ", [](engine::EngineMesh& m) { m.RotateZ(0.1f); }},
      {"SetScale", [](engine::EngineMesh& m) { m.SetScale(2, 2, 2); }},
      {"SetOrigin", [](engine::EngineMesh& m) { m.SetOrigin(1, 0, 0); }},
      {"SetRotationMatrix", [&other](engine::EngineMesh& m) { m.SetRotationMatrix(other); }},
      {"SetMatrix", [&other](engine::EngineMesh& m) { m.SetMatrix(other); }},
  };
  for (const auto& [name, place] : placements) {
    auto mesh = scene.CreateMesh(name);
    mesh->SetMatrix(given);
    const d3dx::D3DXMATRIX first = mesh->GetMatrix();
    place(*mesh);
    EXPECT_NE(mesh->GetMatrix(), first) << name;
    mesh->SetMatrix(given);
    EXPECT_EQ(mesh->GetMatrix(), first) << name;
  }
}

// A matrix taken from another mesh is taken again after anything that may move that mesh, and
// undoes whatever placed the taker since, as the source's matrix given by hand would.
TEST_F(SceneTest, AMatrixTakenFromAMeshFollowsItAndUndoesEveryPlacementSince) {
  struct Meshes {
    std::shared_ptr<engine::EngineMesh> top, source, taker, other;
  };
  d3dx::D3DXMATRIX turn;
  d3dx::D3DXMatrixRotationX(&turn, 0.25f);
  const std::pair<const char*, std::function<void(Meshes&)>> changes[] = {
      {"nothing", [](Meshes&) {}},
      {"the source's place", [](Meshes& m) { m.source->SetPosition(1, 2, 3); }},
      {"the source's turn", [](Meshes& m) { m.source->RotateX(0.2f); }},
      {"the source's matrix", [&turn](Meshes& m) { m.source->SetMatrix(turn); }},
      {"the source's parent", [](Meshes& m) { m.top->SetPosition(0, 3, 0); }},
      {"another parent of the source", [](Meshes& m) { m.other->AttachChild(m.source); }},
      {"the taker's place", [](Meshes& m) { m.taker->SetPosition(4, 5, 6); }},
      {"the taker's turn", [](Meshes& m) { m.taker->RotateZ(0.1f); }},
      {"the taker's matrix", [&turn](Meshes& m) { m.taker->SetMatrix(turn); }},
      {"another source's", [](Meshes& m) { m.taker->SetMatrixFrom(*m.other); }},
  };
  for (const auto& [name, change] : changes) {
    Meshes m{scene.CreateMesh(), scene.CreateMesh(), scene.CreateMesh(), scene.CreateMesh()};
    m.top->SetRotation(0.1f, 0.2f, 0.3f);
    m.top->AttachChild(m.source);
    m.source->SetPosition(0, 1, 0);
    m.other->SetPosition(7, 0, 0);
    m.taker->SetMatrixFrom(*m.source);
    change(m);
    m.taker->SetMatrixFrom(*m.source);
    const auto given = scene.CreateMesh();
    given->SetMatrix(m.source->GetMatrix());
    EXPECT_EQ(m.taker->GetMatrix(), given->GetMatrix()) << name;
  }
}

// A result kept with a world revision is reused only while nothing that makes the world matrix
// has changed: the mesh's placement, any parent's, or which parent it has.
TEST_F(SceneTest, AWorldRevisionMovesOnWithEveryChangeThatMayMoveTheMesh) {
  struct Chain {
    std::shared_ptr<engine::EngineMesh> top, middle, mesh;
  };
  const std::pair<const char*, std::function<void(Chain&)>> changes[] = {
      {"its position", [](Chain& c) { c.mesh->SetPosition(1, 0, 0); }},
      {"its parent's turn", [](Chain& c) { c.middle->RotateX(0.1f); }},
      {"the top's place", [](Chain& c) { c.top->SetPosition(0, 3, 0); }},
      {"another parent", [](Chain& c) { c.top->AttachChild(c.mesh); }},
      {"no parent", [](Chain& c) { c.mesh->Destroy(); }},
      {"its parents gone",
       [](Chain& c) {
         c.top.reset();
         c.middle.reset();
       }},
  };
  d3dx::D3DXMATRIX lift;
  d3dx::D3DXMatrixTranslation(&lift, 0, 2, 0);
  for (const auto& [name, change] : changes) {
    // The parents are not the scene's: the chain holds the only handles to them.
    Chain c{std::make_shared<engine::EngineMesh>(engine, ""),
            std::make_shared<engine::EngineMesh>(engine, ""), scene.CreateMesh()};
    c.top->SetMatrix(lift);
    c.top->AttachChild(c.middle);
    c.middle->AttachChild(c.mesh);
    const uint64_t before = c.mesh->WorldRevision();
    // Nothing that moves it: a turn by 0, the very matrix the top was given, asking for matrices.
    c.mesh->RotateY(0.0f);
    c.top->SetMatrix(lift);
    c.mesh->GetMatrix();
    EXPECT_EQ(c.mesh->WorldRevision(), before) << name;
    change(c);
    EXPECT_NE(c.mesh->WorldRevision(), before) << name;
    EXPECT_NE(scene.CreateMesh()->WorldRevision(), before) << name;
  }
}

TEST_F(SceneTest, NamesAreFoundWithoutRegardToCaseAndTheNewestWins) {
  auto first = LoadModel("Panel.x", "Gate");
  auto second = first->Duplicate("GATE");
  EXPECT_EQ(scene.FindMesh("gate"), second);
  second->Destroy();
  EXPECT_EQ(scene.FindMesh("gate"), first);
  EXPECT_EQ(scene.FindMesh("nothing"), nullptr);

  engine::EngineMaterialFactory materials(engine);
  engine::EngineGlobals globals(engine);
  const int32_t older = materials.CreateMaterial(1, 0, 0, 1, "MatLegFoil");
  EXPECT_EQ(globals.GetMaterialId("matlegfoil"), older);
  const int32_t newer = materials.CreateMaterial(0, 1, 0, 1, "MatlegFoil");
  EXPECT_NE(newer, older);
  EXPECT_EQ(globals.GetMaterialId("MATLEGFOIL"), newer);
  EXPECT_EQ(globals.GetTextureId("CMOverlay"), 0);
  EXPECT_EQ(globals.GetFontId("Arial"), 0);

  const int32_t fromFile = first->Groups()[0].material;
  EXPECT_NE(fromFile, 0) << "a group starts with the file's material";
  first->SetMaterial(newer, 1);
  EXPECT_EQ(first->Groups()[0].material, fromFile);
  EXPECT_EQ(first->Groups()[1].material, newer);
  EXPECT_THROW(first->SetMaterial(newer, 2), EngineError);
  EXPECT_THROW(first->SetMaterial(9999), EngineError);
}

TEST_F(SceneTest, MousePickFindsTheNearestShownMeshUnderThePixel) {
  auto far = LoadModel("Panel.x", "Far");
  far->SetPosition(0, -2, 5);
  auto near = LoadModel("Panel.x", "Key0");
  near->SetPosition(0, -2, 0);

  engine::EnginePickResult pick;
  scene.MousePick(kWidth / 2, kHeight / 2, 1, 1, pick);
  ASSERT_TRUE(pick.IsHit());
  EXPECT_EQ(pick.GetMesh()->GetName(), "Key0");
  ExpectNear(pick.GetHitPoint(), {0, 0, 0});
  const float distance = pick.GetDistance();

  // A scaled mesh is hit where its triangles stand in the world, at the world's distance.
  near->SetScale(2, 2, 2);
  near->SetPosition(0, -4, 0);
  scene.MousePick(kWidth / 2, kHeight / 2, 1, 1, pick);
  ASSERT_TRUE(pick.IsHit());
  ExpectNear(pick.GetHitPoint(), {0, 0, 0});
  EXPECT_NEAR(pick.GetDistance(), distance, kTolerance);

  near->Enable(false);
  scene.MousePick(kWidth / 2, kHeight / 2, 1, 1, pick);
  ASSERT_TRUE(pick.IsHit());
  EXPECT_EQ(pick.GetMesh()->GetName(), "Far");

  // A hidden parent hides its children from picks too; a mesh can be made unpickable.
  auto parent = scene.CreateMesh("Parent");
  parent->AttachChild(far);
  parent->Enable(false);
  scene.MousePick(kWidth / 2, kHeight / 2, 1, 1, pick);
  EXPECT_FALSE(pick.IsHit());
  parent->Enable(true);
  far->SetPickable(false);
  scene.MousePick(kWidth / 2, kHeight / 2, 1, 1, pick);
  EXPECT_FALSE(pick.IsHit());

  // A hidden material group is not hit: the right-hand triangle is group 1.
  far->SetPickable(true);
  far->EnableGroup(0, false);
  scene.MousePick(kWidth / 2 + 10, kHeight / 2 + 15, 1, 1, pick);
  EXPECT_TRUE(pick.IsHit());
  scene.MousePick(kWidth / 2 - 10, kHeight / 2 - 15, 1, 1, pick);
  EXPECT_FALSE(pick.IsHit());

  scene.MousePick(0, 0, 1, 1, pick);
  EXPECT_FALSE(pick.IsHit());
}

TEST_F(SceneTest, MeshesBuiltInCodeAreTrianglesInThreesAndCanBePicked) {
  auto pad = scene.CreateMesh("Pad");
  pad->AddFlatQuad(0, 0, 0, 25, 25, 1, 1, 1);
  ASSERT_EQ(pad->Geometry().TriangleCount(), 2u);
  // Straight down onto the pad's middle.
  scene.SetCameraLookAt(12.5f, 50, 12.5f, 12.5f, 0, 12.5f);
  engine::EnginePickResult pick;
  scene.MousePick(kWidth / 2, kHeight / 2, 1, 1, pick);
  ASSERT_TRUE(pick.IsHit());
  ExpectNear(pick.GetHitPoint(), {12.5f, 1, 12.5f});

  // A shadow grid: vertices in threes, the fourth waits for two more; SetVertex moves one.
  auto grid = scene.CreateMesh("Grid");
  for (const D3DXVECTOR3& p : {D3DXVECTOR3{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 0, 0}})
    grid->AddVertex(p.x, p.y, p.z, 0xFFFFFFFF, 0, 0);
  EXPECT_EQ(grid->Geometry().TriangleCount(), 1u);
  grid->SetVertex(2, 1, 3, 1);
  ExpectNear(grid->Geometry().positions[2], {1, 3, 1});
  EXPECT_THROW(grid->SetVertex(4, 0, 0, 0), EngineError);

  // Clones share geometry; duplicates own theirs.
  auto clone = grid->Clone("Clone");
  auto copy = grid->Duplicate("Copy");
  grid->SetVertex(0, 9, 9, 9);
  EXPECT_EQ(clone->Geometry().positions[0].x, 9);
  EXPECT_EQ(copy->Geometry().positions[0].x, 0);

  // A billboard is picked as a square at its place.
  auto earth = scene.CreateBillboard(0, 40, 1, 40, 4, 4, "Earth");
  scene.SetCameraLookAt(40, 1, 30, 40, 1, 40);
  scene.MousePick(kWidth / 2, kHeight / 2, 1, 1, pick);
  ASSERT_TRUE(pick.IsHit());
  EXPECT_EQ(pick.GetMesh(), earth.get());
}

TEST_F(SceneTest, ProjectionsUseTheTargetsCameraAndSize) {
  engine::EngineScreen2DDraw draw(engine);
  float x = 0, y = 0;
  bool shown = false;
  draw.ProjectPoint({0, 0, 0}, x, y, 0, shown);
  EXPECT_TRUE(shown);
  EXPECT_NEAR(x, kWidth / 2.0f, 1e-3f);
  EXPECT_NEAR(y, kHeight / 2.0f, 1e-3f);
  // Up and right on the screen; a point behind the camera is not shown.
  draw.ProjectPoint({1, 1, 0}, x, y, 0, shown);
  EXPECT_GT(x, kWidth / 2.0f);
  EXPECT_LT(y, kHeight / 2.0f);
  draw.ProjectPoint({0, 0, -20}, x, y, 0, shown);
  EXPECT_FALSE(shown);

  auto surface = scene.CreateRenderSurface(128, 64);
  surface->SetFrustum(90, 100, 1);
  surface->SetCamera(0, 0, 0, 1, 0, 0);  // looking along +x: world +z is on the surface's left
  surface->StartRender(true);
  draw.Begin();
  draw.ProjectPoint({10, 0, 0}, x, y, 0, shown);
  EXPECT_TRUE(shown);
  EXPECT_NEAR(x, 64, 1e-3f);
  EXPECT_NEAR(y, 32, 1e-3f);
  // A 90 degree vertical field of view: 45 degrees up is the surface's top edge.
  draw.ProjectPoint({10, 10, 0}, x, y, 0, shown);
  EXPECT_NEAR(y, 0, 1e-3f);
  draw.ProjectPoint({10, 0, 5}, x, y, 0, shown);
  EXPECT_LT(x, 64);
  draw.End();
  surface->EndRender();
  EXPECT_THROW(surface->EndRender(), EngineError);
}

// The star field's quick test answers as the projection does, on the target's edges and a float's
// step either side of them too.
TEST_F(SceneTest, APointShowsExactlyWhenItsProjectionSaysSo) {
  const engine::PointProjector projector(engine);
  int32_t shown = 0;
  for (float x : {-1.0f, -0.5f, 0.0f, 0.25f, 1.0f})
    for (float y : {-0.75f, 0.0f, 0.75f})
      for (float z : {-20.0f, -0.5f, 0.0f, 1e-7f, 3.0f, 250.0f}) {
        // Through the edges of the view: scale the point until its projection sits on one.
        d3dx::D3DXVECTOR3 point{x, y, z};
        float px = 0, py = 0;
        projector.Project(point, px, py);
        const float edge = kWidth / std::max(std::fabs(px - kWidth / 2.0f), 1e-3f) / 2;
        for (float k : {1.0f, edge, std::nextafter(edge, 0.0f), std::nextafter(edge, 1e9f)}) {
          const d3dx::D3DXVECTOR3 scaled{x * k, y * k, z};
          shown += projector.Project(scaled, px, py);
          EXPECT_EQ(projector.Shows(scaled.x, scaled.y, scaled.z),
                    projector.Project(scaled, px, py))
              << scaled.x << ", " << scaled.y << ", " << scaled.z;
        }
      }
  EXPECT_GT(shown, 0);
}

TEST_F(SceneTest, RenderSurfacesLendTheirTextureUntilReleased) {
  auto surface = scene.CreateRenderSurface(256, 256);
  auto panel = LoadModel("Panel.x", "FDAI");
  panel->SetTexture(surface->GetTexture(), -1.0f);
  EXPECT_EQ(panel->Groups()[1].texture, surface->GetTexture());
  EXPECT_EQ(surface->GetWidth(), 256);

  // The surface's camera is its own, and a camera can follow a mesh.
  engine::EngineCamera& camera = surface->GetCamera();
  panel->SetPosition(5, 0, 0);
  camera.ChaseMesh(*panel, {0, 0, -10}, {0, 0, 0}, 2.0f, -1, 15, 0, 1.0f);
  ExpectNear(camera.GetPosition(), {5, 0, -10});
  ExpectNear(engine.MainCamera().GetPosition(), {0, 0, -10});

  const int32_t texture = surface->GetTexture();
  surface->Release();
  EXPECT_THROW(panel->SetTexture(texture), EngineError);
  EXPECT_THROW(surface->StartRender(true), EngineError);
  EXPECT_THROW(scene.CreateRenderSurface(0, 64), EngineError);
}

TEST_F(SceneTest, SurfaceBeyondTheDeviceIsMadeAtTheLargestSizeOfItsShape) {
  constexpr int32_t most = engine::Engine::kMaxTextureSide;
  auto surface = scene.CreateRenderTarget(2 * most, most, -1);
  EXPECT_EQ(surface->GetWidth(), most);
  EXPECT_EQ(surface->GetHeight(), most / 2);
  EXPECT_EQ(engine.Textures().Get(surface->GetTexture())->width, most);
}

// A tilted plane, height = 5 + 0.1 x + 0.2 z in grid units, sampled on a 5 by 4 grid 10 apart.
class LandscapeTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    engine::HeightGrid grid{5, 4, 10.0f, {}};
    for (uint32_t row = 0; row < grid.rows; ++row)
      for (uint32_t column = 0; column < grid.columns; ++column)
        grid.heights.push_back(5 + 0.1f * 10 * static_cast<float>(column) +
                               0.2f * 10 * static_cast<float>(row));
    const auto bytes = engine::WriteHeightGrid(grid);
    folder.WriteFile("Missions/Apollo 11/Textures/temp0.ht",
                     std::string(bytes.begin(), bytes.end()));
    land.LoadHeightMap(ProgramPath("Missions\\Apollo 11\\Textures\\TEMP0.HT"), 0, 0, 1);
    land.SetPosition(100, 1, 200);
  }

  engine::EngineLandscape land{engine};
};

TEST_F(LandscapeTest, HeightsAndNormalsAreThoseOfTheGroundAtRenderCoordinates) {
  EXPECT_FLOAT_EQ(land.GetWidth(), 40);
  EXPECT_FLOAT_EQ(land.GetDepth(), 30);
  for (const auto& [x, z] : {std::pair{0.0f, 0.0f}, {3.5f, 7.25f}, {40.0f, 30.0f}, {22.2f, 1.0f}})
    EXPECT_NEAR(land.GetHeight(100 + x, 200 + z), 1 + 5 + 0.1f * x + 0.2f * z, kTolerance)
        << x << ", " << z;
  EXPECT_EQ(land.GetHeight(99, 210), 0.0f);
  EXPECT_EQ(land.GetHeight(120, 231), 0.0f);

  D3DXVECTOR3 expected{-0.1f, 1, -0.2f};
  d3dx::D3DXVec3Normalize(&expected, &expected);
  ExpectNear(land.GetNormal(112, 215), expected);
  ExpectNear(land.GetNormal(0, 0), {0, 1, 0});

  // Scaled: twice as wide and deep, heights halved.
  land.SetScale(2, 0.5f, 2, -1);
  EXPECT_NEAR(land.GetHeight(100 + 20, 200 + 10), 1 + 0.5f * (5 + 1 + 1), kTolerance);
  EXPECT_EQ(land.GetHeight(100 + 81, 200), 0.0f);
}

TEST_F(LandscapeTest, RaysMeetTheGroundWhereItsHeightsSay) {
  auto pick = land.PickRay({115, 100, 212}, {115, -100, 212});
  ASSERT_TRUE(pick.HasHit());
  ExpectNear(pick.GetHitPoint(), {115, land.GetHeight(115, 212), 212});
  // A slanting ray over several cells meets the ground at a point on it.
  pick = land.PickRay({101, 50, 201}, {139, -20, 229});
  ASSERT_TRUE(pick.HasHit());
  EXPECT_NEAR(pick.GetHitPoint().y, land.GetHeight(pick.GetHitPoint().x, pick.GetHitPoint().z),
              1e-3f);
  // Ending above the ground, or beside the tile: no hit.
  EXPECT_FALSE(land.PickRay({115, 100, 212}, {115, 50, 212}).HasHit());
  EXPECT_FALSE(land.PickRay({50, 100, 212}, {50, -100, 212}).HasHit());
}

TEST_F(LandscapeTest, DiggingChangesTheNearestSampleUntilTheHeightsAreLoadedAgain) {
  land.SetHeight(120.4f, 219.6f, -3);
  EXPECT_NEAR(land.GetHeight(120, 220), -3, kTolerance);
  land.LoadHeights(ProgramPath("Missions\\Apollo 11\\Textures\\temp0.ht"), 1);
  EXPECT_NEAR(land.GetHeight(120, 220), 1 + 5 + 2 + 4, kTolerance);

  folder.WriteFile("Missions/Apollo 11/Textures/bad.ht", "MHGT");
  EXPECT_THROW(land.LoadHeightMap(ProgramPath("Missions\\Apollo 11\\Textures\\bad.ht")),
               EngineError);
  EXPECT_NEAR(land.GetHeight(120, 220), 12, kTolerance);  // the loaded grid stays

  // A grid file past the largest grid says that it is too large (sparse: nothing is written).
  std::filesystem::resize_file(folder.Path() / "Missions/Apollo 11/Textures/bad.ht", 300u << 20);
  try {
    land.LoadHeightMap(ProgramPath("Missions\\Apollo 11\\Textures\\bad.ht"));
    ADD_FAILURE() << "a 300 MB grid was taken";
  } catch (const EngineError& error) {
    EXPECT_NE(std::string(error.what()).find("bad.ht is too large: 314572800 bytes"),
              std::string::npos)
        << error.what();
  }
  EXPECT_NEAR(land.GetHeight(120, 220), 12, kTolerance);
}

// A model, texture or height grid larger than its reader takes is refused by its size, before it is
// read, in a message that names the file, says that it is too large and gives the limit.
TEST_F(SceneTest, FilesPastTheirLimitSayThatTheyAreTooLarge) {
  engine::EngineTextureFactory textures(engine);
  engine::EngineLandscape land(engine);
  auto mesh = scene.CreateMesh();
  const struct {
    const char* file;
    std::function<void(const std::string&)> load;
    std::string limit;
  } cases[] = {
      {"Models\\Huge.x", [&](const std::string& path) { mesh->LoadXFile(path); },
       "where an X file takes at most "},
      {"Textures\\Huge.png", [&](const std::string& path) { textures.LoadTexture(path, "huge"); },
       "where an image takes at most " + std::to_string(d3dx::kMaxImageFileBytes)},
      {"Textures\\Huge.ht", [&](const std::string& path) { land.LoadHeightMap(path); },
       "where a height grid takes at most " + std::to_string(engine::kMaxHeightGridBytes)},
  };
  constexpr uintmax_t kHuge = uintmax_t{300} << 20;  // bytes, sparse: nothing is written
  for (const auto& c : cases) {
    std::string relative = c.file;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    folder.WriteFile(relative, "");
    std::filesystem::resize_file(folder.Path() / relative, kHuge);
    const std::string expected = (folder.Path() / relative).string() + " is too large: " +
                                 std::to_string(kHuge) + " bytes, " + c.limit;
    try {
      c.load(ProgramPath(c.file));
      ADD_FAILURE() << c.file << " was taken";
    } catch (const EngineError& error) {
      EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
    }
  }
  EXPECT_FALSE(land.Loaded());
}

}  // namespace
