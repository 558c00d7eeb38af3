// The driver's resolver, wglGetProcAddress (taken from the library), and the swap-control
// extension (taken from the driver through it). Every class above this one resolves its names
// with this class's wglGetProcAddress, so they need a rendering context to be current.
#pragma once

#include "glapi/opengl_api_prototypes.h"
#include "glapi/unit_opengl_api_110_routines_version_011.h"

// The two names resolved through wglGetProcAddress, in order; both are required.
#define TV_WGL_SWAP_CONTROL_LIST(X) \
  X(wglSwapIntervalEXT)             \
  X(wglGetSwapIntervalEXT)
#define TV_WGL_EXTENSIONS_LIST(X) X(wglGetProcAddress) TV_WGL_SWAP_CONTROL_LIST(X)

class TOpenGLAPIWindowsExtensions : public TOpenGLAPIVersion110 {
 public:
  static inline bool mInitialized = false;
  static bool IsInitialized() { return mInitialized; }
  static bool Initialize();

  TV_WGL_EXTENSIONS_LIST(TV_ENTRY_POINT)
};

namespace unit_opengl_api_windows_extensions_routines_version_011 {
void Initialization();
void Finalization();

// The driver's address for a name through TOpenGLAPIWindowsExtensions::wglGetProcAddress; nil
// while that variable is nil.
PROC ResolveFromDriver(LPCSTR name);
}  // namespace unit_opengl_api_windows_extensions_routines_version_011

#define TV_RESOLVE_FROM_DRIVER(name)   \
  name = reinterpret_cast<PFN_##name>( \
      unit_opengl_api_windows_extensions_routines_version_011::ResolveFromDriver(#name));
