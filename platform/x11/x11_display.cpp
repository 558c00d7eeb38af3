// The X connection, the error handlers that keep X errors from ending the process, the
// registry of live device contexts, and the screen size.
#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_glx_internal.h"

namespace platform {
Backend& DefaultBackend() {
  static x11::X11Backend backend;
  return backend;
}
}  // namespace platform

namespace platform::x11 {
namespace {

std::once_flag gOpenOnce;
Display* gDisplay = nullptr;
std::atomic<bool> gConnectionLost{false};

// The trap in progress: the first request it covers and the first error seen since.
std::recursive_mutex gTrapMutex;
std::atomic<bool> gTrapping{false};
std::atomic<unsigned long> gTrapFirstRequest{0};
std::atomic<int> gTrappedError{0};

// Errors outside a trap come from requests whose outcome nobody waits for (a drawing call on a
// window that has just gone): they are dropped, as Windows drops GDI errors nobody asks about.
int OnXError(Display*, XErrorEvent* event) {
  if (!gTrapping || event->serial < gTrapFirstRequest) return 0;
  int expected = 0;
  // Keep the first error of a trapped call: later ones are usually its consequences.
  gTrappedError.compare_exchange_strong(expected, event->error_code);
  return 0;
}

// A lost connection cannot be repaired; the display is left alone from then on and every call
// that needs it fails.
int OnXIOError(Display*) {
  gConnectionLost = true;
  return 0;
}

void OnXIOErrorExit(Display*, void*) {
  // Returning keeps the process alive; Xlib has marked the display dead.
}

void Open() {
  // Xlib must be told before its first call that more than one thread may use it.
  XInitThreads();
  gDisplay = XOpenDisplay(nullptr);
  if (gDisplay == nullptr) return;
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  XSetIOErrorExitHandler(gDisplay, OnXIOErrorExit, nullptr);
}

// Device-context handles are numbers that are never reused, so a handle kept after its window is
// gone can never reach a newer window's context.
std::mutex gRegistryMutex;
std::map<HDC, DeviceContext*> gDeviceContexts;
std::uintptr_t gNextDeviceContext = 0x10000;

}  // namespace

_XDisplay* Connection() {
  std::call_once(gOpenOnce, Open);
  return gConnectionLost ? nullptr : gDisplay;
}

bool ConnectionLost() {
  return gConnectionLost;
}

int TrappedXError(void (*call)(void*), void* context) {
  Display* display = Connection();
  std::lock_guard<std::recursive_mutex> lock(gTrapMutex);
  const bool outerTrapping = gTrapping.exchange(true);
  const unsigned long outerFirst = gTrapFirstRequest;
  const int outerError = gTrappedError.exchange(0);
  // Errors that the GLX library makes up on the client side carry the serial of the last request
  // sent, so the trap starts there rather than at the next one.
  if (display != nullptr) gTrapFirstRequest = XNextRequest(display) - 1;
  call(context);
  if (display != nullptr && !gConnectionLost) XSync(display, False);
  int error = gTrappedError.exchange(outerError);
  gTrapFirstRequest = outerFirst;
  gTrapping = outerTrapping;
  if (gConnectionLost) error = kXConnectionLost;
  return error;
}

DeviceContext* LiveDeviceContext(HDC dc) {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  auto found = gDeviceContexts.find(dc);
  return found == gDeviceContexts.end() ? nullptr : found->second;
}

HDC RegisterDeviceContext(DeviceContext* dc) {
  if (dc == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  gNextDeviceContext += 0x10;
  HDC handle = reinterpret_cast<HDC>(gNextDeviceContext);
  gDeviceContexts[handle] = dc;
  return handle;
}

void UnregisterDeviceContext(HDC dc) {
  {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    gDeviceContexts.erase(dc);
  }
  ForgetDeviceContext(dc);
}

void X11Backend::GetScreenSize(int* width, int* height) {
  Display* display = Connection();
  const int screen = display != nullptr ? DefaultScreen(display) : 0;
  if (width != nullptr) *width = display != nullptr ? DisplayWidth(display, screen) : 0;
  if (height != nullptr) *height = display != nullptr ? DisplayHeight(display, screen) : 0;
}

}  // namespace platform::x11
