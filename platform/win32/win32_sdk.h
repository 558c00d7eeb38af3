// The bridge to the Windows SDK: the calls the Win32 backend makes, in neutral types. Only
// win32_sdk.cpp includes <windows.h>; nothing here may name a type of either side, and no name
// here may be one that <windows.h> defines as a macro.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The program's own Windows declarations are x86-64's (WINAPI is empty there, the one calling
// convention of that platform); a 32-bit build would pass every call wrongly.
static_assert(sizeof(void*) == 8, "the Windows build is 64-bit only");

// Where each field of the 40-byte PIXELFORMATDESCRIPTOR lies. The structure crosses the bridge
// as bytes, so each side checks its own declaration against this one list:
// TV_PIXELFORMATDESCRIPTOR_FIELDS(CHECK) expands CHECK(field, offset) for every field.
#define TV_PIXELFORMATDESCRIPTOR_SIZE 40
// clang-format off
#define TV_PIXELFORMATDESCRIPTOR_FIELDS(CHECK) \
  CHECK(nSize, 0) \
  CHECK(nVersion, 2) \
  CHECK(dwFlags, 4) \
  CHECK(iPixelType, 8) \
  CHECK(cColorBits, 9) \
  CHECK(cRedBits, 10) \
  CHECK(cRedShift, 11) \
  CHECK(cGreenBits, 12) \
  CHECK(cGreenShift, 13) \
  CHECK(cBlueBits, 14) \
  CHECK(cBlueShift, 15) \
  CHECK(cAlphaBits, 16) \
  CHECK(cAlphaShift, 17) \
  CHECK(cAccumBits, 18) \
  CHECK(cAccumRedBits, 19) \
  CHECK(cAccumGreenBits, 20) \
  CHECK(cAccumBlueBits, 21) \
  CHECK(cAccumAlphaBits, 22) \
  CHECK(cDepthBits, 23) \
  CHECK(cStencilBits, 24) \
  CHECK(cAuxBuffers, 25) \
  CHECK(iLayerType, 26) \
  CHECK(bReserved, 27) \
  CHECK(dwLayerMask, 28) \
  CHECK(dwVisibleMask, 32) \
  CHECK(dwDamageMask, 36)
// clang-format on

namespace platform::win32::sdk {

using Proc = void (*)();

// --- Kernel. Every failure leaves the system's last-error code as the system set it.
// Makes every later load by bare name in this process search the system folder only
// (SetDefaultDllDirectories), including the loads the system makes on the program's behalf
// (a display driver's DLLs). Called before anything else is loaded.
bool RestrictDllSearchToSystemFolder();
std::uint32_t LastError();
void SetLastErrorCode(std::uint32_t code);
// LoadLibraryExW restricted to the system folder: never the working or application folder.
void* LoadSystemLibrary(const char16_t* name);
bool ReleaseModule(void* module);
Proc ExportAddress(void* module, const char* name);
bool PerformanceFrequency(std::int64_t* frequency);
bool PerformanceCounter(std::int64_t* count);

// --- GDI. `descriptor` points at a 40-byte PIXELFORMATDESCRIPTOR.
int ChoosePixelFormat(void* dc, const void* descriptor);
bool SetPixelFormat(void* dc, int format, const void* descriptor);
bool SwapBuffers(void* dc);

// --- The system OpenGL library's WGL functions, bound through a handle of the system
// "opengl32.dll" that this layer keeps for the life of the process (taken on the first call).
// True when that handle and its WGL functions are there.
bool SystemOpenGlBound();
void* WglCreateContext(void* dc);
bool WglMakeCurrent(void* dc, void* context);
void* WglGetCurrentContext();
void* WglGetCurrentDC();
bool WglDeleteContext(void* context);
Proc WglGetProcAddress(const char* name);

// --- Windows and messages.
// Every window's messages reach `dispatcher` with the `target` given at its creation; the ones
// the window procedure keeps for itself (non-client work, activation, ...) go to DefWindowProcW.
using Dispatcher = std::intptr_t (*)(std::uintptr_t target, void* window, std::uint32_t message,
                                     std::uintptr_t wParam, std::intptr_t lParam);
void SetDispatcher(Dispatcher dispatcher);

struct WindowRequest {
  std::uint32_t classStyle = 0;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  int x = 0;
  int y = 0;
  int clientWidth = 0;
  int clientHeight = 0;
  void* parent = nullptr;
  std::uintptr_t target = 0;
  std::u16string caption;
  std::u16string className;
};
void* MakeWindow(const WindowRequest& request);
bool DestroyWindow(void* window);
bool ShowWindow(void* window, int command);
bool SetCaption(void* window, const std::u16string& text);
bool GetClientRect(void* window, std::int32_t rect[4]);
// Positions the window and gives it the client size asked for, with the frame of its DPI.
bool MoveWindow(void* window, int x, int y, int clientWidth, int clientHeight);
// Gives the window this rectangle, frame included.
bool SetWindowBounds(void* window, int x, int y, int width, int height);
// The DPI of the window's monitor, or for nullptr the system's (the primary monitor's); 96
// where the system knows no other.
unsigned DisplayDpi(void* window);
// Whether a window needs EnableNonClientDpiScaling (at WM_NCCREATE) for its frame to follow its
// monitor's DPI: a top-level window that is per-monitor aware version 1 (Windows 10 1607, or a
// system without version 2). Version 2 scales frames and dialogs by itself; a system-aware or
// unaware window, and a child, have no frame to scale per monitor.
bool NeedsNonClientDpiScaling(void* window);
// Where a window that NeedsNonClientDpiScaling is asked for it: EnableNonClientDpiScaling, or
// for a test (whose system may ignore the call, as Wine does) this function; nullptr restores
// the system's.
using NonClientDpiScaling = int (*)(void* window);
void SetNonClientDpiScalingForTest(NonClientDpiScaling call);
// The sizes of the program's icons for a window at this DPI: the caption's and taskbar's (big)
// and the small one, as the system's metrics for that DPI give them.
struct IconSizes {
  int bigSize = 0;
  int smallSize = 0;
};
IconSizes IconSizesForDpi(unsigned dpi);
void* GetDC(void* window);
int ReleaseDC(void* window, void* dc);
// Invalidates the whole window and paints it before returning.
bool RedrawWindow(void* window);
std::intptr_t Send(void* window, std::uint32_t message, std::uintptr_t wParam,
                   std::intptr_t lParam);

struct Message {
  void* window = nullptr;
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  std::uint32_t time = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};
bool Peek(Message* message);  // removes the next message, without waiting
bool WaitMessage();
// TranslateMessage, then DispatchMessageW.
std::intptr_t Dispatch(const Message& message);
void PostQuitMessage(int exitCode);

// A modal MessageBoxW with an OK button, owned by `owner` or else by the active window, when
// that window is visible; else owned by none and task-modal. With `error`, the system's error
// icon (MB_ICONERROR).
int ShowMessageBox(void* owner, const std::u16string& text, const std::u16string& caption,
                   bool error = false);
void ScreenSize(int* width, int* height);
// The primary monitor's work area: left, top, right, bottom.
void WorkArea(std::int32_t rect[4]);
// How far a top-level window of this style reaches beyond its client area on a monitor of this
// DPI (at the system DPI where frames do not follow the monitor): left, top, right, bottom, as
// positive widths.
void FrameMargins(std::uint32_t style, std::uint32_t exStyle, unsigned dpi,
                  std::int32_t margins[4]);
// FormatMessageW's text for a system error code, without the line break and stop at its end;
// empty when the system has none.
std::u16string ErrorText(std::uint32_t code);

// --- Text.
std::u16string Utf16FromUtf8(const std::string& utf8);
std::string Utf8FromUtf16(const std::u16string& utf16);

}  // namespace platform::win32::sdk
