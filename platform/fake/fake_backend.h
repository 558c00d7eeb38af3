// A recording backend for tests: every platform call, and the GL calls that the program makes,
// are appended to `calls` in order; faults are injected through the public settings.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/window_thread.h"

namespace platform {

class FakeBackend : public Backend {
 public:
  // Installs itself as the current backend; the destructor uninstalls it.
  FakeBackend();
  ~FakeBackend() override;
  FakeBackend(const FakeBackend&) = delete;
  FakeBackend& operator=(const FakeBackend&) = delete;

  static FakeBackend* Active();

  // --- Settings (faults). A nonzero DWORD fault makes that call fail with that error code.
  bool libraryPresent = true;                // LoadLibraryW("opengl32.dll") succeeds
  std::set<std::string> missingExports;      // GetProcAddress on the library answers nil
  std::set<std::string> missingDriverNames;  // wglGetProcAddress answers nil
  bool swapControl = true;                   // wglSwapIntervalEXT applies the interval
  DWORD failFreeLibrary = 0;
  DWORD failGetDC = 0;
  DWORD failCreateWindow = 0;
  DWORD failChoosePixelFormat = 0;
  DWORD failSetPixelFormat = 0;
  DWORD failCreateContext = 0;
  DWORD failMakeCurrent = 0;  // make-current with a context
  DWORD failRelease = 0;      // wglMakeCurrent(0, 0)
  DWORD failDeleteContext = 0;
  // Off: nothing is recorded and the fake allocates nothing per call (GL calls still counted),
  // so a test can count the allocations of the program's own code.
  bool recording = true;
  LONGLONG counter = 0;
  LONGLONG frequency = 1000000000;
  UINT dpi = USER_DEFAULT_SCREEN_DPI;  // what GetDisplayDpi answers for every window

  // --- What happened.
  std::vector<std::string> calls;
  std::vector<std::string> messageBoxes;  // boxes shown until the user dismissed them
  std::vector<HWND> messageBoxOwners;     // each one's owner: a shown top-level window or none
  // Boxes that a queued WM_QUIT closed at once, unseen, as Windows closes them.
  std::vector<std::string> messageBoxesEndedByQuit;
  std::vector<DWORD> lastErrorAtMessageBox;  // last-error code when each box was shown
  long glCallCount = 0;                      // GL calls of the recorded set, recorded or not
  int swapInterval = 0;

  // Calls whose text starts with the prefix, in order.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  long CountCalls(const std::string& prefix) const;
  void ClearCalls() { calls.clear(); }
  void Record(std::string_view call);

  // The current context and DC of the (single) test thread.
  HGLRC currentContext = nullptr;
  HDC currentDC = nullptr;

  // Messages that PeekMessage hands out, in order.
  std::deque<MSG> queue;
  void PostMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // --- The user's mouse. The pointer moves to a point of the screen: the window under it (the
  // deepest shown one whose client area holds the point; a window's client area starts at its
  // x, y) gets WM_MOUSEMOVE in client coordinates, and the one the pointer was over before gets
  // WM_MOUSELEAVE. A press captures the pointer for the window under it: until the release,
  // moves and the release itself go to that window wherever the pointer is. All queued. A
  // message box takes the capture away (WM_CAPTURECHANGED, sent).
  void MovePointer(int screenX, int screenY);
  void LeftButton(bool down);
  // The system takes the input in the middle of a press (Alt+Tab): the window that had the
  // press loses its capture (WM_CAPTURECHANGED, sent).
  void SystemTakesCapture();
  // Where a window's client area starts on the screen.
  POINT ClientOrigin(HWND window) const;

  struct Window {
    WNDPROC proc = nullptr;
    HWND parent = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;
    DWORD classStyle = 0;
    DWORD style = 0;
    bool visible = false;
    HDC dc = nullptr;
  };
  // Windows made and used on one thread only (checked in debug builds).
  std::map<HWND, Window> windows;

  HMODULE LibraryHandle() const;

  HMODULE LoadLibraryW(LPCWSTR name) override;
  BOOL FreeLibrary(HMODULE module) override;
  FARPROC GetProcAddress(HMODULE module, LPCSTR name) override;
  BOOL QueryPerformanceFrequency(LARGE_INTEGER* value) override;
  BOOL QueryPerformanceCounter(LARGE_INTEGER* value) override;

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

  HWND CreateWindowEx(const WindowCreateParams& params) override;
  BOOL DestroyWindow(HWND window) override;
  BOOL ShowWindow(HWND window, int command) override;
  BOOL SetWindowText(HWND window, const std::string& utf8) override;
  BOOL GetClientRect(HWND window, RECT* rect) override;
  BOOL MoveWindow(HWND window, int x, int y, int width, int height) override;
  BOOL SetWindowBounds(HWND window, const RECT& bounds) override;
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

  int screenWidth = 1024;
  int screenHeight = 768;
  // Empty: the whole screen.
  RECT workArea{0, 0, 0, 0};
  // What FrameMargins answers for an overlapped window at 96 DPI, scaled to the DPI asked for;
  // children and pop-ups have none.
  RECT captionFrame{0, 0, 0, 0};
  std::map<DWORD, std::string> errorTexts;  // SystemErrorText's answers
  // Device contexts lent by GetDC (windows without CS_OWNDC) and not yet given back.
  std::map<HWND, int> lentDcs;

 private:
  int libraryRefs_ = 0;
  std::map<HDC, int> pixelFormats_;
  std::set<HGLRC> contexts_;
  std::uintptr_t nextHandle_ = 0x1000;
  WindowThread windowThread_;
  HWND WindowAt(int screenX, int screenY) const;
  void QueuePointer(HWND window, UINT message);
  POINT pointer_{-1, -1};
  HWND hovered_ = nullptr;
  HWND capture_ = nullptr;
  bool leftDown_ = false;
};

}  // namespace platform
