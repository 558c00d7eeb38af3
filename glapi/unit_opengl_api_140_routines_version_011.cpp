/*
 * Builds the 1.4 class's Initialize from its row, as a driver lookup above the 1.3 class, and
 * marks GL_VERSION_140 when the module starts.
 */
#include "glapi/unit_opengl_api_140_routines_version_011.h"

#include "glapi/binding_chain.h"

bool TOpenGLAPIVersion140::Initialize() {
  return TV_INITIALIZE_FROM_ROW(TOpenGLAPIVersion140, TV_GL140_LIST);
}

namespace unit_opengl_api_140_routines_version_011 {
void Initialization() {
  MarkRowVersionAvailable<TOpenGLAPIVersion140>();
}
void Finalization() {}
}  // namespace unit_opengl_api_140_routines_version_011
