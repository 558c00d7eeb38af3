#include "glapi/unit_opengl_api_windows_core_routines_version_011.h"

bool TOpenGLAPIWindowsCore::Initialize() {
  if (!TOpenGLAPILibrary::IsInitialized()) TOpenGLAPILibrary::Initialize();
  if (!TOpenGLAPILibrary::IsInitialized()) return false;
  // Every lookup is made before any result is tested.
  TV_WGL_CORE_LIST(TV_RESOLVE_FROM_LIBRARY)
  TV_WGL_CORE_LIST(TV_RETURN_FALSE_IF_NIL)
  mInitialized = true;
  return true;
}

namespace unit_opengl_api_windows_core_routines_version_011 {
void Initialization() {}
void Finalization() {}
}  // namespace unit_opengl_api_windows_core_routines_version_011
