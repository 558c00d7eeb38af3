// The Windows kernel, GDI and WGL calls that the program makes, as plain linked functions. They
// forward to the current backend, so they stay callable for the whole life of the process (the
// control's window tear-down calls four of them after the binding has freed its library).
#pragma once

#include "platform/windows_types.h"

DWORD GetLastError();
void SetLastError(DWORD code);

// number * numerator / denominator over 64 bits, rounded to the nearest integer with halves away
// from zero; -1 when the denominator is 0 or the result does not fit (the kernel's rule). Scaling
// a form by DPI rounds this way.
int MulDiv(int number, int numerator, int denominator);

HMODULE LoadLibraryW(LPCWSTR name);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd);
BOOL SwapBuffers(HDC dc);

HGLRC WINAPI wglCreateContext(HDC dc);
BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC rc);
HGLRC WINAPI wglGetCurrentContext();
HDC WINAPI wglGetCurrentDC();
BOOL WINAPI wglDeleteContext(HGLRC rc);
PROC WINAPI wglGetProcAddress(LPCSTR name);
BOOL WINAPI wglSwapIntervalEXT(int interval);
int WINAPI wglGetSwapIntervalEXT();

namespace platform {
// The WGL functions that the "opengl32.dll" of every backend exports, by name; nullptr for any
// other name. (The swap-interval extension is reached through wglGetProcAddress only.)
PROC OpenGL32WglExport(LPCSTR name);
}  // namespace platform
