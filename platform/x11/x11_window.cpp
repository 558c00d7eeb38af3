// Windows and device contexts over Xlib (the message queue is x11_message_queue.cpp).
//
// Every window is an X window with the screen's default visual, until a pixel format of another
// visual replaces it (ReplaceNativeWindow), and one device context of its own (as with CS_OWNDC).
// Handles are opaque numbers that are never reused, so a stale handle is reported as invalid
// instead of reaching freed memory. All of this runs on the one user-interface thread, like the
// Windows message queue it stands for.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/window_thread.h"
#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_icon.h"
#include "platform/x11/x11_window_internal.h"
#include "platform/x11/x11_window_state.h"

namespace platform::x11 {

// --- The window table, shared with the message queue.

// Never destroyed: device contexts registered from here must not dangle during exit.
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

LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return TheState().Deliver(window, message, wParam, lParam);
}

LRESULT Paint(HWND window) {
  return TheState().Paint(window);
}

namespace {

constexpr long kEventMask = ExposureMask | StructureNotifyMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | KeyPressMask | EnterWindowMask |
                            LeaveWindowMask | FocusChangeMask;

// How long showing a top-level window waits for the server (or a window manager) to map it.
constexpr int kMapTimeoutMs = 2000;

int ClampPosition(int position) {
  return std::clamp(position, -32768, 32767);
}

// The position and size are the program's choice (a form's resource and placement), not the
// user's: the window manager may still apply its own rules to them (USPosition would forbid it).
void SetPositionHints(Display* display, Window native, int x, int y, int width, int height) {
  XSizeHints hints{};
  hints.flags = PPosition | PSize;
  hints.x = x;
  hints.y = y;
  hints.width = static_cast<int>(NativeSize(width));
  hints.height = static_cast<int>(NativeSize(height));
  XSetWMNormalHints(display, native, &hints);
}

// What a desktop expects of a top-level window besides its title, class and size hints: the
// protocols it answers (close, and the ping by which a desktop sees that the program still takes
// its messages), whose window it is (process and machine, so that the desktop can offer to end a
// program that stops answering), that it takes the keyboard focus, that it is an ordinary window,
// and the program's icon.
void SetDesktopProperties(Display* display, Window native) {
  const WindowAtoms& atoms = AtomsOf(display);
  Atom protocols[] = {atoms.wmDeleteWindow, atoms.netWmPing};
  XSetWMProtocols(display, native, protocols, 2);

  // A process number means something only on its machine: the two go together or not at all.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    char* names[] = {host};
    XTextProperty machine{};
    if (XStringListToTextProperty(names, 1, &machine) != 0) {
      XSetWMClientMachine(display, native, &machine);
      XFree(machine.value);
      const long pid = static_cast<long>(getpid());
      XChangeProperty(display, native, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&pid), 1);
    }
  }

  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = 1;
  XSetWMHints(display, native, &hints);

  Atom normal = atoms.netWmWindowTypeNormal;
  XChangeProperty(display, native, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&normal), 1);

  // Format-32 items travel as longs on the client side.
  const std::vector<long> icon(kProgramIcon, kProgramIcon + kProgramIconLength);
  XChangeProperty(display, native, atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(icon.data()),
                  static_cast<int>(icon.size()));
}

struct MapWait {
  Window window;
  unsigned long serial;
};

Bool IsMapNotify(Display*, XEvent* event, XPointer argument) {
  auto* wait = reinterpret_cast<MapWait*>(argument);
  return event->type == MapNotify && event->xmap.window == wait->window &&
                 event->xany.serial >= wait->serial
             ? 1
             : 0;
}

void MapNative(Display* display, WindowRecord* record) {
  MapWait wait{record->native, NextRequest(display)};
  XMapWindow(display, record->native);
  XFlush(display);
  // A top-level window is shown only once the server has mapped it, so that a paint that
  // follows is seen. Children appear with their parent.
  if (record->parent == nullptr) {
    XEvent event;
    WaitForMatchingEvent(display, &event, &IsMapNotify, reinterpret_cast<XPointer>(&wait),
                         kMapTimeoutMs);
  }
}

}  // namespace

// --- Helpers shared with the message box.

const WindowAtoms& AtomsOf(Display* display) {
  static Display* cachedFor = nullptr;
  static WindowAtoms atoms;
  if (cachedFor != display) {
    atoms.wmProtocols = XInternAtom(display, "WM_PROTOCOLS", 0);
    atoms.wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", 0);
    atoms.netWmName = XInternAtom(display, "_NET_WM_NAME", 0);
    atoms.utf8String = XInternAtom(display, "UTF8_STRING", 0);
    atoms.netWmWindowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", 0);
    atoms.netWmWindowTypeDialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", 0);
    atoms.netWmWindowTypeNormal = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NORMAL", 0);
    atoms.netWmState = XInternAtom(display, "_NET_WM_STATE", 0);
    atoms.netWmStateModal = XInternAtom(display, "_NET_WM_STATE_MODAL", 0);
    atoms.netWmPing = XInternAtom(display, "_NET_WM_PING", 0);
    atoms.netWmPid = XInternAtom(display, "_NET_WM_PID", 0);
    atoms.netWmIcon = XInternAtom(display, "_NET_WM_ICON", 0);
    cachedFor = display;
  }
  return atoms;
}

void SetNativeTitle(Display* display, Window window, const std::string& utf8) {
  const WindowAtoms& atoms = AtomsOf(display);
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const int length = static_cast<int>(utf8.size());
  XChangeProperty(display, window, atoms.netWmName, atoms.utf8String, 8, PropModeReplace, bytes,
                  length);
  // WM_NAME is Latin-1 text by the old conventions; a title beyond ASCII goes there as
  // UTF8_STRING, which window managers that ignore _NET_WM_NAME still read.
  const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  XChangeProperty(display, window, XA_WM_NAME, ascii ? XA_STRING : atoms.utf8String, 8,
                  PropModeReplace, bytes, length);
}

Window TopLevelNativeWindow(HWND window) {
  WindowRecord* record = Lookup(window);
  while (record != nullptr && record->parent != nullptr) record = Lookup(record->parent);
  return record != nullptr ? record->native : 0;
}

Window ShownTopLevelNativeWindow(HWND window) {
  WindowRecord* record = Lookup(window);
  while (record != nullptr && record->parent != nullptr) record = Lookup(record->parent);
  return record != nullptr && record->visible ? record->native : 0;
}

bool WaitForMatchingEvent(Display* display, XEvent* event,
                          Bool (*match)(Display*, XEvent*, XPointer), XPointer argument,
                          int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (Connection() != display) return false;  // the connection was lost
    // Looks through the queue and whatever has arrived, without blocking.
    if (XCheckIfEvent(display, event, match, argument)) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    // Short slices: Xlib may already have buffered the awaited event while writing.
    poll(&fd, 1, static_cast<int>(std::min<long long>(left, 50)));
  }
}

// --- A native window of another visual, for a pixel format.

namespace {

// Windows of a visual other than the screen's default need a colormap of that visual: one per
// visual, kept while the connection lasts.
Colormap ColormapFor(Display* display, int screen, Visual* visual) {
  if (visual == DefaultVisual(display, screen)) return DefaultColormap(display, screen);
  static std::map<VisualID, Colormap> colormaps;
  auto found = colormaps.find(visual->visualid);
  if (found != colormaps.end()) return found->second;
  const Colormap colormap =
      XCreateColormap(display, RootWindow(display, screen), visual, AllocNone);
  colormaps.emplace(visual->visualid, colormap);
  return colormap;
}

// Title, class, protocols, size hints and whatever else the window carries, but not the state
// that a window manager keeps on it.
void CopyProperties(Display* display, Window from, Window to) {
  int count = 0;
  Atom* names = XListProperties(display, from, &count);
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  for (int i = 0; i < count; ++i) {
    if (names[i] == wmState) continue;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, from, names[i], 0, 1L << 20, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        type != 0) {
      XChangeProperty(display, to, names[i], type, format, PropModeReplace, data,
                      static_cast<int>(items));
    }
    if (data != nullptr) XFree(data);
  }
  if (names != nullptr) XFree(names);
}

}  // namespace

namespace {

// What the replacement copies of the window it replaces.
struct OldWindow {
  XWindowAttributes attributes{};
  Window root = 0;
  Window treeParent = 0;  // a window manager's frame, for a top-level window it manages
  Window* children = nullptr;
  unsigned childCount = 0;
  ~OldWindow() {
    if (children != nullptr) XFree(children);
  }
};

bool Inspect(Display* display, Window window, OldWindow* old) {
  Status known = 0;
  return TrapXErrors([&] {
           known = XGetWindowAttributes(display, window, &old->attributes) &&
                   XQueryTree(display, window, &old->root, &old->treeParent, &old->children,
                              &old->childCount);
         }) == 0 &&
         known != 0;
}

// The new window, of the visual given, in the old one's place below `parent`; 0 when the server
// refuses it.
Window MakeReplacement(Display* display, const DeviceContext& dc, const XVisualInfo& visual,
                       const OldWindow& old, Window oldWindow, Window parent) {
  int x = old.attributes.x;
  int y = old.attributes.y;
  if (parent != old.treeParent) {
    Window unused = 0;
    XTranslateCoordinates(display, oldWindow, parent, 0, 0, &x, &y, &unused);
  }
  XSetWindowAttributes settings{};
  settings.background_pixmap = 0;  // the window procedure paints everything, as before
  settings.border_pixel = 0;
  settings.colormap = ColormapFor(display, dc.screen, visual.visual);
  settings.event_mask = old.attributes.your_event_mask;
  settings.bit_gravity = old.attributes.bit_gravity;
  settings.win_gravity = old.attributes.win_gravity;
  const unsigned long mask =
      CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask | CWBitGravity | CWWinGravity;
  Window native = 0;
  if (TrapXErrors([&] {
        native = XCreateWindow(display, parent, x, y, NativeSize(old.attributes.width),
                               NativeSize(old.attributes.height), old.attributes.border_width,
                               visual.depth, InputOutput, visual.visual, mask, &settings);
      }) != 0)
    return 0;
  return native;
}

// The old window's properties and children go to the new one, which takes its place in the
// stacking order; the old window is destroyed.
void MoveContents(Display* display, const OldWindow& old, Window oldWindow, Window native,
                  Window parent) {
  TrapXErrors([&] {
    CopyProperties(display, oldWindow, native);
    // Bottom to top, so that the children keep their stacking order.
    for (unsigned i = 0; i < old.childCount; ++i) {
      XWindowAttributes child{};
      if (XGetWindowAttributes(display, old.children[i], &child)) {
        XReparentWindow(display, old.children[i], native, child.x, child.y);
      }
    }
    if (parent == old.treeParent) {
      XWindowChanges above{};
      above.sibling = oldWindow;
      above.stack_mode = Above;
      XConfigureWindow(display, native, CWSibling | CWStackMode, &above);
    }
    XDestroyWindow(display, oldWindow);
  });
}

}  // namespace

bool ReplaceNativeWindow(DeviceContext& dc, const XVisualInfo& visual) {
  Display* display = Connection();
  if (display == nullptr) return false;
  const Window oldWindow = dc.window;
  // The window code's own window, or one made directly on the server (as tests do).
  WindowRecord* record = Lookup(dc.owner);
  if (record != nullptr && record->native != oldWindow) record = nullptr;

  OldWindow old;
  if (!Inspect(display, oldWindow, &old)) return false;
  // A top-level window stays one, also when a window manager has put it into a frame.
  Window parent = old.treeParent;
  if (record != nullptr) {
    WindowRecord* parentRecord = Lookup(record->parent);
    parent = parentRecord != nullptr ? parentRecord->native : old.root;
  }
  const Window native = MakeReplacement(display, dc, visual, old, oldWindow, parent);
  if (native == 0) return false;
  MoveContents(display, old, oldWindow, native, parent);

  dc.window = native;
  dc.visualId = visual.visualid;
  const bool mapped = record != nullptr ? record->visible : old.attributes.map_state != IsUnmapped;
  if (record != nullptr) {
    State& state = TheState();
    state.byNative.erase(oldWindow);
    state.byNative[native] = record->handle;
    record->native = native;
  }
  if (mapped && record != nullptr) {
    MapNative(display, record);
  } else if (mapped) {
    XMapWindow(display, native);
  }
  XFlush(display);
  return true;
}

// --- Windows.

namespace {

// The X window behind a new window, unmapped; 0 with the last-error code set when the server
// refuses it.
Window MakeNativeWindow(Display* display, Window parentNative, int x, int y, int width,
                        int height) {
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  // No background: the window procedure paints everything (WM_ERASEBKGND, WM_PAINT), and a
  // server-side clear would flash over OpenGL content.
  attributes.background_pixmap = 0;
  attributes.border_pixel = 0;
  attributes.colormap = DefaultColormap(display, screen);
  attributes.event_mask = kEventMask;
  const unsigned long mask = CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask;
  Window native = 0;
  const int error = TrapXErrors([&] {
    native = XCreateWindow(display, parentNative, x, y, NativeSize(width), NativeSize(height), 0,
                           DefaultDepth(display, screen), InputOutput,
                           DefaultVisual(display, screen), mask, &attributes);
  });
  if (error != 0 || native == 0) {
    ::SetLastError(error == BadAlloc ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    return 0;
  }
  return native;
}

// What a window manager reads of a top-level window. A child is part of its top-level window
// and carries none of it: no title, class or desktop properties of its own.
void SetTopLevelProperties(Display* display, Window native, const WindowCreateParams& params, int x,
                           int y, int width, int height) {
  SetNativeTitle(display, native, params.caption);
  XClassHint classHint{};
  std::string className = params.className;
  classHint.res_name = className.data();
  classHint.res_class = className.data();
  XSetClassHint(display, native, &classHint);
  SetDesktopProperties(display, native);
  SetPositionHints(display, native, x, y, width, height);
}

// Enters a new native window into the maps, with its device context; nullptr (and the native
// window destroyed) when the device context cannot be registered.
WindowRecord* RegisterWindow(Display* display, Window native, const WindowCreateParams& params,
                             int width, int height) {
  const int screen = DefaultScreen(display);
  State& state = TheState();
  auto record = std::make_unique<WindowRecord>();
  WindowRecord* window = record.get();
  window->handle = state.NewHandle();
  window->parent = params.parent;
  window->native = native;
  window->proc = params.proc;
  window->width = width;
  window->height = height;
  window->dc.owner = window->handle;
  window->dc.window = native;
  window->dc.visualId = XVisualIDFromVisual(DefaultVisual(display, screen));
  window->dc.screen = screen;
  window->hdc = RegisterDeviceContext(&window->dc);
  if (window->hdc == nullptr) {
    TrapXErrors([&] { XDestroyWindow(display, native); });
    if (::GetLastError() == ERROR_SUCCESS) ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  state.byNative[native] = window->handle;
  state.windows.emplace(window->handle, std::move(record));
  return window;
}

// As on Windows, the procedure sees WM_CREATE and the first WM_SIZE before the caller gets the
// handle. It may destroy the window meanwhile: then nullptr.
WindowRecord* SendCreationMessages(HWND handle) {
  Deliver(handle, WM_CREATE, 0, 0);
  WindowRecord* window = Lookup(handle);
  if (window == nullptr) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  Deliver(handle, WM_SIZE, 0, MakeLParam(window->width, window->height));
  window = Lookup(handle);
  if (window == nullptr) ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

}  // namespace

HWND X11Backend::CreateWindowEx(const WindowCreateParams& params) {
  Display* display = Connection();
  if (display == nullptr) {
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  WindowRecord* parent = nullptr;
  if (params.parent != nullptr) {
    parent = Find(params.parent);
    if (parent == nullptr) return nullptr;
  }
  // Sizes and positions are physical pixels of the X screen, not scaled here: what a per-monitor
  // DPI-aware Windows program gets. The framework has scaled a form to GetDisplayDpi already.
  const int width = ClampSize(params.width);
  const int height = ClampSize(params.height);
  const int x = ClampPosition(params.x);
  const int y = ClampPosition(params.y);
  const Window parentNative =
      parent != nullptr ? parent->native : RootWindow(display, DefaultScreen(display));

  const Window native = MakeNativeWindow(display, parentNative, x, y, width, height);
  if (native == 0) return nullptr;
  if (parent == nullptr) SetTopLevelProperties(display, native, params, x, y, width, height);
  WindowRecord* window = RegisterWindow(display, native, params, width, height);
  if (window == nullptr) return nullptr;
  const HWND handle = window->handle;
  XFlush(display);

  window = SendCreationMessages(handle);
  if (window == nullptr) return nullptr;
  if ((params.style & WS_VISIBLE) != 0 && !window->visible) {
    window->visible = true;
    MapNative(display, window);
  }
  return handle;
}

BOOL X11Backend::DestroyWindow(HWND window) {
  State& state = TheState();
  return state.Destroy(window, [&](const std::vector<HWND>& subtree) {
    const Window native = Lookup(window)->native;
    for (HWND handle : subtree) {
      WindowRecord* gone = Lookup(handle);
      UnregisterDeviceContext(gone->hdc);
      state.byNative.erase(gone->native);
      if (state.capture == handle) state.capture = nullptr;
    }
    // The X server destroys the children with their parent.
    if (Display* display = Connection()) TrapXErrors([&] { XDestroyWindow(display, native); });
  });
}

BOOL X11Backend::ShowWindow(HWND window, int command) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return FALSE;
  Display* display = Connection();
  const BOOL wasVisible = record->visible ? TRUE : FALSE;
  const bool show = command != SW_HIDE;
  if (show == record->visible || display == nullptr) return wasVisible;
  record->visible = show;
  if (show) {
    MapNative(display, record);
  } else {
    XUnmapWindow(display, record->native);
    XFlush(display);
  }
  return wasVisible;
}

BOOL X11Backend::SetWindowText(HWND window, const std::string& utf8) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return FALSE;
  // A child's text is no title of the desktop's.
  if (record->parent != nullptr) return TRUE;
  if (Display* display = Connection()) {
    SetNativeTitle(display, record->native, utf8);
    XFlush(display);
  }
  return TRUE;
}

BOOL X11Backend::GetClientRect(HWND window, RECT* rect) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return FALSE;
  if (rect == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = RECT{0, 0, record->width, record->height};
  return TRUE;
}

BOOL X11Backend::MoveWindow(HWND window, int x, int y, int width, int height) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return FALSE;
  width = ClampSize(width);
  height = ClampSize(height);
  x = ClampPosition(x);
  y = ClampPosition(y);
  const bool resized = width != record->width || height != record->height;
  record->width = width;
  record->height = height;
  if (Display* display = Connection()) {
    if (record->parent == nullptr) SetPositionHints(display, record->native, x, y, width, height);
    XMoveResizeWindow(display, record->native, x, y, NativeSize(width), NativeSize(height));
    XFlush(display);
  }
  if (resized) Deliver(window, WM_SIZE, 0, MakeLParam(width, height));
  return TRUE;
}

BOOL X11Backend::SetWindowBounds(HWND window, const RECT& bounds) {
  return MoveWindow(window, bounds.left, bounds.top, bounds.right - bounds.left,
                    bounds.bottom - bounds.top);
}

HDC X11Backend::GetDC(HWND window) {
  return TheState().GetDC(window);
}

int X11Backend::ReleaseDC(HWND window, HDC dc) {
  return TheState().ReleaseDC(window, dc);
}

BOOL X11Backend::RedrawWindow(HWND window) {
  return TheState().RedrawWindow(window);
}

LRESULT X11Backend::SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return TheState().SendMessage(window, message, wParam, lParam);
}

}  // namespace platform::x11
