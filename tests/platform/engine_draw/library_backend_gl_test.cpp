// The library backend on the OpenGL device, surfaceless on Mesa's software rasteriser: pixels.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/d3d/gl.h"
#include "platform/d3d/headless.h"
#include "platform/engine/draw2d.h"
#include "platform/engine/scene.h"
#include "platform/win/byte_reader.h"
#include "tests/library/core/shadow_box.h"
#include "tests/platform/d3dx/image_encoders.h"
#include "tests/platform/engine_draw/draw_fixture.h"

namespace {

class LibraryBackendGl : public DrawTest {
 protected:
  // A column of the head-up layer short of its warning bar [pixels].
  static constexpr int32_t kColumnLeft = kWidth * 3 / 4;
  static constexpr int32_t kColumnBottom = kHeight - 30;
  static constexpr int32_t kBarTop = kHeight - 20;
  // Where a finer landscape over a coarse one's middle chunk begins, along x and z.
  static constexpr float kFinerAt = 64;
  static constexpr std::array kFilterStates = {d3d::D3DTSS_MINFILTER, d3d::D3DTSS_MAGFILTER,
                                               d3d::D3DTSS_MIPFILTER};

  void SetUp() override {
    DrawTest::SetUp();
    Start(engine::GlDirect3D());
  }

  // The back buffer, also written as a PNG file of that name in the build folder to look at.
  std::vector<uint32_t> Read(const std::string& name) {
    std::vector<uint32_t> pixels = engine->Backend().ReadBackBuffer(kWidth, kHeight);
    d3dx::ArgbImage picture(kWidth, kHeight);
    for (size_t k = 0; k < pixels.size(); ++k) picture.pixels[k] = pixels[k] | 0xFF000000u;
    const std::vector<uint8_t> png = d3dx_test::EncodePng(picture);
    std::ofstream(std::string(ENGINE_DRAW_PICTURES) + "/" + name + ".png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return pixels;
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int32_t x, int32_t y) {
    return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
  }
  static int32_t Brightness(uint32_t pixel) {
    return static_cast<int32_t>(((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3);
  }
  // A texture of one colour, loaded by the engine under the file's name.
  int32_t Plain(engine::EngineTextureFactory& textures, const std::string& file, uint32_t colour) {
    d3dx::ArgbImage image(4, 4);
    for (uint32_t& texel : image.pixels) texel = colour;
    const std::vector<uint8_t> bmp = d3dx::EncodeBmp(image, false);
    folder.WriteFile(file, std::string(bmp.begin(), bmp.end()));
    return textures.LoadTexture(win::AppPath() + "\\" + file, file);
  }
  // A 64 x 64 PNG picture, loaded by the engine under the file's name: white in its bottom 16 rows,
  // black of that alpha above them.
  int32_t WhiteFoot(engine::EngineTextureFactory& textures, const std::string& file,
                    uint8_t alphaAbove) {
    constexpr uint32_t kSide = 64, kFoot = 48;
    d3dx::ArgbImage picture(kSide, kSide, uint32_t{alphaAbove} << 24);
    for (uint32_t y = kFoot; y < kSide; ++y)
      for (uint32_t x = 0; x < kSide; ++x) picture.At(x, y) = 0xFFFFFFFFu;
    const std::vector<uint8_t> png = d3dx_test::EncodePng(picture);
    folder.WriteFile(file, std::string(png.begin(), png.end()));
    // A colour key that keys nothing keeps the picture's alpha, as the scene loads its pictures.
    constexpr uint32_t kKeyingNothing = 0xFFFAFFAC;
    return textures.LoadTexture(win::AppPath() + "\\" + file, file, -1, -1, kKeyingNothing);
  }
  // What the frame's pass of that name cost, once the frame is presented; a render surface's
  // name ("surface 12") gathers all the passes into it.
  engine::PassCost PassOf(const std::string& name) {
    engine::PassCost total{name};
    for (const engine::PassCost& pass : engine->Backend().FrameStatistics()) {
      if (pass.name != name && !pass.name.starts_with(name + " ")) continue;
      total.draws += pass.draws;
      total.fragments += pass.fragments;
      total.vertices += pass.vertices;
      total.shadedVertices += pass.shadedVertices;
    }
    return total;
  }
  // A white sun shining down from the upper left.
  void LightFromUpperLeft() {
    d3d::D3DLIGHT8 sun{};
    sun.Type = d3d::D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {1, 1, 1, 1};
    sun.Direction = {1, -1, 0};
    engine::EngineLights(*engine).CreateLight(sun);
  }
  // The ridge landscape seen from before it and above, lit from the upper left.
  void ShowRidge(engine::EngineLandscape& land, engine::EngineScene& scene) {
    LoadRidge(land);
    scene.SetCameraLookAt(32, 30, -20, 32, 0, 32);
    LightFromUpperLeft();
  }
  // Rolling ground 256 units a side, lit from the upper left.
  void LoadRolling(engine::EngineLandscape& land) {
    engine::HeightGrid grid{129, 129, 2.0f, {}};
    for (uint32_t row = 0; row < grid.rows; ++row)
      for (uint32_t column = 0; column < grid.columns; ++column)
        grid.heights.push_back(3 * std::sin(static_cast<float>(column) / 9) *
                               std::cos(static_cast<float>(row) / 7));
    const auto bytes = engine::WriteHeightGrid(grid);
    folder.WriteFile("rolling.ht", std::string(bytes.begin(), bytes.end()));
    land.LoadHeightMap(win::AppPath() + "\\rolling.ht");
    LightFromUpperLeft();
  }
  // Where the main camera shows a world point.
  std::pair<int32_t, int32_t> PixelOf(const d3dx::D3DXVECTOR3& point) {
    engine::EngineScreen2DDraw draw(*engine);
    float x = 0, y = 0;
    bool shown = false;
    draw.ProjectPoint(point, x, y, 0, shown);
    EXPECT_TRUE(shown);
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
  }
};

TEST_F(LibraryBackendGl, TheFrameClearsAndReadsBackWhatItDrew) {
  engine->Clear(0xFF336699u);
  const std::vector<uint32_t> pixels = engine->Backend().ReadBackBuffer(kWidth, kHeight);
  EXPECT_EQ(pixels.front(), 0xFF336699u);
  EXPECT_EQ(pixels.back(), 0xFF336699u);
  engine->RenderToScreen();
  engine->ResizeDevice(200, 100);
  engine->Clear(0xFF996633u);
  EXPECT_EQ(engine->Backend().ReadBackBuffer(200, 100)[199 + 99 * 200], 0xFF996633u);
  engine->RenderToScreen();
}

TEST_F(LibraryBackendGl, TwoDCornerColoursAndATexturesQuadrantsLandOnTheirPixels) {
  engine::EngineTextureFactory textures(*engine);
  const int32_t quadrants = textures.LoadTexture(WriteQuadrants("quadrants.bmp"), "quadrants");
  engine::EngineScreen2DDraw draw(*engine);
  engine->Clear(0xFF000000u);
  draw.Begin();
  draw.DrawFilledBox(0, 0, kWidth, kHeight, kRed, kGreen, kBlue, kWhite);
  draw.End();
  draw.Begin();
  draw.DrawTexture(quadrants, 200, 100, 400, 300, kWhite, kWhite, kWhite, kWhite);
  draw.End();
  const std::vector<uint32_t> pixels = Read("engine_draw_2d");
  // The screenshot is this frame's back buffer, 2D included, as ReadBackBuffer gives it.
  engine->Screenshot(win::AppPath() + "\\shot.bmp");
  const auto bytes = win::ReadFileBytes(folder.Path() / "shot.bmp", 1u << 24);
  ASSERT_TRUE(bytes.has_value());
  const auto shot = d3dx::DecodeImageFile(*bytes);
  ASSERT_TRUE(shot.has_value());
  const d3dx::PixelView view = shot->View(0, 0);
  ASSERT_EQ(view.width, static_cast<uint32_t>(kWidth));
  int32_t differing = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      differing +=
          (reinterpret_cast<const uint32_t*>(view.bits + static_cast<size_t>(y) * view.pitch)[x] |
           0xFF000000u) != At(pixels, x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(At(pixels, 0, 0), kRed) << "top left";
  EXPECT_EQ(At(pixels, kWidth - 1, 0) & 0xFFF0F0F0u, kGreen & 0xFFF0F0F0u) << "top right";
  EXPECT_EQ(At(pixels, 0, kHeight - 1) & 0xFFF0F0F0u, kBlue & 0xFFF0F0F0u) << "bottom left";
  EXPECT_EQ(At(pixels, kWidth - 1, kHeight - 1) & 0xFFF0F0F0u, kWhite & 0xFFF0F0F0u);
  EXPECT_EQ(At(pixels, 250, 150), kRed);
  EXPECT_EQ(At(pixels, 350, 150), kGreen);
  EXPECT_EQ(At(pixels, 250, 250), kBlue);
  EXPECT_EQ(At(pixels, 350, 250), kWhite);
  engine->RenderToScreen();
}

// Stars as the program draws them, each circle its own batch, between boxes: the backend draws
// runs of circles itself, and the picture is the one the library's own batch draws, translucent
// stars included (a pixel covered twice would show).
TEST_F(LibraryBackendGl, ASkyOfStarsDrawsAsTheLibrarysBatchDrawsIt) {
  constexpr int kStars = 700;
  const auto star = [](int k) {
    // The one before the blue box lies under it; the others on pixel centres, corners and between.
    return k == kStars / 2
               ? std::array{350.0f, 150.0f, 10.0f, 6.0f}
               : std::array{static_cast<float>(k * 37 % kWidth) + static_cast<float>(k % 5) * 0.25f,
                            static_cast<float>(k * 91 % kHeight) + static_cast<float>(k % 3) * 0.5f,
                            1.5f + static_cast<float>(k % 4) * 1.25f,
                            static_cast<float>(3 + k % 12)};
  };
  const auto colour = [](int k) {
    return k % 3 == 0 ? kWhite : (k % 3 == 1 ? 0x80FFC040u : 0xFF000000u | (0x10305u * k));
  };
  engine::EngineScreen2DDraw draw(*engine);
  engine->Clear(0xFF000000u);
  draw.Begin();
  draw.DrawFilledBox(0, 0, 200, 200, kRed, kRed, kRed, kRed);
  draw.End();
  for (int k = 0; k < kStars; ++k) {
    const auto s = star(k);
    draw.Begin();
    draw.DrawFilledCircle(s[0], s[1], s[2], static_cast<int32_t>(s[3]), colour(k));
    if (k == kStars / 2) draw.DrawFilledBox(300, 100, 400, 200, kBlue, kBlue, kBlue, kBlue);
    draw.End();
  }
  draw.Begin();
  draw.DrawFilledBox(100, 100, 300, 300, kGreen, kGreen, kGreen, kGreen);
  draw.End();
  const std::vector<uint32_t> engineDrawn = Read("engine_draw_stars");
  engine->RenderToScreen();

  // The same through the library's batch alone, blending as the engine's 2D does.
  engine->Clear(0xFF000000u);
  d3d::IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(Internal_GetDevice(&device), 1);
  device->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 1);
  device->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_SRCALPHA);
  device->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_INVSRCALPHA);
  Screen2D_Start();
  Screen2D_DrawFilledBox(0, 0, 200, 200, kRed, kRed, kRed, kRed);
  for (int k = 0; k < kStars; ++k) {
    const auto s = star(k);
    Screen2D_DrawFilledCircle(s[0], s[1], s[2], static_cast<int32_t>(s[3]), colour(k));
    if (k == kStars / 2) Screen2D_DrawFilledBox(300, 100, 400, 200, kBlue, kBlue, kBlue, kBlue);
  }
  Screen2D_DrawFilledBox(100, 100, 300, 300, kGreen, kGreen, kGreen, kGreen);
  Screen2D_End();
  device->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 0);
  const std::vector<uint32_t> libraryDrawn = engine->Backend().ReadBackBuffer(kWidth, kHeight);
  engine->RenderToScreen();
  EXPECT_GT(std::ranges::count(engineDrawn, kWhite), kStars);
  EXPECT_EQ(std::ranges::mismatch(engineDrawn, libraryDrawn).in1 - engineDrawn.begin(),
            static_cast<std::ptrdiff_t>(engineDrawn.size()))
      << "first differing pixel";
  EXPECT_EQ(At(engineDrawn, 150, 150), kGreen);  // over the red box and its stars
  EXPECT_EQ(At(engineDrawn, 350, 150), kBlue);   // over the star before it
}

TEST_F(LibraryBackendGl, ALitMeshShowsEachGroupsColourAndTextureWhereTheSceneProjectsIt) {
  engine::EngineScene scene(*engine);
  auto row = LoadRow(scene);
  engine::EngineMaterialFactory materials(*engine);
  row->SetMaterial(materials.CreateMaterial(1, 1, 1, 1, "white"), 1);
  d3d::D3DLIGHT8 sun{};
  sun.Type = d3d::D3DLIGHT_DIRECTIONAL;
  sun.Diffuse = {1, 1, 1, 1};
  sun.Direction = {0, 0, 1};  // from the camera's side
  engine::EngineLights(*engine).CreateLight(sun);

  engine->Clear(0xFF000000u);
  row->Render();
  const std::vector<uint32_t> pixels = Read("engine_draw_mesh");
  engine::EngineScreen2DDraw draw(*engine);
  auto pixelAt = [&](float x, float y) {
    float px = 0, py = 0;
    bool shown = false;
    draw.ProjectPoint({x, y, 0}, px, py, 0, shown);
    EXPECT_TRUE(shown);
    return At(pixels, static_cast<int32_t>(px), static_cast<int32_t>(py));
  };
  EXPECT_EQ(pixelAt(-2, 0), kRed) << "the first group's material, lit head on";
  EXPECT_EQ(pixelAt(-0.5f, 0.5f), kRed) << "the texture's top left at the top left";
  EXPECT_EQ(pixelAt(0.5f, 0.5f), kGreen);
  EXPECT_EQ(pixelAt(-0.5f, -0.5f), kBlue);
  EXPECT_EQ(pixelAt(0.5f, -0.5f), kWhite);
  EXPECT_EQ(pixelAt(2, 0), 0xFF000000u) << "the hidden group";
  engine->RenderToScreen();
}

// Under the covers the frame announces, the 3D drawing of the back buffer leaves the pixels as
// they were; beside them it draws as ever, and 2D drawing goes on everywhere.
TEST_F(LibraryBackendGl, TheSceneLeavesWhatTheCoversHide) {
  engine::EngineScene scene(*engine);
  auto row = LoadRow(scene);
  row->SetMaterial(engine::EngineMaterialFactory(*engine).CreateMaterial(1, 1, 1, 1, "white"), 1);
  d3d::D3DLIGHT8 sun{};
  sun.Type = d3d::D3DLIGHT_DIRECTIONAL;
  sun.Diffuse = {1, 1, 1, 1};
  sun.Direction = {0, 0, 1};
  engine::EngineLights(*engine).CreateLight(sun);
  const auto [x, y] = PixelOf({-2, 0, 0});   // inside the first group, drawn red
  const float edge = static_cast<float>(x);  // the cover's left edge, across the group
  engine->CoverView(edge, 0, kWidth, kHeight);
  engine->Clear(0xFF000000u);
  row->Render();
  engine::EngineScreen2DDraw draw(*engine);
  draw.Begin();
  draw.DrawFilledBox(kWidth - 10, 0, kWidth, 10, kBlue, kBlue, kBlue, kBlue);
  draw.End();
  const std::vector<uint32_t> pixels = Read("engine_draw_covered");
  EXPECT_EQ(At(pixels, x - 2, y), kRed) << "beside the cover";
  EXPECT_EQ(At(pixels, x + 1, y), 0xFF000000u) << "under the cover";
  EXPECT_EQ(At(pixels, kWidth - 5, 5), kBlue) << "2D over the cover";
  engine->RenderToScreen();
  // The covers were the last frame's.
  engine->Clear(0xFF000000u);
  row->Render();
  EXPECT_EQ(At(Read("engine_draw_uncovered"), x + 1, y), kRed);
  engine->RenderToScreen();
}

// A mesh wholly outside the view, or wholly under the covers, is not handed to the device at all;
// what is tested is the box about its vertices, and only the part of it before the eye.
TEST_F(LibraryBackendGl, MeshesOutOfViewOrUnderTheCoversAreNotDrawn) {
  engine::EngineScene scene(*engine);
  auto row = LoadRow(scene);  // two groups shown, 6 wide and 2 high, across the middle
  constexpr float kHalfWidth = kWidth / 2.0f, kHalfHeight = kHeight / 2.0f;
  struct Cover {
    float left, top, right, bottom;
  };
  constexpr Cover kNone{}, kRight{kHalfWidth, 0, kWidth, kHeight}, kTop{0, 0, kWidth, kHalfHeight};
  constexpr float kQuarterTurn = 1.5707964f;
  const struct {
    const char* where;
    d3dx::D3DXVECTOR3 position;
    float yaw;
    Cover cover;
    uint64_t draws;
  } cases[] = {
      {"in view", {0, 0, 0}, 0, kNone, 2},
      {"off to the right", {100, 0, 0}, 0, kNone, 0},
      {"half beside the cover", {0, 0, 0}, 0, kRight, 2},
      {"right of the middle", {6, 0, 0}, 0, kNone, 2},
      {"wholly under the cover", {6, 0, 0}, 0, kRight, 0},
      // Its bounding sphere would reach below the middle.
      {"long and thin above the middle, uncovered", {0, 2.5f, 0}, 0, kNone, 2},
      {"long and thin under a cover above the middle", {0, 2.5f, 0}, 0, kTop, 0},
      // Turned to run from behind the eye (10 units before the row's place) to before it.
      {"through the eye's plane, uncovered", {2, 0, -7.5f}, kQuarterTurn, kNone, 2},
      {"through the eye's plane, its front covered", {2, 0, -7.5f}, kQuarterTurn, kRight, 0},
  };
  for (const auto& c : cases) {
    row->SetPosition(c.position.x, c.position.y, c.position.z);
    row->SetRotation(0, c.yaw, 0);
    if (c.cover.right > c.cover.left)
      engine->CoverView(c.cover.left, c.cover.top, c.cover.right, c.cover.bottom);
    engine->Backend().SetFrameStatistics(true);
    engine->Clear(0xFF000000u);
    row->Render();
    engine->RenderToScreen();
    EXPECT_EQ(PassOf("meshes").draws, c.draws) << c.where;
    engine->Backend().SetFrameStatistics(false);
  }
}

// Text of either kind of font is drawn where asked, and GetTextSize is the size of its ink.
TEST_F(LibraryBackendGl, TextInkLiesWhereAskedAndMeasuresAsGetTextSizeSays) {
  engine::EngineScreen2DText text(*engine);
  const int32_t fonts[] = {
      text.CreateTextureFont("panel", "DejaVu Sans", 20, false, false, false, true),
      text.CreateFont("message", "DejaVu Sans", 20, false)};
  const std::string line = "Moon 42 \xC2\xB0";  // UTF-8, as the program keeps it
  for (const int32_t font : fonts) {
    engine->Clear(0xFF000000u);
    text.Begin();
    text.DrawText(line, 100, 200, kWhite, font);
    text.End();
    const std::vector<uint32_t> pixels =
        Read(font == fonts[0] ? "engine_draw_texture_font" : "engine_draw_plain_font");
    int32_t left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        if ((At(pixels, x, y) & 0xFF) > 0x80) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    int32_t width = 0, height = 0;
    text.GetTextSize(line, font, width, height);
    ASSERT_GE(right, left) << "ink drawn in font " << font;
    EXPECT_NEAR(left, 100, 3) << font;
    EXPECT_GE(top, 200) << font;
    EXPECT_NEAR(right + 1 - 100, width, 3) << font;
    EXPECT_LE(bottom + 1 - 200, height) << font;
    EXPECT_GT(height, 15) << font;
    engine->RenderToScreen();
  }
}

TEST_F(LibraryBackendGl, ASurfacesPictureShowsOnAQuadAndTheFrameGoesOnUncleared) {
  engine::EngineRenderSurface before(*engine, 64, 64);
  engine::EngineRenderSurface inside(*engine, 32, 32);
  DrawSurfaces(before, inside);
  const std::vector<uint32_t> pixels = Read("engine_draw_surfaces");
  EXPECT_EQ(At(pixels, 110, 130), kRed) << "the surface drawn before the frame";
  EXPECT_EQ(At(pixels, 150, 130), kBlue);
  EXPECT_EQ(At(pixels, 216, 116), kGreen) << "the surface drawn inside it";
  EXPECT_EQ(At(pixels, 4, 4), kWhite) << "the frame, uncleared";
  engine->RenderToScreen();
}

// Surfaces drawn in the next frame as in the one before keep their pictures, undrawn.
TEST_F(LibraryBackendGl, SurfacesDrawnAsBeforeShowTheSamePictures) {
  engine::EngineRenderSurface before(*engine, 64, 64);
  engine::EngineRenderSurface inside(*engine, 32, 32);
  DrawSurfaces(before, inside);
  engine->RenderToScreen();
  d3d::HeadlessControl& control = *d3d::Headless(Device());
  control.ClearDraws();
  control.SetRecording(true);
  DrawSurfaces(before, inside);
  const std::vector<uint32_t> pixels = Read("engine_draw_surfaces_again");
  control.SetRecording(false);
  EXPECT_EQ(control.Draws().size(), 3u) << "the frame's box and its two quads alone";
  control.ClearDraws();
  EXPECT_EQ(At(pixels, 110, 130), kRed);
  EXPECT_EQ(At(pixels, 150, 130), kBlue);
  EXPECT_EQ(At(pixels, 216, 116), kGreen);
  EXPECT_EQ(At(pixels, 4, 4), kWhite);
  engine->RenderToScreen();
}

// With the textures taking all the texture memory, fonts are made again (a later flight) and the
// device resets for a resize and a lost device: the surfaces made before draw their pictures and
// the new font shows its ink.
TEST_F(LibraryBackendGl, SurfacesAndFontsDrawAgainAfterAResizeAndALostDevice) {
  engine::EngineRenderSurface before(*engine, 64, 64);
  engine::EngineRenderSurface inside(*engine, 32, 32);
  engine::EngineScreen2DText text(*engine);
  text.CreateTextureFont("panel", "DejaVu Sans", 20, false, false, false, true);
  FillTextureMemory();
  text.ResetFonts();
  const int32_t font =
      text.CreateTextureFont("panel", "DejaVu Sans", 20, false, false, false, true);
  engine->RenderToScreen();
  engine->ResizeDevice(320, 240);
  engine->RenderToScreen();
  engine->ResizeDevice(kWidth, kHeight);
  d3d::Headless(Device())->SetLoss(d3d::DeviceLoss::NotReset);
  engine->RenderToScreen();
  DrawSurfaces(before, inside);
  text.Begin();
  text.DrawText("Go on", 300, 300, kWhite, font);
  text.End();
  const std::vector<uint32_t> pixels = Read("engine_draw_after_reset");
  EXPECT_EQ(At(pixels, 110, 130), kRed);
  EXPECT_EQ(At(pixels, 150, 130), kBlue);
  EXPECT_EQ(At(pixels, 216, 116), kGreen);
  int32_t ink = 0;
  for (int32_t y = 300; y < 330; ++y)
    for (int32_t x = 300; x < 380; ++x) ink += Brightness(At(pixels, x, y)) > 0x80 ? 1 : 0;
  EXPECT_GT(ink, 50) << "the text of the font made again";
  engine->RenderToScreen();
}

// The ridge shows where the engine's projection puts it, and a pick through that pixel finds the
// ground drawn there.
TEST_F(LibraryBackendGl, ALandscapeRidgeShowsWhereProjectPointPutsItAndPicksThere) {
  engine::EngineLandscape land(*engine);
  engine::EngineScene scene(*engine);
  ShowRidge(land, scene);
  engine->Clear(0xFF000000u);
  land.Render();
  const std::vector<uint32_t> pixels = Read("engine_draw_landscape");
  engine::EngineScreen2DDraw draw(*engine);
  auto pixelOf = [&](float x, float y, float z) {
    float px = 0, py = 0;
    bool shown = false;
    draw.ProjectPoint({x, y, z}, px, py, 0, shown);
    EXPECT_TRUE(shown);
    return std::pair{static_cast<int32_t>(px), static_cast<int32_t>(py)};
  };
  const auto [crestX, crestY] = pixelOf(32, 8, 32);
  EXPECT_NE(At(pixels, crestX, crestY), 0xFF000000u) << "the crest drawn where projected";
  EXPECT_EQ(At(pixels, crestX, 10), 0xFF000000u) << "above the horizon, nothing";
  // On through the crest's pixel, the first ground met is the crest.
  const engine::EnginePickResult hit = land.PickRay({32, 30, -20}, {32, -14, 84});
  ASSERT_TRUE(hit.IsHit());
  EXPECT_NEAR(hit.GetHitPoint().z, 32, 0.05f);
  EXPECT_NEAR(hit.GetHitPoint().y, 8, 0.05f);
  engine->RenderToScreen();

  // A detail texture of a quarter's grey, modulating, darkens the ground to a quarter.
  engine::EngineTextureFactory textures(*engine);
  land.SetDetailTexture(Plain(textures, "detail.bmp", 0xFF404040u), 4);
  engine->Clear(0xFF000000u);
  land.Render();
  const std::vector<uint32_t> detailed = Read("engine_draw_landscape_detail");
  const auto [flatX, flatY] = pixelOf(20, 0, 32);
  EXPECT_NEAR(Brightness(At(detailed, flatX, flatY)), Brightness(At(pixels, flatX, flatY)) / 4, 2);
  engine->RenderToScreen();
}

// A ground picture carries the shading of its slopes: the device lights every slope of the ground
// as it lights level ground, so that a slope turned to the light is not shaded a second time, nor
// one turned away darkened twice, and the mean light of the ground is that of level ground.
TEST_F(LibraryBackendGl, EverySlopeOfALandscapeIsLitAsLevelGround) {
  engine::EngineLandscape land(*engine);
  engine::EngineScene scene(*engine);
  LoadRolling(land);
  engine::EngineTextureFactory textures(*engine);
  land.SetTexture(Plain(textures, "grey.bmp", 0xFFA0A0A0u));
  scene.SetCameraLookAt(128, 60, 40, 128, 0, 140);
  engine->Clear(0xFF000000u);
  land.Render();
  const std::vector<uint32_t> pixels = Read("engine_draw_landscape_level_light");
  engine->RenderToScreen();
  // Level ground's light: the sun from the upper left, 45 degrees up, on a level plane.
  engine::EngineLandscape level(*engine);
  const engine::HeightGrid flat{129, 129, 2.0f, std::vector<float>(129 * 129, 0.0f)};
  const auto heights = engine::WriteHeightGrid(flat);
  folder.WriteFile("level.ht", std::string(heights.begin(), heights.end()));
  level.LoadHeightMap(win::AppPath() + "\\level.ht");
  level.SetTexture(Plain(textures, "grey.bmp", 0xFFA0A0A0u));
  engine->Clear(0xFF000000u);
  level.Render();
  const std::vector<uint32_t> plane = Read("engine_draw_landscape_level_plane");
  engine->RenderToScreen();
  const int32_t expected = Brightness(At(plane, kWidth / 2, kHeight / 2));
  ASSERT_GT(expected, 20);
  // The hills' slopes face every way across the view.
  int32_t darkest = 255, brightest = 0;
  for (int32_t y = kHeight / 4; y < kHeight * 3 / 4; y += 8)
    for (int32_t x = kWidth / 4; x < kWidth * 3 / 4; x += 8) {
      const int32_t b = Brightness(At(pixels, x, y));
      darkest = std::min(darkest, b);
      brightest = std::max(brightest, b);
    }
  EXPECT_GE(darkest, expected - 2);
  EXPECT_LE(brightest, expected + 2);
}

// A landscape's chunks beside a cover the scene is drawn under (a column short of the bar) are
// kept out from under it, a chunk reaching the strip under the column too, and every pixel the
// covers leave is drawn as without them.
TEST_F(LibraryBackendGl, LandscapeChunksBesideACoverAreNotDrawnUnderIt) {
  engine::EngineLandscape land(*engine);
  engine::EngineScene scene(*engine);
  ShowRidge(land, scene);
  const auto frame = [&](bool covered, const std::string& name) {
    if (covered) {
      engine->CoverView(kColumnLeft, 0, kWidth, kColumnBottom);
      engine->CoverView(0, kBarTop, kWidth, kHeight);
    }
    engine->Clear(0xFF000000u);
    land.Render();
    std::vector<uint32_t> pixels = Read(name);
    engine->RenderToScreen();
    return pixels;
  };
  const std::vector<uint32_t> whole = frame(false, "engine_draw_landscape_uncovered");
  const std::vector<uint32_t> covered = frame(true, "engine_draw_landscape_covered");
  int32_t drawnUnder = 0, wholeUnder = 0, differing = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool column = x >= kColumnLeft && y < kColumnBottom;
      if (column) {
        drawnUnder += At(covered, x, y) != 0xFF000000u;
        wholeUnder += At(whole, x, y) != 0xFF000000u;
      } else if (y < kBarTop) {
        differing += At(covered, x, y) != At(whole, x, y);
      }
    }
  EXPECT_EQ(differing, 0) << "pixels the covers leave";
  EXPECT_GT(wholeUnder, 0) << "ground where the column is";
  EXPECT_EQ(drawnUnder, 0) << "the chunks kept out from under the column, the near one also "
                              "beside the strip under it";
}

// A flat ground seen from above one of its chunks, every chunk whole: the rows of cells behind the
// eye and beyond the view's sides are not handed in, and every pixel whose ray meets the ground
// within it shows ground.
TEST_F(LibraryBackendGl, LandscapeRowsOutOfViewAreLeftOutAndNoGroundInViewIsLost) {
  engine::HeightGrid grid{129, 129, 1.0f, std::vector<float>(129 * 129, 0.0f)};
  const auto bytes = engine::WriteHeightGrid(grid);
  folder.WriteFile("flat.ht", std::string(bytes.begin(), bytes.end()));
  engine::EngineLandscape land(*engine);
  land.LoadHeightMap(win::AppPath() + "\\flat.ht");
  land.SetPrecisionMode(1);
  engine::EngineScene scene(*engine);
  scene.SetCameraLookAt(64, 10, 40, 64, 0, 60);
  d3d::D3DLIGHT8 sun{};
  sun.Type = d3d::D3DLIGHT_DIRECTIONAL;
  sun.Diffuse = {1, 1, 1, 1};
  sun.Direction = {0, -1, 0};
  engine::EngineLights(*engine).CreateLight(sun);
  engine->Backend().SetFrameStatistics(true);
  engine->Clear(0xFF000000u);
  land.Render();
  const std::vector<uint32_t> pixels = Read("engine_draw_landscape_rows");
  engine->RenderToScreen();
  const engine::PassCost scene3d = PassOf("landscape");
  engine->Backend().SetFrameStatistics(false);
  // The lower half of the view looks down at the ground well inside the landscape.
  int32_t holes = 0;
  for (int32_t y = kHeight / 2; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) holes += At(pixels, x, y) == 0xFF000000u;
  EXPECT_EQ(holes, 0);
  // A chunk is 32 x 32 cells, two triangles each; chunks of one level hide the skirts between.
  constexpr uint64_t kChunkVertices = 32 * 32 * 2 * 3;
  EXPECT_GT(scene3d.draws, 0u);
  EXPECT_LT(scene3d.vertices, scene3d.draws * kChunkVertices);
}

// A coarse landscape of three chunks a side and a finer one over its middle chunk, drawn after it,
// seen from above and aside: drawn under the finer one, the coarse one leaves out the chunk the
// finer tile covers. Where the finer ground lies above the coarse one the frame stays as it was;
// where it dips under it, the coarse ground that showed through it there is gone.
TEST_F(LibraryBackendGl, ACoarseChunkWithinTheFinerTileIsLeftOut) {
  const auto ground = [](float x, float z) { return 2 * std::sin(x / 13) * std::cos(z / 17); };
  const auto load = [&](engine::EngineLandscape& land, const std::string& file, uint32_t samples,
                        float spacing, float lift) {
    engine::HeightGrid grid{samples, samples, spacing, {}};
    for (uint32_t row = 0; row < samples; ++row)
      for (uint32_t column = 0; column < samples; ++column)
        grid.heights.push_back(ground(kFinerAt + static_cast<float>(column) * spacing,
                                      kFinerAt + static_cast<float>(row) * spacing) +
                               (column == samples / 2 && row == samples / 2 ? lift : 0.5f));
    const auto bytes = engine::WriteHeightGrid(grid);
    folder.WriteFile(file, std::string(bytes.begin(), bytes.end()));
    land.LoadHeightMap(win::AppPath() + "\\" + file);
    land.SetPrecisionMode(1);
  };
  engine::EngineLandscape coarse(*engine), finer(*engine);
  engine::HeightGrid coarseGrid{97, 97, 2.0f, {}};
  for (uint32_t row = 0; row < 97; ++row)
    for (uint32_t column = 0; column < 97; ++column)
      coarseGrid.heights.push_back(
          ground(2.0f * static_cast<float>(column), 2.0f * static_cast<float>(row)));
  const auto bytes = engine::WriteHeightGrid(coarseGrid);
  folder.WriteFile("coarse.ht", std::string(bytes.begin(), bytes.end()));
  coarse.LoadHeightMap(win::AppPath() + "\\coarse.ht");
  coarse.SetPrecisionMode(1);
  finer.SetPosition(kFinerAt, 0, kFinerAt);
  // Each ground in a picture of its own, as the tiles are: the device lights both alike, as level
  // ground, and where the coarse shows through, its picture tells.
  engine::EngineTextureFactory textures(*engine);
  coarse.SetTexture(Plain(textures, "coarse.bmp", 0xFF806040u));
  finer.SetTexture(Plain(textures, "finer.bmp", 0xFFA0A0A0u));
  engine::EngineScene scene(*engine);
  scene.SetCameraLookAt(96, 120, -60, 96, 0, 96);
  LightFromUpperLeft();
  const auto frame = [&](bool under, const std::string& name) {
    engine->Backend().SetFrameStatistics(true);
    engine->Clear(0xFF000000u);
    if (under)
      coarse.RenderUnder(finer);
    else
      coarse.Render();
    finer.Render();
    std::vector<uint32_t> pixels = Read(name);
    engine->RenderToScreen();
    const uint64_t fragments = PassOf("landscape").fragments;
    engine->Backend().SetFrameStatistics(false);
    return std::pair{pixels, fragments};
  };
  // The lift of the finer ground's middle sample: above the coarse ground as all its others are,
  // or under it.
  for (const float lift : {0.5f, -0.5f}) {
    SCOPED_TRACE(lift);
    load(finer, "finer.ht", 65, 1.0f, lift);
    const auto [whole, wholeCost] = frame(false, "engine_draw_landscape_coarse_whole");
    const auto [under, underCost] = frame(true, "engine_draw_landscape_coarse_under");
    EXPECT_EQ(whole == under, lift > 0) << "the frame as it was";
    EXPECT_LT(underCost, wholeCost);
  }
}

// A surface whose picture is laid over more than the window, its foot under a cover drawn over
// it: the frame shows what it showed when the whole surface was drawn, and the surface shades
// only what of it shows.
TEST_F(LibraryBackendGl, ASurfaceShownOverTheWindowIsDrawnOnlyWhereItShows) {
  engine::EngineLandscape land(*engine);
  engine::EngineScene scene(*engine);
  ShowRidge(land, scene);
  engine::EngineRenderSurface surface(*engine, 2 * kHeight, kHeight);
  surface.SetCamera(32, 30, -20, 32, 0, 32);
  const std::string pass =
      "surface " + std::to_string(engine->Textures().Get(surface.GetTexture())->device);
  // Twice as wide as high across the window's height: a band off each side.
  constexpr float kLeft = kWidth / 2.0f - kHeight, kRight = kWidth / 2.0f + kHeight;
  engine::EngineScreen2DDraw draw(*engine);
  const auto frame = [&](bool shown, const std::string& name) {
    engine->CoverView(0, kBarTop, kWidth, kHeight);
    if (shown) surface.ShowOver(kLeft, 0, kRight, kHeight);
    engine->Backend().SetFrameStatistics(true);
    surface.StartRender(true, 0xFF000000u);
    land.Render();
    surface.EndRender();
    engine->Clear(0xFF000000u);
    draw.Begin();
    draw.DrawTexture(surface.GetTexture(), kLeft, 0, kRight, kHeight, kWhite, kWhite, kWhite,
                     kWhite, 0, 0, 1, 1);
    draw.DrawFilledBox(0, kBarTop, kWidth, kHeight, kBlue, kBlue, kBlue, kBlue);
    draw.End();
    std::vector<uint32_t> pixels = Read(name);
    engine->RenderToScreen();
    const uint64_t fragments = PassOf(pass).fragments;
    engine->Backend().SetFrameStatistics(false);
    return std::pair{pixels, fragments};
  };
  const auto [whole, wholeCost] = frame(false, "engine_draw_surface_whole");
  const auto [shown, shownCost] = frame(true, "engine_draw_surface_shown");
  EXPECT_GT(std::ranges::count_if(whole, [](uint32_t p) { return p != 0xFF000000u && p != kBlue; }),
            0)
      << "ground in the picture";
  int32_t differing = 0;
  for (size_t k = 0; k < whole.size(); ++k) differing += whole[k] != shown[k];
  EXPECT_EQ(differing, 0);
  EXPECT_GT(shownCost, 0u);
  // The window shows 640 of the picture's 960 columns, above the bar; the ground lies lower down.
  EXPECT_LT(static_cast<double>(shownCost), 0.85 * static_cast<double>(wholeCost));
}

// A surface showing the ground and sky beyond, its picture laid over the window and the same ground
// laid over that by the main pass: told of that ground, the surface and its picture are drawn only
// above its horizon, and the frame stays as it was.
TEST_F(LibraryBackendGl, ASurfaceUnderTheGroundTheMainPassLaysIsDrawnOnlyAboveIt) {
  engine::EngineLandscape land(*engine);
  engine::EngineScene scene(*engine);
  LoadRolling(land);
  engine::EngineTextureFactory textures(*engine);
  const int32_t sky = Plain(textures, "sky.bmp", 0xFF203050u);
  engine::EngineRenderSurface surface(*engine, 2 * kHeight, kHeight);
  const std::string pass =
      "surface " + std::to_string(engine->Textures().Get(surface.GetTexture())->device);
  constexpr float kLeft = kWidth / 2.0f - kHeight, kRight = kWidth / 2.0f + kHeight;
  scene.SetCameraLookAt(128, 12, 100, 128, 0, 200);
  surface.SetCamera(128, 12, 100, 128, 0, 200);
  engine::EngineScreen2DDraw draw(*engine);
  const auto frame = [&](bool laid, const std::string& name) {
    if (laid) engine->LayGroundOverSurfaces(land);
    surface.ShowOver(kLeft, 0, kRight, kHeight);
    engine->Backend().SetFrameStatistics(true);
    surface.StartRender(true, 0xFF000000u);
    draw.Begin();
    draw.DrawTexture(sky, 0, 0, 2 * kHeight, kHeight, kWhite, kWhite, kWhite, kWhite, 0, 0, 1, 1);
    draw.End();
    land.Render();
    surface.EndRender();
    engine->Clear(0xFF000000u);
    draw.Begin();
    draw.DrawTexture(surface.GetTexture(), kLeft, 0, kRight, kHeight, kWhite, kWhite, kWhite,
                     kWhite, 0, 0, 1, 1);
    draw.End();
    land.Render();
    std::vector<uint32_t> pixels = Read(name);
    engine->RenderToScreen();
    const uint64_t fragments = PassOf(pass).fragments + PassOf("2D").fragments;
    engine->Backend().SetFrameStatistics(false);
    return std::pair{pixels, fragments};
  };
  const auto [whole, wholeCost] = frame(false, "engine_draw_surface_under_ground_whole");
  const auto [laid, laidCost] = frame(true, "engine_draw_surface_under_ground_laid");
  EXPECT_TRUE(whole == laid) << "the frame as it was";
  EXPECT_LT(static_cast<double>(laidCost), 0.75 * static_cast<double>(wholeCost));
}

// A large picture whose texels are clear but for a white foot: drawn only where its filter reads
// the foot, wrapping round to the picture's top edge, it lays the same pixels as a picture whose
// clear texels are all but clear, which is drawn whole.
TEST_F(LibraryBackendGl, APicturesClearTexelsAreLeftUndrawn) {
  engine::EngineTextureFactory textures(*engine);
  textures.SetTextureMode(1);  // 32 bits, which keep one level of alpha
  const int32_t clear = WhiteFoot(textures, "clear.png", 0);
  const int32_t faint = WhiteFoot(textures, "faint.png", 1);
  engine::EngineScreen2DDraw draw(*engine);
  draw.SetTextureFilter(1);
  const auto frame = [&](int32_t texture, const std::string& name) {
    engine->Backend().SetFrameStatistics(true);
    engine->Clear(0xFF808080u);
    draw.Begin();
    draw.DrawTexture(texture, 0, 0, kWidth, kHeight, kWhite, kWhite, kWhite, kWhite, 0, 0, 1, 1);
    draw.End();
    std::vector<uint32_t> pixels = Read(name);
    engine->RenderToScreen();
    const uint64_t fragments = PassOf("2D").fragments;
    engine->Backend().SetFrameStatistics(false);
    return std::pair{pixels, fragments};
  };
  const auto [kept, keptCost] = frame(clear, "engine_draw_clear_texels");
  const auto [whole, wholeCost] = frame(faint, "engine_draw_faint_texels");
  int32_t differing = 0;
  for (size_t k = 0; k < kept.size(); ++k)
    for (const int shift : {0, 8, 16})
      differing += std::abs(static_cast<int32_t>(kept[k] >> shift & 0xFF) -
                            static_cast<int32_t>(whole[k] >> shift & 0xFF)) > 1;
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(At(kept, kWidth / 2, kHeight * 7 / 8), kWhite) << "the foot";
  EXPECT_NE(At(kept, kWidth / 2, 0), 0xFF808080u) << "the foot wrapping round to the top";
  EXPECT_EQ(At(kept, kWidth / 2, kHeight / 2), 0xFF808080u) << "clear";
  EXPECT_GT(keptCost, 0u);
  EXPECT_LT(static_cast<double>(keptCost), 0.5 * static_cast<double>(wholeCost));
}

// A 2D picture after a landscape with a detail texture shows its own texels, untouched by the
// detail texture the landscape drew its second stage with.
TEST_F(LibraryBackendGl, TwoDAfterADetailedLandscapeShowsItsOwnTexels) {
  engine::EngineLandscape land(*engine);
  engine::EngineScene scene(*engine);
  ShowRidge(land, scene);
  engine::EngineTextureFactory textures(*engine);
  land.SetDetailTexture(Plain(textures, "detail.bmp", 0xFF404040u));
  const int32_t white = Plain(textures, "white.bmp", kWhite);
  engine->Clear(0xFF000000u);
  land.Render();
  engine::EngineScreen2DDraw draw(*engine);
  draw.Begin();
  draw.DrawTexture(white, 10, 10, 60, 60, kWhite, kWhite, kWhite, kWhite, 0, 0, 1, 1);
  draw.End();
  EXPECT_EQ(At(Read("engine_draw_after_detail"), 30, 30), kWhite);
  engine->RenderToScreen();
}

// A ground picture magnified many times, as under the LM's window, is sampled between its texels:
// a texel's edge ramps instead of stepping into blocks. What is drawn next keeps its own filters.
TEST_F(LibraryBackendGl, AMagnifiedGroundPictureRampsBetweenItsTexels) {
  engine::EngineLandscape land(*engine);
  engine::EngineScene scene(*engine);
  const engine::HeightGrid flat{65, 65, 1.0f, std::vector<float>(65 * 65, 1.0f)};
  const auto heights = engine::WriteHeightGrid(flat);
  folder.WriteFile("flat.ht", std::string(heights.begin(), heights.end()));
  land.LoadHeightMap(win::AppPath() + "\\flat.ht");
  // Two texels across the whole ground: black to the west, white to the east.
  d3dx::ArgbImage halves(2, 2);
  halves.pixels = {0xFF000000u, kWhite, 0xFF000000u, kWhite};
  const std::vector<uint8_t> bmp = d3dx::EncodeBmp(halves, false);
  folder.WriteFile("halves.bmp", std::string(bmp.begin(), bmp.end()));
  engine::EngineTextureFactory textures(*engine);
  land.SetTexture(textures.LoadTexture(win::AppPath() + "\\halves.bmp", "halves"));
  scene.SetCameraLookAt(32, 40, -10, 32, 0, 24);
  LightFromUpperLeft();
  std::array<d3d::DWORD, 3> before{};
  for (size_t k = 0; k < before.size(); ++k)
    Device()->GetTextureStageState(0, kFilterStates[k], &before[k]);
  engine->Clear(0xFF000000u);
  land.Render();
  const std::vector<uint32_t> pixels = Read("engine_draw_ground_texels");
  // From the west texel's middle to the east one's, along a row of the ground.
  const auto [west, y] = PixelOf({16, 1, 24});
  const auto [east, eastY] = PixelOf({48, 1, 24});
  ASSERT_NEAR(y, eastY, 1);
  ASSERT_LT(west + 20, east);
  const int32_t dark = Brightness(At(pixels, west, y));
  const int32_t light = Brightness(At(pixels, east, y));
  ASSERT_GT(light, dark + 40);
  int32_t between = 0;
  for (int32_t x = west; x <= east; ++x) {
    const int32_t b = Brightness(At(pixels, x, y));
    between += b > dark + 5 && b < light - 5;
  }
  EXPECT_GT(between, (east - west) / 2) << "a ramp, not a step";
  for (size_t k = 0; k < before.size(); ++k) {
    d3d::DWORD after = 0;
    Device()->GetTextureStageState(0, kFilterStates[k], &after);
    EXPECT_EQ(after, before[k]);
  }
  engine->RenderToScreen();
}

// The sky box behind a lit scene, and a box on the ground whose shadow volume darkens the ground
// on the side away from the light.
TEST_F(LibraryBackendGl, TheSkyBoxShowsBehindTheSceneAndABoxShadowsTheGroundBehindIt) {
  engine::EngineTextureFactory textures(*engine);
  const uint32_t faces[6] = {0xFF800000u, 0xFF008000u, 0xFF000080u,
                             0xFF808000u, 0xFF008080u, 0xFF800080u};
  int32_t sky[6];
  for (int k = 0; k < 6; ++k)
    sky[k] = Plain(textures, "sky" + std::to_string(k) + ".bmp", faces[k]);
  engine::EngineAtmosphere atmosphere(*engine);
  atmosphere.SetSkyBox(sky);

  // The box as the shadow tests of the library build it, corners shared, resting on the ground.
  const ShadowBox box = MakeShadowBox();
  std::string x = "xof 0303txt 0032\nMesh Box {\n8;";
  for (size_t c = 0; c < box.corners.size(); ++c)
    x += " " + std::to_string(box.corners[c].x) + ";" + std::to_string(box.corners[c].y) + ";" +
         std::to_string(box.corners[c].z) + (c + 1 < box.corners.size() ? ";," : ";;");
  x += "\n12;";
  for (size_t i = 0; i < box.indices.size(); i += 3)
    x += " 3;" + std::to_string(box.indices[i]) + "," + std::to_string(box.indices[i + 1]) + "," +
         std::to_string(box.indices[i + 2]) + (i + 3 < box.indices.size() ? ";," : ";;");
  x += "\n}\n";
  folder.WriteFile("Models/Box.x", x);
  engine::EngineScene scene(*engine);
  auto cube = scene.CreateMesh();
  cube->LoadXFile(win::AppPath() + "\\Models\\Box.x");
  cube->SetPosition(0, 1, 0);
  auto ground = scene.CreateMesh();
  ground->AddFlatQuad(0, -20, -20, 20, 20, 0, 1, 1);
  d3d::D3DLIGHT8 sun{};
  sun.Type = d3d::D3DLIGHT_DIRECTIONAL;
  sun.Diffuse = {1, 1, 1, 1};
  sun.Direction = {0.7071f, -0.7071f, 0};  // from the upper left
  const int32_t light = engine::EngineLights(*engine).CreateLight(sun);
  cube->SetShadowCast(true, light);
  engine->SetColourAndRange(0x80000000u, 100);
  scene.SetCameraLookAt(0, 6, -12, 1, 0, 0);

  engine->Clear(0xFF000000u);
  atmosphere.RenderSky();
  ground->Render();
  cube->Render();
  cube->ShadowPass();
  const std::vector<uint32_t> pixels = Read("engine_draw_sky_shadow");
  EXPECT_EQ(At(pixels, kWidth / 2, 2) & 0xFFF0F0F0u, faces[3] & 0xFFF0F0F0u)
      << "the sky box's +z face above the horizon, " << std::hex << At(pixels, kWidth / 2, 2);
  const auto [litX, litY] = PixelOf({-3, 0, 0});
  const auto [shadeX, shadeY] = PixelOf({2.4f, 0, 0});
  const int32_t lit = Brightness(At(pixels, litX, litY));
  const int32_t shaded = Brightness(At(pixels, shadeX, shadeY));
  EXPECT_GT(lit, 100) << "the lit ground";
  EXPECT_NEAR(shaded, lit * 127 / 255, 6) << "half the light behind the box";
  const auto [besideX, besideY] = PixelOf({2.4f, 0, -3});
  EXPECT_EQ(Brightness(At(pixels, besideX, besideY)), lit) << "beside the shadow";
  engine->RenderToScreen();
}

// A sky box over a rolling landscape, seen from above it: kept to where a ray may pass over the
// ground, the sky shades less and the frame stays as it was; seen from beside the landscape it is
// drawn whole, and looking straight down at the ground, not at all.
TEST_F(LibraryBackendGl, TheSkyIsDrawnOnlyWhereTheGroundMayLeaveItSeen) {
  engine::EngineTextureFactory textures(*engine);
  int32_t sky[6];
  for (int k = 0; k < 6; ++k)
    sky[k] = Plain(textures, "sky" + std::to_string(k) + ".bmp", 0xFF204080u + 0x10u * k);
  engine::EngineAtmosphere atmosphere(*engine);
  atmosphere.SetSkyBox(sky);
  engine::EngineLandscape land(*engine);
  engine::EngineScene scene(*engine);
  LoadRolling(land);
  const auto frame = [&](bool above, const std::string& name) {
    engine->Backend().SetFrameStatistics(true);
    engine->Clear(0xFF000000u);
    if (above)
      atmosphere.RenderSkyAbove(land);
    else
      atmosphere.RenderSky();
    land.Render();
    std::vector<uint32_t> pixels = Read(name);
    engine->RenderToScreen();
    const uint64_t fragments = PassOf("sky").fragments;
    engine->Backend().SetFrameStatistics(false);
    return std::pair{pixels, fragments};
  };
  enum class Sky { Less, Whole, None };
  const struct {
    const char* view;
    d3dx::D3DXVECTOR3 eye, at;
    Sky sky;
  } cases[] = {
      {"over the middle, looking out", {128, 12, 100}, {128, 0, 200}, Sky::Less},
      {"beside the landscape", {-40, 12, 128}, {60, 0, 128}, Sky::Whole},
      {"straight down", {128, 20, 128}, {128.01f, 0, 128}, Sky::None},
  };
  for (const auto& view : cases) {
    SCOPED_TRACE(view.view);
    scene.SetCameraLookAt(view.eye.x, view.eye.y, view.eye.z, view.at.x, view.at.y, view.at.z);
    const auto [whole, wholeCost] = frame(false, "engine_draw_sky_whole");
    const auto [above, aboveCost] = frame(true, "engine_draw_sky_above");
    EXPECT_TRUE(whole == above) << "the frame as it was";
    EXPECT_GT(wholeCost, 0u);
    switch (view.sky) {
      case Sky::Less:
        EXPECT_LT(aboveCost, wholeCost * 3 / 4);
        EXPECT_GT(aboveCost, 0u);
        break;
      case Sky::Whole:
        EXPECT_EQ(aboveCost, wholeCost);
        break;
      case Sky::None:
        EXPECT_EQ(aboveCost, 0u);
        break;
    }
  }
}

// Particles add their texture where they float; the fade darkens the whole frame and the pointer
// is drawn over it, its hot spot at the mouse.
TEST_F(LibraryBackendGl, ParticlesAddAndTheFadeAndPointerComeLast) {
  engine::EngineTextureFactory textures(*engine);
  const int32_t white = Plain(textures, "white.bmp", kWhite);
  const int32_t arrow = Plain(textures, "arrow.bmp", kRed);
  engine::EngineScene scene(*engine);
  scene.SetCameraLookAt(0, 0, -10, 0, 0, 0);
  engine::EngineParticleSystem particles;
  particles.Create(*engine, 1, 0, 2.0f, {0, 0, 0}, 0, white);
  particles.SetAmount(1);
  particles.SetPower(1);
  particles.SetLifeRange(1, 1);
  engine::EngineGraphicEffect effect(*engine);
  effect.StartFadeIn(1000);
  clock.Advance(std::chrono::milliseconds(500));
  scene.SetMouseCursor(arrow, 16, 16, 8, 8);
  engine->Input().MouseMoved(100, 100);

  engine->Clear(0xFF404040u);
  particles.Update();
  const std::vector<uint32_t> drawn = Read("engine_draw_particles");
  EXPECT_EQ(At(drawn, kWidth / 2, kHeight / 2), kWhite) << "the particle, added";
  EXPECT_EQ(At(drawn, 10, 10), 0xFF404040u);
  engine->RenderToScreen();
  // The OpenGL device keeps the back buffer through its present.
  const std::vector<uint32_t> shown = Read("engine_draw_fade_pointer");
  EXPECT_NEAR(Brightness(At(shown, 10, 10)), 0x40 / 2, 2) << "half way up from black";
  EXPECT_NEAR(Brightness(At(shown, kWidth / 2, kHeight / 2)), 0xFF / 2, 2);
  EXPECT_EQ(At(shown, 93, 93), kRed) << "the pointer over the fade";
  EXPECT_EQ(At(shown, 107, 107), kRed);
  EXPECT_NE(At(shown, 109, 109), kRed) << "its hot spot at the mouse";
}

}  // namespace
