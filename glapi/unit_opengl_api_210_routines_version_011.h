// OpenGL 2.1 entry points, resolved through the driver. The last three names come from
// GL_EXT_direct_state_access and are required like the others.
#pragma once

#include "glapi/opengl_api_prototypes.h"
#include "glapi/unit_opengl_api_200_routines_version_011.h"
#include "glapi/unit_opengl_api_210_types_version_011.h"

// The names in resolution order; every one is required.
#define TV_GL210_LIST(X)          \
  X(glUniformMatrix2x3fv)         \
  X(glUniformMatrix3x2fv)         \
  X(glUniformMatrix2x4fv)         \
  X(glUniformMatrix4x2fv)         \
  X(glUniformMatrix3x4fv)         \
  X(glUniformMatrix4x3fv)         \
  X(glEnableVertexArrayEXT)       \
  X(glEnableVertexArrayAttribEXT) \
  X(glVertexArrayVertexAttribOffsetEXT)

class TOpenGLAPIVersion210 : public TOpenGLAPIVersion200 {
 public:
  static inline bool mInitialized = false;
  static bool IsInitialized() { return mInitialized; }
  static bool Initialize();

  TV_GL210_LIST(TV_ENTRY_POINT)
};

namespace unit_opengl_api_210_routines_version_011 {
void Initialization();  // marks GL_VERSION_210 available
void Finalization();
}  // namespace unit_opengl_api_210_routines_version_011
