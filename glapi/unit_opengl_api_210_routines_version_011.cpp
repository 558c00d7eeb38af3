#include "glapi/unit_opengl_api_210_routines_version_011.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"

bool TOpenGLAPIVersion210::Initialize() {
  return TV_INITIALIZE_ABOVE(TOpenGLAPIVersion200, TV_GL210_LIST, TV_RESOLVE_FROM_DRIVER);
}

namespace unit_opengl_api_210_routines_version_011 {
void Initialization() {
  OpenGLVersionAvailable[GL_VERSION_210] = true;
}
void Finalization() {}
}  // namespace unit_opengl_api_210_routines_version_011
