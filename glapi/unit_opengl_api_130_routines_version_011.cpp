/*
 * Resolves the 1.3 names through the driver after the 1.2 class below, and marks GL_VERSION_130 at
 * start-up.
 */
#include "glapi/unit_opengl_api_130_routines_version_011.h"

#include "glapi/binding_chain.h"

bool TOpenGLAPIVersion130::Initialize() {
  return TV_INITIALIZE_FROM_ROW(TOpenGLAPIVersion130, TV_GL130_LIST);
}

namespace unit_opengl_api_130_routines_version_011 {
void Initialization() {
  MarkRowVersionAvailable<TOpenGLAPIVersion130>();
}
void Finalization() {}
}  // namespace unit_opengl_api_130_routines_version_011
