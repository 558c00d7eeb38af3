/*
 * Resolves the 1.1 names from the library after the 1.0 class below, and marks GL_VERSION_110 at
 * start-up.
 */
#include "glapi/unit_opengl_api_110_routines_version_011.h"

#include "glapi/binding_chain.h"

bool TOpenGLAPIVersion110::Initialize() {
  return TV_INITIALIZE_FROM_ROW(TOpenGLAPIVersion110, TV_GL110_LIST);
}

namespace unit_opengl_api_110_routines_version_011 {
void Initialization() {
  MarkRowVersionAvailable<TOpenGLAPIVersion110>();
}
void Finalization() {}
}  // namespace unit_opengl_api_110_routines_version_011
