#include "glapi/unit_opengl_api_200_routines_version_011.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"

bool TOpenGLAPIVersion200::Initialize() {
  return TV_INITIALIZE_ABOVE(TOpenGLAPIVersion150, TV_GL200_LIST, TV_RESOLVE_FROM_DRIVER);
}

namespace unit_opengl_api_200_routines_version_011 {
void Initialization() {
  OpenGLVersionAvailable[GL_VERSION_200] = true;
}
void Finalization() {}
}  // namespace unit_opengl_api_200_routines_version_011
