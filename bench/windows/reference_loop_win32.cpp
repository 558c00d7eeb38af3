// Bare Win32 + WGL render loop for the Windows benchmark: the program's frame drawn with nothing
// but user32, gdi32 and opengl32 between it and the driver, so the program's rate on the same
// system can be judged against what the system allows.
//
// Usage: reference_loop_win32 child|top
//   child  OpenGL in a child window that fills the frame window's client area, as the program has
//   top    OpenGL in the top-level window itself
// The client area is 604 x 422, the pixel format double-buffered RGBA, and the swap interval is
// set to 1 (what the program asks for) when the driver offers WGL_EXT_swap_control. The caption
// shows the rate as the program's does, "<title>. FPS: N" each time an interval closes, so both
// are read the same way. Prints "frames N" when its window is closed, then ends with status 0.
#include <windows.h>
// After windows.h, which the GL header needs.
#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "frame_rate.h"
#include "reference_frame.h"

namespace {

constexpr int kClientWidth = 604;
constexpr int kClientHeight = 422;
constexpr wchar_t kFrameClass[] = L"TallivoxReferenceFrame";
constexpr wchar_t kGlClass[] = L"TallivoxReferenceGL";

HWND g_gl_window = nullptr;
int g_width = kClientWidth;
int g_height = kClientHeight;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (g_gl_window != nullptr && g_gl_window != window) {
        MoveWindow(g_gl_window, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK GlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      g_width = LOWORD(lparam);
      g_height = HIWORD(lparam);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // every frame covers the whole surface
    case WM_PAINT:
      ValidateRect(window, nullptr);  // the loop draws; nothing to do on request
      return 0;
    default:
      return FrameProc(window, message, wparam, lparam);
  }
}

bool Register(const wchar_t* name, WNDPROC procedure, UINT style) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = style;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.lpszClassName = name;
  return RegisterClassExW(&window_class) != 0;
}

int Fail(const char* what) {
  std::fprintf(stderr, "reference_loop_win32: %s failed (error %lu)\n", what,
               static_cast<unsigned long>(GetLastError()));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool child = false;
  if (argc == 2 && std::strcmp(argv[1], "child") == 0) {
    child = true;
  } else if (argc != 2 || std::strcmp(argv[1], "top") != 0) {
    std::fprintf(stderr, "usage: reference_loop_win32 child|top\n");
    return 2;
  }
  const wchar_t* const title = child ? L"Tallivox Win32 reference loop, GL in a child window"
                                     : L"Tallivox Win32 reference loop, GL in the top-level window";

  LARGE_INTEGER frequency, start;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);

  if (!Register(kFrameClass, FrameProc, 0) ||
      !Register(kGlClass, GlProc, CS_OWNDC | CS_HREDRAW | CS_VREDRAW)) {
    return Fail("RegisterClassExW");
  }
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  RECT bounds{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&bounds, style, FALSE, 0);
  const int outer_width = bounds.right - bounds.left, outer_height = bounds.bottom - bounds.top;
  const HWND top =
      CreateWindowExW(0, child ? kFrameClass : kGlClass, title, style,
                      (GetSystemMetrics(SM_CXSCREEN) - outer_width) / 2,
                      (GetSystemMetrics(SM_CYSCREEN) - outer_height) / 2, outer_width, outer_height,
                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (top == nullptr) return Fail("CreateWindowExW");
  g_gl_window = child ? CreateWindowExW(0, kGlClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                        0, 0, kClientWidth, kClientHeight, top, nullptr,
                                        GetModuleHandleW(nullptr), nullptr)
                      : top;
  if (g_gl_window == nullptr) return Fail("CreateWindowExW (child)");

  const HDC dc = GetDC(g_gl_window);
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.iLayerType = PFD_MAIN_PLANE;
  const int format = ChoosePixelFormat(dc, &pfd);
  if (format == 0) return Fail("ChoosePixelFormat");
  if (!SetPixelFormat(dc, format, &pfd)) return Fail("SetPixelFormat");
  const HGLRC context = wglCreateContext(dc);
  if (context == nullptr) return Fail("wglCreateContext");
  if (!wglMakeCurrent(dc, context)) return Fail("wglMakeCurrent");
  using SwapInterval = BOOL(WINAPI*)(int);
  const auto swap_interval = reinterpret_cast<SwapInterval>(
      reinterpret_cast<void (*)()>(wglGetProcAddress("wglSwapIntervalEXT")));
  if (swap_interval != nullptr) swap_interval(1);

  ShowWindow(top, SW_SHOW);
  UpdateWindow(top);

  // The interval opens before the window exists, as the program's does.
  bench::FrameRate rate(start.QuadPart, frequency.QuadPart);
  std::int64_t frames = 0;
  MSG message{};
  bool running = true;
  while (running) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        running = false;
        break;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (!running) break;

    bench::DrawFrame(frames + 1, g_width, g_height);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    std::int32_t fps = 0;
    if (rate.Frame(now.QuadPart, &fps)) {
      wchar_t caption[160];
      std::swprintf(caption, sizeof caption / sizeof caption[0], L"%ls. FPS: %d", title,
                    static_cast<int>(fps));
      SetWindowTextW(top, caption);
    }
    glFlush();
    SwapBuffers(dc);
    ++frames;
  }

  std::printf("frames %lld\n", static_cast<long long>(frames));
  std::fflush(stdout);
  // The windows are gone by now; the context goes with the process.
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
  return static_cast<int>(message.wParam);
}
