#include "glapi/unit_opengl_api_100_routines_version_011.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"

bool TOpenGLAPIVersion100::Initialize() {
  // Cleared on every call: the flag says whether the last call succeeded.
  mInitialized = false;
  return TV_INITIALIZE_ABOVE(TOpenGLAPIWindowsCore, TV_GL100_LIST, TV_RESOLVE_FROM_LIBRARY);
}

namespace unit_opengl_api_100_routines_version_011 {
void Initialization() {
  OpenGLVersionAvailable[GL_VERSION_100] = true;
}
void Finalization() {}
}  // namespace unit_opengl_api_100_routines_version_011
