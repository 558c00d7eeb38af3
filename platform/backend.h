// The one internal interface that every platform backend implements (x11, win32, and a recording
// fake for tests). The Windows-named free functions of windows_api.h forward here.
#pragma once

#include <cstdio>
#include <string>

#include "platform/windows_types.h"

namespace platform {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WindowCreateParams {
  DWORD classStyle = 0;  // CS_...
  DWORD style = 0;       // WS_...
  DWORD exStyle = 0;
  int x = 0;  // position relative to the parent's client area, or to the screen
  int y = 0;
  int width = 0;  // client-area size in physical pixels
  int height = 0;
  HWND parent = nullptr;
  WNDPROC proc = nullptr;
  std::string caption;  // UTF-8
  std::string className;
};

// What every backend keeps (the fake included), written here once; the window framework and
// the program rely on it, and tests/contract checks it against each backend. Where Windows itself
// behaves otherwise, the rule is the weaker one that holds there too, and says why.
//
// Windows
// - Windows belong to the thread that made them, as on Windows, and the program makes all of
//   them on its one user-interface thread: every call that takes or finds a window, and every
//   message step, runs there. The maps that find a window by its handle take no lock; debug
//   builds stop the program at a call from another thread. Other threads reach a window only
//   through the window system (Windows' PostMessage, another X connection).
// - CreateWindowEx sends WM_CREATE to params.proc, with the handle it is about to return, before
//   it returns. A child window then gets WM_SIZE (the client size packed as MakeLParam(width,
//   height)) before CreateWindowEx returns too: the OpenGL control, a child, takes its first
//   viewport size from it. A top-level window gets that first WM_SIZE at the latest from the
//   ShowWindow that first shows it: Windows sends an overlapped window's first WM_SIZE there,
//   X11 and the fake send it during creation (the framework keeps a form's size in its own
//   bounds, so it lays the form out without it). A window whose creation fails sends nothing
//   more and leaves no window behind.
// - RedrawWindow of a shown window paints synchronously: WM_PAINT reaches the procedure once
//   before it returns, after WM_ERASEBKGND (wParam: the window's own device context) when the
//   backend erases. X11 and the fake always erase first; Windows erases only where the update
//   region asks for it (an exposure, a resize), and RedrawWindow(RDW_INVALIDATE |
//   RDW_UPDATENOW) does not ask. Nothing may depend on the erase: the OpenGL control answers it
//   with 1 and draws nothing. Windows paints no hidden window.
// - DispatchMessage of a WM_PAINT from the queue paints the same way.
// - DestroyWindow sends WM_DESTROY to the window and then to each of its children, parents
//   first, while every one of them still exists (GetClientRect and GetDC still answer); after it
//   returns each of those handles fails with ERROR_INVALID_WINDOW_HANDLE.
// - A call on a handle that is no live window (destroyed, DestroyWindow a second time included)
//   fails with ERROR_INVALID_WINDOW_HANDLE and sends nothing; so does CreateWindowEx with it as
//   the parent. (Wine is more lenient: its DestroyWindow answers ERROR_ACCESS_DENIED and its
//   ShowWindow does not fail; X11 and the fake keep Windows' rule.)
// - MoveWindow's width and height are the client size, which GetClientRect answers after it;
//   it sends WM_SIZE when, and only when, the client size changes. SetWindowBounds places the
//   whole window, frame included, and sends WM_SIZE the same way; the client area is that
//   rectangle where the backend draws no frame of its own (X11, the fake).
// - Sizes are physical pixels. GetDisplayDpi gives the dots per inch of the display a window is
//   on (96 is 100%), for nullptr that of the display where a new top-level window appears:
//   Windows answers the monitor's DPI (the program is aware per monitor), X11 the Xft.dpi
//   resource that desktops publish (96 when it is not set), the fake its setting. A form
//   designed at 96 is scaled to it by the framework.
// - A top-level window moved to a display of another DPI gets WM_DPICHANGED: wParam
//   MakeWParam(dpi, dpi), lParam a RECT* (valid during the call) with the window rectangle, frame
//   included, that the system suggests at the new DPI. Windows sends it; X11 (one DPI for the
//   whole screen) and the fake do not by themselves. Only a top-level window hears of the change
//   for certain: per-monitor awareness version 2 also sends its children
//   WM_DPICHANGED_BEFOREPARENT and, once the parent has handled WM_DPICHANGED,
//   WM_DPICHANGED_AFTERPARENT; version 1 (Windows 8.1 to 10 1607, and Wine 8) sends them nothing.
//   So the framework scales a form's children from the form's own WM_DPICHANGED, and leaves the
//   children's two messages to the system's default handling.
// - GetDC of a window whose class has CS_OWNDC answers the window's own device context, the same
//   one every time, for the window's whole life; ReleaseDC does nothing to it. Without CS_OWNDC
//   the device context is lent from a cache that the whole system shares: each must be given
//   back with ReleaseDC (Windows keeps one never given back taken, and the cache runs dry). The
//   fake counts those not given back (FakeBackend::lentDcs).
//
// Mouse (X11 gives this by itself; the Win32 backend tracks the leave and captures the press)
// - A window that the pointer comes into gets WM_MOUSEMOVE, and once the pointer has gone, one
//   WM_MOUSELEAVE for that visit.
// - A button press captures the pointer for the window under it: until the last button is up,
//   moves and the release reach that window wherever the pointer is, in its client
//   coordinates.
// - Capture can be taken away before that. A message box takes it as it appears (Windows
//   releases the capture of the windows of the owner it disables; X11 and the fake release any
//   capture); on Windows the system takes it too (Alt+Tab, another program coming to the front).
//   The window losing it gets WM_CAPTURECHANGED (lParam: the window that has it now, nullptr
//   for none), sent at once; the release and moves then go wherever the pointer is, so a
//   window may see a release without its press: nothing may take that as the end of a press
//   (the framework forgets a press on WM_CAPTURECHANGED). Windows also sends WM_CAPTURECHANGED
//   when the last release ends the capture; nothing may depend on that one.
// - WM_MOUSEWHEEL that a child's procedure answers with nonzero (not taken) goes on to its
//   parent's procedure, as Windows' default handling passes it on.
// - An unclaimed WM_ERASEBKGND (answered 0) is the backend's: Windows fills the area with the
//   class's brush; X11 and the fake leave it.
//
// Message queue (the application loop stands on these: it offers each message to OnMessage
// before dispatching it, raises OnIdle when PeekMessage finds nothing, and calls WaitMessage
// only when the idle handlers leave Done True)
// - PeekMessage removes and returns the next message and never waits.
// - WaitMessage returns as soon as a message arrives after the last PeekMessage, at once when
//   one already has. (Windows does not count input that a PeekMessage saw and left; the loop
//   waits only after PeekMessage found the queue empty, so nothing is left.)
// - A close request from the user or window manager reaches the top-level window's procedure as
//   WM_CLOSE when the queue's messages are dispatched; nothing is closed by the backend itself.
//   X11 and the fake queue WM_CLOSE; Windows queues WM_SYSCOMMAND SC_CLOSE, whose default
//   handling sends WM_CLOSE.
// - PostQuitMessage queues WM_QUIT; PeekMessage hands it out like any other message.
//
// Message box
// - MessageBox is modal, returns IDOK when dismissed, and leaves the calling thread's last-error
//   code as it found it: the box makes calls of its own, and the caller's next box reports the
//   code of the call that failed before it.
// - A box has an owner only while the owner is shown (the top-level window it belongs to is):
//   a box raised while the main form is made but not yet shown (a start-up failure) belongs to
//   no window, for a hidden owner would take it out of sight (Windows: no taskbar button, gone
//   when the user switches away; X11: transient for an unmapped window). Without an owner it is
//   modal for the whole program (Windows: task-modal) and stands on the primary monitor; with
//   one, on the owner's monitor, centred there when the caller leaves the place to the backend.
// - A modal loop ends as soon as it sees a WM_QUIT and posts it again for the loop outside it:
//   a box shown while a WM_QUIT is queued closes at once, unseen, answers 0 and leaves the
//   WM_QUIT queued. Windows does so; Wine's MessageBoxW waits for the user regardless, X11 and
//   the fake keep Windows' rule. So the program's loop takes its WM_QUIT before anything shows a
//   box on the way out.
//
// Kernel: every failing call sets the last-error code (SetLastError).
class Backend {
 public:
  virtual ~Backend() = default;

  // False, with a one-line reason, when the backend cannot work at all (no display, or the
  // display was lost while the program ran: its message loop then takes WM_QUIT).
  virtual bool Ready(std::string& problem) {
    (void)problem;
    return true;
  }

  virtual HMODULE LoadLibraryW(LPCWSTR name) = 0;
  virtual BOOL FreeLibrary(HMODULE module) = 0;
  virtual FARPROC GetProcAddress(HMODULE module, LPCSTR name) = 0;
  virtual BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) = 0;
  virtual BOOL QueryPerformanceCounter(LARGE_INTEGER* count) = 0;

  // GDI and WGL.
  virtual int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) = 0;
  virtual BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) = 0;
  virtual BOOL SwapBuffers(HDC dc) = 0;
  virtual HGLRC wglCreateContext(HDC dc) = 0;
  virtual BOOL wglMakeCurrent(HDC dc, HGLRC rc) = 0;
  virtual HGLRC wglGetCurrentContext() = 0;
  virtual HDC wglGetCurrentDC() = 0;
  virtual BOOL wglDeleteContext(HGLRC rc) = 0;
  virtual PROC wglGetProcAddress(LPCSTR name) = 0;
  virtual BOOL wglSwapIntervalEXT(int interval) = 0;
  virtual int wglGetSwapIntervalEXT() = 0;

  // Windows.
  virtual HWND CreateWindowEx(const WindowCreateParams& params) = 0;
  virtual BOOL DestroyWindow(HWND window) = 0;
  virtual BOOL ShowWindow(HWND window, int command) = 0;
  virtual BOOL SetWindowText(HWND window, const std::string& utf8) = 0;
  virtual BOOL GetClientRect(HWND window, RECT* rect) = 0;
  virtual BOOL MoveWindow(HWND window, int x, int y, int width, int height) = 0;
  virtual BOOL SetWindowBounds(HWND window, const RECT& bounds) = 0;
  virtual UINT GetDisplayDpi(HWND window) = 0;
  virtual HDC GetDC(HWND window) = 0;
  virtual int ReleaseDC(HWND window, HDC dc) = 0;
  virtual BOOL RedrawWindow(HWND window) = 0;
  virtual LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

  // Message queue.
  virtual BOOL PeekMessage(MSG* msg) = 0;
  virtual BOOL WaitMessage() = 0;
  virtual LRESULT DispatchMessage(const MSG* msg) = 0;
  virtual void PostQuitMessage(int exitCode) = 0;

  // A modal message box with the text and an OK button at (x, y), or placed by the backend
  // when both are -1.
  virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption, int x,
                         int y) = 0;
  virtual void GetScreenSize(int* width, int* height) = 0;
  // The primary monitor's work area (that monitor less the task bar and docked bars), in screen
  // coordinates; the whole screen where the backend knows no monitors or bars.
  virtual void GetWorkArea(RECT* area) {
    int width = 0;
    int height = 0;
    GetScreenSize(&width, &height);
    *area = RECT{0, 0, width, height};
  }
  // How far a top-level window of this style reaches beyond its client area on each side (its
  // frame and caption) on a display of this DPI: left, top, right and bottom as positive widths.
  // Zero where the window system frames windows on its own, after placing them (X11's window
  // managers). Windows draws the frame at the window's DPI where the frame follows it (10 1607
  // on), else at the system DPI.
  virtual RECT FrameMargins(DWORD style, DWORD exStyle, UINT dpi) {
    (void)style;
    (void)exStyle;
    (void)dpi;
    return RECT{0, 0, 0, 0};
  }
  // The system's own text for a last-error code, one line without a final stop; empty where
  // the system has none (X11: our layer's codes are Windows' numbers only).
  virtual std::string SystemErrorText(DWORD code) {
    (void)code;
    return {};
  }

  // Shows a one-line failure that stops the program (at start-up, or the display lost while it
  // ran) where the user will see it: standard error by default, an error box where a program
  // has no console (Windows).
  virtual void ReportStartUpFailure(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
};

// The backend in use. Until SetBackend is called this is the target platform's backend (X11, or
// Win32 on Windows), made on first use.
Backend& CurrentBackend();
// Tests install a fake here; nullptr returns to the default backend.
void SetBackend(Backend* backend);

}  // namespace platform
