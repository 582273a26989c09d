// Internal to the OpenGL device: one EGL display and OpenGL 2.1 context per device, and on the X11
// platform a second context, sharing its objects, on a thread of its own that shows the device's
// pictures in their windows.
#pragma once

#include "platform/d3d/types.h"

#include <EGL/egl.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace d3d::gl {

class Context {
 public:
  // A window without an X11 id (or none): the surfaceless platform. Otherwise the X11 platform.
  static std::unique_ptr<Context> Create(HWND window, std::string* error);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Makes the context current (with no surface), asking EGL what is current. That question costs
  // a system call in the dispatch library (a check for fork), too much for every draw:
  // KeepCurrent trusts instead what this class last made current on the thread. It is for the
  // draws between checked calls (clears and presents), and holds as long as nothing but this
  // class makes OpenGL contexts current on the thread.
  void MakeCurrent();
  void KeepCurrent();
  // Frames a window's surface waits between presents (0: none, 1: the display's refresh), set
  // on each surface when it is first shown into.
  void SetSwapInterval(int interval) { swapInterval_ = interval; }
  // Shows the texture's picture (width x height texels, rows top down) in the window, at the
  // largest size that keeps its proportions, centred between black bars, once what was drawn
  // into it so far is done. The showing thread does that while this one draws on; the texture
  // must stay as it is until WaitShown. Nothing happens for a window without an X11 id or on the
  // surfaceless platform. The context must be current.
  void Show(HWND window, unsigned texture, int width, int height);
  // Waits until the picture handed to Show last is in its window.
  void WaitShown();

 private:
  Context(EGLDisplay display, EGLConfig config, EGLContext context, EGLContext showContext);
  struct Picture {
    uint64_t window;  // X11 id
    unsigned texture;
    int width;
    int height;
    void* drawn;  // the GLsync fenced after its drawing
  };
  // The showing thread: each picture handed over, until the context goes.
  void ShowPictures();

  EGLDisplay display_;
  EGLConfig config_;
  EGLContext context_;
  uint64_t serial_;  // unique in the process, unlike an address
  int swapInterval_ = 1;
  EGLContext showContext_;  // the showing thread's; EGL_NO_CONTEXT without windows
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Picture> next_;  // handed over and not yet taken
  bool busy_ = false;            // a picture handed over is not yet in its window
  bool ending_ = false;
  std::thread shower_;
};

}  // namespace d3d::gl
