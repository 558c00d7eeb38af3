#include "glapi/unit_opengl_api_110_routines_version_011.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"

bool TOpenGLAPIVersion110::Initialize() {
  return TV_INITIALIZE_ABOVE(TOpenGLAPIVersion100, TV_GL110_LIST, TV_RESOLVE_FROM_LIBRARY);
}

namespace unit_opengl_api_110_routines_version_011 {
void Initialization() {
  OpenGLVersionAvailable[GL_VERSION_110] = true;
}
void Finalization() {}
}  // namespace unit_opengl_api_110_routines_version_011
