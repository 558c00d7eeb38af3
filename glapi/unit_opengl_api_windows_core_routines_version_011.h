// The five WGL functions that create, select and delete rendering contexts, taken from the
// library itself.
#pragma once

#include "glapi/opengl_api_prototypes.h"
#include "glapi/unit_opengl_api_library_version_011.h"

// In resolution order; every one is required.
#define TV_WGL_CORE_LIST(X) \
  X(wglCreateContext)       \
  X(wglMakeCurrent)         \
  X(wglGetCurrentContext)   \
  X(wglGetCurrentDC)        \
  X(wglDeleteContext)

class TOpenGLAPIWindowsCore : public TOpenGLAPILibrary {
 public:
  static inline bool mInitialized = false;
  static bool IsInitialized() { return mInitialized; }
  static bool Initialize();

  TV_WGL_CORE_LIST(TV_ENTRY_POINT)
};

namespace unit_opengl_api_windows_core_routines_version_011 {
void Initialization();
void Finalization();
}  // namespace unit_opengl_api_windows_core_routines_version_011
