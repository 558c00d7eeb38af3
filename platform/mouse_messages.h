// The mouse messages (and the loss of capture) that the window framework's controls handle, one
// list for the framework (vcl/) and for the Win32 backend, which hands exactly these to
// it. The message names come from whoever includes this: windows_types.h, or the SDK's
// <windows.h> inside platform/win32, the two never meeting in one file.
#pragma once

namespace platform {

constexpr bool IsMouseMessage(unsigned message) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_MOUSELEAVE:
    case WM_MOUSEACTIVATE:
    case WM_CAPTURECHANGED:  // capture taken away: the press is forgotten
      return true;
    default:
      return false;
  }
}

}  // namespace platform
