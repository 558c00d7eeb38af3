// Bare Win32 + WGL render loop for the Windows benchmark: the program's frame drawn with nothing
// but user32, gdi32 and opengl32 between it and the driver, so the program's rate on the same
// system can be judged against what the system allows.
//
// Usage: reference_loop_win32 child|top|child-paint
//   child        OpenGL in a child window that fills the frame window's client area, as the
//                program has
//   top          OpenGL in the top-level window itself
//   child-paint  as child, but each frame goes through the system calls of the program's paint
//                cycle: RedrawWindow (invalidate, update now), the frame drawn in WM_PAINT between
//                BeginPaint and EndPaint, GetDC, the current context and DC checked, the swap
//                interval set again; it tells what those calls cost apart from the program's code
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

using SwapInterval = BOOL(WINAPI*)(int);

// What the loop and, in child-paint mode, the window procedure share.
struct Loop {
  HWND top = nullptr;
  HWND gl_window = nullptr;
  const wchar_t* title = L"";
  bool paint_cycle = false;
  HGLRC context = nullptr;
  SwapInterval swap_interval = nullptr;
  bench::FrameRate rate{0, 1};
  std::int64_t frames = 0;
  bench::Surface surface{kClientWidth, kClientHeight};
};
Loop g_loop;

void Frame(HDC dc) {
  bench::DrawFrame(g_loop.frames, g_loop.surface);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  std::int32_t fps = 0;
  if (g_loop.rate.Frame(now.QuadPart, &fps)) {
    wchar_t caption[160];
    std::swprintf(caption, sizeof caption / sizeof caption[0], L"%ls. FPS: %d", g_loop.title,
                  static_cast<int>(fps));
    SetWindowTextW(g_loop.top, caption);
  }
  glFlush();
  if (g_loop.paint_cycle && g_loop.swap_interval != nullptr) g_loop.swap_interval(1);
  SwapBuffers(dc);
  ++g_loop.frames;
}

// The program's paint: its DC fetched for each use, the context made current when it is not.
void PaintFrame(HWND window) {
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  if (wglGetCurrentContext() != g_loop.context || wglGetCurrentDC() != GetDC(window)) {
    wglMakeCurrent(GetDC(window), g_loop.context);
  }
  Frame(GetDC(window));
  EndPaint(window, &paint);
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (g_loop.gl_window != nullptr && g_loop.gl_window != window) {
        MoveWindow(g_loop.gl_window, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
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
      g_loop.surface.Resize(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // every frame covers the whole surface
    case WM_PAINT:
      if (g_loop.paint_cycle && g_loop.context != nullptr) {
        PaintFrame(window);
      } else {
        ValidateRect(window, nullptr);  // the loop draws; nothing to do on request
      }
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
  const char* const mode = argc == 2 ? argv[1] : "";
  const bool top_level = std::strcmp(mode, "top") == 0;
  g_loop.paint_cycle = std::strcmp(mode, "child-paint") == 0;
  if (!top_level && !g_loop.paint_cycle && std::strcmp(mode, "child") != 0) {
    std::fprintf(stderr, "usage: reference_loop_win32 child|top|child-paint\n");
    return 2;
  }
  g_loop.title = top_level            ? L"Tallivox Win32 reference loop, GL in the top-level window"
                 : g_loop.paint_cycle ? L"Tallivox Win32 reference loop, paint cycle, "
                                        L"GL in a child window"
                                      : L"Tallivox Win32 reference loop, GL in a child window";

  LARGE_INTEGER frequency, start;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  // The interval opens before the window exists, as the program's does.
  g_loop.rate = bench::FrameRate(start.QuadPart, frequency.QuadPart);

  if (!Register(kFrameClass, FrameProc, 0) ||
      !Register(kGlClass, GlProc, CS_OWNDC | CS_HREDRAW | CS_VREDRAW)) {
    return Fail("RegisterClassExW");
  }
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  RECT bounds{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&bounds, style, FALSE, 0);
  const int outer_width = bounds.right - bounds.left, outer_height = bounds.bottom - bounds.top;
  g_loop.top = CreateWindowExW(0, top_level ? kGlClass : kFrameClass, g_loop.title, style,
                               (GetSystemMetrics(SM_CXSCREEN) - outer_width) / 2,
                               (GetSystemMetrics(SM_CYSCREEN) - outer_height) / 2, outer_width,
                               outer_height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (g_loop.top == nullptr) return Fail("CreateWindowExW");
  g_loop.gl_window =
      top_level ? g_loop.top
                : CreateWindowExW(0, kGlClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                  kClientWidth, kClientHeight, g_loop.top, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  if (g_loop.gl_window == nullptr) return Fail("CreateWindowExW (child)");

  const HDC dc = GetDC(g_loop.gl_window);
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
  g_loop.swap_interval = reinterpret_cast<SwapInterval>(
      reinterpret_cast<void (*)()>(wglGetProcAddress("wglSwapIntervalEXT")));
  if (g_loop.swap_interval != nullptr) g_loop.swap_interval(1);
  g_loop.context = context;

  ShowWindow(g_loop.top, SW_SHOW);
  UpdateWindow(g_loop.top);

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
    if (g_loop.paint_cycle) {
      RedrawWindow(g_loop.gl_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    } else {
      Frame(dc);
    }
  }

  std::printf("frames %lld\n", static_cast<long long>(g_loop.frames));
  std::fflush(stdout);
  // The windows are gone by now; the context goes with the process.
  g_loop.context = nullptr;
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
  return static_cast<int>(message.wParam);
}
