// The kernel calls on Wayland: the X11 backend's, which need no display. "opengl32.dll" is the
// same module there (the system GL library by its soname, whose dispatch serves EGL contexts too).
#include "platform/wayland/wayland_backend.h"
#include "platform/x11/x11_backend.h"

namespace platform::wayland {
namespace {

x11::X11Backend& Kernel() {
  static x11::X11Backend kernel;
  return kernel;
}

}  // namespace

HMODULE WaylandBackend::LoadLibraryW(LPCWSTR name) {
  return Kernel().LoadLibraryW(name);
}
BOOL WaylandBackend::FreeLibrary(HMODULE module) {
  return Kernel().FreeLibrary(module);
}
FARPROC WaylandBackend::GetProcAddress(HMODULE module, LPCSTR name) {
  return Kernel().GetProcAddress(module, name);
}
BOOL WaylandBackend::QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  return Kernel().QueryPerformanceFrequency(frequency);
}
BOOL WaylandBackend::QueryPerformanceCounter(LARGE_INTEGER* count) {
  return Kernel().QueryPerformanceCounter(count);
}

}  // namespace platform::wayland
