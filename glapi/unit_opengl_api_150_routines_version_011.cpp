/*
 * Resolves the 1.5 names, glClearBufferData among them, through the driver after the 1.4 class,
 * and marks GL_VERSION_150 at start-up.
 */
#include "glapi/unit_opengl_api_150_routines_version_011.h"

#include "glapi/binding_chain.h"

bool TOpenGLAPIVersion150::Initialize() {
  return TV_INITIALIZE_FROM_ROW(TOpenGLAPIVersion150, TV_GL150_LIST);
}

namespace unit_opengl_api_150_routines_version_011 {
void Initialization() {
  MarkRowVersionAvailable<TOpenGLAPIVersion150>();
}
void Finalization() {}
}  // namespace unit_opengl_api_150_routines_version_011
