#include "glapi/unit_opengl_api_100_routines_version_011.h"

#include "glapi/binding_chain.h"

bool TOpenGLAPIVersion100::Initialize() {
  // Cleared on every call: the flag says whether the last call succeeded.
  mInitialized = false;
  return TV_INITIALIZE_FROM_ROW(TOpenGLAPIVersion100, TV_GL100_LIST);
}

namespace unit_opengl_api_100_routines_version_011 {
void Initialization() {
  MarkRowVersionAvailable<TOpenGLAPIVersion100>();
}
void Finalization() {}
}  // namespace unit_opengl_api_100_routines_version_011
