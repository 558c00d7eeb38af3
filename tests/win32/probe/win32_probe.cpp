// The SDK calls behind win32_probe.h.
#include "tests/win32/probe/win32_probe.h"

#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/win32/win32_sdk.h"

namespace platform::win32::probe {
namespace {

// Converts exactly length UTF-16 units rather than reading up to a terminator, so callers pass the
// count their SDK call returned. The cast holds because wchar_t is 16 bits on Windows.
std::string Utf8(const wchar_t* text, std::size_t length) {
  return sdk::Utf8FromUtf16(std::u16string(reinterpret_cast<const char16_t*>(text), length));
}

// Shared by CloseNextMessageBox and FindBox: the process whose boxes count, and the first matching
// window that EnumWindows reached.
struct Search {
  DWORD process = 0;
  HWND found = nullptr;
};

// Returning FALSE stops EnumWindows at the first visible top-level window of the searched process
// whose class is the dialog class "#32770". A longer class name is cut to 15 characters by the
// buffer, so it cannot match.
BOOL CALLBACK FindBox(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  wchar_t className[16] = {};
  ::GetClassNameW(window, className, 16);
  if (process == search->process && ::IsWindowVisible(window) &&
      std::wstring(className) == L"#32770") {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// The icon a message box shows: its visible icon static control's. Asked with a time limit, as
// the box's thread may be stuck (a watchdog's rescue reads the box too).
BOOL CALLBACK FindIcon(HWND child, LPARAM context) {
  // The HICON behind context starts null. A static control whose STM_GETICON times out or answers
  // null leaves it unchanged, and the enumeration goes on to the next child.
  auto* icon = reinterpret_cast<HICON*>(context);
  LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
  if ((style & SS_TYPEMASK) == SS_ICON && ::IsWindowVisible(child)) {
    DWORD_PTR answer = 0;
    // With SMTO_ABORTIFHUNG the call returns at once when the box's thread counts as hung;
    // otherwise the 1000 ms limit bounds the wait. A zero return leaves *icon untouched.
    if (::SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000,
                              &answer) != 0) {
      *icon = reinterpret_cast<HICON>(answer);
    }
    if (*icon != nullptr) return FALSE;
  }
  return TRUE;
}

// A window's text as the system keeps it, without a message to its thread: a cross-thread
// WM_GETTEXT (GetWindowTextW, GetDlgItemTextW) blocks while that thread waits, for instance
// for the thread that asks.
std::string StoredText(HWND window) {
  wchar_t text[512] = {};
  // A null window, as when GetDlgItem found no 0xFFFF control, gives an empty string. So does a
  // zero or failed length.
  const int length = window != nullptr ? ::InternalGetWindowText(window, text, 512) : 0;
  return Utf8(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

}  // namespace

// nullptr names the running program's own file. A failed call returns 0 and yields an empty
// string.
std::string ModulePath(void* module) {
  wchar_t path[MAX_PATH] = {};
  DWORD length = ::GetModuleFileNameW(static_cast<HMODULE>(module), path, MAX_PATH);
  return Utf8(path, length);
}

std::string SystemFolder() {
  wchar_t path[MAX_PATH] = {};
  UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
  return Utf8(path, length);
}

// GetModuleHandleW neither loads the module nor adds a reference, so asking leaves the process as
// the library test found it.
bool ModuleMapped(const std::u16string& name) {
  return ::GetModuleHandleW(reinterpret_cast<const wchar_t*>(name.c_str())) != nullptr;
}

void* LoadByBareName(const std::u16string& name) {
  return ::LoadLibraryW(reinterpret_cast<const wchar_t*>(name.c_str()));
}

bool UnloadModule(void* module) {
  return ::FreeLibrary(static_cast<HMODULE>(module)) != FALSE;
}

// This setting covers the whole process and lasts until the next SetDefaultDllDirectories call.
// That is why the library test's cleanup restricts the search again.
bool SearchDefaultDllDirectories() {
  return ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) != FALSE;
}

ScreenRect WindowRect(void* window) {
  RECT rect{};
  ::GetWindowRect(static_cast<HWND>(window), &rect);
  return ScreenRect{rect.left, rect.top, rect.right, rect.bottom};
}

void WriteUserData(void* window, std::intptr_t value) {
  ::SetWindowLongPtrW(static_cast<HWND>(window), GWLP_USERDATA, value);
}

namespace {

// DpiAwareness and UseThreadDpiAwareness both walk kAwareness, so these four names are the only
// ones either returns or accepts.
struct NamedAwareness {
  const char* name;
  DPI_AWARENESS_CONTEXT context;
};
const NamedAwareness kAwareness[] = {
    {"unaware", DPI_AWARENESS_CONTEXT_UNAWARE},
    {"system", DPI_AWARENESS_CONTEXT_SYSTEM_AWARE},
    {"per-monitor v1", DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE},
    {"per-monitor v2", DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2},
};

}  // namespace

std::string DpiAwareness(void* window) {
  // Awareness contexts are compared with AreDpiAwarenessContextsEqual rather than ==. A context
  // equal to none of the four gives "other".
  DPI_AWARENESS_CONTEXT context = window != nullptr
                                      ? ::GetWindowDpiAwarenessContext(static_cast<HWND>(window))
                                      : ::GetThreadDpiAwarenessContext();
  for (const NamedAwareness& known : kAwareness)
    if (::AreDpiAwarenessContextsEqual(context, known.context)) return known.name;
  return "other";
}

// An unknown name returns false and leaves the thread unchanged. SetThreadDpiAwarenessContext
// returns the previous context, or null on failure.
bool UseThreadDpiAwareness(const std::string& awareness) {
  for (const NamedAwareness& known : kAwareness)
    if (awareness == known.name) return ::SetThreadDpiAwarenessContext(known.context) != nullptr;
  return false;
}

// Every process already has ntdll mapped, so no load happens here; only the presence of the export
// is checked.
bool UnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::uint32_t ClassStyle(void* window) {
  return static_cast<std::uint32_t>(::GetClassLongPtrW(static_cast<HWND>(window), GCL_STYLE));
}

// WM_GETICON is sent synchronously to the window's thread. A null answer, or a failed GetIconInfo,
// gives 0.
int IconWidth(void* window, bool big) {
  auto icon = reinterpret_cast<HICON>(
      ::SendMessageW(static_cast<HWND>(window), WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
  ICONINFO info{};
  if (icon == nullptr || ::GetIconInfo(icon, &info) == FALSE) return 0;
  BITMAP bitmap{};
  // Monochrome icons have no colour bitmap, so the mask is measured instead. Only the width is
  // read, because the mask is twice the icon's height.
  const int got =
      ::GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  // GetIconInfo hands the caller copies of both bitmaps, which must be deleted here or they leak.
  if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) ::DeleteObject(info.hbmMask);
  return got != 0 ? bitmap.bmWidth : 0;
}

std::string WindowText(void* window) {
  wchar_t text[512] = {};
  int length = ::GetWindowTextW(static_cast<HWND>(window), text, 512);
  return Utf8(text, static_cast<std::size_t>(length));
}

// SetActiveWindow returns null when no window was active before. In that case the GetActiveWindow
// check still reports success.
bool Activate(void* window) {
  ::SetForegroundWindow(static_cast<HWND>(window));
  return ::SetActiveWindow(static_cast<HWND>(window)) != nullptr ||
         ::GetActiveWindow() == static_cast<HWND>(window);
}

void* ActiveWindow() {
  return ::GetActiveWindow();
}

bool PostToWindow(void* window, std::uint32_t message) {
  return ::PostMessageW(static_cast<HWND>(window), message, 0, 0) != FALSE;
}

bool PostCloseRequest(void* window) {
  return ::PostMessageW(static_cast<HWND>(window), WM_SYSCOMMAND, SC_CLOSE, 0) != FALSE;
}

// Client coordinates become screen coordinates first. For example, with the client origin at
// screen (100,200), the point (5,5) puts the pointer at (105,205).
bool MovePointer(void* window, int x, int y) {
  POINT point{x, y};
  if (::ClientToScreen(static_cast<HWND>(window), &point) == FALSE) return false;
  return ::SetCursorPos(point.x, point.y) != FALSE;
}

// With no move flag and dx, dy at zero, the press or release lands wherever the pointer already
// is. The result is true only when the one event was inserted.
bool LeftButton(bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  return ::SendInput(1, &input, sizeof(input)) == 1;
}

// The child gets id 0xFFFF and the window gets the dialog class, so FindBox and StoredText treat
// it like a real message box. A failed child creation still returns the box.
void* MakeBoxLookalike(const std::u16string& caption, const std::u16string& text) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // The dialog class, by its atom (WC_DIALOG, which a build without UNICODE spells narrow).
  HWND box = ::CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(0x8002)),
                               reinterpret_cast<const wchar_t*>(caption.c_str()),
                               WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 320, 120, nullptr,
                               nullptr, instance, nullptr);
  if (box == nullptr) return nullptr;
  ::CreateWindowExW(0, L"STATIC", reinterpret_cast<const wchar_t*>(text.c_str()),
                    WS_CHILD | WS_VISIBLE, 10, 10, 280, 20, box,
                    reinterpret_cast<HMENU>(static_cast<std::intptr_t>(0xFFFF)), instance, nullptr);
  return box;
}

void DestroyBoxLookalike(void* box) {
  ::DestroyWindow(static_cast<HWND>(box));
}

SeenMessageBox CloseNextMessageBox(int timeoutMs) {
  SeenMessageBox seen;
  Search search;
  search.process = ::GetCurrentProcessId();
  // The deadline is checked only after each look, so a timeoutMs of 0 still enumerates once. Looks
  // are 20 ms apart.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // One look at least, however short the time.
  for (;;) {
    ::EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // When no box turns up, found stays false and every other field keeps its default.
  if (search.found == nullptr) return seen;
  HWND box = search.found;
  seen.found = true;
  // The text of a message box is its static control 0xFFFF.
  seen.text = StoredText(::GetDlgItem(box, 0xFFFF));
  seen.caption = StoredText(box);
  seen.owner = ::GetWindow(box, GW_OWNER);
  HICON icon = nullptr;
  ::EnumChildWindows(box, &FindIcon, reinterpret_cast<LPARAM>(&icon));
  // This compares handles, relying on LoadIconW with no instance returning the system's shared
  // icon.
  seen.errorIcon =
      icon != nullptr && icon == ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_ERROR));
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  return seen;
}

}  // namespace platform::win32::probe
