// The connection to the compositor: its globals, the outputs and their scales, the reading and
// dispatching of its events with bounded waits, a lost connection, and the registry of device
// contexts.
#include <libdecor.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/wayland/wayland_internal.h"
#include "platform/windows_api.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#ifdef TALLIVOX_HAVE_XDG_DIALOG
#include "xdg-dialog-v1-client-protocol.h"
#endif
#ifdef TALLIVOX_HAVE_CURSOR_SHAPE
#include "cursor-shape-v1-client-protocol.h"
#endif

namespace platform::wayland {
namespace {

std::once_flag gOpenOnce;
Globals gGlobals;
bool gOpen = false;
bool gLost = false;
std::string gOpenProblem;

// The compositor checks that we still take our messages: answered whenever events are dispatched,
// by the program's message step and by a box's loop alike.
void OnPing(void*, xdg_wm_base* base, std::uint32_t serial) {
  xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {OnPing};

void OnOutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, const char*, const char*, std::int32_t) {}
void OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                  std::int32_t height, std::int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* output = static_cast<Output*>(data);
  output->width = width;
  output->height = height;
}
// A scale changed while running arrives as the output's scale and then its done: the windows on
// it are scaled again (a compositor without fractional scales sends nothing else).
void OnOutputDone(void*, wl_output*) {
  RescaleWindows();
}
void OnOutputScale(void* data, wl_output*, std::int32_t factor) {
  static_cast<Output*>(data)->scale = std::max(1, factor);
}
void OnOutputName(void*, wl_output*, const char*) {}
void OnOutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                            OnOutputScale,    OnOutputName, OnOutputDescription};

// An output's size in the layout: with its mode, the fractional scale that the compositor gives the
// windows on it, before any surface is there to be told.
void OnLogicalPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void OnLogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  auto* output = static_cast<Output*>(data);
  output->logicalWidth = width;
  output->logicalHeight = height;
}
// A scale changed while running: a window that has no preferred scale yet follows the output's.
void OnLogicalDone(void*, zxdg_output_v1*) {
  RescaleWindows();
}
void OnLogicalName(void*, zxdg_output_v1*, const char*) {}
void OnLogicalDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kLogicalListener = {OnLogicalPosition, OnLogicalSize, OnLogicalDone,
                                                  OnLogicalName, OnLogicalDescription};

void ListenToLayout(Output* output) {
  const Globals& g = gGlobals;
  if (g.xdgOutputs == nullptr || output->logical != nullptr) return;
  output->logical = zxdg_output_manager_v1_get_xdg_output(g.xdgOutputs, output->output);
  zxdg_output_v1_add_listener(output->logical, &kLogicalListener, output);
}

template <class Proxy>
Proxy* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
            std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<Proxy*>(
      wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

void OnGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  Globals& g = gGlobals;
  const std::string_view which(interface);
  if (which == wl_compositor_interface.name) {
    g.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (which == wl_subcompositor_interface.name) {
    g.subcompositor =
        Bind<wl_subcompositor>(registry, name, &wl_subcompositor_interface, version, 1);
  } else if (which == wl_shm_interface.name) {
    g.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (which == wl_seat_interface.name && g.seat == nullptr) {
    g.seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    ListenToSeat();
  } else if (which == xdg_wm_base_interface.name) {
    g.wmBase = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
    xdg_wm_base_add_listener(g.wmBase, &kWmBaseListener, nullptr);
  } else if (which == wp_viewporter_interface.name) {
    g.viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
  } else if (which == wp_fractional_scale_manager_v1_interface.name) {
    g.fractionalScale = Bind<wp_fractional_scale_manager_v1>(
        registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (which == zxdg_output_manager_v1_interface.name) {
    g.xdgOutputs =
        Bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 2);
    // The registry may have named outputs before the manager.
    for (Output* output : g.outputs) ListenToLayout(output);
#ifdef TALLIVOX_HAVE_XDG_DIALOG
  } else if (which == xdg_wm_dialog_v1_interface.name) {
    g.dialog = Bind<xdg_wm_dialog_v1>(registry, name, &xdg_wm_dialog_v1_interface, version, 1);
#endif
#ifdef TALLIVOX_HAVE_CURSOR_SHAPE
  } else if (which == wp_cursor_shape_manager_v1_interface.name) {
    g.cursorShape = Bind<wp_cursor_shape_manager_v1>(
        registry, name, &wp_cursor_shape_manager_v1_interface, version, 1);
#endif
  } else if (which == wl_output_interface.name) {
    auto* output = new Output;
    output->name = name;
    output->output = Bind<wl_output>(registry, name, &wl_output_interface, version, 2);
    wl_output_add_listener(output->output, &kOutputListener, output);
    ListenToLayout(output);
    g.outputs.push_back(output);
  }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t name) {
  auto& outputs = gGlobals.outputs;
  for (auto it = outputs.begin(); it != outputs.end(); ++it) {
    if ((*it)->name != name) continue;
    // The surfaces' lists forget it when they hear that they left it.
    if ((*it)->logical != nullptr) zxdg_output_v1_destroy((*it)->logical);
    wl_output_destroy((*it)->output);
    delete *it;
    outputs.erase(it);
    return;
  }
}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnDecorError(libdecor*, libdecor_error, const char* message) {
  // The frame library cannot go on with this compositor: the program cannot either.
  std::fprintf(stderr, "tallivox: %s\n", message != nullptr ? message : "window frame failed");
  MarkConnectionLost();
}
libdecor_interface DecorInterface() {
  libdecor_interface interface {};
  interface.error = OnDecorError;
  return interface;
}
libdecor_interface kDecorInterface = DecorInterface();

// Whether wl_display_connect has a socket to try: without one it prints an error of its own, and
// the program's one line of a start without any display must stay one line.
bool SocketNamed() {
  // The environment is read on the one thread, and nothing in the program sets it.
  const char* socket = std::getenv("WAYLAND_SOCKET");  // NOLINT(concurrency-mt-unsafe)
  if (socket != nullptr && *socket != '\0') return true;
  const char* name = std::getenv("WAYLAND_DISPLAY");  // NOLINT(concurrency-mt-unsafe)
  if (name != nullptr && name[0] == '/') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe)
  return runtime != nullptr && *runtime != '\0';
}

void Open() {
  if (!SocketNamed()) return;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return;
  Globals& g = gGlobals;
  g.display = display;
  g.registry = wl_display_get_registry(display);
  wl_registry_add_listener(g.registry, &kRegistryListener, nullptr);
  // The globals, then what the bound ones tell at once (outputs' modes and scales).
  bool closed = false;
  for (int trip = 0; trip < 2 && !closed; ++trip) closed = wl_display_roundtrip(display) < 0;
  if (closed) {
    gOpenProblem = "the Wayland compositor closed the connection at once";
  } else if (g.compositor == nullptr || g.subcompositor == nullptr || g.wmBase == nullptr ||
             g.shm == nullptr) {
    gOpenProblem = "the Wayland compositor offers no xdg-shell, subsurfaces or shared memory";
  }
  if (!gOpenProblem.empty()) {
    // A compositor we cannot use is as none: X11 may still serve.
    wl_display_disconnect(display);
    g = Globals{};
    return;
  }
  g.decor = libdecor_new(display, &kDecorInterface);
  gOpen = true;
}

bool Failed(int result) {
  if (result >= 0) return false;
  MarkConnectionLost();
  return true;
}

// Reads the socket once: up to timeoutMs for something to arrive. The read is prepared by the
// caller (wl_display_prepare_read or its queue form).
bool ReadPrepared(wl_display* display, int timeoutMs) {
  if (wl_display_flush(display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display);
    MarkConnectionLost();
    return false;
  }
  pollfd fd{wl_display_get_fd(display), POLLIN, 0};
  const int ready = poll(&fd, 1, timeoutMs);
  if (ready > 0 && (fd.revents & POLLIN) != 0) return !Failed(wl_display_read_events(display));
  wl_display_cancel_read(display);
  if (ready > 0 && (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    MarkConnectionLost();
    return false;
  }
  return true;
}

// Device-context handles are numbers that are never reused.
std::map<HDC, DeviceContext*> gDeviceContexts;
std::uintptr_t gNextDeviceContext = 0x10000;

}  // namespace

wl_display* Connection() {
  std::call_once(gOpenOnce, Open);
  if (gOpen && !gLost && wl_display_get_error(gGlobals.display) != 0) MarkConnectionLost();
  return gOpen && !gLost ? gGlobals.display : nullptr;
}

bool ConnectionLost() {
  return gLost;
}

void MarkConnectionLost() {
  gLost = true;
}

Globals& TheGlobals() {
  return gGlobals;
}

double OutputScale(const Output& output) {
  if (gGlobals.fractionalScale != nullptr && output.logicalWidth > 0 && output.logicalHeight > 0 &&
      output.width > 0 && output.height > 0) {
    // The larger sides, so that a rotated output's mode (still landscape) compares like with like;
    // in 120ths, the fractional-scale protocol's unit.
    const double ratio = static_cast<double>(std::max(output.width, output.height)) /
                         std::max(output.logicalWidth, output.logicalHeight);
    return std::round(ratio * 120) / 120;
  }
  return output.scale;
}

bool DispatchMainQueue(int timeoutMs) {
  wl_display* display = Connection();
  if (display == nullptr) return false;
  while (wl_display_prepare_read(display) != 0) {
    if (Failed(wl_display_dispatch_pending(display))) return false;
  }
  if (!ReadPrepared(display, timeoutMs)) return false;
  return !Failed(wl_display_dispatch_pending(display));
}

bool DispatchQueueUntil(wl_event_queue* queue, const std::function<bool()>& done, int timeoutMs) {
  wl_display* display = Connection();
  if (display == nullptr) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (Failed(wl_display_dispatch_queue_pending(display, queue))) return false;
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    if (wl_display_prepare_read_queue(display, queue) != 0) continue;
    if (!ReadPrepared(display, static_cast<int>(left))) return false;
  }
}

bool WaylandBackend::Ready(std::string& problem) {
  if (Connection() != nullptr) return true;
  if (gLost) {
    problem = "lost the connection to the Wayland compositor";
  } else if (!gOpenProblem.empty()) {
    problem = gOpenProblem;
  } else {
    problem =
        "cannot connect to a Wayland compositor (is WAYLAND_DISPLAY set and the compositor "
        "running?)";
  }
  return false;
}

void WaylandBackend::GetScreenSize(int* width, int* height) {
  const Output* first =
      Connection() != nullptr && !gGlobals.outputs.empty() ? gGlobals.outputs.front() : nullptr;
  if (width != nullptr) *width = first != nullptr ? first->width : 0;
  if (height != nullptr) *height = first != nullptr ? first->height : 0;
}

UINT WaylandBackend::GetDisplayDpi(HWND window) {
  double scale = 1;
  if (window != nullptr) {
    scale = ScaleOf(window);
  } else if (Connection() != nullptr && !gGlobals.outputs.empty()) {
    scale = OutputScale(*gGlobals.outputs.front());
  }
  return static_cast<UINT>(std::lround(USER_DEFAULT_SCREEN_DPI * scale));
}

wl_buffer* ShmBuffer(int width, int height,
                     const std::function<void(unsigned char* pixels, int stride)>& draw) {
  if (Connection() == nullptr || width <= 0 || height <= 0) return nullptr;
  const int stride = width * 4;
  const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  const int fd = memfd_create("tallivox-buffer", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return nullptr;
  }
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  draw(static_cast<unsigned char*>(data), stride);
  munmap(data, size);
  wl_shm_pool* pool = wl_shm_create_pool(gGlobals.shm, fd, static_cast<std::int32_t>(size));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

DeviceContext* LiveDeviceContext(HDC dc) {
  auto found = gDeviceContexts.find(dc);
  return found == gDeviceContexts.end() ? nullptr : found->second;
}

HDC RegisterDeviceContext(DeviceContext* dc) {
  gNextDeviceContext += 0x10;
  HDC handle = reinterpret_cast<HDC>(gNextDeviceContext);
  gDeviceContexts[handle] = dc;
  return handle;
}

void UnregisterDeviceContext(HDC dc) {
  auto found = gDeviceContexts.find(dc);
  if (found == gDeviceContexts.end()) return;
  ForgetDeviceContext(*found->second);
  gDeviceContexts.erase(found);
}

}  // namespace platform::wayland
