#include "glapi/unit_opengl_api_140_routines_version_011.h"

#include "glapi/unit_TOpenGLVersion_version_011.h"

bool TOpenGLAPIVersion140::Initialize() {
  return TV_INITIALIZE_ABOVE(TOpenGLAPIVersion130, TV_GL140_LIST, TV_RESOLVE_FROM_DRIVER);
}

namespace unit_opengl_api_140_routines_version_011 {
void Initialization() {
  OpenGLVersionAvailable[GL_VERSION_140] = true;
}
void Finalization() {}
}  // namespace unit_opengl_api_140_routines_version_011
