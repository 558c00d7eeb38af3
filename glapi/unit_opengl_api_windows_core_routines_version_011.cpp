/*
 * Builds TOpenGLAPIWindowsCore's Initialize from TV_WGL_CORE_LIST, the first row above the library
 * root; its unit hooks do nothing.
 */
#include "glapi/unit_opengl_api_windows_core_routines_version_011.h"

#include "glapi/binding_chain.h"

bool TOpenGLAPIWindowsCore::Initialize() {
  return TV_INITIALIZE_FROM_ROW(TOpenGLAPIWindowsCore, TV_WGL_CORE_LIST);
}

namespace unit_opengl_api_windows_core_routines_version_011 {
void Initialization() {}
void Finalization() {}
}  // namespace unit_opengl_api_windows_core_routines_version_011
