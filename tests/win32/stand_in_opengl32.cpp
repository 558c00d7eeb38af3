// A stand-in "opengl32.dll" that the shut-down test places in the Wine prefix's system folder,
// where the program's restricted search loads it from: enough of the library for the program to
// start, make its context and run its loop (every OpenGL command does nothing), and one WGL call
// that fails when the control's window is destroyed, chosen by the environment:
//   TALLIVOX_STAND_IN_FAILS=release  wglMakeCurrent(0, 0) fails with ERROR_INVALID_HANDLE (6)
//   TALLIVOX_STAND_IN_FAILS=delete   wglDeleteContext fails with ERROR_BUSY (170)
// Windows' gdi32 pixel-format calls reach the system's library directly; Wine's gdi32 forwards
// them to this library's wgl...PixelFormat and wglSwapBuffers, so those are here too.
#include <cstdint>
#include <cstring>

#include "glapi/unit_opengl_api_110_routines_version_011.h"

// The two kernel32 calls this library makes, declared here: the SDK's headers would declare the
// WGL functions that this library defines.
extern "C" __declspec(dllimport) void WINAPI SetLastError(DWORD code);
extern "C" __declspec(dllimport) DWORD WINAPI
    GetEnvironmentVariableA(const char* name, char* value, DWORD size);

namespace {

constexpr DWORD kErrorInvalidHandle = 6;
constexpr DWORD kErrorBusy = 170;

HGLRC gContext = nullptr;  // the one context this library makes
HGLRC gCurrent = nullptr;
HDC gCurrentDc = nullptr;

bool Fails(const char* call) {
  char value[16] = {};
  const DWORD length = GetEnvironmentVariableA("TALLIVOX_STAND_IN_FAILS", value, sizeof value);
  return length > 0 && length < sizeof value && std::strcmp(value, call) == 0;
}

// Every OpenGL command: does nothing, answers 0.
std::uintptr_t WINAPI Nothing() {
  return 0;
}

}  // namespace

#define TV_STAND_IN_COMMAND(name)                                 \
  extern "C" __declspec(dllexport) std::uintptr_t WINAPI name() { \
    return Nothing();                                             \
  }
TV_GL100_LIST(TV_STAND_IN_COMMAND)
TV_GL110_LIST(TV_STAND_IN_COMMAND)
#undef TV_STAND_IN_COMMAND

extern "C" {

__declspec(dllexport) HGLRC WINAPI wglCreateContext(HDC dc) {
  (void)dc;
  gContext = reinterpret_cast<HGLRC>(std::uintptr_t{0x5701});
  return gContext;
}

__declspec(dllexport) BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context) {
  if (context == nullptr) {
    if (gCurrent != nullptr && Fails("release")) {
      SetLastError(kErrorInvalidHandle);
      return FALSE;
    }
    gCurrent = nullptr;
    gCurrentDc = nullptr;
    return TRUE;
  }
  if (context != gContext || dc == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return FALSE;
  }
  gCurrent = context;
  gCurrentDc = dc;
  return TRUE;
}

__declspec(dllexport) HGLRC WINAPI wglGetCurrentContext() {
  return gCurrent;
}

__declspec(dllexport) HDC WINAPI wglGetCurrentDC() {
  return gCurrentDc;
}

__declspec(dllexport) BOOL WINAPI wglDeleteContext(HGLRC context) {
  if (context != gContext) {
    SetLastError(kErrorInvalidHandle);
    return FALSE;
  }
  if (Fails("delete")) {
    SetLastError(kErrorBusy);
    return FALSE;
  }
  gContext = nullptr;
  if (gCurrent == context) gCurrent = nullptr;
  return TRUE;
}

// The driver's commands of OpenGL 1.2 to 3.0, doing nothing; no WGL extension.
__declspec(dllexport) PROC WINAPI wglGetProcAddress(LPCSTR name) {
  if (gCurrent == nullptr || name == nullptr || std::strncmp(name, "gl", 2) != 0) return nullptr;
  return reinterpret_cast<PROC>(&Nothing);
}

// One pixel format, which every window may take.
__declspec(dllexport) int WINAPI wglChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
  (void)dc;
  (void)pfd;
  return 1;
}
__declspec(dllexport) int WINAPI
    wglDescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* pfd) {
  (void)dc;
  (void)format;
  if (pfd != nullptr && size >= sizeof(PIXELFORMATDESCRIPTOR)) {
    *pfd = PIXELFORMATDESCRIPTOR{};
    pfd->nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd->nVersion = 1;
    pfd->dwFlags = 0x25;  // draw to window, OpenGL, double buffer
    pfd->cColorBits = 24;
  }
  return 1;
}
__declspec(dllexport) int WINAPI wglGetPixelFormat(HDC dc) {
  (void)dc;
  return 1;
}
__declspec(dllexport) BOOL WINAPI
    wglSetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) {
  (void)dc;
  (void)pfd;
  return format == 1 ? TRUE : FALSE;
}
__declspec(dllexport) BOOL WINAPI wglSwapBuffers(HDC dc) {
  (void)dc;
  return TRUE;
}

}  // extern "C"
