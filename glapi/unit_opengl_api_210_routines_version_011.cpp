/*
 * Builds the OpenGL 2.1 row's Initialize from TV_GL210_LIST; start-up only marks the version
 * available, and shut-down does nothing.
 */
#include "glapi/unit_opengl_api_210_routines_version_011.h"

#include "glapi/binding_chain.h"

bool TOpenGLAPIVersion210::Initialize() {
  return TV_INITIALIZE_FROM_ROW(TOpenGLAPIVersion210, TV_GL210_LIST);
}

namespace unit_opengl_api_210_routines_version_011 {
void Initialization() {
  MarkRowVersionAvailable<TOpenGLAPIVersion210>();
}
void Finalization() {}
}  // namespace unit_opengl_api_210_routines_version_011
