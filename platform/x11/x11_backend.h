// The X11 backend: Windows kernel calls over dlopen/clock_gettime, WGL and GDI over GLX, and the
// windows, device contexts, message queue and message box over Xlib.
// No X11 or GL header is included here, so this header mixes safely with the rest of the program.
#pragma once

#include <set>
#include <string>
#include <type_traits>

#include "platform/backend.h"

struct _XDisplay;

namespace platform::x11 {

// The process's one connection to the X server, opened on first use (nullptr when there is
// no display). An X error never ends the process: the handler installed here records it.
_XDisplay* Connection();
// True once a connection that was open has been lost (the server went away or killed us).
bool ConnectionLost();

// Runs `call` and then waits for the server, so that an X error that `call` caused is seen.
// Returns the X error code (0 for none; -1 once the connection to the server is lost).
int TrappedXError(void (*call)(void*), void* context);

// TrappedXError for a lambda or any other callable.
template <class Call>
int TrapXErrors(Call&& call) {
  return TrappedXError(
      [](void* context) { (*static_cast<std::remove_reference_t<Call>*>(context))(); }, &call);
}

// One device context per window (every window behaves as CS_OWNDC).
struct DeviceContext {
  HWND owner = nullptr;
  unsigned long window = 0;    // X Window
  unsigned long visualId = 0;  // the window's visual
  int screen = 0;
  int pixelFormat = 0;  // 1-based index of the format set on it; 0 while none is set
};

// The live device contexts, maintained by the window code.
DeviceContext* LiveDeviceContext(HDC dc);  // nullptr for a handle that is not live
HDC RegisterDeviceContext(DeviceContext* dc);
void UnregisterDeviceContext(HDC dc);

class X11Backend : public Backend {
 public:
  // x11_ready.cpp
  bool Ready(std::string& problem) override;

  // x11_kernel.cpp
  HMODULE LoadLibraryW(LPCWSTR name) override;
  BOOL FreeLibrary(HMODULE module) override;
  FARPROC GetProcAddress(HMODULE module, LPCSTR name) override;
  BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) override;
  BOOL QueryPerformanceCounter(LARGE_INTEGER* count) override;

  // x11_wgl.cpp
  int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) override;
  BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) override;
  BOOL SwapBuffers(HDC dc) override;
  HGLRC wglCreateContext(HDC dc) override;
  BOOL wglMakeCurrent(HDC dc, HGLRC rc) override;
  HGLRC wglGetCurrentContext() override;
  HDC wglGetCurrentDC() override;
  BOOL wglDeleteContext(HGLRC rc) override;
  PROC wglGetProcAddress(LPCSTR name) override;
  BOOL wglSwapIntervalEXT(int interval) override;
  int wglGetSwapIntervalEXT() override;

  // x11_window.cpp
  HWND CreateWindowEx(const WindowCreateParams& params) override;
  BOOL DestroyWindow(HWND window) override;
  BOOL ShowWindow(HWND window, int command) override;
  BOOL SetWindowText(HWND window, const std::string& utf8) override;
  BOOL GetClientRect(HWND window, RECT* rect) override;
  BOOL MoveWindow(HWND window, int x, int y, int width, int height) override;
  // Our windows have no frame (a window manager's is outside them): the client area.
  BOOL SetWindowBounds(HWND window, const RECT& bounds) override;
  HDC GetDC(HWND window) override;
  int ReleaseDC(HWND window, HDC dc) override;
  BOOL RedrawWindow(HWND window) override;
  LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PeekMessage(MSG* msg) override;
  BOOL WaitMessage() override;
  LRESULT DispatchMessage(const MSG* msg) override;
  void PostQuitMessage(int exitCode) override;

  // x11_messagebox.cpp
  int MessageBox(HWND owner, const std::string& text, const std::string& caption, int x,
                 int y) override;

  // x11_monitors.cpp
  // The primary RandR monitor less the panels' struts, within the desktop's _NET_WORKAREA.
  void GetWorkArea(RECT* area) override;

  // x11_display.cpp
  void GetScreenSize(int* width, int* height) override;
  // Xft.dpi of the resource database (96 when unset); one value for every window.
  UINT GetDisplayDpi(HWND window) override;
};

}  // namespace platform::x11
