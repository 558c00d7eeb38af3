// The Wayland backend: WGL and GDI over EGL, windows as xdg toplevels (framed by libdecor, which
// takes the compositor's own decorations where offered) with the OpenGL control as a subsurface,
// the message queue over the compositor's events, and a message box drawn with cairo and pango.
// The kernel calls are the X11 backend's (they need no display).
// No Wayland, EGL or GL header is included here, so this header mixes safely with the program.
#pragma once

#include <string>

#include "platform/backend.h"

struct wl_display;

namespace platform::wayland {

// Which backend runs, from TALLIVOX_BACKEND ("wayland" or "x11") and, when it is unset, from
// whether a compositor accepts the connection.
enum class BackendChoice { kWayland, kX11, kInvalid };
BackendChoice ChooseBackend(const char* forced, bool compositorReachable);

// The process's one connection to the compositor, opened on first use (nullptr when none accepts
// it, and once the connection is lost).
wl_display* Connection();
// True once a connection that was open has been lost (the compositor went away).
bool ConnectionLost();

class WaylandBackend : public Backend {
 public:
  // wayland_display.cpp
  bool Ready(std::string& problem) override;
  void GetScreenSize(int* width, int* height) override;
  // 96 x the scale of the window's surface (the preferred fractional scale where the compositor
  // offers it, else the largest scale of the outputs it is on); for nullptr, that of the first
  // output (fractional where the compositor offers it, from the output's layout size).
  UINT GetDisplayDpi(HWND window) override;

  // The kernel calls, the X11 backend's own.
  HMODULE LoadLibraryW(LPCWSTR name) override;
  BOOL FreeLibrary(HMODULE module) override;
  FARPROC GetProcAddress(HMODULE module, LPCSTR name) override;
  BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) override;
  BOOL QueryPerformanceCounter(LARGE_INTEGER* count) override;

  // wayland_egl.cpp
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

  // wayland_window.cpp
  HWND CreateWindowEx(const WindowCreateParams& params) override;
  BOOL DestroyWindow(HWND window) override;
  BOOL ShowWindow(HWND window, int command) override;
  BOOL SetWindowText(HWND window, const std::string& utf8) override;
  BOOL GetClientRect(HWND window, RECT* rect) override;
  BOOL MoveWindow(HWND window, int x, int y, int width, int height) override;
  // The compositor places windows and the frame is drawn around the client area: the client area.
  BOOL SetWindowBounds(HWND window, const RECT& bounds) override;
  HDC GetDC(HWND window) override;
  int ReleaseDC(HWND window, HDC dc) override;
  BOOL RedrawWindow(HWND window) override;
  LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PeekMessage(MSG* msg) override;
  BOOL WaitMessage() override;
  LRESULT DispatchMessage(const MSG* msg) override;
  void PostQuitMessage(int exitCode) override;

  // wayland_messagebox.cpp
  int MessageBox(HWND owner, const std::string& text, const std::string& caption, int x,
                 int y) override;
};

}  // namespace platform::wayland
