// EGL set-up of the OpenGL device.
#include "platform/d3d/gl_context.h"

#include <EGL/eglext.h>

#include "platform/d3d/gl_state.h"
#include "platform/win/window.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>

namespace d3d::gl {
namespace {

// The serial of the context this class last made current on this thread; 0 for none.
thread_local uint64_t currentSerial = 0;
constexpr GLuint64 kForever = ~GLuint64{0};  // nanoseconds
std::atomic<uint64_t> lastSerial{0};

std::string EglFailure(const char* step) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%X", static_cast<unsigned>(eglGetError()));
  return std::string(step) + " failed (EGL error " + code + ")";
}

}  // namespace

std::unique_ptr<Context> Context::Create(HWND window, std::string* error) {
  const bool windows = win::NativeWindow(window) != 0;
  // A null native display makes the X11 platform open the default display (DISPLAY). EGL hands
  // out one display per platform, shared by every device on it, so it stays initialised for the
  // life of the process: terminating it would end the other devices' contexts.
  const EGLDisplay display = eglGetPlatformDisplay(
      windows ? EGL_PLATFORM_X11_KHR : EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) {
    *error = windows ? "no EGL display on the X11 platform (is DISPLAY set?)"
                     : "no EGL display on the surfaceless platform";
    return nullptr;
  }
  if (eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
    *error = EglFailure("eglInitialize");
    return nullptr;
  }
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
    *error = EglFailure("eglBindAPI(OpenGL)");
    return nullptr;
  }
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                     windows ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT,
                                     EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (eglChooseConfig(display, configAttributes, &config, 1, &configs) != EGL_TRUE ||
      configs == 0) {
    *error = "no EGL configuration for OpenGL with 8-bit colour";
    return nullptr;
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1,
                                      EGL_NONE};
  const EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) {
    *error = EglFailure("eglCreateContext(OpenGL 2.1)");
    return nullptr;
  }
  if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
    *error = EglFailure("eglMakeCurrent without a surface");
    eglDestroyContext(display, context);
    return nullptr;
  }
  EGLContext showContext = EGL_NO_CONTEXT;
  if (windows) {
    // Blitting a picture into a window takes OpenGL 3.0 or the framebuffer objects of 2.1's
    // extensions; 3.0 is asked for, sharing the device's textures and fences.
    const EGLint showAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                     EGL_NONE};
    showContext = eglCreateContext(display, config, context, showAttributes);
    if (showContext == EGL_NO_CONTEXT) {
      *error = EglFailure("eglCreateContext(OpenGL 3.0, shared, for showing pictures)");
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display, context);
      return nullptr;
    }
  }
  return std::unique_ptr<Context>(new Context(display, config, context, showContext));
}

Context::Context(EGLDisplay display, EGLConfig config, EGLContext context, EGLContext showContext)
    : display_(display),
      config_(config),
      context_(context),
      serial_(++lastSerial),
      showContext_(showContext) {
  currentSerial = serial_;  // Create made it current
  if (showContext_ != EGL_NO_CONTEXT) shower_ = std::thread([this] { ShowPictures(); });
}

Context::~Context() {
  if (shower_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    shower_.join();
    eglDestroyContext(display_, showContext_);
  }
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  currentSerial = 0;
  eglDestroyContext(display_, context_);
}

void Context::MakeCurrent() {
  if (eglGetCurrentContext() != context_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
  }
  currentSerial = serial_;
}

void Context::KeepCurrent() {
  if (currentSerial != serial_) MakeCurrent();
}

// The software rasteriser hands a picture to the X server only once all the work of the context
// that shows it is done, and the server takes it through its socket in pieces. On the drawing
// thread both would hold up the next frame; here the next frame is drawn meanwhile.
void Context::Show(HWND window, unsigned texture, int width, int height) {
  if (!shower_.joinable()) return;
  const uint64_t native = win::NativeWindow(window);
  if (native == 0) return;
  GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
  WaitShown();
  {
    std::lock_guard lock(mutex_);
    next_ = Picture{native, texture, width, height, drawn};
    busy_ = true;
  }
  changed_.notify_all();
}

void Context::WaitShown() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
}

void Context::ShowPictures() {
  std::map<uint64_t, EGLSurface> surfaces;
  GLuint framebuffer = 0;
  for (;;) {
    Picture picture{};
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return next_.has_value() || ending_; });
      if (!next_) break;
      picture = *next_;
      next_.reset();
    }
    auto found = surfaces.find(picture.window);
    const bool made = found == surfaces.end();
    if (made) {
      const auto id = static_cast<EGLNativeWindowType>(picture.window);
      found =
          surfaces.emplace(picture.window, eglCreateWindowSurface(display_, config_, id, nullptr))
              .first;
    }
    const EGLSurface surface = found->second;
    const bool bound = surface != EGL_NO_SURFACE &&
                       eglMakeCurrent(display_, surface, surface, showContext_) == EGL_TRUE;
    if (!bound) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, showContext_);
    // The software rasteriser has no wait of one context's work for another's: the thread waits.
    glClientWaitSync(static_cast<GLsync>(picture.drawn), 0, kForever);
    glDeleteSync(static_cast<GLsync>(picture.drawn));
    if (bound) {
      if (made) eglSwapInterval(display_, swapInterval_);
      if (framebuffer == 0) glGenFramebuffers(1, &framebuffer);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                             picture.texture, 0);
      glReadBuffer(GL_COLOR_ATTACHMENT0);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glDrawBuffer(GL_BACK);
      EGLint width = 0;
      EGLint height = 0;
      eglQuerySurface(display_, surface, EGL_WIDTH, &width);
      eglQuerySurface(display_, surface, EGL_HEIGHT, &height);
      const win::PresentedArea area =
          win::PlacePicture(width, height, picture.width, picture.height);
      if (area.width != width || area.height != height) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      // Rows run top down in the picture and bottom up in a window.
      const GLint top = height - area.y;
      glBlitFramebuffer(0, 0, picture.width, picture.height, area.x, top, area.x + area.width,
                        top - area.height, GL_COLOR_BUFFER_BIT,
                        area.width == picture.width ? GL_NEAREST : GL_LINEAR);
      eglSwapBuffers(display_, surface);
    }
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    changed_.notify_all();
  }
  if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  for (const auto& [window, surface] : surfaces)
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display_, surface);
}

}  // namespace d3d::gl
