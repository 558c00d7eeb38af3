#include "glapi/unit_opengl_api_110_routines_version_011.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"

bool TOpenGLAPIVersion110::Initialize() {
  if (!TOpenGLAPIVersion100::IsInitialized()) TOpenGLAPIVersion100::Initialize();
  if (!TOpenGLAPIVersion100::IsInitialized()) return false;
  // Every lookup is made before any result is tested.
  TV_GL110_LIST(TV_RESOLVE_FROM_LIBRARY)
  TV_GL110_LIST(TV_RETURN_FALSE_IF_NIL)
  mInitialized = true;
  return true;
}

namespace unit_opengl_api_110_routines_version_011 {
void Initialization() {
  OpenGLVersionAvailable[GL_VERSION_110] = true;
}
void Finalization() {}
}  // namespace unit_opengl_api_110_routines_version_011
