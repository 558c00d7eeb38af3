// The only file of the program that includes the Windows SDK: thin calls into kernel32, user32,
// gdi32 and the system opengl32.dll, in the neutral types of win32_sdk.h.
#include "platform/win32/win32_sdk.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/mouse_messages.h"
#include "platform/win32/tallivox_resources.h"
#include "platform/window_thread.h"

// The SDK's side of the bridge: its structure has the layout the program's declaration has.
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == TV_PIXELFORMATDESCRIPTOR_SIZE);
#define TV_CHECK_SDK_FIELD(field, offset) \
  static_assert(offsetof(PIXELFORMATDESCRIPTOR, field) == (offset), #field);
TV_PIXELFORMATDESCRIPTOR_FIELDS(TV_CHECK_SDK_FIELD)
#undef TV_CHECK_SDK_FIELD

namespace platform::win32::sdk {
namespace {

// --- The system OpenGL library, for the WGL functions this layer calls itself.

struct WglFunctions {
  HMODULE library = nullptr;
  HGLRC(WINAPI* createContext)(HDC) = nullptr;
  BOOL(WINAPI* makeCurrent)(HDC, HGLRC) = nullptr;
  HGLRC(WINAPI* getCurrentContext)() = nullptr;
  HDC(WINAPI* getCurrentDC)() = nullptr;
  BOOL(WINAPI* deleteContext)(HGLRC) = nullptr;
  PROC(WINAPI* getProcAddress)(LPCSTR) = nullptr;
};

template <class Function>
void Bind(HMODULE library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

// Loaded once and never freed, so the control's window tear-down can still reach these after
// the binding has freed its own handle. Null members when the library or a name is missing.
const WglFunctions& Wgl() {
  static const WglFunctions functions = [] {
    WglFunctions loaded;
    // Loading is not the caller's call: its last-error code must survive it.
    DWORD saved = ::GetLastError();
    struct Restore {
      DWORD code;
      ~Restore() { ::SetLastError(code); }
    } restore{saved};
    loaded.library = ::LoadLibraryExW(L"opengl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (loaded.library == nullptr) return loaded;
    Bind(loaded.library, "wglCreateContext", loaded.createContext);
    Bind(loaded.library, "wglMakeCurrent", loaded.makeCurrent);
    Bind(loaded.library, "wglGetCurrentContext", loaded.getCurrentContext);
    Bind(loaded.library, "wglGetCurrentDC", loaded.getCurrentDC);
    Bind(loaded.library, "wglDeleteContext", loaded.deleteContext);
    Bind(loaded.library, "wglGetProcAddress", loaded.getProcAddress);
    return loaded;
  }();
  return functions;
}

// The reason a WGL call could not even be made: the library, or the name, was not there.
void SetMissingLibraryError() {
  ::SetLastError(Wgl().library == nullptr ? ERROR_MOD_NOT_FOUND : ERROR_PROC_NOT_FOUND);
}

// --- DPI. The per-monitor calls came with Windows 10 (1607): looked up in user32, which the
// program imports anyway, so that an older system runs it with the system DPI.

constexpr UINT kWmDpiChanged = 0x02E0;
constexpr UINT kDefaultDpi = 96;

using ContextsEqual = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);

struct DpiFunctions {
  UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;
  int(WINAPI* getSystemMetricsForDpi)(int, UINT) = nullptr;
  BOOL(WINAPI* adjustWindowRectExForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
  BOOL(WINAPI* enableNonClientDpiScaling)(HWND) = nullptr;
  DPI_AWARENESS_CONTEXT(WINAPI* getWindowDpiAwarenessContext)(HWND) = nullptr;
  ContextsEqual areDpiAwarenessContextsEqual = nullptr;
};

const DpiFunctions& Dpi() {
  static const DpiFunctions functions = [] {
    DpiFunctions found;
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return found;
    Bind(user32, "GetDpiForWindow", found.getDpiForWindow);
    Bind(user32, "GetSystemMetricsForDpi", found.getSystemMetricsForDpi);
    Bind(user32, "AdjustWindowRectExForDpi", found.adjustWindowRectExForDpi);
    Bind(user32, "EnableNonClientDpiScaling", found.enableNonClientDpiScaling);
    Bind(user32, "GetWindowDpiAwarenessContext", found.getWindowDpiAwarenessContext);
    Bind(user32, "AreDpiAwarenessContextsEqual", found.areDpiAwarenessContextsEqual);
    return found;
  }();
  return functions;
}

// What the screen's device context reports: the system DPI of a DPI-aware process.
UINT SystemDpi() {
  HDC screen = ::GetDC(nullptr);
  if (screen == nullptr) return kDefaultDpi;
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

UINT WindowDpi(HWND window) {
  if (window != nullptr && Dpi().getDpiForWindow != nullptr) {
    const UINT dpi = Dpi().getDpiForWindow(window);
    if (dpi != 0) return dpi;
  }
  return SystemDpi();
}

// --- The program's icon, at the size of a window's DPI: the caption and taskbar of a window on a
// 150% monitor show the .ico's 24 and 48 px images, not the 16 and 32 px ones blown up.

struct IconPair {
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
};

// Loaded once per DPI and kept for the life of the process: windows share them, and a window
// moved back to a DPI it had takes the same ones again.
IconPair IconsFor(UINT dpi) {
  static std::mutex mutex;
  static std::map<UINT, IconPair> loaded;
  std::lock_guard<std::mutex> lock(mutex);
  if (auto found = loaded.find(dpi); found != loaded.end()) return found->second;
  const IconSizes sizes = IconSizesForDpi(dpi);
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // Looking the icon up is not the caller's call: its last-error code survives. A program
  // without the icon (a test) keeps the system's.
  const DWORD saved = ::GetLastError();
  IconPair icons;
  icons.bigIcon = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(TALLIVOX_ICON_ID),
                                                  IMAGE_ICON, sizes.bigSize, sizes.bigSize, 0));
  icons.smallIcon =
      static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(TALLIVOX_ICON_ID), IMAGE_ICON,
                                      sizes.smallSize, sizes.smallSize, 0));
  ::SetLastError(saved);
  return loaded.emplace(dpi, icons).first->second;
}

// Gives a top-level window the program's icons for this DPI.
void SetIcons(HWND window, UINT dpi) {
  const IconPair icons = IconsFor(dpi);
  if (icons.bigIcon != nullptr)
    ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.bigIcon));
  if (icons.smallIcon != nullptr)
    ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.smallIcon));
}

// --- Windows.

Dispatcher gDispatcher = nullptr;
NonClientDpiScaling gNonClientDpiScaling = nullptr;

// Messages the framework handles. Everything else (non-client painting, activation, system
// commands, WM_SETTEXT, ...) is the system's default handling.
bool ForFramework(UINT message) {
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_SIZE:
    case WM_PAINT:
    case WM_CLOSE:
    case WM_ERASEBKGND:
    case kWmDpiChanged:
      return true;
    default:
      return platform::IsMouseMessage(message);
  }
}

// What the backend keeps for each of its windows, from WM_NCCREATE to WM_NCDESTROY: the target
// given at creation, stored once, in this process's memory (GWLP_USERDATA is not used: another
// process may write it), and whether the pointer's leave is being tracked.
struct WindowState {
  std::uintptr_t target = 0;
  bool trackingLeave = false;
};
std::unordered_map<HWND, WindowState>& States() {
  static std::unordered_map<HWND, WindowState> states;
  static WindowThread owner;
  owner.Check();
  return states;
}

bool IsButtonDown(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
         message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    States()[window].target = reinterpret_cast<std::uintptr_t>(create->lpCreateParams);
    // Under version 1 the frame follows the monitor's DPI, as the client does, only when asked
    // for here; version 2 scales it (and message boxes) by itself.
    if (NeedsNonClientDpiScaling(window)) {
      if (gNonClientDpiScaling != nullptr)
        gNonClientDpiScaling(window);
      else
        Dpi().enableNonClientDpiScaling(window);
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  // A top-level window's icons follow it to a monitor of another DPI.
  if (message == kWmDpiChanged && (::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) == 0)
    SetIcons(window, LOWORD(wParam));
  auto found = States().find(window);
  if (found == States().end()) return ::DefWindowProcW(window, message, wParam, lParam);
  const std::uintptr_t target = found->second.target;
  if (message == WM_NCDESTROY) {
    States().erase(found);
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  if (target == 0 || gDispatcher == nullptr || !ForFramework(message))
    return ::DefWindowProcW(window, message, wParam, lParam);

  // The mouse as the X server gives it: a WM_MOUSELEAVE after the pointer has come in (Windows
  // sends one only when asked, once per TrackMouseEvent), and every button message to the window
  // that took the press until the last button is up (X's implicit grab).
  if (message == WM_MOUSEMOVE && !found->second.trackingLeave) {
    TRACKMOUSEEVENT track{static_cast<DWORD>(sizeof(TRACKMOUSEEVENT)), TME_LEAVE, window, 0};
    found->second.trackingLeave = ::TrackMouseEvent(&track) != FALSE;
  } else if (message == WM_MOUSELEAVE) {
    found->second.trackingLeave = false;
  } else if (IsButtonDown(message) && ::GetCapture() != window) {
    // Taken again, it would tell the window it lost the press it holds (WM_CAPTURECHANGED).
    ::SetCapture(window);
  }

  if (message == WM_PAINT) {
    // The framework paints between BeginPaint and EndPaint, which validate the window (and send
    // WM_ERASEBKGND first when the update region asks for erasing).
    PAINTSTRUCT paint;
    ::BeginPaint(window, &paint);
    gDispatcher(target, window, message, wParam, lParam);
    ::EndPaint(window, &paint);
    return 0;
  }
  // (`found` may not survive the dispatch: the handler can make or destroy windows.)
  const LRESULT result = gDispatcher(target, window, message, wParam, lParam);
  switch (message) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if ((wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && ::GetCapture() == window)
        ::ReleaseCapture();
      return result;
    // Answers the framework leaves to the system: 0 for the activation ("default"), nonzero
    // for a wheel no handler took (the default hands it to the parent), 0 for an erase that
    // nothing did (the default fills with the class brush, when there is one).
    case WM_MOUSEACTIVATE:
      return result == 0 ? ::DefWindowProcW(window, message, wParam, lParam) : result;
    case WM_MOUSEWHEEL:
      return result != 0 ? ::DefWindowProcW(window, message, wParam, lParam) : 0;
    case WM_ERASEBKGND:
      return result == 0 ? ::DefWindowProcW(window, message, wParam, lParam) : result;
    default:
      return result;
  }
}

std::mutex gClassMutex;

// One registered class per class name and style: the framework names classes after the control
// class, and CS_OWNDC (or its absence) is part of what a class gives its windows.
const wchar_t* ClassFor(const std::u16string& name, UINT style) {
  std::lock_guard<std::mutex> lock(gClassMutex);
  static std::map<std::pair<std::u16string, UINT>, std::wstring> registered;
  auto key = std::make_pair(name, style);
  if (auto found = registered.find(key); found != registered.end()) return found->second.c_str();
  std::wstring className(name.begin(), name.end());
  if (className.empty()) className = L"Tallivox window";
  bool nameTaken = false;
  for (const auto& entry : registered) nameTaken = nameTaken || entry.first.first == name;
  if (nameTaken) className += L":" + std::to_wstring(style);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = style;
  windowClass.lpfnWndProc = &WindowProcedure;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // Windows with their own device context (OpenGL) cover their whole area themselves.
  windowClass.hbrBackground =
      (style & CS_OWNDC) != 0 ? nullptr : reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = className.c_str();
  // The program's icon for the title bar, Alt+Tab and the taskbar, at the system DPI; each
  // top-level window gets it again at its own DPI (SetIcons).
  const IconPair icons = IconsFor(SystemDpi());
  windowClass.hIcon = icons.bigIcon;
  windowClass.hIconSm = icons.smallIcon;
  if (::RegisterClassExW(&windowClass) == 0) return nullptr;
  return registered.emplace(key, className).first->second.c_str();
}

// Grows a client rectangle by the frame of a window of this style at the window's DPI (at the
// system DPI for a window not made yet).
void AddFrame(RECT* rect, DWORD style, DWORD exStyle, HWND window) {
  if (Dpi().adjustWindowRectExForDpi != nullptr)
    Dpi().adjustWindowRectExForDpi(rect, style, FALSE, exStyle, WindowDpi(window));
  else
    ::AdjustWindowRectEx(rect, style, FALSE, exStyle);
}

// The outer size of a window whose client area is width x height.
SIZE OuterSize(HWND window, DWORD style, DWORD exStyle, int width, int height) {
  RECT rect{0, 0, width, height};
  if ((style & WS_CHILD) == 0) {
    if (window != nullptr) {
      style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
      exStyle = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
    } else if ((style & WS_POPUP) == 0) {
      // The system gives every overlapped window a caption, asked for or not.
      style |= WS_CAPTION;
    }
    AddFrame(&rect, style, exStyle, window);
  }
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

// --- Kernel.

bool RestrictDllSearchToSystemFolder() {
  return ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
}
std::uint32_t LastError() {
  return ::GetLastError();
}
void SetLastErrorCode(std::uint32_t code) {
  ::SetLastError(code);
}
void* LoadSystemLibrary(const char16_t* name) {
  return ::LoadLibraryExW(reinterpret_cast<const wchar_t*>(name), nullptr,
                          LOAD_LIBRARY_SEARCH_SYSTEM32);
}
bool ReleaseModule(void* module) {
  return ::FreeLibrary(static_cast<HMODULE>(module)) != FALSE;
}
Proc ExportAddress(void* module, const char* name) {
  return reinterpret_cast<Proc>(
      reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name)));
}
bool PerformanceFrequency(std::int64_t* frequency) {
  LARGE_INTEGER value;
  if (::QueryPerformanceFrequency(&value) == FALSE) return false;
  *frequency = value.QuadPart;
  return true;
}
bool PerformanceCounter(std::int64_t* count) {
  LARGE_INTEGER value;
  if (::QueryPerformanceCounter(&value) == FALSE) return false;
  *count = value.QuadPart;
  return true;
}

// --- GDI.

int ChoosePixelFormat(void* dc, const void* descriptor) {
  PIXELFORMATDESCRIPTOR requested;
  std::memcpy(&requested, descriptor, sizeof(requested));
  return ::ChoosePixelFormat(static_cast<HDC>(dc), &requested);
}
bool SetPixelFormat(void* dc, int format, const void* descriptor) {
  PIXELFORMATDESCRIPTOR requested;
  std::memcpy(&requested, descriptor, sizeof(requested));
  return ::SetPixelFormat(static_cast<HDC>(dc), format, &requested) != FALSE;
}
bool SwapBuffers(void* dc) {
  return ::SwapBuffers(static_cast<HDC>(dc)) != FALSE;
}

// --- WGL.

bool SystemOpenGlBound() {
  const WglFunctions& wgl = Wgl();
  return wgl.createContext != nullptr && wgl.makeCurrent != nullptr &&
         wgl.getCurrentContext != nullptr && wgl.getCurrentDC != nullptr &&
         wgl.deleteContext != nullptr && wgl.getProcAddress != nullptr;
}

void* WglCreateContext(void* dc) {
  if (Wgl().createContext == nullptr) {
    SetMissingLibraryError();
    return nullptr;
  }
  return Wgl().createContext(static_cast<HDC>(dc));
}
bool WglMakeCurrent(void* dc, void* context) {
  if (Wgl().makeCurrent == nullptr) {
    SetMissingLibraryError();
    return false;
  }
  return Wgl().makeCurrent(static_cast<HDC>(dc), static_cast<HGLRC>(context)) != FALSE;
}
void* WglGetCurrentContext() {
  if (Wgl().getCurrentContext == nullptr) {
    SetMissingLibraryError();
    return nullptr;
  }
  return Wgl().getCurrentContext();
}
void* WglGetCurrentDC() {
  if (Wgl().getCurrentDC == nullptr) {
    SetMissingLibraryError();
    return nullptr;
  }
  return Wgl().getCurrentDC();
}
bool WglDeleteContext(void* context) {
  if (Wgl().deleteContext == nullptr) {
    SetMissingLibraryError();
    return false;
  }
  return Wgl().deleteContext(static_cast<HGLRC>(context)) != FALSE;
}
Proc WglGetProcAddress(const char* name) {
  if (Wgl().getProcAddress == nullptr) {
    SetMissingLibraryError();
    return nullptr;
  }
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(Wgl().getProcAddress(name)));
}

// --- Windows and messages.

void SetDispatcher(Dispatcher dispatcher) {
  gDispatcher = dispatcher;
}

void* MakeWindow(const WindowRequest& request) {
  const wchar_t* className = ClassFor(request.className, request.classStyle);
  if (className == nullptr) return nullptr;
  SIZE outer =
      OuterSize(nullptr, request.style, request.exStyle, request.clientWidth, request.clientHeight);
  HWND window = ::CreateWindowExW(
      request.exStyle, className, reinterpret_cast<const wchar_t*>(request.caption.c_str()),
      request.style, request.x, request.y, outer.cx, outer.cy, static_cast<HWND>(request.parent),
      nullptr, ::GetModuleHandleW(nullptr), reinterpret_cast<void*>(request.target));
  if (window != nullptr && (request.style & WS_CHILD) == 0) {
    const DWORD saved = ::GetLastError();
    SetIcons(window, WindowDpi(window));
    ::SetLastError(saved);
  }
  return window;
}
bool DestroyWindow(void* window) {
  return ::DestroyWindow(static_cast<HWND>(window)) != FALSE;
}
bool ShowWindow(void* window, int command) {
  ::ShowWindow(static_cast<HWND>(window), command);  // answers the previous visibility
  return true;
}
bool SetCaption(void* window, const std::u16string& text) {
  return ::SetWindowTextW(static_cast<HWND>(window),
                          reinterpret_cast<const wchar_t*>(text.c_str())) != FALSE;
}
bool GetClientRect(void* window, std::int32_t rect[4]) {
  RECT client;
  if (::GetClientRect(static_cast<HWND>(window), &client) == FALSE) return false;
  rect[0] = client.left;
  rect[1] = client.top;
  rect[2] = client.right;
  rect[3] = client.bottom;
  return true;
}
bool MoveWindow(void* window, int x, int y, int clientWidth, int clientHeight) {
  auto handle = static_cast<HWND>(window);
  auto style = static_cast<DWORD>(::GetWindowLongPtrW(handle, GWL_STYLE));
  SIZE outer = OuterSize(handle, style, 0, clientWidth, clientHeight);
  return ::MoveWindow(handle, x, y, outer.cx, outer.cy, TRUE) != FALSE;
}
bool SetWindowBounds(void* window, int x, int y, int width, int height) {
  return ::SetWindowPos(static_cast<HWND>(window), nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}
unsigned DisplayDpi(void* window) {
  return WindowDpi(static_cast<HWND>(window));
}
bool NeedsNonClientDpiScaling(void* window) {
  const DpiFunctions& dpi = Dpi();
  auto handle = static_cast<HWND>(window);
  if (dpi.enableNonClientDpiScaling == nullptr || dpi.getWindowDpiAwarenessContext == nullptr ||
      dpi.areDpiAwarenessContextsEqual == nullptr)
    return false;
  if ((::GetWindowLongPtrW(handle, GWL_STYLE) & WS_CHILD) != 0) return false;
  return dpi.areDpiAwarenessContextsEqual(dpi.getWindowDpiAwarenessContext(handle),
                                          DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE) != FALSE;
}
void SetNonClientDpiScalingForTest(NonClientDpiScaling call) {
  gNonClientDpiScaling = call;
}
IconSizes IconSizesForDpi(unsigned dpi) {
  if (Dpi().getSystemMetricsForDpi != nullptr) {
    const int bigSize = Dpi().getSystemMetricsForDpi(SM_CXICON, dpi);
    const int smallSize = Dpi().getSystemMetricsForDpi(SM_CXSMICON, dpi);
    if (bigSize > 0 && smallSize > 0) return IconSizes{bigSize, smallSize};
  }
  // Before Windows 10 1607: the system metrics' 32 and 16 at 96 DPI, scaled.
  return IconSizes{::MulDiv(32, static_cast<int>(dpi), kDefaultDpi),
                   ::MulDiv(16, static_cast<int>(dpi), kDefaultDpi)};
}
void* GetDC(void* window) {
  return ::GetDC(static_cast<HWND>(window));
}
int ReleaseDC(void* window, void* dc) {
  return ::ReleaseDC(static_cast<HWND>(window), static_cast<HDC>(dc));
}
bool RedrawWindow(void* window) {
  return ::RedrawWindow(static_cast<HWND>(window), nullptr, nullptr,
                        RDW_INVALIDATE | RDW_UPDATENOW) != FALSE;
}
std::intptr_t Send(void* window, std::uint32_t message, std::uintptr_t wParam,
                   std::intptr_t lParam) {
  return ::SendMessageW(static_cast<HWND>(window), message, wParam, lParam);
}

namespace {

// The window whose last button went up in the message taken last, while it held the capture.
// Dispatched, the release ends the capture in WindowProcedure; taken by a handler and never
// dispatched (the application's OnMessage), it ends it here, before the next message is taken.
HWND gReleasePending = nullptr;

void EndCaptureOfUndispatchedRelease() {
  if (gReleasePending != nullptr && ::GetCapture() == gReleasePending) ::ReleaseCapture();
  gReleasePending = nullptr;
}

bool IsLastButtonUp(const MSG& taken) {
  const bool up = taken.message == WM_LBUTTONUP || taken.message == WM_RBUTTONUP ||
                  taken.message == WM_MBUTTONUP;
  return up && (taken.wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0;
}

}  // namespace

bool Peek(Message* message) {
  EndCaptureOfUndispatchedRelease();
  MSG taken;
  if (::PeekMessageW(&taken, nullptr, 0, 0, PM_REMOVE) == FALSE) return false;
  if (IsLastButtonUp(taken) && taken.hwnd != nullptr && ::GetCapture() == taken.hwnd)
    gReleasePending = taken.hwnd;
  message->window = taken.hwnd;
  message->message = taken.message;
  message->wParam = taken.wParam;
  message->lParam = taken.lParam;
  message->time = taken.time;
  message->x = taken.pt.x;
  message->y = taken.pt.y;
  return true;
}
bool WaitMessage() {
  EndCaptureOfUndispatchedRelease();
  return ::WaitMessage() != FALSE;
}
std::intptr_t Dispatch(const Message& message) {
  MSG given{};
  given.hwnd = static_cast<HWND>(message.window);
  given.message = message.message;
  given.wParam = message.wParam;
  given.lParam = message.lParam;
  given.time = message.time;
  given.pt.x = message.x;
  given.pt.y = message.y;
  ::TranslateMessage(&given);
  return ::DispatchMessageW(&given);
}
void PostQuitMessage(int exitCode) {
  ::PostQuitMessage(exitCode);
}

int ShowMessageBox(void* owner, const std::u16string& text, const std::u16string& caption,
                   bool error) {
  HWND parent = owner != nullptr ? static_cast<HWND>(owner) : ::GetActiveWindow();
  // A hidden owner (a form made but not shown yet) would leave the box without a taskbar button,
  // gone from sight once the user switches away: such a box has no owner and is modal for the
  // whole thread instead.
  UINT flags = MB_OK | (error ? MB_ICONERROR : 0);
  if (parent != nullptr && ::IsWindowVisible(parent) == FALSE) parent = nullptr;
  if (parent == nullptr) flags |= MB_TASKMODAL;
  return ::MessageBoxW(parent, reinterpret_cast<const wchar_t*>(text.c_str()),
                       reinterpret_cast<const wchar_t*>(caption.c_str()), flags);
}
void ScreenSize(int* width, int* height) {
  *width = ::GetSystemMetrics(SM_CXSCREEN);
  *height = ::GetSystemMetrics(SM_CYSCREEN);
}
void WorkArea(std::int32_t rect[4]) {
  RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);  // leaves the screen when it fails
  rect[0] = area.left;
  rect[1] = area.top;
  rect[2] = area.right;
  rect[3] = area.bottom;
}
void FrameMargins(std::uint32_t style, std::uint32_t exStyle, unsigned dpi,
                  std::int32_t margins[4]) {
  RECT rect{0, 0, 100, 100};
  if ((style & WS_CHILD) == 0) {
    if ((style & WS_POPUP) == 0) style |= WS_CAPTION;  // as in OuterSize
    if (Dpi().adjustWindowRectExForDpi != nullptr)
      Dpi().adjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi);
    else
      ::AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  }
  margins[0] = -rect.left;
  margins[1] = -rect.top;
  margins[2] = rect.right - 100;
  margins[3] = rect.bottom - 100;
}
std::u16string ErrorText(std::uint32_t code) {
  wchar_t* text = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string result;
  if (text != nullptr) {
    result.assign(reinterpret_cast<const char16_t*>(text), length);
    ::LocalFree(text);
  }
  while (!result.empty() && (result.back() == u'\r' || result.back() == u'\n' ||
                             result.back() == u' ' || result.back() == u'.'))
    result.pop_back();
  return result;
}

// --- Text.

std::u16string Utf16FromUtf8(const std::string& utf8) {
  if (utf8.empty()) return {};
  int length =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::u16string text(static_cast<std::size_t>(length), u'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                        reinterpret_cast<wchar_t*>(text.data()), length);
  return text;
}
std::string Utf8FromUtf16(const std::u16string& utf16) {
  if (utf16.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(utf16.data());
  int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(utf16.size()), nullptr, 0,
                                     nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(utf16.size()), text.data(), length,
                        nullptr, nullptr);
  return text;
}

}  // namespace platform::win32::sdk
