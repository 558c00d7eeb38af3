/*
 * Builds the OpenGL 3.0 row's Initialize from TV_GL300_LIST; start-up only marks the version
 * available, and shut-down does nothing.
 */
#include "glapi/unit_opengl_api_300_routines_version_011.h"

#include "glapi/binding_chain.h"

bool TOpenGLAPIVersion300::Initialize() {
  return TV_INITIALIZE_FROM_ROW(TOpenGLAPIVersion300, TV_GL300_LIST);
}

namespace unit_opengl_api_300_routines_version_011 {
void Initialization() {
  MarkRowVersionAvailable<TOpenGLAPIVersion300>();
}
void Finalization() {}
}  // namespace unit_opengl_api_300_routines_version_011
