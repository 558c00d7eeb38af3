#include "glapi/unit_opengl_api_150_routines_version_011.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"

bool TOpenGLAPIVersion150::Initialize() {
  return TV_INITIALIZE_ABOVE(TOpenGLAPIVersion140, TV_GL150_LIST, TV_RESOLVE_FROM_DRIVER);
}

namespace unit_opengl_api_150_routines_version_011 {
void Initialization() {
  OpenGLVersionAvailable[GL_VERSION_150] = true;
}
void Finalization() {}
}  // namespace unit_opengl_api_150_routines_version_011
