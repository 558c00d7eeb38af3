// Placeholder until the kernel calls are written.
#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"

namespace platform::x11 {
HMODULE X11Backend::LoadLibraryW(LPCWSTR) {
  ::SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}
BOOL X11Backend::FreeLibrary(HMODULE) {
  ::SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
FARPROC X11Backend::GetProcAddress(HMODULE, LPCSTR) {
  ::SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}
BOOL X11Backend::QueryPerformanceFrequency(LARGE_INTEGER*) {
  return FALSE;
}
BOOL X11Backend::QueryPerformanceCounter(LARGE_INTEGER*) {
  return FALSE;
}
}  // namespace platform::x11
