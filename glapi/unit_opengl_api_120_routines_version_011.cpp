/*
 * Asks the driver for the 1.2 names after initializing the extensions class below, so a context
 * must be current.
 */
#include "glapi/unit_opengl_api_120_routines_version_011.h"

#include "glapi/binding_chain.h"

bool TOpenGLAPIVersion120::Initialize() {
  return TV_INITIALIZE_FROM_ROW(TOpenGLAPIVersion120, TV_GL120_LIST);
}

namespace unit_opengl_api_120_routines_version_011 {
void Initialization() {
  MarkRowVersionAvailable<TOpenGLAPIVersion120>();
}
void Finalization() {}
}  // namespace unit_opengl_api_120_routines_version_011
