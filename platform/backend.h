// The one internal interface that every platform backend implements (x11 now, a recording fake
// for tests, win32 later). The Windows-named free functions of windows_api.h forward here.
#pragma once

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

class Backend {
 public:
  virtual ~Backend() = default;

  // False, with a one-line reason, when the backend cannot work at all (no display, or the
  // display was lost while the program ran: its message loop then takes WM_QUIT).
  virtual bool Ready(std::string& problem) {
    (void)problem;
    return true;
  }

  // Kernel: every failing call sets the last-error code (SetLastError).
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

  // Windows. CreateWindowEx sends WM_CREATE and then WM_SIZE to params.proc before it returns;
  // DestroyWindow sends WM_DESTROY (to the window, then its children) while the native window
  // still exists. MoveWindow sends WM_SIZE when the client size changes. RedrawWindow paints
  // synchronously: WM_ERASEBKGND then WM_PAINT reach the window procedure before it returns.
  virtual HWND CreateWindowEx(const WindowCreateParams& params) = 0;
  virtual BOOL DestroyWindow(HWND window) = 0;
  virtual BOOL ShowWindow(HWND window, int command) = 0;
  virtual BOOL SetWindowText(HWND window, const std::string& utf8) = 0;
  virtual BOOL GetClientRect(HWND window, RECT* rect) = 0;
  virtual BOOL MoveWindow(HWND window, int x, int y, int width, int height) = 0;
  virtual HDC GetDC(HWND window) = 0;
  virtual int ReleaseDC(HWND window, HDC dc) = 0;
  virtual BOOL RedrawWindow(HWND window) = 0;
  virtual LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

  // Message queue. PeekMessage removes and returns the next message without waiting;
  // WaitMessage blocks until one is available. PostQuitMessage queues WM_QUIT.
  virtual BOOL PeekMessage(MSG* msg) = 0;
  virtual BOOL WaitMessage() = 0;
  virtual LRESULT DispatchMessage(const MSG* msg) = 0;
  virtual void PostQuitMessage(int exitCode) = 0;

  // A modal message box with the text and an OK button; returns when it is dismissed.
  virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption, int x,
                         int y) = 0;
  virtual void GetScreenSize(int* width, int* height) = 0;
};

// The backend in use. Until SetBackend is called this is the X11 backend, made on first use.
Backend& CurrentBackend();
// Tests install a fake here; nullptr returns to the default backend.
void SetBackend(Backend* backend);

}  // namespace platform
