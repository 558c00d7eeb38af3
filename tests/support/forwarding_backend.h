// Passes every call to another backend; a test overrides the calls it wants to watch.
#pragma once

#include <string>

#include "platform/backend.h"

// Holds a reference to another backend and passes each of the calls shown straight to it,
// returning its result unchanged. A test subclass overrides only the calls it wants to watch or
// alter. Inside such an override, calling the base version or inner_ keeps the real behaviour. The
// inner backend is not owned and must outlive this object.
class ForwardingBackend : public platform::Backend {
 public:
  // Only a reference is stored. Destroying this object leaves the inner backend and its windows
  // untouched.
  explicit ForwardingBackend(platform::Backend& inner) : inner_(inner) {}

  // The inner backend fills problem, so a not-ready report reads exactly as the inner one would.
  bool Ready(std::string& problem) override { return inner_.Ready(problem); }
  HMODULE LoadLibraryW(LPCWSTR name) override { return inner_.LoadLibraryW(name); }
  BOOL FreeLibrary(HMODULE module) override { return inner_.FreeLibrary(module); }
  FARPROC GetProcAddress(HMODULE module, LPCSTR name) override {
    return inner_.GetProcAddress(module, name);
  }
  BOOL QueryPerformanceFrequency(LARGE_INTEGER* value) override {
    return inner_.QueryPerformanceFrequency(value);
  }
  BOOL QueryPerformanceCounter(LARGE_INTEGER* value) override {
    return inner_.QueryPerformanceCounter(value);
  }
  int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) override {
    return inner_.ChoosePixelFormat(dc, pfd);
  }
  BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) override {
    return inner_.SetPixelFormat(dc, format, pfd);
  }
  BOOL SwapBuffers(HDC dc) override { return inner_.SwapBuffers(dc); }
  HGLRC wglCreateContext(HDC dc) override { return inner_.wglCreateContext(dc); }
  BOOL wglMakeCurrent(HDC dc, HGLRC rc) override { return inner_.wglMakeCurrent(dc, rc); }
  HGLRC wglGetCurrentContext() override { return inner_.wglGetCurrentContext(); }
  HDC wglGetCurrentDC() override { return inner_.wglGetCurrentDC(); }
  BOOL wglDeleteContext(HGLRC rc) override { return inner_.wglDeleteContext(rc); }
  PROC wglGetProcAddress(LPCSTR name) override { return inner_.wglGetProcAddress(name); }
  BOOL wglSwapIntervalEXT(int interval) override { return inner_.wglSwapIntervalEXT(interval); }
  int wglGetSwapIntervalEXT() override { return inner_.wglGetSwapIntervalEXT(); }
  // Windows are made by the inner backend, so their handles are its own. Later calls on them reach
  // it here too, unless a subclass overrides those calls.
  HWND CreateWindowEx(const platform::WindowCreateParams& params) override {
    return inner_.CreateWindowEx(params);
  }
  BOOL DestroyWindow(HWND window) override { return inner_.DestroyWindow(window); }
  BOOL ShowWindow(HWND window, int command) override { return inner_.ShowWindow(window, command); }
  BOOL SetWindowText(HWND window, const std::string& utf8) override {
    return inner_.SetWindowText(window, utf8);
  }
  BOOL GetClientRect(HWND window, RECT* rect) override {
    return inner_.GetClientRect(window, rect);
  }
  BOOL MoveWindow(HWND window, int x, int y, int width, int height) override {
    return inner_.MoveWindow(window, x, y, width, height);
  }
  BOOL SetWindowBounds(HWND window, const RECT& bounds) override {
    return inner_.SetWindowBounds(window, bounds);
  }
  UINT GetDisplayDpi(HWND window) override { return inner_.GetDisplayDpi(window); }
  HDC GetDC(HWND window) override { return inner_.GetDC(window); }
  int ReleaseDC(HWND window, HDC dc) override { return inner_.ReleaseDC(window, dc); }
  BOOL RedrawWindow(HWND window) override { return inner_.RedrawWindow(window); }
  LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return inner_.SendMessage(window, message, wParam, lParam);
  }

  // The message loop is also the inner backend's. An override of DispatchMessage sees each message
  // the inner queue yields and can pass it on through this base.
  BOOL PeekMessage(MSG* msg) override { return inner_.PeekMessage(msg); }
  BOOL WaitMessage() override { return inner_.WaitMessage(); }
  LRESULT DispatchMessage(const MSG* msg) override { return inner_.DispatchMessage(msg); }
  void PostQuitMessage(int exitCode) override { inner_.PostQuitMessage(exitCode); }

  // The position arguments reach the inner backend unchanged, along with the owner, text and
  // caption.
  int MessageBox(HWND owner, const std::string& text, const std::string& caption, int x,
                 int y) override {
    return inner_.MessageBox(owner, text, caption, x, y);
  }
  void GetScreenSize(int* width, int* height) override { inner_.GetScreenSize(width, height); }
  void GetWorkArea(RECT* area) override { inner_.GetWorkArea(area); }
  RECT FrameMargins(DWORD style, DWORD exStyle, UINT dpi) override {
    return inner_.FrameMargins(style, exStyle, dpi);
  }
  // Failure text and start-up reports are forwarded too, so a test that captures them overrides
  // these two calls.
  std::string SystemErrorText(DWORD code) override { return inner_.SystemErrorText(code); }
  void ReportStartUpFailure(const std::string& line) override { inner_.ReportStartUpFailure(line); }

 protected:
  // Protected so that a subclass can reach the inner backend directly, for example to call the
  // real method from inside its own override.
  platform::Backend& inner_;
};
