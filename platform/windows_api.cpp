/*
 * Forwards each Windows kernel, GDI and WGL call to the backend that is current at the moment of
 * the call: the one installed by SetBackend, otherwise the target's default. Off Windows it also
 * keeps the last-error code for each thread. It also provides MulDiv's rounding and the table of
 * WGL functions that the backends' "opengl32.dll" hands out by name.
 */
#include "platform/windows_api.h"

#include <climits>
#include <string_view>

#include "platform/backend.h"

namespace {
#ifndef _WIN32
// thread_local, so one thread's SetLastError never changes what another thread's GetLastError
// reads.
thread_local DWORD tLastError = ERROR_SUCCESS;
#endif
// Null until SetBackend installs a backend; SetBackend(nullptr) makes CurrentBackend fall back to
// the default again.
platform::Backend* gInstalled = nullptr;
}  // namespace

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // Two ints multiply within 64 bits, so the product cannot overflow. Example: 3*1/2 gives
  // magnitude 3 and divisor 2, so (3+1)/2 = 2; for -3*1/2 the signs differ and the result is -2.
  const long long product = static_cast<long long>(number) * numerator;
  const long long magnitude = product < 0 ? -product : product;
  // The denominator is negated as long long, so INT_MIN does not overflow.
  const long long divisor = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
  const long long rounded = (magnitude + divisor / 2) / divisor;
  const long long result = (product < 0) != (denominator < 0) ? -rounded : rounded;
  if (result > INT_MAX || result < INT_MIN) return -1;
  return static_cast<int>(result);
}

namespace platform {

Backend& DefaultBackend();  // the target's backend: platform/x11, or platform/win32

Backend& CurrentBackend() {
  return gInstalled != nullptr ? *gInstalled : DefaultBackend();
}

void SetBackend(Backend* backend) {
  gInstalled = backend;
}

PROC OpenGL32WglExport(LPCSTR name) {
  struct Export {
    std::string_view name;
    PROC proc;
  };
  static const Export exports[] = {
      {"wglCreateContext", reinterpret_cast<PROC>(&::wglCreateContext)},
      {"wglMakeCurrent", reinterpret_cast<PROC>(&::wglMakeCurrent)},
      {"wglGetCurrentContext", reinterpret_cast<PROC>(&::wglGetCurrentContext)},
      {"wglGetCurrentDC", reinterpret_cast<PROC>(&::wglGetCurrentDC)},
      {"wglDeleteContext", reinterpret_cast<PROC>(&::wglDeleteContext)},
      {"wglGetProcAddress", reinterpret_cast<PROC>(&::wglGetProcAddress)},
  };
  // The check comes first because comparing a string_view with a null pointer would read through
  // it.
  if (name == nullptr) return nullptr;
  for (const Export& entry : exports)
    if (entry.name == name) return entry.proc;
  return nullptr;
}

}  // namespace platform

using platform::CurrentBackend;

#ifndef _WIN32
// On Windows the system keeps the code (platform/win32).
DWORD GetLastError() {
  return tLastError;
}
void SetLastError(DWORD code) {
  tLastError = code;
}
#endif

// Each forwarder looks the backend up anew on every call, so a backend installed later serves the
// next call.
HMODULE LoadLibraryW(LPCWSTR name) {
  return CurrentBackend().LoadLibraryW(name);
}
BOOL FreeLibrary(HMODULE module) {
  return CurrentBackend().FreeLibrary(module);
}
FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  return CurrentBackend().GetProcAddress(module, name);
}
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  return CurrentBackend().QueryPerformanceFrequency(frequency);
}
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  return CurrentBackend().QueryPerformanceCounter(count);
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
  return CurrentBackend().ChoosePixelFormat(dc, pfd);
}
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) {
  return CurrentBackend().SetPixelFormat(dc, format, pfd);
}
BOOL SwapBuffers(HDC dc) {
  return CurrentBackend().SwapBuffers(dc);
}

HGLRC WINAPI wglCreateContext(HDC dc) {
  return CurrentBackend().wglCreateContext(dc);
}
BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC rc) {
  return CurrentBackend().wglMakeCurrent(dc, rc);
}
HGLRC WINAPI wglGetCurrentContext() {
  return CurrentBackend().wglGetCurrentContext();
}
HDC WINAPI wglGetCurrentDC() {
  return CurrentBackend().wglGetCurrentDC();
}
BOOL WINAPI wglDeleteContext(HGLRC rc) {
  return CurrentBackend().wglDeleteContext(rc);
}
PROC WINAPI wglGetProcAddress(LPCSTR name) {
  return CurrentBackend().wglGetProcAddress(name);
}
BOOL WINAPI wglSwapIntervalEXT(int interval) {
  return CurrentBackend().wglSwapIntervalEXT(interval);
}
int WINAPI wglGetSwapIntervalEXT() {
  return CurrentBackend().wglGetSwapIntervalEXT();
}
