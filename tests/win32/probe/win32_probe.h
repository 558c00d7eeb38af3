// What the Windows tests look at from outside the backend (module paths, window class styles,
// the message box on screen), as SDK calls in neutral types. Linked into tests only.
#pragma once

#include <cstdint>
#include <string>

namespace platform::win32::probe {

// The file a loaded module was mapped from (UTF-8), and the system folder.
std::string ModulePath(void* module);
std::string SystemFolder();
// True when a module of this file name (e.g. "opengl32.dll") is mapped into the process.
bool ModuleMapped(const std::u16string& name);

// A plain LoadLibraryW by bare name, as the system makes for a driver: the process's default
// search decides where it looks.
void* LoadByBareName(const std::u16string& name);
bool UnloadModule(void* module);
// The system's default DLL search again (application folder first), for a test to compare with.
bool SearchDefaultDllDirectories();

// DPI awareness: "unaware", "system", "per-monitor v1" or "per-monitor v2", of a window, or for
// nullptr of the calling thread (a process's starts as its manifest declares).
std::string DpiAwareness(void* window);
// Makes the calling thread's new windows aware as named (one of the four above); false where the
// system does not know that awareness.
bool UseThreadDpiAwareness(const std::string& awareness);
// True under Wine (its ntdll exports wine_get_version), for the few places where a test must
// accept what Wine does short of Windows.
bool UnderWine();

std::uint32_t ClassStyle(void* window);
// The width of the icon a window of this thread shows (WM_GETICON: ICON_BIG for the caption
// and taskbar, else ICON_SMALL); 0 when it has none of its own.
int IconWidth(void* window, bool big);
// SetWindowLongPtrW(GWLP_USERDATA), as any process may do to a window.
void WriteUserData(void* window, std::intptr_t value);
// The window's outer rectangle on the screen: left, top, right, bottom.
struct ScreenRect {
  std::int32_t left, top, right, bottom;
};
ScreenRect WindowRect(void* window);
std::string WindowText(void* window);
bool Activate(void* window);
void* ActiveWindow();
bool PostToWindow(void* window, std::uint32_t message);
// The user's close request for a top-level window as the window system makes it: WM_SYSCOMMAND
// SC_CLOSE, posted (what the caption's close button does, and Wine's X11 driver on
// WM_DELETE_WINDOW); its default handling sends WM_CLOSE.
bool PostCloseRequest(void* window);

// The user's mouse: the pointer to a point of the window's client area (SetCursorPos, which
// moves it as the user would), and the left button pressed or released where it is (SendInput).
bool MovePointer(void* window, int x, int y);
bool LeftButton(bool down);

// A message box of this process, as another thread saw it before pressing its OK button.
struct SeenMessageBox {
  bool found = false;
  std::string text;
  std::string caption;
  void* owner = nullptr;
  // The box shows the system's error icon (MB_ICONERROR).
  bool errorIcon = false;
};
// A window that the probe takes for a message box (the dialog class, its text in the static
// control 0xFFFF), made on the calling thread; DestroyBoxLookalike takes it down.
void* MakeBoxLookalike(const std::u16string& caption, const std::u16string& text);
void DestroyBoxLookalike(void* box);

// Waits up to timeoutMs (0: one look) for a message box of this process, reads it and closes it
// with OK, without waiting for the box's thread (which may be blocked: a watchdog's rescue).
// Meant to run on a second thread while the first is inside the modal box.
SeenMessageBox CloseNextMessageBox(int timeoutMs);

}  // namespace platform::win32::probe
