// An X window of the default visual with a registered device context, made the way the window
// code makes them, so the WGL layer can be driven on a real window without the window layer.
// Setting a pixel format of another visual replaces the X window; record().window is the one
// that is current.
// Include after gtest: Xlib's macros (Status, None, Bool) must not reach gtest's headers.
#pragma once

#include <X11/Xlib.h>

#include "control_pixel_format.h"
#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"

namespace platform::x11 {

class TestWindow {
 public:
  explicit TestWindow(int width = 64, int height = 48) {
    display_ = Connection();
    if (display_ == nullptr) return;
    const int screen = DefaultScreen(display_);
    record_.window =
        XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, width, height, 0, 0, 0);
    XMapWindow(display_, record_.window);
    XSync(display_, False);
    record_.visualId = XVisualIDFromVisual(DefaultVisual(display_, screen));
    record_.screen = screen;
    dc_ = RegisterDeviceContext(&record_);
  }
  ~TestWindow() {
    if (dc_ != nullptr) UnregisterDeviceContext(dc_);
    DestroyNative();
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HDC dc() const { return dc_; }
  DeviceContext& record() { return record_; }

  // Destroys the X window but keeps the device context registered, as a stale handle would be.
  void DestroyNative() {
    if (display_ == nullptr || destroyed_) return;
    XDestroyWindow(display_, record_.window);
    XSync(display_, False);
    destroyed_ = true;
  }

 private:
  Display* display_ = nullptr;
  bool destroyed_ = false;
  DeviceContext record_;
  HDC dc_ = nullptr;
};

// Chooses and sets the control's pixel format, then makes a context; nullptr on any failure.
inline HGLRC MakeContextFor(HDC dc) {
  const PIXELFORMATDESCRIPTOR pfd = ControlPixelFormat();
  const int format = ::ChoosePixelFormat(dc, &pfd);
  if (format == 0 || !::SetPixelFormat(dc, format, &pfd)) return nullptr;
  return ::wglCreateContext(dc);
}

// Deletes a context at the end of a test, releasing it first when it is current.
class ContextOwner {
 public:
  explicit ContextOwner(HGLRC rc) : rc_(rc) {}
  ~ContextOwner() {
    if (rc_ == nullptr) return;
    if (::wglGetCurrentContext() == rc_) ::wglMakeCurrent(nullptr, nullptr);
    ::wglDeleteContext(rc_);
  }
  ContextOwner(const ContextOwner&) = delete;
  ContextOwner& operator=(const ContextOwner&) = delete;
  HGLRC get() const { return rc_; }

 private:
  HGLRC rc_;
};

}  // namespace platform::x11
