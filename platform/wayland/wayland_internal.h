// Private to the Wayland backend's files (and to tests that drive it): the compositor's globals,
// the device contexts, and the few hooks between the window code, the WGL code and the message
// box. It includes the Wayland headers, which the rest of the program never sees.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/wayland/wayland_backend.h"

struct libdecor;
struct libdecor_frame;
struct xdg_toplevel;
struct xdg_wm_base;
struct wp_viewporter;
struct wp_viewport;
struct wp_fractional_scale_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct xdg_wm_dialog_v1;
struct wp_cursor_shape_manager_v1;

namespace platform::wayland {

struct Output {
  wl_output* output = nullptr;
  zxdg_output_v1* logical = nullptr;  // where the compositor offers xdg-output
  std::uint32_t name = 0;             // the registry's
  int scale = 1;
  int width = 0;  // current mode, in pixels
  int height = 0;
  int logicalWidth = 0;  // its size in the layout, from xdg-output
  int logicalHeight = 0;
};

// What the compositor offers, bound once per connection.
struct Globals {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractionalScale = nullptr;
  zxdg_output_manager_v1* xdgOutputs = nullptr;
  xdg_wm_dialog_v1* dialog = nullptr;                 // only where the build and compositor have it
  wp_cursor_shape_manager_v1* cursorShape = nullptr;  // likewise
  libdecor* decor = nullptr;
  std::vector<Output*> outputs;
};
// The globals of the open connection; only after Connection() has answered non-null.
Globals& TheGlobals();
// The scale that a window on `output` is drawn at: where the compositor offers fractional scales,
// the output's mode over its layout size (what it will prefer for the window, known before any
// surface exists), else its integer scale.
double OutputScale(const Output& output);

// The connection is gone: every later call that needs it fails, and the loop gets one WM_QUIT.
void MarkConnectionLost();

// Reads what the compositor has sent and dispatches it on the main queue, waiting up to timeoutMs
// for something to arrive (0: not at all, -1: without end). False once the connection is lost.
bool DispatchMainQueue(int timeoutMs);

// Dispatches `queue` until `done` says so or timeoutMs has passed; events of other queues that
// arrive meanwhile stay queued for their owners. False on a lost connection or timeout.
bool DispatchQueueUntil(wl_event_queue* queue, const std::function<bool()>& done, int timeoutMs);

// A shared-memory buffer (XRGB8888) that `draw` fills, or nullptr.
wl_buffer* ShmBuffer(int width, int height,
                     const std::function<void(unsigned char* pixels, int stride)>& draw);

// One device context per window (every window behaves as CS_OWNDC): what the WGL code keeps of
// the window's surface.
struct DeviceContext {
  HWND owner = nullptr;
  wl_surface* surface = nullptr;
  int width = 1;  // the buffer's size in pixels
  int height = 1;
  int pixelFormat = 0;  // 1-based index of the format set on it; 0 while none is set
  // Set with the pixel format (wayland_egl.cpp).
  void* eglWindow = nullptr;  // wl_egl_window
  void* eglSurface = nullptr;
  int swapInterval = 1;  // EGL's own default
  bool eglIntervalZero = false;
  // Our own frame callback, on a private queue: the pacing of interval 1.
  wl_event_queue* frameQueue = nullptr;
  wl_surface* frameSurface = nullptr;  // the surface's proxy on that queue
  wl_callback* frame = nullptr;        // pending until the compositor says "draw now"
};

DeviceContext* LiveDeviceContext(HDC dc);  // nullptr for a handle that is not live
HDC RegisterDeviceContext(DeviceContext* dc);
void UnregisterDeviceContext(HDC dc);
// The WGL side of a device context whose window is going away (wayland_egl.cpp).
void ForgetDeviceContext(DeviceContext& dc);
// The window's buffer size changed: the EGL window follows at its next swap.
void ResizeDeviceContext(DeviceContext& dc);

// For tests: a window's surface, and a top-level window's xdg_toplevel (nullptr while hidden).
wl_surface* SurfaceOf(HWND window);
xdg_toplevel* ToplevelOf(HWND window);
// For tests: the top-level window that `window` belongs to (nullptr for no live window), with its
// title and `window`'s client origin in it, in pixels.
HWND TopLevelOrigin(HWND window, POINT* origin, std::string* title);
// What a close from the compositor does: WM_CLOSE queued for the top-level window.
void QueueClose(HWND window);

// The scale of the surface that `window` draws on (1 when unknown).
double ScaleOf(HWND window);
// An output's scale may have changed: every top-level window takes its scale again.
void RescaleWindows();

// Listens to the seat's capabilities; called as soon as the seat is bound, since its first ones
// come with the bind's round trip and an event for an object without a listener is dropped: a
// keyboard and pointer there from the start would otherwise never be taken.
void ListenToSeat();

// True while a WM_QUIT waits in the program's queue.
bool QuitQueued();

// The message box's hooks into the seat: while a box's surface is modal, input to every other
// surface of the program is dropped, and the box's own input comes here.
struct BoxInput {
  enum Kind { kMove, kPress, kRelease, kKey, kLeave } kind = kMove;
  double x = 0;  // surface coordinates
  double y = 0;
  std::uint32_t keysym = 0;
};
void SetModalSurface(wl_surface* surface, std::function<void(const BoxInput&)> sink);
// A box takes the pointer: the window that took the press under way gets WM_CAPTURECHANGED.
void TakeCaptureForBox();
// The libdecor frame of a shown top-level window (nullptr otherwise), as a box's parent.
libdecor_frame* FrameOf(HWND window);

}  // namespace platform::wayland
