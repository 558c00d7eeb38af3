// Windows, device contexts, input and the message queue over the compositor's events.
//
// A top-level window is a wl_surface that becomes an xdg toplevel, framed by libdecor (which takes
// the compositor's own decorations where it offers them and draws a frame with the title
// otherwise), while it is shown. A child window (the OpenGL control) is a desynchronised
// subsurface of its parent: its swaps reach the screen on their own, so a throttled swap never
// waits for a commit of the parent (the known deadlock of synchronised subsurfaces).
// Sizes the program sees are buffer pixels; the compositor speaks in logical units, the two
// differing by the window's scale. The compositor places windows: positions of top-level windows
// are not ours to choose. Everything runs on the one user-interface thread.
#include <libdecor.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/wayland/wayland_internal.h"
#include "platform/window_table.h"
#include "platform/windows_api.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#ifdef TALLIVOX_HAVE_CURSOR_SHAPE
#include "cursor-shape-v1-client-protocol.h"
#endif

namespace platform::wayland {
namespace {

constexpr int kMaxSize = 32767;
// How long showing a top-level window waits for the compositor's first configure.
constexpr int kMapTimeoutMs = 2000;
// The form's face where nothing else draws (the framework's button face).
constexpr std::uint32_t kFaceColour = 0xFFF0F0F0;

struct WindowRecord {
  HWND handle = nullptr;
  HWND parent = nullptr;
  WNDPROC proc = nullptr;
  int x = 0;  // a child's position in its parent, pixels
  int y = 0;
  int width = 0;  // client size as the program sees it, pixels
  int height = 0;
  bool visible = false;
  bool destroying = false;
  std::string title;
  wl_surface* surface = nullptr;
  wl_subsurface* subsurface = nullptr;
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractional = nullptr;
  std::vector<wl_output*> outputs;  // the surface is on these
  // Top-level windows only.
  libdecor_frame* frame = nullptr;  // while shown
  bool configured = false;
  bool active = false;        // the compositor's keyboard focus and activation
  double preferredScale = 0;  // the compositor's latest fractional scale for any surface of the
                              // window; 0 while it sent none
  double scale = 1;           // in force
  RECT suggested{};           // WM_DPICHANGED's rectangle, valid during the call
  wl_buffer* face = nullptr;  // what the surface shows where no child draws
  DeviceContext dc;
  HDC hdc = nullptr;
};

struct Seat {
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_surface* pointerSurface = nullptr;
  std::uint32_t enterSerial = 0;
  double pointerX = 0;  // surface coordinates
  double pointerY = 0;
  WPARAM buttons = 0;  // MK_ flags of the buttons down
  wl_surface* keyboardSurface = nullptr;
  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* keys = nullptr;
  wl_cursor_theme* cursorTheme = nullptr;
  wl_surface* cursorSurface = nullptr;
#ifdef TALLIVOX_HAVE_CURSOR_SHAPE
  wp_cursor_shape_device_v1* cursorShape = nullptr;
#endif
};

struct State : WindowTable<WindowRecord> {
  std::map<wl_surface*, HWND> bySurface;
  DWORD lastTime = 0;
  HWND capture = nullptr;  // the window that took the press under way
  HWND hover = nullptr;    // the window the pointer is over, told WM_MOUSELEAVE when it leaves
  Seat seat;
  bool seatListening = false;
  wl_surface* modalSurface = nullptr;
  std::function<void(const BoxInput&)> boxSink;
};

State& TheState() {
  static State& state = *new State;
  return state;
}

WindowRecord* Lookup(HWND window) {
  return TheState().Lookup(window);
}

WindowRecord* Find(HWND window) {
  return TheState().Find(window);
}

WindowRecord* BySurface(wl_surface* surface) {
  if (surface == nullptr) return nullptr;
  auto& map = TheState().bySurface;
  auto found = map.find(surface);
  return found != map.end() ? Lookup(found->second) : nullptr;
}

WindowRecord* TopLevelOf(WindowRecord* record) {
  while (record != nullptr && record->parent != nullptr) record = Lookup(record->parent);
  return record;
}

int ClampSize(int size) {
  return std::clamp(size, 0, kMaxSize);
}

int Logical(int pixels, double scale) {
  return std::max(1, static_cast<int>(std::lround(pixels / scale)));
}

int Pixels(double logical, double scale) {
  return ClampSize(static_cast<int>(std::lround(logical * scale)));
}

LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return TheState().Deliver(window, message, wParam, lParam);
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  State& state = TheState();
  state.posted.Post(MSG{window, message, wParam, lParam, state.lastTime, POINT{0, 0}});
}

std::vector<HWND> ChildrenOf(HWND window) {
  return TheState().ChildrenOf(window);
}

void CollectSubtree(HWND window, std::vector<HWND>* out) {
  TheState().CollectSubtree(window, out);
}

// --- Buffers of our own drawing.

// A shared-memory buffer of one colour, or nullptr.
wl_buffer* SolidBuffer(int width, int height, std::uint32_t colour) {
  return ShmBuffer(width, height, [&](unsigned char* pixels, int stride) {
    auto* words = reinterpret_cast<std::uint32_t*>(pixels);
    std::fill_n(words, static_cast<std::size_t>(stride / 4) * static_cast<std::size_t>(height),
                colour);
  });
}

// How the surface's buffer maps to logical units: the integer buffer scale where it divides the
// size, else a viewport (made only then: weston 10 shows no subsurface that has a viewport from the
// start). Fractional scales always take the viewport.
void ApplyScaleToSurface(WindowRecord* record, double scale) {
  const int whole = std::max(1, static_cast<int>(std::lround(scale)));
  const int width = std::max(record->width, 1);
  const int height = std::max(record->height, 1);
  const bool viewportNeeded =
      std::fabs(scale - whole) > 1e-6 || width % whole != 0 || height % whole != 0;
  Globals& g = TheGlobals();
  if (viewportNeeded && record->viewport == nullptr && g.viewporter != nullptr)
    record->viewport = wp_viewporter_get_viewport(g.viewporter, record->surface);
  if (viewportNeeded && record->viewport != nullptr) {
    wl_surface_set_buffer_scale(record->surface, 1);
    wp_viewport_set_destination(record->viewport, Logical(width, scale), Logical(height, scale));
    return;
  }
  if (record->viewport != nullptr) wp_viewport_set_destination(record->viewport, -1, -1);
  wl_surface_set_buffer_scale(record->surface, viewportNeeded ? 1 : whole);
}

// The top-level surface's face at its current size.
void CommitFace(WindowRecord* record) {
  const int width = std::max(record->width, 1);
  const int height = std::max(record->height, 1);
  wl_buffer* face = SolidBuffer(width, height, kFaceColour);
  if (face == nullptr) return;
  ApplyScaleToSurface(record, record->scale);
  wl_surface_attach(record->surface, face, 0, 0);
  wl_surface_damage_buffer(record->surface, 0, 0, width, height);
  wl_surface_commit(record->surface);
  if (record->face != nullptr) wl_buffer_destroy(record->face);
  record->face = face;
}

void PlaceChild(WindowRecord* child) {
  WindowRecord* top = TopLevelOf(child);
  const double scale = top != nullptr ? top->scale : 1;
  if (child->subsurface != nullptr) {
    wl_subsurface_set_position(child->subsurface, static_cast<int>(std::lround(child->x / scale)),
                               static_cast<int>(std::lround(child->y / scale)));
  }
  ApplyScaleToSurface(child, scale);
  child->dc.width = std::max(child->width, 1);
  child->dc.height = std::max(child->height, 1);
  ResizeDeviceContext(child->dc);
  // A subsurface's position takes effect with its parent's next commit.
  if (WindowRecord* parent = Lookup(child->parent)) wl_surface_commit(parent->surface);
}

// --- Scale.

// The outputs that the window's surfaces are on, its subsurfaces' included: a compositor that
// tracks what is seen (wlroots' scene) has the top-level surface on no output once the control's
// opaque subsurface covers it.
std::vector<wl_output*> OutputsOf(HWND window) {
  std::vector<HWND> subtree;
  CollectSubtree(window, &subtree);
  std::vector<wl_output*> outputs;
  for (HWND each : subtree)
    if (const WindowRecord* record = Lookup(each))
      outputs.insert(outputs.end(), record->outputs.begin(), record->outputs.end());
  return outputs;
}

double ComputeScale(const WindowRecord* record) {
  if (record->preferredScale > 0) return record->preferredScale;
  const Globals& g = TheGlobals();
  const std::vector<wl_output*> on = OutputsOf(record->handle);
  double scale = 0;
  for (const Output* output : g.outputs) {
    if (std::find(on.begin(), on.end(), output->output) != on.end())
      scale = std::max(scale, OutputScale(*output));
  }
  if (scale == 0 && !g.outputs.empty()) scale = OutputScale(*g.outputs.front());
  return std::max(scale, 1.0);
}

// The top-level window's scale may have changed: WM_DPICHANGED with the size it suggests.
void UpdateScale(WindowRecord* record) {
  const double scale = ComputeScale(record);
  if (std::fabs(scale - record->scale) < 1e-6) return;
  const double old = record->scale;
  record->scale = scale;
  const HWND handle = record->handle;
  record->suggested = RECT{0, 0, Pixels(Logical(record->width, old), scale),
                           Pixels(Logical(record->height, old), scale)};
  const UINT dpi = static_cast<UINT>(std::lround(USER_DEFAULT_SCREEN_DPI * scale));
  Deliver(handle, WM_DPICHANGED, MakeWParam(static_cast<int>(dpi), static_cast<int>(dpi)),
          reinterpret_cast<LPARAM>(&record->suggested));
  record = Lookup(handle);
  if (record == nullptr) return;
  std::vector<HWND> subtree;
  CollectSubtree(handle, &subtree);
  for (HWND window : subtree) {
    WindowRecord* each = Lookup(window);
    if (each == nullptr) continue;
    if (each->parent == nullptr) {
      if (each->configured) CommitFace(each);
    } else {
      PlaceChild(each);
    }
  }
}

void OnSurfaceEnter(void* data, wl_surface*, wl_output* output) {
  auto* record = Lookup(static_cast<HWND>(data));
  if (record == nullptr) return;
  record->outputs.push_back(output);
  if (WindowRecord* top = TopLevelOf(record)) UpdateScale(top);
}
void OnSurfaceLeave(void* data, wl_surface*, wl_output* output) {
  auto* record = Lookup(static_cast<HWND>(data));
  if (record == nullptr) return;
  std::erase(record->outputs, output);
  if (WindowRecord* top = TopLevelOf(record)) UpdateScale(top);
}
// Filled by member: newer libwayland (Debian 13's) adds the preferred-scale events of
// wl_surface version 6, which a compositor bound at version 4 never sends.
wl_surface_listener SurfaceListener() {
  wl_surface_listener listener{};
  listener.enter = OnSurfaceEnter;
  listener.leave = OnSurfaceLeave;
  return listener;
}
const wl_surface_listener kSurfaceListener = SurfaceListener();

// Asked for every surface of a window, since only the ones seen hear of a change (the covered
// top-level surface does not): the latest that any of them heard is the window's.
void OnPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale120) {
  WindowRecord* top = TopLevelOf(Lookup(static_cast<HWND>(data)));
  if (top == nullptr || scale120 == 0) return;
  top->preferredScale = scale120 / 120.0;
  UpdateScale(top);
}
const wp_fractional_scale_v1_listener kFractionalListener = {OnPreferredScale};

// --- The frame (libdecor).

// A top-level window that loses the activation in the middle of a press (the user went to another
// window or workspace) loses the press: its window is told, as Windows ends the capture on such a
// switch, and the release that still comes is no click.
void SetActive(WindowRecord* record, bool active) {
  const bool lost = record->active && !active;
  record->active = active;
  State& state = TheState();
  if (!lost || state.capture == nullptr || TopLevelOf(Lookup(state.capture)) != record) return;
  Post(state.capture, WM_CAPTURECHANGED, 0, 0);
  state.capture = nullptr;
}

void OnConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  const HWND handle = static_cast<HWND>(data);
  WindowRecord* record = Lookup(handle);
  if (record == nullptr || record->frame != frame) return;
  libdecor_window_state windowState = LIBDECOR_WINDOW_STATE_NONE;
  if (libdecor_configuration_get_window_state(configuration, &windowState))
    SetActive(record, (windowState & LIBDECOR_WINDOW_STATE_ACTIVE) != 0);
  int width = 0;
  int height = 0;
  // No size from the compositor: the window keeps the one the program gave it.
  if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height) ||
      width <= 0 || height <= 0) {
    width = Logical(record->width, record->scale);
    height = Logical(record->height, record->scale);
  }
  libdecor_state* state = libdecor_state_new(width, height);
  libdecor_frame_commit(frame, state, configuration);
  libdecor_state_free(state);
  const int pixelWidth = Pixels(width, record->scale);
  const int pixelHeight = Pixels(height, record->scale);
  const bool resized = pixelWidth != record->width || pixelHeight != record->height;
  // A size of the program's that the logical units cannot carry exactly stays as it is.
  if (resized && (Logical(record->width, record->scale) != width ||
                  Logical(record->height, record->scale) != height)) {
    record->width = pixelWidth;
    record->height = pixelHeight;
    Post(handle, WM_SIZE, 0, MakeLParam(record->width, record->height));
  }
  CommitFace(record);
  record->configured = true;
  Post(handle, WM_PAINT, 0, 0);
}

void OnFrameClose(libdecor_frame*, void* data) {
  QueueClose(static_cast<HWND>(data));
}

void OnFrameCommit(libdecor_frame*, void* data) {
  if (WindowRecord* record = Lookup(static_cast<HWND>(data))) wl_surface_commit(record->surface);
}

void OnDismissPopup(libdecor_frame*, const char*, void*) {}

libdecor_frame_interface FrameInterface() {
  libdecor_frame_interface interface {};
  interface.configure = OnConfigure;
  interface.close = OnFrameClose;
  interface.commit = OnFrameCommit;
  interface.dismiss_popup = OnDismissPopup;
  return interface;
}
libdecor_frame_interface kFrameInterface = FrameInterface();

void ShowTopLevel(WindowRecord* record) {
  Globals& g = TheGlobals();
  const HWND handle = record->handle;
  record->configured = false;
  record->frame = libdecor_decorate(g.decor, record->surface, &kFrameInterface, handle);
  if (record->frame == nullptr) return;
  libdecor_frame_set_app_id(record->frame, TALLIVOX_APP_ID);
  libdecor_frame_set_title(record->frame, record->title.c_str());
  libdecor_frame_map(record->frame);
  // Shown once the compositor has configured it, so that a paint that follows is seen.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMapTimeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    record = Lookup(handle);
    if (record == nullptr || record->configured) return;
    if (!DispatchMainQueue(50)) return;
  }
}

void HideTopLevel(WindowRecord* record) {
  if (record->frame == nullptr) return;
  SetActive(record, false);
  libdecor_frame_unref(record->frame);
  record->frame = nullptr;
  record->configured = false;
  wl_surface_attach(record->surface, nullptr, 0, 0);
  wl_surface_commit(record->surface);
}

// --- Input.

WPARAM ModifierFlags() {
  const Seat& seat = TheState().seat;
  WPARAM flags = seat.buttons;
  if (seat.keys != nullptr) {
    if (xkb_state_mod_name_is_active(seat.keys, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0)
      flags |= MK_SHIFT;
    if (xkb_state_mod_name_is_active(seat.keys, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0)
      flags |= MK_CONTROL;
  }
  return flags;
}

// The window the pointer's events go to, or nullptr for a surface that is not a window of ours
// (a frame's) and for every window but the box while a box is up.
WindowRecord* PointerWindow(BoxInput::Kind kind) {
  State& state = TheState();
  if (state.modalSurface != nullptr) {
    if (state.seat.pointerSurface == state.modalSurface && state.boxSink) {
      BoxInput input;
      input.kind = kind;
      input.x = state.seat.pointerX;
      input.y = state.seat.pointerY;
      state.boxSink(input);
    }
    return nullptr;
  }
  WindowRecord* record = BySurface(state.seat.pointerSurface);
  return record != nullptr && !record->destroying ? record : nullptr;
}

// Where a pointer event goes, with the point in that window's client pixels.
struct PointerTarget {
  WindowRecord* record = nullptr;
  LPARAM position = 0;
};

// The deepest shown child of `record` whose rectangle holds (x, y), the point moved into it. A
// child with no drawing of its own (a framework control) has no surface the compositor shows, so
// its parent's surface gets its input.
WindowRecord* ChildAt(WindowRecord* record, int* x, int* y) {
  for (;;) {
    WindowRecord* hit = nullptr;
    for (HWND handle : ChildrenOf(record->handle)) {
      WindowRecord* child = Lookup(handle);
      if (child != nullptr && child->visible && !child->destroying && *x >= child->x &&
          *y >= child->y && *x < child->x + child->width && *y < child->y + child->height)
        hit = child;  // the last made is on top
    }
    if (hit == nullptr) return record;
    *x -= hit->x;
    *y -= hit->y;
    record = hit;
  }
}

// The window that has the capture, when it is the surface's window or one of its children (the
// compositor sends a press's moves and release to the surface that took it), else the window
// under the pointer.
PointerTarget TargetOf(WindowRecord* surfaceWindow) {
  const WindowRecord* top = TopLevelOf(surfaceWindow);
  const double scale = top != nullptr ? top->scale : 1;
  const State& state = TheState();
  int x = static_cast<int>(std::floor(state.seat.pointerX * scale));
  int y = static_cast<int>(std::floor(state.seat.pointerY * scale));
  if (WindowRecord* captured = Lookup(state.capture);
      captured != nullptr && !captured->destroying) {
    int cx = x, cy = y;
    WindowRecord* up = captured;
    for (; up != nullptr && up != surfaceWindow; up = Lookup(up->parent)) {
      cx -= up->x;
      cy -= up->y;
    }
    if (up != nullptr) return PointerTarget{captured, MakeLParam(cx, cy)};
  }
  WindowRecord* record = ChildAt(surfaceWindow, &x, &y);
  return PointerTarget{record, MakeLParam(x, y)};
}

// The pointer is now over `window` (nullptr: none of ours): the window it left is told.
void Hover(HWND window) {
  State& state = TheState();
  if (state.hover == window) return;
  if (state.hover != nullptr && Lookup(state.hover) != nullptr)
    Post(state.hover, WM_MOUSELEAVE, 0, 0);
  state.hover = window;
}

// A move to `target`; the hover follows the pointer while no press holds it.
void PostMove(const PointerTarget& target, std::uint32_t time) {
  State& state = TheState();
  if (state.capture == nullptr) Hover(target.record->handle);
  // A move right behind another of the same window folds into it, as on Windows.
  MSG* latest = state.posted.Latest();
  if (latest != nullptr && latest->message == WM_MOUSEMOVE &&
      latest->hwnd == target.record->handle) {
    latest->lParam = target.position;
    latest->wParam = ModifierFlags();
    latest->time = time;
    return;
  }
  Post(target.record->handle, WM_MOUSEMOVE, ModifierFlags(), target.position);
}

void SetCursor(std::uint32_t serial) {
  Seat& seat = TheState().seat;
  Globals& g = TheGlobals();
#ifdef TALLIVOX_HAVE_CURSOR_SHAPE
  if (g.cursorShape != nullptr) {
    if (seat.cursorShape == nullptr)
      seat.cursorShape = wp_cursor_shape_manager_v1_get_pointer(g.cursorShape, seat.pointer);
    wp_cursor_shape_device_v1_set_shape(seat.cursorShape, serial,
                                        WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_DEFAULT);
    return;
  }
#endif
  // The desktop's cursor theme (XCURSOR_THEME and XCURSOR_SIZE, as every toolkit reads them).
  if (seat.cursorTheme == nullptr) {
    int size = 24;
    // Read on the one thread; nothing in the program sets the environment.
    const char* wanted = std::getenv("XCURSOR_SIZE");  // NOLINT(concurrency-mt-unsafe)
    if (wanted != nullptr) {
      const int parsed = std::atoi(wanted);
      if (parsed > 0 && parsed <= 256) size = parsed;
    }
    const char* theme = std::getenv("XCURSOR_THEME");  // NOLINT(concurrency-mt-unsafe)
    seat.cursorTheme = wl_cursor_theme_load(theme, size, g.shm);
  }
  if (seat.cursorTheme == nullptr) return;
  wl_cursor* cursor = wl_cursor_theme_get_cursor(seat.cursorTheme, "left_ptr");
  if (cursor == nullptr) cursor = wl_cursor_theme_get_cursor(seat.cursorTheme, "default");
  if (cursor == nullptr || cursor->image_count == 0) return;
  wl_cursor_image* image = cursor->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (buffer == nullptr) return;
  if (seat.cursorSurface == nullptr)
    seat.cursorSurface = wl_compositor_create_surface(g.compositor);
  wl_pointer_set_cursor(seat.pointer, serial, seat.cursorSurface,
                        static_cast<std::int32_t>(image->hotspot_x),
                        static_cast<std::int32_t>(image->hotspot_y));
  wl_surface_attach(seat.cursorSurface, buffer, 0, 0);
  wl_surface_damage(seat.cursorSurface, 0, 0, static_cast<std::int32_t>(image->width),
                    static_cast<std::int32_t>(image->height));
  wl_surface_commit(seat.cursorSurface);
}

void OnPointerEnter(void*, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                    wl_fixed_t y) {
  State& state = TheState();
  state.seat.pointerSurface = surface;
  state.seat.enterSerial = serial;
  state.seat.pointerX = wl_fixed_to_double(x);
  state.seat.pointerY = wl_fixed_to_double(y);
  // Frames draw their own cursors over their own surfaces.
  if (BySurface(surface) == nullptr && surface != state.modalSurface) return;
  SetCursor(serial);
  if (WindowRecord* record = PointerWindow(BoxInput::kMove))
    PostMove(TargetOf(record), state.lastTime);
}

void OnPointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface* surface) {
  State& state = TheState();
  if (surface == state.seat.pointerSurface) {
    if (PointerWindow(BoxInput::kLeave) != nullptr) Hover(nullptr);
  }
  state.seat.pointerSurface = nullptr;
}

void OnPointerMotion(void*, wl_pointer*, std::uint32_t time, wl_fixed_t x, wl_fixed_t y) {
  State& state = TheState();
  state.seat.pointerX = wl_fixed_to_double(x);
  state.seat.pointerY = wl_fixed_to_double(y);
  state.lastTime = time;
  if (WindowRecord* record = PointerWindow(BoxInput::kMove)) PostMove(TargetOf(record), time);
}

void OnPointerButton(void*, wl_pointer*, std::uint32_t, std::uint32_t time, std::uint32_t button,
                     std::uint32_t buttonState) {
  State& state = TheState();
  state.lastTime = time;
  const bool press = buttonState == WL_POINTER_BUTTON_STATE_PRESSED;
  WPARAM flag = 0;
  UINT message = 0;
  switch (button) {
    case BTN_LEFT:
      flag = MK_LBUTTON;
      message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      break;
    case BTN_RIGHT:
      flag = MK_RBUTTON;
      message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      break;
    case BTN_MIDDLE:
      flag = MK_MBUTTON;
      message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      break;
    default:
      return;
  }
  const WPARAM before = state.seat.buttons;
  state.seat.buttons = press ? (before | flag) : (before & ~flag);
  const bool boxUp = state.modalSurface != nullptr;
  // Only the left button works the box.
  if (boxUp && button != BTN_LEFT) return;
  WindowRecord* record = PointerWindow(press ? BoxInput::kPress : BoxInput::kRelease);
  if (boxUp || record == nullptr) return;
  const PointerTarget target = TargetOf(record);
  if (press && before == 0) state.capture = target.record->handle;
  if (!press && state.seat.buttons == 0) state.capture = nullptr;
  Post(target.record->handle, message, ModifierFlags(), target.position);
}

void OnPointerAxis(void*, wl_pointer*, std::uint32_t time, std::uint32_t axis, wl_fixed_t value) {
  if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
  State& state = TheState();
  state.lastTime = time;
  WindowRecord* record = PointerWindow(BoxInput::kMove);
  if (record == nullptr) return;
  // Ten units are one notch of a wheel; down is positive here and negative on Windows.
  const int delta = static_cast<int>(std::lround(-wl_fixed_to_double(value) * 12));
  if (delta == 0) return;
  const PointerTarget target = TargetOf(record);
  Post(target.record->handle, WM_MOUSEWHEEL, MakeWParam(static_cast<int>(ModifierFlags()), delta),
       target.position);
}

void OnPointerFrame(void*, wl_pointer*) {}
void OnPointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void OnPointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void OnPointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

// Assigned by name: later versions of the protocol add members at the end.
wl_pointer_listener PointerListener() {
  wl_pointer_listener listener{};
  listener.enter = OnPointerEnter;
  listener.leave = OnPointerLeave;
  listener.motion = OnPointerMotion;
  listener.button = OnPointerButton;
  listener.axis = OnPointerAxis;
  listener.frame = OnPointerFrame;
  listener.axis_source = OnPointerAxisSource;
  listener.axis_stop = OnPointerAxisStop;
  listener.axis_discrete = OnPointerAxisDiscrete;
  return listener;
}
const wl_pointer_listener kPointerListener = PointerListener();

void OnKeymap(void*, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
  Seat& seat = TheState().seat;
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    close(fd);
    return;
  }
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return;
  if (seat.xkb == nullptr) seat.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap =
      seat.xkb != nullptr
          ? xkb_keymap_new_from_buffer(seat.xkb, static_cast<const char*>(map),
                                       strnlen(static_cast<const char*>(map), size),
                                       XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
          : nullptr;
  munmap(map, size);
  if (keymap == nullptr) return;
  if (seat.keys != nullptr) xkb_state_unref(seat.keys);
  if (seat.keymap != nullptr) xkb_keymap_unref(seat.keymap);
  seat.keymap = keymap;
  seat.keys = xkb_state_new(keymap);
}

void OnKeyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
  TheState().seat.keyboardSurface = surface;
}

void OnKeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface* surface) {
  Seat& seat = TheState().seat;
  if (seat.keyboardSurface == surface) seat.keyboardSurface = nullptr;
}

WPARAM VirtualKey(xkb_keysym_t key) {
  if (key == XKB_KEY_Return || key == XKB_KEY_KP_Enter) return VK_RETURN;
  if (key == XKB_KEY_Escape) return VK_ESCAPE;
  if (key == XKB_KEY_space || key == XKB_KEY_KP_Space) return VK_SPACE;
  if (key >= XKB_KEY_a && key <= XKB_KEY_z) return 'A' + (key - XKB_KEY_a);
  if (key >= XKB_KEY_A && key <= XKB_KEY_Z) return 'A' + (key - XKB_KEY_A);
  if (key >= XKB_KEY_0 && key <= XKB_KEY_9) return '0' + (key - XKB_KEY_0);
  return 0;
}

void OnKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key,
           std::uint32_t keyState) {
  State& state = TheState();
  Seat& seat = state.seat;
  if (keyState != WL_KEYBOARD_KEY_STATE_PRESSED || seat.keys == nullptr) return;
  state.lastTime = time;
  // Evdev codes are 8 below X's keycodes, which xkbcommon takes.
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(seat.keys, key + 8);
  if (state.modalSurface != nullptr) {
    if (seat.keyboardSurface == state.modalSurface && state.boxSink) {
      BoxInput input;
      input.kind = BoxInput::kKey;
      input.keysym = sym;
      state.boxSink(input);
    }
    return;
  }
  WindowRecord* record = TopLevelOf(BySurface(seat.keyboardSurface));
  const WPARAM virtualKey = VirtualKey(sym);
  if (record == nullptr || record->destroying || virtualKey == 0) return;
  Post(record->handle, WM_KEYDOWN, virtualKey, 1);
}

void OnModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                 std::uint32_t locked, std::uint32_t group) {
  Seat& seat = TheState().seat;
  if (seat.keys != nullptr)
    xkb_state_update_mask(seat.keys, depressed, latched, locked, 0, 0, group);
}

void OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                                OnKey,    OnModifiers,     OnRepeatInfo};

// A device the seat lost is released where the seat can say so (version 3 on), so that the
// compositor frees its side too; older seats only know the client's destroy.
void ReleasePointer(wl_pointer* pointer) {
  if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
    wl_pointer_release(pointer);
  } else {
    wl_pointer_destroy(pointer);
  }
}
void ReleaseKeyboard(wl_keyboard* keyboard) {
  if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(keyboard);
  } else {
    wl_keyboard_destroy(keyboard);
  }
}

void OnCapabilities(void*, wl_seat* seat, std::uint32_t capabilities) {
  Seat& ours = TheState().seat;
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (pointer && ours.pointer == nullptr) {
    ours.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(ours.pointer, &kPointerListener, nullptr);
  } else if (!pointer && ours.pointer != nullptr) {
#ifdef TALLIVOX_HAVE_CURSOR_SHAPE
    if (ours.cursorShape != nullptr) wp_cursor_shape_device_v1_destroy(ours.cursorShape);
    ours.cursorShape = nullptr;
#endif
    ReleasePointer(ours.pointer);
    ours.pointer = nullptr;
    ours.pointerSurface = nullptr;
  }
  if (keyboard && ours.keyboard == nullptr) {
    ours.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(ours.keyboard, &kKeyboardListener, nullptr);
  } else if (!keyboard && ours.keyboard != nullptr) {
    ReleaseKeyboard(ours.keyboard);
    ours.keyboard = nullptr;
    ours.keyboardSurface = nullptr;
  }
}

void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

}  // namespace

void ListenToSeat() {
  State& state = TheState();
  wl_seat* seat = TheGlobals().seat;
  if (state.seatListening || seat == nullptr) return;
  state.seatListening = true;
  wl_seat_add_listener(seat, &kSeatListener, nullptr);
}

namespace {

bool TakeLostConnectionQuit(MSG* msg) {
  State& state = TheState();
  return state.posted.TakeLostConnectionQuit(ConnectionLost(), msg, state.lastTime, POINT{0, 0});
}

}  // namespace

// --- Hooks for the WGL code, the box and tests.

wl_surface* SurfaceOf(HWND window) {
  WindowRecord* record = Lookup(window);
  return record != nullptr ? record->surface : nullptr;
}

xdg_toplevel* ToplevelOf(HWND window) {
  WindowRecord* record = Lookup(window);
  return record != nullptr && record->frame != nullptr
             ? libdecor_frame_get_xdg_toplevel(record->frame)
             : nullptr;
}

libdecor_frame* FrameOf(HWND window) {
  WindowRecord* record = TopLevelOf(Lookup(window));
  return record != nullptr ? record->frame : nullptr;
}

HWND TopLevelOrigin(HWND window, POINT* origin, std::string* title) {
  WindowRecord* record = Lookup(window);
  POINT sum{0, 0};
  for (; record != nullptr && record->parent != nullptr; record = Lookup(record->parent)) {
    sum.x += record->x;
    sum.y += record->y;
  }
  if (record == nullptr) return nullptr;
  if (origin != nullptr) *origin = sum;
  if (title != nullptr) *title = record->title;
  return record->handle;
}

void QueueClose(HWND window) {
  if (WindowRecord* record = Lookup(window); record != nullptr && !record->destroying)
    Post(window, WM_CLOSE, 0, 0);
}

double ScaleOf(HWND window) {
  WindowRecord* record = TopLevelOf(Lookup(window));
  return record != nullptr ? record->scale : 1;
}

void RescaleWindows() {
  // Handles first: a window's WM_DPICHANGED may create or destroy windows.
  std::vector<HWND> tops;
  for (const auto& [handle, record] : TheState().windows)
    if (record->parent == nullptr && !record->destroying) tops.push_back(handle);
  for (HWND handle : tops)
    if (WindowRecord* record = Lookup(handle)) UpdateScale(record);
}

bool QuitQueued() {
  const State& state = TheState();
  return state.posted.QuitQueued(ConnectionLost());
}

void SetModalSurface(wl_surface* surface, std::function<void(const BoxInput&)> sink) {
  State& state = TheState();
  state.modalSurface = surface;
  state.boxSink = std::move(sink);
}

void TakeCaptureForBox() {
  State& state = TheState();
  const HWND lost = state.capture;
  state.capture = nullptr;
  if (lost != nullptr) Deliver(lost, WM_CAPTURECHANGED, 0, 0);
}

// --- Windows.

HWND WaylandBackend::CreateWindowEx(const WindowCreateParams& params) {
  if (Connection() == nullptr) {
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  Globals& g = TheGlobals();
  WindowRecord* parent = nullptr;
  if (params.parent != nullptr) {
    parent = Find(params.parent);
    if (parent == nullptr) return nullptr;
  }
  wl_surface* surface = wl_compositor_create_surface(g.compositor);
  if (surface == nullptr) {
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  State& state = TheState();
  auto record = std::make_unique<WindowRecord>();
  WindowRecord* window = record.get();
  window->handle = state.NewHandle();
  window->parent = params.parent;
  window->proc = params.proc;
  window->x = params.x;
  window->y = params.y;
  window->width = ClampSize(params.width);
  window->height = ClampSize(params.height);
  window->title = params.caption;
  window->surface = surface;
  // Everything we draw is opaque: the compositor need not blend what lies beneath.
  if (wl_region* opaque = wl_compositor_create_region(g.compositor)) {
    wl_region_add(opaque, 0, 0, kMaxSize, kMaxSize);
    wl_surface_set_opaque_region(surface, opaque);
    wl_region_destroy(opaque);
  }
  wl_surface_add_listener(surface, &kSurfaceListener, window->handle);
  if (g.fractionalScale != nullptr && g.viewporter != nullptr) {
    window->fractional =
        wp_fractional_scale_manager_v1_get_fractional_scale(g.fractionalScale, surface);
    wp_fractional_scale_v1_add_listener(window->fractional, &kFractionalListener, window->handle);
  }
  if (parent != nullptr) {
    window->subsurface = wl_subcompositor_get_subsurface(g.subcompositor, surface, parent->surface);
    wl_subsurface_set_desync(window->subsurface);
  } else {
    window->scale = ComputeScale(window);
  }
  window->dc.owner = window->handle;
  window->dc.surface = surface;
  window->dc.width = std::max(window->width, 1);
  window->dc.height = std::max(window->height, 1);
  window->hdc = RegisterDeviceContext(&window->dc);
  const HWND handle = window->handle;
  state.bySurface[surface] = handle;
  state.windows.emplace(handle, std::move(record));
  if (parent != nullptr) PlaceChild(window);

  Deliver(handle, WM_CREATE, 0, 0);
  window = Lookup(handle);
  if (window == nullptr) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  Deliver(handle, WM_SIZE, 0, MakeLParam(window->width, window->height));
  window = Lookup(handle);
  if (window == nullptr) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if ((params.style & WS_VISIBLE) != 0 && !window->visible) ShowWindow(handle, SW_SHOW);
  return handle;
}

BOOL WaylandBackend::DestroyWindow(HWND window) {
  State& state = TheState();
  return state.Destroy(window, [&](const std::vector<HWND>& subtree) {
    if (std::find(subtree.begin(), subtree.end(), state.capture) != subtree.end())
      state.capture = nullptr;
    if (std::find(subtree.begin(), subtree.end(), state.hover) != subtree.end())
      state.hover = nullptr;
    // Children first: a subsurface goes before the surface it belongs to.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
      WindowRecord* gone = Lookup(*it);
      UnregisterDeviceContext(gone->hdc);
      state.bySurface.erase(gone->surface);
      if (state.seat.pointerSurface == gone->surface) state.seat.pointerSurface = nullptr;
      if (state.seat.keyboardSurface == gone->surface) state.seat.keyboardSurface = nullptr;
      if (gone->frame != nullptr) libdecor_frame_unref(gone->frame);
      if (gone->fractional != nullptr) wp_fractional_scale_v1_destroy(gone->fractional);
      if (gone->viewport != nullptr) wp_viewport_destroy(gone->viewport);
      if (gone->subsurface != nullptr) wl_subsurface_destroy(gone->subsurface);
      wl_surface_destroy(gone->surface);
      if (gone->face != nullptr) wl_buffer_destroy(gone->face);
    }
    if (wl_display* display = Connection()) wl_display_flush(display);
  });
}

BOOL WaylandBackend::ShowWindow(HWND window, int command) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return FALSE;
  const BOOL wasVisible = record->visible ? TRUE : FALSE;
  const bool show = command != SW_HIDE;
  if (show == record->visible || Connection() == nullptr) return wasVisible;
  record->visible = show;
  if (record->parent == nullptr) {
    if (show) {
      ShowTopLevel(record);
    } else {
      HideTopLevel(record);
    }
  } else if (!show) {
    // A subsurface without a buffer is not shown; its next swap brings one back.
    wl_surface_attach(record->surface, nullptr, 0, 0);
    wl_surface_commit(record->surface);
  }
  if (wl_display* display = Connection()) wl_display_flush(display);
  return wasVisible;
}

BOOL WaylandBackend::SetWindowText(HWND window, const std::string& utf8) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return FALSE;
  record->title = utf8;
  // One request, no round trip: the caption changes once a second.
  if (record->frame != nullptr) libdecor_frame_set_title(record->frame, utf8.c_str());
  return TRUE;
}

BOOL WaylandBackend::GetClientRect(HWND window, RECT* rect) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return FALSE;
  if (rect == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = RECT{0, 0, record->width, record->height};
  return TRUE;
}

BOOL WaylandBackend::MoveWindow(HWND window, int x, int y, int width, int height) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return FALSE;
  width = ClampSize(width);
  height = ClampSize(height);
  const bool resized = width != record->width || height != record->height;
  record->width = width;
  record->height = height;
  record->x = x;
  record->y = y;
  record->dc.width = std::max(width, 1);
  record->dc.height = std::max(height, 1);
  if (Connection() != nullptr) {
    if (record->parent != nullptr) {
      PlaceChild(record);
    } else if (record->frame != nullptr && record->configured && resized) {
      // The compositor may still have the last word, with a configure of its own.
      libdecor_state* state =
          libdecor_state_new(Logical(width, record->scale), Logical(height, record->scale));
      libdecor_frame_commit(record->frame, state, nullptr);
      libdecor_state_free(state);
      CommitFace(record);
    }
  }
  if (resized) Deliver(window, WM_SIZE, 0, MakeLParam(width, height));
  return TRUE;
}

BOOL WaylandBackend::SetWindowBounds(HWND window, const RECT& bounds) {
  return MoveWindow(window, bounds.left, bounds.top, bounds.right - bounds.left,
                    bounds.bottom - bounds.top);
}

HDC WaylandBackend::GetDC(HWND window) {
  return TheState().GetDC(window);
}

int WaylandBackend::ReleaseDC(HWND window, HDC dc) {
  return TheState().ReleaseDC(window, dc);
}

BOOL WaylandBackend::RedrawWindow(HWND window) {
  return TheState().RedrawWindow(window);
}

LRESULT WaylandBackend::SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return TheState().SendMessage(window, message, wParam, lParam);
}

// --- Message queue.

BOOL WaylandBackend::PeekMessage(MSG* msg) {
  if (msg == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  State& state = TheState();
  if (state.posted.Empty() && Connection() != nullptr) DispatchMainQueue(0);
  if (state.posted.Take(msg)) return TRUE;
  return TakeLostConnectionQuit(msg) ? TRUE : FALSE;
}

BOOL WaylandBackend::WaitMessage() {
  State& state = TheState();
  for (;;) {
    if (state.posted.Waiting(ConnectionLost())) return TRUE;
    if (Connection() == nullptr) {
      ::SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    DispatchMainQueue(-1);
  }
}

LRESULT WaylandBackend::DispatchMessage(const MSG* msg) {
  return TheState().DispatchMessage(msg);
}

void WaylandBackend::PostQuitMessage(int exitCode) {
  Post(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

}  // namespace platform::wayland
