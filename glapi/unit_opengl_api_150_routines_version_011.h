// OpenGL 1.5 entry points, resolved through the driver. The list ends with glClearBufferData,
// which the registry introduces only with OpenGL 4.3; it is required all the same.
#pragma once

#include "glapi/opengl_api_prototypes.h"
#include "glapi/unit_opengl_api_140_routines_version_011.h"
#include "glapi/unit_opengl_api_150_types_version_011.h"

// The names in resolution order; every one is required.
#define TV_GL150_LIST(X)    \
  X(glGenQueries)           \
  X(glDeleteQueries)        \
  X(glIsQuery)              \
  X(glBeginQuery)           \
  X(glEndQuery)             \
  X(glGetQueryiv)           \
  X(glGetQueryObjectiv)     \
  X(glGetQueryObjectuiv)    \
  X(glBindBuffer)           \
  X(glDeleteBuffers)        \
  X(glGenBuffers)           \
  X(glIsBuffer)             \
  X(glBufferData)           \
  X(glBufferSubData)        \
  X(glGetBufferSubData)     \
  X(glMapBuffer)            \
  X(glUnmapBuffer)          \
  X(glGetBufferParameteriv) \
  X(glGetBufferPointerv)    \
  X(glClearBufferData)

class TOpenGLAPIVersion150 : public TOpenGLAPIVersion140 {
 public:
  static inline bool mInitialized = false;
  static bool IsInitialized() { return mInitialized; }
  static bool Initialize();

  TV_GL150_LIST(TV_ENTRY_POINT)
};

namespace unit_opengl_api_150_routines_version_011 {
void Initialization();  // marks GL_VERSION_150 available
void Finalization();
}  // namespace unit_opengl_api_150_routines_version_011
