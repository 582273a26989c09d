#include "platform/engine_draw/library_backend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "library/core/vortanautil.h"
#include "platform/engine/engine_error.h"
#include "platform/engine_draw/library_backend_class.h"
#include "platform/win/window.h"

namespace engine::library_draw {
namespace {

constexpr int32_t kMainViewport = 0;
constexpr intptr_t kNoOverrideWindow = -1;
constexpr int32_t kAdapter = 0;
constexpr uint32_t kOpaque = 0xFF000000u;  // alpha of a read-back pixel
// Quads of shadow-volume sides one batch of volumes holds; a fuller batch draws and goes on.
constexpr int32_t kShadowQuads = 16000;

std::string Hex(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
  return text;
}

}  // namespace

void LibraryBackend::Start(const DeviceSettings& settings) {
  Stop();
  engine_ = settings.engine;
  if (!settings.log.empty()) {
    DebugManager_Enable(1, 0);
    StartLog(settings.log.string().c_str());
  }
  StartErrorHandler();
  System_SetVariables(0, &primitives_, 0);
  direct3d_ = source_.create();
  if (direct3d_ == nullptr) {
    EndErrorHandler();
    throw EngineError("Init: no 3D device: " + source_.whyNot());
  }
  params_ = D3DPRESENT_PARAMETERS{};
  params_.BackBufferWidth = static_cast<UINT>(settings.width);
  params_.BackBufferHeight = static_cast<UINT>(settings.height);
  params_.BackBufferFormat = D3DFMT_X8R8G8B8;
  params_.BackBufferCount = 1;
  params_.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params_.hDeviceWindow = settings.window;
  params_.Windowed = settings.windowed ? 1 : 0;
  params_.EnableAutoDepthStencil = 1;
  params_.AutoDepthStencilFormat = depthFormat_;
  params_.FullScreen_PresentationInterval =
      settings.vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
  const int32_t result = VortanaSystem_CreateDevice(
      kAdapter, D3DDEVTYPE_HAL, settings.window,
      static_cast<int32_t>(D3DCREATE_SOFTWARE_VERTEXPROCESSING), &params_, &device_, &direct3d_);
  if (result < 0 || device_ == nullptr) {
    const std::string why = source_.whyNot();
    device_ = nullptr;
    ShutDownDevice();
    EndErrorHandler();
    direct3d_->Release();
    direct3d_ = nullptr;
    throw EngineError("Init: the 3D device could not be created (" + Hex(result) + ")" +
                      (why.empty() ? "" : ": " + why));
  }
  Screen2D_Init();
  SetGamma(gamma_);
  Atmosphere_Initialize();
  ShadowVolume_AllocVolumes(kShadowQuads);
}

void LibraryBackend::Stop() {
  if (direct3d_ == nullptr) return;
  heldBack_ = false;
  recording_.reset();
  shown_.clear();
  surfaces_.clear();
  EndBatch();
  if (scene_) device_->EndScene();
  scene_ = false;
  suspended_ = false;
  targets_.clear();
  shadows_.clear();
  ReleaseUploads(true);
  groundTextures_.clear();
  volumesMade_ = 0;
  freeVolumes_.clear();
  pointer_ = {};
  ResetFonts();
  ReleaseAll();
  // What is left is the engine's own reference.
  ShutDownDevice();
  device_->Release();
  device_ = nullptr;
  EndErrorHandler();
  direct3d_->Release();
  direct3d_ = nullptr;
}

void LibraryBackend::Resize(int32_t width, int32_t height) {
  params_.BackBufferWidth = static_cast<UINT>(width);
  params_.BackBufferHeight = static_cast<UINT>(height);
  RequestReset();
}

int32_t LibraryBackend::MaxTextureSide() const {
  D3DCAPS8 caps{};
  if (device_ == nullptr || FAILED(device_->GetDeviceCaps(&caps))) return 0;
  return static_cast<int32_t>(std::min(caps.MaxTextureWidth, caps.MaxTextureHeight));
}

void LibraryBackend::SetDepthBuffer(int32_t choice) {
  // The device has no W-buffering: the W-buffer of the settings is the 16-bit depth it served,
  // without stencil, so without shadow volumes.
  constexpr int32_t kWBuffer = 2;
  depthFormat_ = choice == kWBuffer ? D3DFMT_D16 : D3DFMT_D24S8;
  if (direct3d_ == nullptr || params_.AutoDepthStencilFormat == depthFormat_) return;
  params_.AutoDepthStencilFormat = depthFormat_;
  RequestReset();
}

void LibraryBackend::SetGamma(float gamma) {
  gamma_ = gamma;
  if (device_ == nullptr || !(gamma > 0)) return;
  D3DGAMMARAMP ramp{};
  for (int level = 0; level < 256; ++level) {
    const auto shown = static_cast<WORD>(
        std::lround(std::pow(static_cast<float>(level) / 255.0f, 1.0f / gamma) * 65535.0f));
    ramp.red[level] = ramp.green[level] = ramp.blue[level] = shown;
  }
  device_->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
}

void LibraryBackend::Reset() {
  Forget();
  resetPending_ = false;
  Screen2D_OnLost();
  TextureFont_OnLostAll();
  TextureFactory_OnLostAll();
  Viewport_OnLostAll();
  ShadowVolume_LostAll();
  if (Viewport_ResetDevice(&params_) == 0)
    throw EngineError("the 3D device could not be reset to " +
                      std::to_string(params_.BackBufferWidth) + " x " +
                      std::to_string(params_.BackBufferHeight));
  TextureFactory_OnResetAll();
  TextureFont_OnResetAll();
  LightFactory_OnResetDevice();
  ShadowVolume_AllocVolumes(kShadowQuads);
}

int32_t LibraryBackend::LoadTexture(const Texture& texture) {
  Forget();
  // A name of its own: the library's table finds a texture by name, and the engine's names are
  // not unique.
  const std::string name = "engine texture " + std::to_string(++made_);
  // A picture loaded at another size than its file's is resampled between its texels: doubled
  // texel by texel, a ground picture seen close up showed its texels' edges as stairs. A keyed
  // picture keeps its texels whole, so that no blend of its clear texels' colours rims its shapes.
  const int32_t linearResize = texture.colourKey == 0 ? 1 : 0;
  const int32_t id = TextureFactory_LoadTextureFromFile(
      texture.path.c_str(), name.c_str(), texture.width, texture.height,
      static_cast<int32_t>(texture.colourKey), linearResize, 0);
  if (id == 0)
    throw EngineError("LoadTexture: the device cannot make a texture of " + texture.path);
  return id;
}

void LibraryBackend::EnsureScene() {
  // A render surface draws in the scene of its own.
  if (scene_ || (!targets_.empty() && targets_.back() != 0)) return;
  Viewport_Clear(kMainViewport, 1);
  scene_ = true;
}

void LibraryBackend::BeginTarget(const DrawTarget& target, bool clear, uint32_t clearColour) {
  Flush();
  if (target.surface == nullptr) {
    targets_.push_back(0);
    if (!clear) {
      EnsureScene();
    } else if (!scene_) {
      Viewport_SetBackground(kMainViewport, clearColour);
      Viewport_Clear(kMainViewport, 0);
      scene_ = true;
    } else {
      device_->Clear(0, nullptr, ClearFlags(), clearColour, 1.0f, 0);
    }
    return;
  }
  const Texture* texture =
      engine_ != nullptr ? engine_->Textures().Get(target.surface->GetTexture()) : nullptr;
  const int32_t id = texture != nullptr ? texture->device : 0;
  // What shows of the picture, in the texels the device keeps it in.
  surfaceShown_ = {};
  IDirect3DTexture8* picture = nullptr;  // the library's, no reference of ours
  D3DSURFACE_DESC desc{};
  if (engine_ != nullptr && engine_->SurfaceShownOver(target.surface->GetTexture()) &&
      TextureFactory_GetDXTexture(id, &picture) != 0 && picture != nullptr &&
      picture->GetLevelDesc(0, &desc) == D3D_OK)
    surfaceShown_ =
        engine_->ShownPixels(target.surface->GetTexture(), static_cast<int32_t>(desc.Width),
                             static_cast<int32_t>(desc.Height));
  if (std::ranges::any_of(targets_, [](int32_t open) { return open != 0; }))
    throw EngineError("StartRender: a render surface is drawn inside another");
  if (clear) {
    recording_ = SurfaceDrawing{clearColour, {}};
    if (const auto last = shown_.find(id);
        last != shown_.end() && last->second.clearColour == clearColour) {
      targets_.push_back(id);
      heldBack_ = true;
      return;
    }
  }
  shown_.erase(id);
  OpenSurface(id, clear, clearColour);
}

void LibraryBackend::OpenSurface(int32_t id, bool clear, uint32_t clearColour) {
  // The device draws one scene at a time: the frame's waits, and resumes after the surface.
  if (scene_ && !suspended_) {
    device_->EndScene();
    suspended_ = true;
  }
  if (TextureFactory_StartRender(id, nullptr, 0) == 0) {
    if (suspended_) device_->BeginScene();
    suspended_ = false;
    throw EngineError("StartRender: the device cannot draw into the surface");
  }
  targets_.push_back(id);
  if (clear) device_->Clear(0, nullptr, ClearFlags(), clearColour, 1.0f, 0);
}

void LibraryBackend::Resume() {
  if (!heldBack_) return;
  heldBack_ = false;
  const int32_t id = targets_.back();
  targets_.pop_back();
  shown_.erase(id);
  OpenSurface(id, true, recording_->clearColour);
  for (const Shape2D& shape : recording_->shapes) DrawShape(shape);
}

void LibraryBackend::EndTarget() {
  // A drawing that stopped short of the last one is drawn.
  if (heldBack_ && recording_->shapes.size() != shown_.at(targets_.back()).shapes.size()) Resume();
  DrawShadows();
  EndBatch();
  if (targets_.empty()) return;
  const int32_t id = targets_.back();
  targets_.pop_back();
  if (id == 0) return;
  std::optional<SurfaceDrawing> drawing = std::move(recording_);
  recording_.reset();
  if (heldBack_) {
    heldBack_ = false;
    return;
  }
  TextureFactory_EndRender(id);
  if (suspended_) {
    device_->BeginScene();
    suspended_ = false;
  }
  if (drawing) shown_[id] = std::move(*drawing);
}

int32_t LibraryBackend::CreateSurface(int32_t width, int32_t height) {
  if (direct3d_ == nullptr) return 0;
  const int32_t id =
      TextureFactory_CreateRenderSurface2(width, height, TextureFactory_GetNewTextureId(), 0, 0, 0);
  if (id == 0)
    throw EngineError("CreateRenderSurface: the device cannot make a surface of " +
                      std::to_string(width) + " x " + std::to_string(height));
  surfaces_.insert(id);
  return id;
}

bool LibraryBackend::IntoBackBuffer() const {
  return engine_ != nullptr && (targets_.empty() || targets_.back() == 0);
}

RECT LibraryBackend::ScissorOf(const PixelRect& area) const {
  if (area == PixelRect{0, 0, engine_->Width(), engine_->Height()}) return {};
  return {area.left, area.top, area.right, area.bottom};
}

RECT LibraryBackend::PassScissor(bool scene) const {
  if (!IntoBackBuffer())
    return {surfaceShown_.left, surfaceShown_.top, surfaceShown_.right, surfaceShown_.bottom};
  return scene ? ScissorOf(engine_->SceneArea()) : RECT{};
}

void LibraryBackend::Pass(const char* name, bool scene) {
  HeadlessControl* control = device_ != nullptr ? Headless(device_) : nullptr;
  if (control == nullptr) return;
  const int32_t target = targets_.empty() ? 0 : targets_.back();
  control->SetScissor(PassScissor(scene));
  if (statistics_)
    control->BeginPass(target != 0 ? "surface " + std::to_string(target) + " " + name : name);
}

void LibraryBackend::SetFrameStatistics(bool on) {
  if (device_ == nullptr || Headless(device_) == nullptr) return;
  statistics_ = on;
  Headless(device_)->SetStatistics(on);
  lastStatistics_.clear();
}

void LibraryBackend::Present() {
  PresentInto(kNoOverrideWindow);
  ++frame_;
}

void LibraryBackend::PresentToWindow(uintptr_t window, int32_t, int32_t) {
  // The device shows the back buffer in that window at the window's size.
  PresentInto(static_cast<intptr_t>(window));
}

void LibraryBackend::PresentInto(intptr_t override) {
  Flush();
  // A frame with nothing drawn still shows: the present needs an open scene.
  EnsureScene();
  DrawOverlays();
  scene_ = false;
  // A minimised window shows nothing: the frame ends unshown.
  const win::Window* window = win::WindowFromHandle(
      override == kNoOverrideWindow ? params_.hDeviceWindow : reinterpret_cast<void*>(override));
  if (window != nullptr && window->show == win::ShowState::Minimised) {
    device_->EndScene();
    if (resetPending_) Reset();
  } else if (Viewport_Present(kMainViewport, override) == 1 || resetPending_) {
    Reset();
  }
  if (statistics_) {
    lastStatistics_.clear();
    for (const PassStatistics& pass : Headless(device_)->TakeStatistics())
      lastStatistics_.push_back(
          {pass.name, pass.draws, pass.fragments, pass.vertices, pass.shadedVertices});
  }
  ReleaseUploads(false);
}

std::vector<uint32_t> LibraryBackend::ReadBackBuffer(int32_t width, int32_t height) {
  // The frame as drawn so far, 2D included.
  Flush();
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), kOpaque);
  IDirect3DSurface8* back = nullptr;
  if (Internal_GetBackbuffer(&back) == 0 || back == nullptr) return pixels;
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  IDirect3DSurface8* image = nullptr;
  if (FAILED(device_->CreateImageSurface(desc.Width, desc.Height, desc.Format, &image))) {
    back->Release();
    return pixels;
  }
  device_->CopyRects(back, nullptr, 0, image, nullptr);
  back->Release();
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(image->LockRect(&locked, nullptr, 0))) {
    const int32_t rows = std::min(height, static_cast<int32_t>(desc.Height));
    const int32_t columns = std::min(width, static_cast<int32_t>(desc.Width));
    for (int32_t y = 0; y < rows; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(
          static_cast<const uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch);
      for (int32_t x = 0; x < columns; ++x)
        pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
            row[x] | kOpaque;
    }
    image->UnlockRect();
  }
  image->Release();
  return pixels;
}

d3dx::D3DXMATRIX CameraInWorld(const CameraView& camera) {
  d3dx::D3DXMATRIX inverse;
  if (d3dx::D3DXMatrixInverse(&inverse, nullptr, &camera.view) == nullptr)
    d3dx::D3DXMatrixIdentity(&inverse);
  return inverse;
}

d3dx::D3DXVECTOR3 Row(const d3dx::D3DXMATRIX& m, int r) {
  return {m.m[r][0], m.m[r][1], m.m[r][2]};
}

}  // namespace engine::library_draw

namespace engine {

std::unique_ptr<DrawBackend> MakeLibraryBackend(Direct3DSource source) {
  return std::make_unique<library_draw::LibraryBackend>(std::move(source));
}

}  // namespace engine
