// The modal message box on Wayland.
#include <cstdio>
#include <string>

#include "platform/wayland/wayland_internal.h"
#include "platform/windows_api.h"

namespace platform::wayland {

int WaylandBackend::MessageBox(HWND, const std::string& text, const std::string& caption, int,
                               int) {
  const DWORD saved = ::GetLastError();
  if (ConnectionLost()) return IDOK;
  TakeCaptureForBox();
  if (QuitQueued()) {
    ::SetLastError(saved);
    return 0;
  }
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  ::SetLastError(saved);
  return IDOK;
}

}  // namespace platform::wayland
