// Placeholder until WGL over GLX is written.
#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"

namespace platform::x11 {
int X11Backend::ChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR*) {
  return 0;
}
BOOL X11Backend::SetPixelFormat(HDC, int, const PIXELFORMATDESCRIPTOR*) {
  return FALSE;
}
BOOL X11Backend::SwapBuffers(HDC) {
  return FALSE;
}
HGLRC X11Backend::wglCreateContext(HDC) {
  return nullptr;
}
BOOL X11Backend::wglMakeCurrent(HDC, HGLRC) {
  return FALSE;
}
HGLRC X11Backend::wglGetCurrentContext() {
  return nullptr;
}
HDC X11Backend::wglGetCurrentDC() {
  return nullptr;
}
BOOL X11Backend::wglDeleteContext(HGLRC) {
  return FALSE;
}
PROC X11Backend::wglGetProcAddress(LPCSTR) {
  return nullptr;
}
BOOL X11Backend::wglSwapIntervalEXT(int) {
  return FALSE;
}
int X11Backend::wglGetSwapIntervalEXT() {
  return 0;
}
}  // namespace platform::x11
