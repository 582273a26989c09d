// The library backend's class, shared by the files that draw each concern: the device, its targets,
// passes and present (library_backend.cpp), meshes and their shadows (backend_meshes.cpp), the
// landscape (backend_landscape.cpp), sky and particles (backend_sky_particles.cpp), and the 2D
// layer with its text (backend_2d_text.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d/headless.h"
#include "platform/engine/engine.h"
#include "platform/engine/landscape.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine_draw/library_backend.h"
#include "platform/win/gdi_text.h"

namespace engine::library_draw {

using namespace d3d;

// The 3D passes, counted apart by what they draw, so that each one's cost is found by its name.
constexpr const char* kSkyPass = "sky";
constexpr const char* kLandscapePass = "landscape";
constexpr const char* kMeshPass = "meshes";
constexpr const char* kParticlePass = "particles";
constexpr const char* kShadowPass = "shadows";

// Look codes of the engine's meshes (scene.h documents them).
constexpr int32_t kAdditiveBlend = 2;  // blend mode
constexpr int32_t kBothFaces = 2;      // draw mode
constexpr int32_t kNoDepthWrites = 3;  // draw mode
constexpr int32_t kUnlit = 2;          // lighting mode
constexpr uint32_t kUntinted = 0xFFFFFFFFu;

struct MeshVertex {
  d3dx::D3DXVECTOR3 position;
  d3dx::D3DXVECTOR3 normal;
  uint32_t colour;
  d3dx::D3DXVECTOR2 texcoord;
};
constexpr DWORD kMeshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A vertex of a run of filled circles, in pixels, as the library's 2D batch makes them: just in
// front of the viewer, untextured.
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

// True when the box (in the axes world puts in the world) lies wholly outside one side of the
// view.
bool OutsideView(const std::array<d3dx::D3DXVECTOR3, 2>& box, const d3dx::D3DXMATRIX& toClip);
// Narrows pixels to those of the viewport the part of the box (in the axes world puts in the world)
// before the near plane may reach, with a pixel to spare each way; leaves them when that part
// reaches the eye's own plane, where it has no bounded picture.
void ScreenBox(const std::array<d3dx::D3DXVECTOR3, 2>& box, const d3dx::D3DXMATRIX& toClip,
               const D3DVIEWPORT8& viewport, PixelRect* pixels);
// True when the two rectangles of pixels share some.
bool Meet(const PixelRect& a, const PixelRect& b);

// One geometry in the device: its triangles ordered by material group.
struct Upload {
  IDirect3DVertexBuffer8* vertices = nullptr;
  IDirect3DIndexBuffer8* indices = nullptr;
  UINT vertexCount = 0;
  std::vector<UINT> groupStart;      // first index of each group
  std::vector<UINT> groupTriangles;  // triangles of each group
  uint64_t lastFrame = 0;
  int32_t shadow = 0;  // the library's shadow volume of the geometry, 0 until it casts one
};

// A chunk of a landscape in the device, in the tile's axes: the box of its surface, how deep its
// skirts hang, its cells along x and z, and the lowest and highest height of each row of cells
// (the samples on both its edges), by which rows out of sight are left out. Each level of its
// upload has kLevelGroups groups: its surface, a row of cells after another, then the skirt of
// each side.
struct Chunk {
  Upload upload;
  std::array<d3dx::D3DXVECTOR3, 2> bounds;
  float skirt = 0;
  uint32_t cellColumns = 0, cellRows = 0;
  std::vector<std::array<float, 2>> rowHeights;
};

// The camera's place and axes in the world: rows 0 to 2 right, up, forward, row 3 the eye.
d3dx::D3DXMATRIX CameraInWorld(const CameraView& camera);
d3dx::D3DXVECTOR3 Row(const d3dx::D3DXMATRIX& m, int r);

class LibraryBackend final : public DrawBackend {
 public:
  explicit LibraryBackend(Direct3DSource source) : source_(std::move(source)) {}
  ~LibraryBackend() override { Stop(); }
  LibraryBackend(const LibraryBackend&) = delete;
  LibraryBackend& operator=(const LibraryBackend&) = delete;

  void Start(const DeviceSettings& settings) override;
  void Stop() override;
  void Resize(int32_t width, int32_t height) override;
  int32_t LoadTexture(const Texture& texture) override;
  void DeleteTexture(int32_t texture) override {
    Forget();
    surfaces_.erase(texture);
    seenTexels_.erase(texture);
    TextureFactory_DeleteTexture(texture);
  }
  int32_t CreateSurface(int32_t width, int32_t height) override;
  void SetTextureMode(int32_t mode) override {
    Forget();
    if (direct3d_ != nullptr) TextureFactory_SetTextureMode(mode);
  }
  int32_t MaxTextureSide() const override;
  void SetDepthBuffer(int32_t choice) override;
  void SetSpecularLighting(bool on) override {
    if (direct3d_ != nullptr) LightFactory_EnableSpecularLighting(on ? 1 : 0);
  }
  void BeginTarget(const DrawTarget& target, bool clear, uint32_t clearColour) override;
  void EndTarget() override;
  int32_t StoreMaterial(const Material& material) override;
  void DeleteMaterial(int32_t material) override {
    if (direct3d_ != nullptr && material != 0) MaterialFactory_DeleteMaterial(material);
  }
  int32_t StoreLight(const Light& light) override;
  void DrawMesh(const EngineMesh& mesh, const CameraView& camera) override;
  void DrawLandscape(const EngineLandscape& landscape, const CameraView& camera,
                     const EngineLandscape* finer) override;
  void Draw2D(const Shape2D& shape) override;
  void DrawSky(const EngineAtmosphere& atmosphere, const CameraView& camera,
               const EngineLandscape* ground) override;
  void DrawParticles(const EngineParticleSystem& system, const CameraView& camera) override;
  void DrawShadowVolume(const EngineMesh& mesh, int32_t light, uint32_t colour, float range,
                        const CameraView& camera) override;
  void SetPointer(int32_t texture, float width, float height, int32_t hotX, int32_t hotY) override {
    pointer_ = {texture, width, height, hotX, hotY};
  }
  void DrawFade(float opacity) override { fade_ = opacity; }
  void SetGamma(float gamma) override;
  void Present() override;
  void SetFrameStatistics(bool on) override;
  std::vector<PassCost> FrameStatistics() const override { return lastStatistics_; }
  void PresentToWindow(uintptr_t window, int32_t width, int32_t height) override;
  int32_t StoreFont(const Font& font) override;
  void ResetFonts() override;
  void ResetFontGlyphs() override {
    Forget();
    TextureFont_OnLostAll();
    TextureFont_OnResetAll();
  }
  void MeasureText(const std::string& text, const Font& font, int32_t pixelHeight, int32_t& width,
                   int32_t& height) override;
  std::vector<uint32_t> ReadBackBuffer(int32_t width, int32_t height) override;

 private:
  // Opens the frame's scene on the back buffer when none is open.
  void EnsureScene();
  // The library's 2D batch: consecutive engine batches share one, and anything else drawn, a new
  // target or the present ends it.
  void StartBatch();
  void EndBatch();
  // A run of filled circles (a sky of stars, each circle its own engine batch) is drawn in
  // triangle lists of ours: the library's batch would draw a hundred circles at a time. Whatever
  // the library queued before the run is drawn first, so that the order stays as asked.
  void QueueCircle(const Shape2D& shape);
  void DrawCircles();
  // The blend factors and filter the open batch draws with, as a shape asks for them.
  struct BatchState {
    int32_t sourceBlend = 0, destinationBlend = 0, filter = 0;
    bool operator==(const BatchState&) const = default;
  };
  // Draws the shadow volumes asked for since anything else was drawn: one darkening for all of
  // them, so that where shadows overlap the ground is no darker.
  void DrawShadows();
  // What was asked for is drawn, before anything else is.
  void Flush() {
    Interrupt();
    DrawShadows();
    EndBatch();
  }
  // A render surface cleared and drawn in 2D alone, as the frame before drew it, is not drawn
  // again: it still shows that. Its drawing is held back while it repeats the last one (each
  // shape compared as it comes); at the first difference, or anything else drawn, what was held
  // back is drawn and the rest goes on as asked.
  struct SurfaceDrawing {
    uint32_t clearColour = 0;
    std::vector<Shape2D> shapes;
  };
  // Opens the surface as the target, cleared to the colour when clear.
  void OpenSurface(int32_t id, bool clear, uint32_t clearColour);
  // Draws what the open surface held back, if anything.
  void Resume();
  // Something other than the open surface's 2D drawing comes: the surface's drawing is no longer
  // one to repeat.
  void Interrupt() {
    Resume();
    recording_.reset();
  }
  // Textures, fonts or the device changed: no surface's last drawing is known to repeat.
  void Forget() {
    Interrupt();
    shown_.clear();
  }
  // Draws the shape into the open target (Draw2D, past holding back).
  void DrawShape(const Shape2D& shape);
  // Hands the shape to the open batch.
  void Emit(const Shape2D& shape);
  // The texels of a loaded texture that are not wholly clear, a rectangle of its first level
  // (empty: none; the whole where its format keeps no alpha), and the whole level. Worked out
  // once a texture: loaded textures do not change.
  struct Texels {
    PixelRect seen, whole;
  };
  Texels SeenTexels(int32_t texture);
  // The parts of the open target a 2D shape can change, when they are less than the shape covers:
  // the scene's part for a picture kept to it; for a picture of a texture drawn with the texels'
  // alpha as their share over what is there, the pixels within the filter's reach of its seen
  // texels (elsewhere it samples only clear texels, which leave the target as it is). None:
  // nothing to draw.
  std::optional<std::vector<RECT>> ShapeScissor(const Shape2D& shape);
  // The frame's last layer: the fade, then the pointer.
  void DrawOverlays();
  // The geometry's upload, made again when it changed; null for a geometry without triangles.
  Upload* Current(const MeshGeometry& geometry);
  // The chunks of a landscape a finer one hides, for that one's heights and its place against the
  // landscape's.
  struct Cover {
    const EngineLandscape* finer = nullptr;
    uint64_t finerRevision = 0;
    d3dx::D3DXVECTOR3 offset{}, scale{}, finerScale{};
    std::vector<bool> hidden;
  };
  // A landscape in the device: its chunks, a row of them after another.
  struct Ground {
    uint64_t revision = 0;
    std::vector<Chunk> chunks;
    uint32_t across = 0;  // chunks in a row
    uint64_t lastFrame = 0;
    Cover cover;
  };
  Ground& CurrentGround(const EngineLandscape& landscape);
  // The chunks of the landscape's ground that the finer one hides, worked out again when either's
  // heights or their places against each other change.
  const std::vector<bool>& HiddenChunks(Ground& ground, const EngineLandscape& landscape,
                                        const EngineLandscape& finer);
  void Fill(Upload& upload, const std::vector<MeshVertex>& vertices,
            const std::vector<uint32_t>& indices);
  static void Release(const Upload& upload);
  void ReleaseUploads(bool all);
  // Material and texture of one draw; material 0: white, texture 0: none.
  void SetSurface(int32_t material, int32_t texture);
  void SetLook(const MeshLook& look);
  // The device's reset after a loss or for a new back buffer size: the families let go of their
  // device objects, the device resets, and they make them again.
  void Reset();
  // Names the pass what the device draws next is counted under, while statistics are on: `name`,
  // after the render surface's ("surface 12 sky") when one is the target. A 3D pass (`scene`)
  // into the back buffer is kept to the part of it the engine's covers leave; the others draw
  // anywhere.
  void Pass(const char* name, bool scene);
  // The part of the target Pass keeps a pass to; none (an empty RECT): all of it.
  RECT PassScissor(bool scene) const;
  // Keeps the sky about to be drawn to where a ray may pass over the ground drawn after it; false
  // when the ground fills the view.
  bool KeepSkyOverGround(const EngineLandscape& ground, const CameraView& camera);
  // True while the drawing goes into the back buffer of the engine's window.
  bool IntoBackBuffer() const;
  // True when nothing of the box (in the axes toClip takes to the clip space) can show: it lies
  // wholly outside the view, or, drawn into the back buffer, wholly outside the scene's rectangle
  // that this frame's covers leave, where the scissor would keep every pixel of it.
  bool Unseen(const MeshGeometry::Box& box, const d3dx::D3DXMATRIX& toClip);
  // The scissor keeping a drawing into the back buffer to that area: none for the whole of it.
  RECT ScissorOf(const PixelRect& area) const;
  // Ends the frame and shows it in the main window, or in the override window.
  void PresentInto(intptr_t override);
  // A reset now, or at the present when a scene is open: a device in a scene cannot reset.
  void RequestReset() {
    if (scene_) {
      resetPending_ = true;
    } else {
      Reset();
    }
  }
  // What a clear of a whole target clears.
  DWORD ClearFlags() const {
    return D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER |
           (params_.AutoDepthStencilFormat == D3DFMT_D24S8 ? D3DCLEAR_STENCIL : 0);
  }

  Direct3DSource source_;
  IDirect3D8* direct3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  D3DPRESENT_PARAMETERS params_{};
  // Stencil bits for the shadow volumes, unless the settings ask for the W-buffer.
  D3DFORMAT depthFormat_ = D3DFMT_D24S8;
  int32_t primitives_ = 0;  // the library's running count of drawn primitives
  bool scene_ = false;      // the frame's scene on the back buffer is open
  bool resetPending_ = false;
  bool batch_ = false;
  bool libraryQueued_ = false;         // the open batch holds something of the library's to draw
  std::vector<ScreenVertex> circles_;  // the run of filled circles not yet drawn
  BatchState batchState_;
  static constexpr std::array kFilterStates = {D3DTSS_MINFILTER, D3DTSS_MAGFILTER,
                                               D3DTSS_MIPFILTER};
  std::array<DWORD, 3> filters3D_{};  // stage 0's filters before the batch
  int32_t made_ = 0;                  // textures, materials and lights made, for names of their own
  const Engine* engine_ = nullptr;
  // The open targets: a render surface's identifier, 0 for the back buffer.
  std::vector<int32_t> targets_;
  bool suspended_ = false;              // the frame's scene, ended while a surface draws
  std::map<uint64_t, Upload> uploads_;  // by geometry revision
  std::map<const EngineLandscape*, Ground> grounds_;
  std::map<std::string, int32_t> groundTextures_;  // the Generate images, by file
  // A plain font's twin of the library's, by the font's identifier: the library does not measure
  // plain fonts.
  std::map<int32_t, win::HFONT> plainFonts_;
  // The texture fonts made, whose glyph textures the library's unloading leaves in its table.
  std::vector<int32_t> textureFonts_;
  uint64_t frame_ = 0;          // presents so far
  std::vector<size_t> levels_;  // a landscape's chunk levels as it draws, kept for their room
  std::vector<std::pair<float, size_t>> nearFirst_;  // its chunks in view by their distance
  // Shadow volumes asked for and not yet drawn: the volume, its world matrix and light.
  struct ShadowRequest {
    int32_t volume;
    d3dx::D3DXMATRIX world;
    bool directional;
    D3DVECTOR light;
  };
  std::vector<ShadowRequest> shadows_;
  uint32_t shadowColour_ = 0;
  float shadowRange_ = 0;
  int32_t volumesMade_ = 0;           // the library's volumes are numbered from 1 by us
  std::vector<int32_t> freeVolumes_;  // numbers of volumes let go, for reuse
  struct Pointer {
    int32_t texture = 0;
    float width = 0, height = 0;
    int32_t hotX = 0, hotY = 0;
  } pointer_;
  float fade_ = 0;  // the opacity of the black over this frame
  float gamma_ = 1;
  bool statistics_ = false;
  const char* batchPass_ = nullptr;  // the back-buffer pass the open batch counts under
  std::vector<PassCost> lastStatistics_;
  std::set<int32_t> surfaces_;               // the render surfaces' identifiers
  std::map<int32_t, SurfaceDrawing> shown_;  // what each surface shows, drawn as SurfaceDrawing
  std::optional<SurfaceDrawing> recording_;  // the open surface's drawing while it is one
  bool heldBack_ = false;                    // the open surface's drawing repeats, undrawn
  PixelRect surfaceShown_;                   // the open surface's pixels that show (DrawTarget)
  std::map<int32_t, Texels> seenTexels_;     // SeenTexels, by the library's texture
};

}  // namespace engine::library_draw
