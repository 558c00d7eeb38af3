// The checks that the WGL and GDI pixel-format calls make of their arguments and contexts before
// any driver is asked, each refusal with the last-error code that Windows gives it. Shared by the
// backends that implement WGL themselves (over GLX and over EGL), so that both refuse alike. Each
// check sets the code and returns false on a refusal; the caller returns its call's failure value.
#pragma once

#include <string_view>
#include <thread>

#include "platform/windows_api.h"
#include "platform/windows_types.h"

namespace platform::wgl {

// ChoosePixelFormat: a descriptor of this layout and version, for RGBA or colour-index pixels.
inline bool CheckDescriptor(const PIXELFORMATDESCRIPTOR* pfd) {
  if (pfd == nullptr || pfd->nSize != sizeof(PIXELFORMATDESCRIPTOR) || pfd->nVersion != 1 ||
      (pfd->iPixelType != PFD_TYPE_RGBA && pfd->iPixelType != PFD_TYPE_COLORINDEX)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// SetPixelFormat: one of the device context's `count` formats. A window's pixel format is set
// once; only the same format may be set again (`current` is the one set, 0 for none).
inline bool CheckFormatToSet(int format, int count, int current) {
  if (format < 1 || format > count || (current != 0 && current != format)) {
    ::SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return false;
  }
  return true;
}

// A context current in another thread can be neither made current nor deleted here
// (ERROR_BUSY).
template <class Context>
bool CurrentInAnotherThread(const Context& context) {
  return context.current && context.thread != std::this_thread::get_id();
}

// wglDeleteContext: a context that exists and is not current in another thread.
template <class Context>
bool CheckContextToDelete(const Context* context) {
  if (context == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (CurrentInAnotherThread(*context)) {
    ::SetLastError(ERROR_BUSY);
    return false;
  }
  return true;
}

// wglGetProcAddress and the swap-interval calls act on the context current in this thread;
// without one there is no driver to ask.
template <class Context>
bool CheckCurrentContext(const Context* current) {
  if (current == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

// wglGetProcAddress: a name to look up.
inline bool CheckProcName(LPCSTR name) {
  if (name == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// Swap control is the layer's own, offered for every context: its entry points, or nullptr for
// any other name.
inline PROC SwapControlProc(std::string_view name) {
  if (name == "wglSwapIntervalEXT") return reinterpret_cast<PROC>(&::wglSwapIntervalEXT);
  if (name == "wglGetSwapIntervalEXT") return reinterpret_cast<PROC>(&::wglGetSwapIntervalEXT);
  return nullptr;
}

// A GL command from a driver whose lookup answers every name with some address (GLX, EGL): asked
// only when the current context provides the command (`provided`), which `lookup` then finds.
// ERROR_PROC_NOT_FOUND for a command not provided, or one the driver does not know.
template <class Lookup>
PROC DriverProc(bool provided, Lookup&& lookup) {
  PROC address = provided ? lookup() : nullptr;
  if (address == nullptr) ::SetLastError(ERROR_PROC_NOT_FOUND);
  return address;
}

// wglSwapIntervalEXT: an interval of 0 or more.
inline bool CheckSwapInterval(int interval) {
  if (interval < 0) {
    ::SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

}  // namespace platform::wgl
