#include "glapi/unit_opengl_api_210_routines_version_011.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"

bool TOpenGLAPIVersion210::Initialize() {
  if (!TOpenGLAPIVersion200::IsInitialized()) TOpenGLAPIVersion200::Initialize();
  if (!TOpenGLAPIVersion200::IsInitialized()) return false;
  // Every lookup is made before any result is tested.
  TV_GL210_LIST(TV_RESOLVE_FROM_DRIVER)
  TV_GL210_LIST(TV_RETURN_FALSE_IF_NIL)
  mInitialized = true;
  return true;
}

namespace unit_opengl_api_210_routines_version_011 {
void Initialization() {
  OpenGLVersionAvailable[GL_VERSION_210] = true;
}
void Finalization() {}
}  // namespace unit_opengl_api_210_routines_version_011
