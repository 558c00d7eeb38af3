// OpenGL 1.0 entry points: the commands of the core-profile 1.0 block, exported by the library
// itself, so no rendering context is needed.
#pragma once

#include "glapi/opengl_api_prototypes.h"
#include "glapi/unit_opengl_api_100_types_version_011.h"
#include "glapi/unit_opengl_api_windows_core_routines_version_011.h"

// The names in resolution order; every one is required.
#define TV_GL100_LIST(X)      \
  X(glCullFace)               \
  X(glFrontFace)              \
  X(glHint)                   \
  X(glLineWidth)              \
  X(glPointSize)              \
  X(glPolygonMode)            \
  X(glScissor)                \
  X(glTexParameterf)          \
  X(glTexParameterfv)         \
  X(glTexParameteri)          \
  X(glTexParameteriv)         \
  X(glTexImage1D)             \
  X(glTexImage2D)             \
  X(glDrawBuffer)             \
  X(glClear)                  \
  X(glClearColor)             \
  X(glClearStencil)           \
  X(glClearDepth)             \
  X(glStencilMask)            \
  X(glColorMask)              \
  X(glDepthMask)              \
  X(glDisable)                \
  X(glEnable)                 \
  X(glFinish)                 \
  X(glFlush)                  \
  X(glBlendFunc)              \
  X(glLogicOp)                \
  X(glStencilFunc)            \
  X(glStencilOp)              \
  X(glDepthFunc)              \
  X(glPixelStoref)            \
  X(glPixelStorei)            \
  X(glReadBuffer)             \
  X(glReadPixels)             \
  X(glGetBooleanv)            \
  X(glGetDoublev)             \
  X(glGetError)               \
  X(glGetFloatv)              \
  X(glGetIntegerv)            \
  X(glGetString)              \
  X(glGetTexImage)            \
  X(glGetTexParameteriv)      \
  X(glGetTexParameterfv)      \
  X(glGetTexLevelParameterfv) \
  X(glGetTexLevelParameteriv) \
  X(glIsEnabled)              \
  X(glDepthRange)             \
  X(glViewport)

// Sits on the Windows core class; its row resolves from the library, so Initialize can run before
// any context exists.
class TOpenGLAPIVersion100 : public TOpenGLAPIWindowsCore {
 public:
  // Its own flag, hiding the core class's; Initialize hands it to InitializeAbove.
  static inline bool mInitialized = false;
  // Reads this class's flag alone; kBindingChain keeps its address in the row.
  static bool IsInitialized() { return mInitialized; }
  // Initializes the core class first, then looks up all 48 names before testing any of them.
  static bool Initialize();

  // One variable per name, set to the looked-up address cast to its PFN_ type; a repeat of a name
  // higher up would hide this one from the top class and from ResetBindingForTests.
  TV_GL100_LIST(TV_ENTRY_POINT)
};

namespace unit_opengl_api_100_routines_version_011 {
// Set at start-up whether or not Initialize later succeeds.
void Initialization();  // marks GL_VERSION_100 available
void Finalization();
}  // namespace unit_opengl_api_100_routines_version_011
