#include "glapi/unit_opengl_api_130_routines_version_011.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"

bool TOpenGLAPIVersion130::Initialize() {
  return TV_INITIALIZE_ABOVE(TOpenGLAPIVersion120, TV_GL130_LIST, TV_RESOLVE_FROM_DRIVER);
}

namespace unit_opengl_api_130_routines_version_011 {
void Initialization() {
  OpenGLVersionAvailable[GL_VERSION_130] = true;
}
void Finalization() {}
}  // namespace unit_opengl_api_130_routines_version_011
