// Placeholder until the message box is written.
#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"

namespace platform::x11 {
int X11Backend::MessageBox(HWND, const std::string&, const std::string&, int, int) {
  return 0;
}
void X11Backend::GetScreenSize(int* width, int* height) {
  *width = 0;
  *height = 0;
}
}  // namespace platform::x11
