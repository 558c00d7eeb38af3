// The Win32 backend: every call is the system's own (kernel32, user32, gdi32 and the system
// opengl32.dll), reached through the SDK bridge of win32_sdk.h. No SDK header is included here,
// so this header mixes safely with the rest of the program.
#pragma once

#include <string>

#include "platform/backend.h"

namespace platform::win32 {

class Win32Backend : public Backend {
 public:
  Win32Backend();

  // Library loading searches the system folder only, never the working or application folder.
  HMODULE LoadLibraryW(LPCWSTR name) override;
  BOOL FreeLibrary(HMODULE module) override;
  FARPROC GetProcAddress(HMODULE module, LPCSTR name) override;
  BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) override;
  BOOL QueryPerformanceCounter(LARGE_INTEGER* count) override;

  int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) override;
  BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) override;
  BOOL SwapBuffers(HDC dc) override;
  // The system library's own functions, through a handle of it that lives as long as the process.
  HGLRC wglCreateContext(HDC dc) override;
  BOOL wglMakeCurrent(HDC dc, HGLRC rc) override;
  HGLRC wglGetCurrentContext() override;
  HDC wglGetCurrentDC() override;
  BOOL wglDeleteContext(HGLRC rc) override;
  PROC wglGetProcAddress(LPCSTR name) override;
  // The driver's extension functions, when the current context offers them.
  BOOL wglSwapIntervalEXT(int interval) override;
  int wglGetSwapIntervalEXT() override;

  HWND CreateWindowEx(const WindowCreateParams& params) override;
  BOOL DestroyWindow(HWND window) override;
  BOOL ShowWindow(HWND window, int command) override;
  BOOL SetWindowText(HWND window, const std::string& utf8) override;
  BOOL GetClientRect(HWND window, RECT* rect) override;
  BOOL MoveWindow(HWND window, int x, int y, int width, int height) override;
  BOOL SetWindowBounds(HWND window, const RECT& bounds) override;
  // GetDpiForWindow where the system has it (Windows 10), else the system DPI.
  UINT GetDisplayDpi(HWND window) override;
  HDC GetDC(HWND window) override;
  int ReleaseDC(HWND window, HDC dc) override;
  BOOL RedrawWindow(HWND window) override;
  LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  BOOL PeekMessage(MSG* msg) override;
  BOOL WaitMessage() override;
  LRESULT DispatchMessage(const MSG* msg) override;
  void PostQuitMessage(int exitCode) override;

  int MessageBox(HWND owner, const std::string& text, const std::string& caption, int x,
                 int y) override;
  void GetScreenSize(int* width, int* height) override;
  void GetWorkArea(RECT* area) override;
  RECT FrameMargins(DWORD style, DWORD exStyle, UINT dpi) override;
  std::string SystemErrorText(DWORD code) override;
  // In an error box: a GUI program has no console.
  void ReportStartUpFailure(const std::string& line) override;
};

}  // namespace platform::win32
