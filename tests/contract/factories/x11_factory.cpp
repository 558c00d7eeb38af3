// The X11 backend under the contract suite, on the test's Xvfb: the user's actions come from a
// second connection, as a window manager's would.
// GoogleTest (the watchdog's) before Xlib, whose macros (None) would break its declarations.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "../backend_under_test.h"
#include "harness/x_client.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_window_internal.h"
#include "watchdog.h"

namespace {

// The box is looked for from a helper thread with a connection of its own.
const int kXThreads = XInitThreads();

class X11UnderTest : public contract::BackendUnderTest {
 public:
  X11UnderTest() : observer_(XOpenDisplay(nullptr)) {}
  ~X11UnderTest() override {
    Finish();
    if (observer_ != nullptr) XCloseDisplay(observer_);
  }

  platform::Backend& Backend() override { return backend_; }

  void RequestClose(HWND window) override {
    const Window native = platform::x11::TopLevelNativeWindow(window);
    if (observer_ != nullptr && native != 0) x_client::SendCloseRequest(observer_, native);
  }

  void DismissNextBox(const std::string& caption) override {
    Finish();
    caption_ = caption;
    found_ = false;
    ownerNative_ = 0;
    helper_ = std::thread([this, caption] {
      Display* display = XOpenDisplay(nullptr);
      if (display == nullptr) return;
      const Window box = x_client::WaitForViewableWindow(display, caption);
      if (box != 0) {
        Window owner = 0;
        if (XGetTransientForHint(display, box, &owner) != 0) ownerNative_ = owner;
        found_ = true;
        x_client::SendCloseRequest(display, box);
      }
      XCloseDisplay(display);
    });
    // The helper looks for 15 s, and by caption; a box it missed is the watchdog's.
    watchdog_ = std::make_unique<test_support::Watchdog>(
        "the message box \"" + caption + "\" to appear and be dismissed", std::chrono::seconds(20),
        &x_client::CloseProgramMessageBox);
  }

  // Any event for the window wakes the backend's wait; one of no known type stands for nothing.
  std::function<void()> Waker(HWND window) override {
    const Window native = platform::x11::TopLevelNativeWindow(window);
    return [native] {
      Display* display = XOpenDisplay(nullptr);
      if (display == nullptr) return;
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = native;
      event.xclient.message_type = XInternAtom(display, "TALLIVOX_TEST_WAKE", False);
      event.xclient.format = 32;
      XSendEvent(display, native, False, NoEventMask, &event);
      XSync(display, False);
      XCloseDisplay(display);
    };
  }

  // The pointer is warped as a user's move would bring it; the button comes through the XTEST
  // extension, by xdotool.
  void MovePointer(HWND window, int x, int y) override {
    const Window native = platform::x11::TopLevelNativeWindow(window);
    if (observer_ == nullptr || native == 0) return;
    XWarpPointer(observer_, None, native, 0, 0, 0, 0, x, y);
    XSync(observer_, False);
  }
  void LeftButton(bool down) override {
    const int status = std::system(down ? "xdotool mousedown 1" : "xdotool mouseup 1");
    (void)status;
  }

  bool LastBoxOwnedBy(HWND window) const override {
    return ownerNative_ == (window != nullptr ? platform::x11::TopLevelNativeWindow(window) : 0);
  }

  // Another client grabs the keyboard, as a window manager's switcher does: the program's
  // windows see a FocusOut of mode NotifyGrab.
  bool TakeInputElsewhere() override {
    if (observer_ == nullptr) return false;
    const int status = XGrabKeyboard(observer_, DefaultRootWindow(observer_), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    XSync(observer_, False);
    return status == GrabSuccess;
  }
  void GiveInputBack() override {
    if (observer_ == nullptr) return;
    XUngrabKeyboard(observer_, CurrentTime);
    XSync(observer_, False);
  }

  void Finish() override {
    if (!helper_.joinable()) return;
    helper_.join();
    watchdog_.reset();
    if (!found_) ADD_FAILURE() << "the message box \"" << caption_ << "\" never appeared";
  }

 private:
  platform::x11::X11Backend backend_;
  std::string caption_;
  std::atomic<bool> found_{false};
  std::atomic<Window> ownerNative_{0};
  Display* observer_;
  std::thread helper_;
  std::unique_ptr<test_support::Watchdog> watchdog_;
};

const contract::Registration kX11("X11", [] {
  return std::unique_ptr<contract::BackendUnderTest>(new X11UnderTest);
});

}  // namespace
