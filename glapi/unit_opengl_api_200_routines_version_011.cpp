/*
 * Resolves the 2.0 names through the driver after the 1.5 class below, and marks GL_VERSION_200
 * when the module starts.
 */
#include "glapi/unit_opengl_api_200_routines_version_011.h"

#include "glapi/binding_chain.h"

bool TOpenGLAPIVersion200::Initialize() {
  return TV_INITIALIZE_FROM_ROW(TOpenGLAPIVersion200, TV_GL200_LIST);
}

namespace unit_opengl_api_200_routines_version_011 {
void Initialization() {
  MarkRowVersionAvailable<TOpenGLAPIVersion200>();
}
void Finalization() {}
}  // namespace unit_opengl_api_200_routines_version_011
