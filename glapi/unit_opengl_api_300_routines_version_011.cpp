#include "glapi/unit_opengl_api_300_routines_version_011.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"

bool TOpenGLAPIVersion300::Initialize() {
  if (!TOpenGLAPIVersion210::IsInitialized()) TOpenGLAPIVersion210::Initialize();
  if (!TOpenGLAPIVersion210::IsInitialized()) return false;
  // Every lookup is made before any result is tested.
  TV_GL300_LIST(TV_RESOLVE_FROM_DRIVER)
  TV_GL300_LIST(TV_RETURN_FALSE_IF_NIL)
  mInitialized = true;
  return true;
}

namespace unit_opengl_api_300_routines_version_011 {
void Initialization() {
  OpenGLVersionAvailable[GL_VERSION_300] = true;
}
void Finalization() {}
}  // namespace unit_opengl_api_300_routines_version_011
