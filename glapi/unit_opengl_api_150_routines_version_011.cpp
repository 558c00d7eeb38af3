#include "glapi/unit_opengl_api_150_routines_version_011.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"

bool TOpenGLAPIVersion150::Initialize() {
  if (!TOpenGLAPIVersion140::IsInitialized()) TOpenGLAPIVersion140::Initialize();
  if (!TOpenGLAPIVersion140::IsInitialized()) return false;
  // Every lookup is made before any result is tested.
  TV_GL150_LIST(TV_RESOLVE_FROM_DRIVER)
  TV_GL150_LIST(TV_RETURN_FALSE_IF_NIL)
  mInitialized = true;
  return true;
}

namespace unit_opengl_api_150_routines_version_011 {
void Initialization() {
  OpenGLVersionAvailable[GL_VERSION_150] = true;
}
void Finalization() {}
}  // namespace unit_opengl_api_150_routines_version_011
