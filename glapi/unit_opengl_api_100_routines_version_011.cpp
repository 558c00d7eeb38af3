#include "glapi/unit_opengl_api_100_routines_version_011.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"

bool TOpenGLAPIVersion100::Initialize() {
  // Cleared on every call: the flag says whether the last call succeeded.
  mInitialized = false;
  if (!TOpenGLAPIWindowsCore::IsInitialized()) TOpenGLAPIWindowsCore::Initialize();
  if (!TOpenGLAPIWindowsCore::IsInitialized()) return false;
  // Every lookup is made before any result is tested.
  TV_GL100_LIST(TV_RESOLVE_FROM_LIBRARY)
  TV_GL100_LIST(TV_RETURN_FALSE_IF_NIL)
  mInitialized = true;
  return true;
}

namespace unit_opengl_api_100_routines_version_011 {
void Initialization() {
  OpenGLVersionAvailable[GL_VERSION_100] = true;
}
void Finalization() {}
}  // namespace unit_opengl_api_100_routines_version_011
