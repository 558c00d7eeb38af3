#include "glapi/unit_opengl_api_300_routines_version_011.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"

bool TOpenGLAPIVersion300::Initialize() {
  return TV_INITIALIZE_ABOVE(TOpenGLAPIVersion210, TV_GL300_LIST, TV_RESOLVE_FROM_DRIVER);
}

namespace unit_opengl_api_300_routines_version_011 {
void Initialization() {
  OpenGLVersionAvailable[GL_VERSION_300] = true;
}
void Finalization() {}
}  // namespace unit_opengl_api_300_routines_version_011
