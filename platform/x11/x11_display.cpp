// The X connection, the error handlers that keep X errors from ending the process, the
// registry of live device contexts, and the screen's size and DPI.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_glx_internal.h"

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

UINT X11Backend::GetDisplayDpi(HWND) {
  Display* display = Connection();
  if (display == nullptr) return USER_DEFAULT_SCREEN_DPI;
  // Desktops publish their scale as Xft.dpi in the resource database on the first screen's root
  // (what xrdb loads). Read afresh, so a form made after a change gets the new value.
  std::string resources;
  TrapXErrors([&] {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, RootWindow(display, 0), XA_RESOURCE_MANAGER, 0, 1L << 20, False,
                           XA_STRING, &type, &format, &items, &after, &data) == Success &&
        type == XA_STRING && format == 8 && data != nullptr) {
      resources.assign(reinterpret_cast<const char*>(data), items);
    }
    if (data != nullptr) XFree(data);
  });
  if (resources.empty()) return USER_DEFAULT_SCREEN_DPI;

  static std::once_flag initialized;
  std::call_once(initialized, XrmInitialize);
  XrmDatabase database = XrmGetStringDatabase(resources.c_str());
  if (database == nullptr) return USER_DEFAULT_SCREEN_DPI;
  char* type = nullptr;
  XrmValue value{};
  double dpi = 0;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) != 0 && value.addr != nullptr)
    dpi = std::strtod(std::string(value.addr, value.size).c_str(), nullptr);
  XrmDestroyDatabase(database);
  // Only a value that scales to sizes an X window can have (a DPI of 0, negative or absurd
  // would not) counts; the rest is as unset.
  if (!(dpi >= 1 && dpi <= 9600)) return USER_DEFAULT_SCREEN_DPI;
  return static_cast<UINT>(std::lround(dpi));
}

}  // namespace platform::x11
