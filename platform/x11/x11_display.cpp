// Placeholder until the X connection, error trap and device-context registry are written.
#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"

namespace platform {
Backend& DefaultBackend() {
  static x11::X11Backend backend;
  return backend;
}
}  // namespace platform

namespace platform::x11 {
_XDisplay* Connection() {
  return nullptr;
}
int TrappedXError(void (*call)(void*), void* context) {
  call(context);
  return 0;
}
DeviceContext* LiveDeviceContext(HDC) {
  return nullptr;
}
HDC RegisterDeviceContext(DeviceContext* dc) {
  return reinterpret_cast<HDC>(dc);
}
void UnregisterDeviceContext(HDC) {}
}  // namespace platform::x11
