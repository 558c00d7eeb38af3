#include "glapi/unit_opengl_api_120_routines_version_011.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"

bool TOpenGLAPIVersion120::Initialize() {
  return TV_INITIALIZE_ABOVE(TOpenGLAPIWindowsExtensions, TV_GL120_LIST, TV_RESOLVE_FROM_DRIVER);
}

namespace unit_opengl_api_120_routines_version_011 {
void Initialization() {
  OpenGLVersionAvailable[GL_VERSION_120] = true;
}
void Finalization() {}
}  // namespace unit_opengl_api_120_routines_version_011
