/*
 * Ties one window, one draw backend and the per-frame bookkeeping together. Init starts the
 * backend on a form and hooks the form's raw input into input_; Shutdown unhooks it and stops the
 * backend. During a frame, drawing goes to the current target (the back buffer, or the render
 * surface last pushed by PushSurface), while covers, surfaces shown over the back buffer and a
 * laid ground gather and shape SceneArea, SurfaceArea and ShownPixels. RenderToScreen presents,
 * forgets that per-frame state, and records the frame's time; with logging on, one frame in each
 * kStatisticsFrames + 1 is measured and its costs are logged.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "platform/d3dx/image_file.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/landscape.h"
#include "platform/engine/resources.h"
#include "platform/engine/scan_codes.h"
#include "platform/engine/scene.h"
#include "platform/forms/form.h"
#include "platform/win/app_path.h"
#include "platform/win/byte_writer.h"
#include "platform/win/clock.h"
#include "platform/win/window.h"

namespace engine {

namespace {

// Keeps fractions of a millisecond, as a float.
float Milliseconds(forms::Duration d) {
  return std::chrono::duration<float, std::milli>(d).count();
}

}  // namespace

// A null backend falls back to the null one, so backend_ is never empty after construction;
// joysticks stay scripted until UseJoysticks replaces them.
Engine::Engine(std::unique_ptr<DrawBackend> backend) : backend_(std::move(backend)) {
  if (!backend_) backend_ = MakeNullBackend();
  joysticks_ = std::make_unique<ScriptedJoysticks>();
  // Four lights, as the scene sets up.
  lights_.resize(4);
}

// The handlers capture this, so they must leave the window before the engine goes.
Engine::~Engine() { ListenToWindow(false); }

// Installs or removes the four raw-input handlers on window_; without a window it does nothing.
void Engine::ListenToWindow(bool listen) {
  if (window_ == nullptr) return;
  if (!listen) {
    // The window may have been unloaded and freed before the engine lets go of it (a fixture's
    // form, the main display at shutdown); only a loaded one still holds our handlers.
    const std::vector<forms::Form*> loaded = forms::LoadedForms();
    if (std::find(loaded.begin(), loaded.end(), window_) == loaded.end()) return;
    window_->RawKeyInput = nullptr;
    window_->RawPointerMoved = nullptr;
    window_->RawPointerButton = nullptr;
    window_->RawFocusLost = nullptr;
    return;
  }
  window_->RawKeyInput = [this](const forms::RawKey& key) {
    // Auto-repeats are dropped, so input_ sees one down event for each press.
    if (key.autoRepeat) return;
    const auto code = scan::FromQtKey(key.qtKey, key.keypad, key.nativeScanCode);
    // A key's own event tells Num Lock as it was before the key: Num Lock's own press toggles it.
    input_.KeyEvent(code, key.down, key.numLockOn);
  };
  window_->RawPointerMoved = [this](float x, float y) {
    // Rounds to the nearest pixel, halves away from zero: 10.5 becomes 11.
    input_.MouseMoved(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)));
  };
  window_->RawPointerButton = [this](int32_t button, bool down) {
    input_.MouseButton(button, down);
  };
  // Key-up events that happen while another window has focus never arrive, so every held key is
  // released here.
  window_->RawFocusLost = [this] { input_.ReleaseAllKeys(); };
}

bool Engine::MovePointer(int32_t x, int32_t y) {
  // input_ takes the new position even where the warp fails; without a window the call reports
  // success.
  input_.MouseMoved(x, y);
  return window_ == nullptr || window_->WarpPointer(x, y);
}

void Engine::HidePointer(bool hidden) {
  if (window_ != nullptr) window_->SetPointerHidden(hidden);
}

// On either failure window_ goes back to nullptr. The handlers are hooked only after the backend
// has started, so a failed start leaves none.
void Engine::Init(forms::Form& window, bool windowed, int32_t& result) {
  window_ = &window;
  windowed_ = windowed;
  width_ = window.ScaleWidth();
  height_ = window.ScaleHeight();
  if (width_ <= 0 || height_ <= 0) {
    window_ = nullptr;
    throw EngineError("Init: the window has no drawing area");
  }
  DeviceSettings settings;
  settings.engine = this;
  settings.window = reinterpret_cast<void*>(window.hWnd());
  settings.width = width_;
  settings.height = height_;
  settings.windowed = windowed;
  settings.vsync = vsync_;
  // The log path reaches the backend only while debug mode is on; otherwise it stays empty.
  if (logEnabled_) settings.log = logPath_;
  try {
    backend_->Start(settings);
  } catch (...) {
    window_ = nullptr;
    throw;
  }
  // Restarts the run timer and the frame-time window, so the first frame counts from here.
  timerOrigin_ = lastFrame_ = forms::Now();
  elapsedMs_ = 0;
  recentCount_ = recentNext_ = 0;
  result = 0;
  ListenToWindow(true);
  WriteLog("Engine started on a " + std::to_string(width_) + " x " + std::to_string(height_) +
           " window");
}

void Engine::Shutdown() {
  WriteLog("Engine shut down");
  ListenToWindow(false);
  // Stop runs only while a window is held, that is after a successful Init; surfaces still pushed
  // are dropped.
  if (window_ != nullptr) backend_->Stop();
  window_ = nullptr;
  surfaces_.clear();
}

void Engine::SetDebugFile(const std::string& programPath) {
  // An empty path clears the log path; any other path is resolved, and its file is created or
  // emptied at once.
  logPath_ = programPath.empty() ? std::filesystem::path{} : win::ResolvePath(programPath);
  if (!logPath_.empty()) std::ofstream(logPath_, std::ios::trunc);
}

void Engine::SetDebugMode(bool enabled, int32_t, int32_t) { logEnabled_ = enabled; }

void Engine::WriteLog(const std::string& text) {
  if (!logEnabled_ || logPath_.empty()) return;
  // Opens, appends and closes on each line, so what is written is on disk even if the program
  // stops.
  std::ofstream log(logPath_, std::ios::app);
  log << text << '\n';
}

void Engine::SetColourAndRange(uint32_t shadowColour, float range) {
  shadowColour_ = shadowColour;
  shadowRange_ = range;
}

float Engine::GetFrameRate() const {
  // A frame that took no measurable time counts as one millisecond, so callers can divide by it.
  constexpr float kShortestFrameMs = 1.0f;
  // The mean of up to kMeanFrames recent frame times: 16, 17 and 18 ms give 17 ms, about 58.8
  // frames a second. With none recorded, the mean 0 is raised to 1 ms, giving 1000.
  float sum = 0;
  for (size_t i = 0; i < recentCount_; ++i) sum += recentMs_[i];
  const float mean = recentCount_ == 0 ? 0 : sum / static_cast<float>(recentCount_);
  return 1000.0f / std::max(mean, kShortestFrameMs);
}

int32_t Engine::GetRunTime() const {
  // Milliseconds since Init or RestartTimer, truncated toward zero.
  return static_cast<int32_t>(Milliseconds(forms::Now() - timerOrigin_));
}

void Engine::RestartTimer(int32_t) {
  timerOrigin_ = lastFrame_ = forms::Now();
  elapsedMs_ = 0;
  recentCount_ = recentNext_ = 0;
}

bool Engine::IsWindowActive() const {
  return window_ != nullptr && window_->Visible() &&
         window_->GetWindowState() != forms::WindowState::Minimized;
}

void Engine::Clear(uint32_t colour) {
  // A clear is an empty pass over the back buffer with the clear flag set.
  backend_->BeginTarget(DrawTarget{nullptr, width_, height_}, true, colour);
  backend_->EndTarget();
}

void Engine::CoverView(float left, float top, float right, float bottom) {
  // Only the pixels wholly inside: those a 2D drawing of the rectangle covers however it rounds
  // its edges (at pixel centres or half a pixel off).
  const auto after = [](float edge) { return static_cast<int32_t>(std::ceil(edge)); };
  const auto before = [](float edge) { return static_cast<int32_t>(std::floor(edge)); };
  covers_.push_back({after(left), after(top), before(right), before(bottom)});
}

PixelRect Engine::SceneArea() const { return SceneArea({0, 0, width_, height_}); }

PixelRect Engine::SceneArea(const PixelRect& within) const {
  // The area starts clipped to the back buffer. A cover spanning it from side to side and reaching
  // its top moves the top down: area {0,0,100,100} with cover {0,0,100,20} becomes {0,20,100,100}.
  PixelRect area{std::max(within.left, 0), std::max(within.top, 0), std::min(within.right, width_),
                 std::min(within.bottom, height_)};
  if (area.right <= area.left || area.bottom <= area.top) return area;
  // A cover trimming one side can let another reach across what is left: trims until none does.
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (const PixelRect& cover : covers_) {
      const bool across = cover.left <= area.left && cover.right >= area.right;
      const bool down = cover.top <= area.top && cover.bottom >= area.bottom;
      PixelRect next = area;
      if (across && cover.top <= area.top) next.top = std::max(area.top, cover.bottom);
      if (across && cover.bottom >= area.bottom) next.bottom = std::min(area.bottom, cover.top);
      if (down && cover.left <= area.left) next.left = std::max(area.left, cover.right);
      if (down && cover.right >= area.right) next.right = std::min(area.right, cover.left);
      // A cover of all that is left is drawn under: the 3D drawing goes on as before.
      if (next.right <= next.left || next.bottom <= next.top) continue;
      trimmed = trimmed || next != area;
      area = next;
    }
  }
  return area;
}

// Tries splitting the trimmed area at each cover's top and bottom edge, trims both halves, and
// keeps the split with the fewest pixels, or the whole if none does better. Example: area
// {0,0,100,100} and cover {0,0,50,50} cannot be trimmed whole, but a split at 50 gives
// {50,0,100,50} and {0,50,100,100}: 7500 pixels instead of 10000.
std::vector<PixelRect> Engine::SceneAreas(const PixelRect& within) const {
  const PixelRect whole = SceneArea(within);
  const auto size = [](const PixelRect& r) {
    // The products are taken in 64 bits so that large sizes cannot overflow.
    return int64_t{std::max(r.right - r.left, 0)} * int64_t{std::max(r.bottom - r.top, 0)};
  };
  if (size(whole) == 0) return {};
  std::vector<PixelRect> least{whole};
  int64_t leastSize = size(whole);
  for (const PixelRect& cover : covers_) {
    for (const int32_t edge : {cover.top, cover.bottom}) {
      if (edge <= whole.top || edge >= whole.bottom) continue;
      const PixelRect above = SceneArea({whole.left, whole.top, whole.right, edge});
      const PixelRect below = SceneArea({whole.left, edge, whole.right, whole.bottom});
      if (size(above) + size(below) < leastSize) {
        leastSize = size(above) + size(below);
        least = {above, below};
      }
    }
  }
  return least;
}

void Engine::ShowSurfaceOver(int32_t texture, float left, float top, float right, float bottom) {
  // Empty or inverted rectangles are ignored; a later call for the same texture replaces its
  // place.
  if (right > left && bottom > top) shownOver_[texture] = {left, top, right, bottom};
}

void Engine::LayGroundOverSurfaces(const EngineLandscape& ground) {
  // groundOpen_ is in back-buffer pixels under the main camera, so it cannot be taken while a
  // surface is current.
  if (CurrentTarget().surface != nullptr)
    throw EngineError("LayGroundOverSurfaces: a render surface is being drawn");
  groundOpen_ = ground.OpenView(CurrentCameraView(), {0, 0, width_, height_});
  groundLaid_ = true;
}

PixelRect Engine::SurfaceArea() const { return OpenPart(SceneArea()); }

PixelRect Engine::OpenPart(const PixelRect& area) const {
  // Intersects with the ground's open part; the result may be empty (right <= left).
  if (!groundLaid_) return area;
  return {std::max(area.left, groundOpen_.left), std::max(area.top, groundOpen_.top),
          std::min(area.right, groundOpen_.right), std::min(area.bottom, groundOpen_.bottom)};
}

// Runs after each present, so covers, shown surfaces and the ground hold for one frame only.
void Engine::ForgetFrame() {
  covers_.clear();
  shownOver_.clear();
  groundLaid_ = false;
}

PixelRect Engine::ShownPixels(int32_t texture, int32_t width, int32_t height) const {
  const auto found = shownOver_.find(texture);
  if (found == shownOver_.end()) return {};
  const Place& over = found->second;
  // The shown place is rounded outward before trimming, so that partly covered edge pixels count.
  const auto outward = [](float edge) { return static_cast<int32_t>(std::floor(edge)); };
  const auto onward = [](float edge) { return static_cast<int32_t>(std::ceil(edge)); };
  const PixelRect area = OpenPart(
      SceneArea({outward(over.left), outward(over.top), onward(over.right), onward(over.bottom)}));
  if (area.right <= area.left || area.bottom <= area.top) return {};
  // Back-buffer pixels to the surface's, a texel more on each side for the filter's reach.
  const float across = static_cast<float>(width) / (over.right - over.left);
  const float down = static_cast<float>(height) / (over.bottom - over.top);
  const auto column = [&](int32_t x) { return (static_cast<float>(x) - over.left) * across; };
  const auto row = [&](int32_t y) { return (static_cast<float>(y) - over.top) * down; };
  return {std::max(outward(column(area.left)) - 1, 0), std::max(outward(row(area.top)) - 1, 0),
          std::min(onward(column(area.right)) + 1, width),
          std::min(onward(row(area.bottom)) + 1, height)};
}

void Engine::RenderToScreen() {
  if (!Initialised()) throw EngineError("RenderToScreen: the engine has not been started");
  if (effect_ != nullptr) {
    // The fade goes on before the present, so it lands in the frame it darkens.
    if (const float black = effect_->Blackness(); black > 0) backend_->DrawFade(black);
  }
  backend_->Present();
  ForgetFrame();
  // A counted frame's statistics are read after the present that measured them, then counting
  // stops. With logging on, the frame after kStatisticsFrames uncounted ones is measured.
  if (counting_) {
    WriteLog(FrameStatisticsLine(backend_->FrameStatistics()));
    backend_->SetFrameStatistics(false);
    counting_ = false;
  } else if (logEnabled_ && ++framesUncounted_ >= kStatisticsFrames) {
    backend_->SetFrameStatistics(true);
    counting_ = true;
    framesUncounted_ = 0;
  }
  // The clock moves on by pacing_ before now is read, so that time counts in elapsedMs_.
  if (pacing_ > forms::Duration::zero()) forms::CurrentClock().SkipAhead(pacing_);
  const forms::Duration now = forms::Now();
  elapsedMs_ = Milliseconds(now - lastFrame_);
  lastFrame_ = now;
  // recentMs_ is a ring of kMeanFrames; recentCount_ stops at kMeanFrames once the ring is full.
  recentMs_[recentNext_] = elapsedMs_;
  recentNext_ = (recentNext_ + 1) % kMeanFrames;
  recentCount_ = std::min(recentCount_ + 1, kMeanFrames);
}

PassCost Engine::FrameTotal(const std::vector<PassCost>& passes) {
  PassCost frame{"frame"};
  for (const PassCost& pass : passes) {
    frame.draws += pass.draws;
    frame.fragments += pass.fragments;
    frame.vertices += pass.vertices;
    frame.shadedVertices += pass.shadedVertices;
  }
  return frame;
}

std::string Engine::FrameStatisticsLine(const std::vector<PassCost>& passes) {
  const PassCost frame = FrameTotal(passes);
  std::string each;
  // Rounds to the nearest thousand: 1499 gives "1k" and 1500 gives "2k"; the frame totals stay
  // exact.
  const auto thousands = [](uint64_t count) { return std::to_string((count + 500) / 1000) + "k"; };
  for (const PassCost& pass : passes)
    each += (each.empty() ? "" : ", ") + pass.name + " " + std::to_string(pass.draws) + "/" +
            thousands(pass.fragments) + "/" + thousands(pass.vertices) + "/" +
            thousands(pass.shadedVertices);
  return "Frame: " + std::to_string(frame.draws) + " draws, " + std::to_string(frame.fragments) +
         " fragments, " + std::to_string(frame.vertices) + " vertices, " +
         std::to_string(frame.shadedVertices) + " shaded; " + each;
}

void Engine::PresentToWindow(uintptr_t window, int32_t width, int32_t height) {
  if (!Initialised()) throw EngineError("PresentToWindow: the engine has not been started");
  backend_->PresentToWindow(window, width, height);
  ForgetFrame();
  // Keeps the last window and size presented to, and how many presents there were.
  windowPresent_ = {window, width, height, windowPresent_.count + 1};
}

void Engine::Screenshot(const std::string& programPath) {
  if (!Initialised()) throw EngineError("Screenshot: the engine has not been started");
  d3dx::ArgbImage image(static_cast<uint32_t>(width_), static_cast<uint32_t>(height_));
  image.pixels = backend_->ReadBackBuffer(width_, height_);
  const std::vector<uint8_t> bmp = d3dx::EncodeBmp(image, false);
  const std::filesystem::path path = win::ResolvePath(programPath);
  bool taken = false;
  // The file is never overwritten: an existing name makes WriteNewFileBytes fail, and taken picks
  // the message.
  if (!win::WriteNewFileBytes(path, bmp, &taken))
    throw EngineError(
        "Screenshot: " + std::string(taken ? "a file has the name " : "cannot write ") +
        path.string());
}

void Engine::UpdateWindowSize(int32_t& unused) {
  // unused is always set to 0.
  unused = 0;
  if (window_ == nullptr) return;
  // A window with no drawing area (minimised) keeps the old size.
  if (window_->ScaleWidth() > 0 && window_->ScaleHeight() > 0)
    ResizeDevice(window_->ScaleWidth(), window_->ScaleHeight());
}

void Engine::ResizeDevice(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) throw EngineError("ResizeDevice: no drawing area");
  // Same size: no change. The backend is only resized once it has started; before that, the size
  // waits for Init.
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (Initialised()) backend_->Resize(width, height);
}

void Engine::EnterFullScreen(int32_t width, int32_t height, int32_t, int32_t depthBuffer) {
  // The depth buffer is set before the resize, so the resize already uses it.
  backend_->SetDepthBuffer(depthBuffer);
  // The desktop keeps its mode: the window covers the screen and the back buffer takes the
  // chosen mode's size.
  if (window_ != nullptr) window_->SetFullScreen(true);
  ResizeDevice(width, height);
  windowed_ = false;
}

void Engine::LeaveFullScreen() {
  if (window_ != nullptr) window_->SetFullScreen(false);
  windowed_ = true;
  int32_t unused = 0;
  UpdateWindowSize(unused);
}

void Engine::RefreshAfterModeChange(int32_t settleMs) {
  // Only waits settleMs milliseconds for the display to settle.
  win::Wait(std::chrono::milliseconds(settleMs));
}

// Maps window coordinates, in the form's scale units, to back-buffer pixels: scales them to client
// pixels, removes the picture's offset, and stretches the result to the back buffer. Example:
// picture at x 80, 640 wide, back buffer 640 wide and ratio 1: x 400 becomes 320.
void Engine::WindowToBackBuffer(float& x, float& y) const {
  if (window_ == nullptr || window_->ScaleWidth() <= 0 || window_->ScaleHeight() <= 0) return;
  const win::Window* record = win::WindowFromHandle(reinterpret_cast<void*>(window_->hWnd()));
  const float ratio =
      static_cast<float>(record->clientWidth) / static_cast<float>(window_->ScaleWidth());
  const win::PresentedArea area =
      win::PlacePicture(record->clientWidth, record->clientHeight, width_, height_);
  if (area.width <= 0 || area.height <= 0) return;
  x = (x * ratio - static_cast<float>(area.x)) * static_cast<float>(width_) /
      static_cast<float>(area.width);
  y = (y * ratio - static_cast<float>(area.y)) * static_cast<float>(height_) /
      static_cast<float>(area.height);
}

DrawTarget Engine::CurrentTarget() const {
  // The surface pushed last is the current target.
  if (surfaces_.empty()) return DrawTarget{nullptr, width_, height_};
  EngineRenderSurface* surface = surfaces_.back();
  return DrawTarget{surface, surface->GetWidth(), surface->GetHeight()};
}

CameraView Engine::CurrentCameraView() const {
  const DrawTarget target = CurrentTarget();
  const EngineCamera& camera = target.surface ? target.surface->Camera() : mainCamera_;
  // A target of zero height takes aspect 1 rather than dividing by zero.
  const float aspect = target.height > 0
                           ? static_cast<float>(target.width) / static_cast<float>(target.height)
                           : 1.0f;
  return CameraView{camera.View(), camera.Projection(aspect)};
}

void Engine::UseJoysticks(std::unique_ptr<JoystickSource> source) {
  if (!source) throw EngineError("UseJoysticks: no joystick source");
  joysticks_ = std::move(source);
}

void Engine::PushSurface(EngineRenderSurface& surface) { surfaces_.push_back(&surface); }

// Surfaces pop strictly last in, first out: popping any surface other than the top one throws.
void Engine::PopSurface(EngineRenderSurface& surface) {
  if (surfaces_.empty() || surfaces_.back() != &surface)
    throw EngineError("EndRender without its StartRender");
  surfaces_.pop_back();
}

}  // namespace engine
