// OpenGL 1.2 entry points, the imaging subset included, resolved through the driver.
#pragma once

#include "glapi/opengl_api_prototypes.h"
#include "glapi/unit_opengl_api_120_types_version_011.h"
#include "glapi/unit_opengl_api_windows_extensions_routines_version_011.h"

// The names in resolution order; every one is required.
#define TV_GL120_LIST(X)         \
  X(glBlendColor)                \
  X(glBlendEquation)             \
  X(glDrawRangeElements)         \
  X(glTexImage3D)                \
  X(glTexSubImage3D)             \
  X(glCopyTexSubImage3D)         \
  X(glColorTable)                \
  X(glColorTableParameterfv)     \
  X(glColorTableParameteriv)     \
  X(glCopyColorTable)            \
  X(glGetColorTable)             \
  X(glGetColorTableParameterfv)  \
  X(glGetColorTableParameteriv)  \
  X(glColorSubTable)             \
  X(glCopyColorSubTable)         \
  X(glConvolutionFilter1D)       \
  X(glConvolutionFilter2D)       \
  X(glConvolutionParameterf)     \
  X(glConvolutionParameterfv)    \
  X(glConvolutionParameteri)     \
  X(glConvolutionParameteriv)    \
  X(glCopyConvolutionFilter1D)   \
  X(glCopyConvolutionFilter2D)   \
  X(glGetConvolutionFilter)      \
  X(glGetConvolutionParameterfv) \
  X(glGetConvolutionParameteriv) \
  X(glGetSeparableFilter)        \
  X(glSeparableFilter2D)         \
  X(glGetHistogram)              \
  X(glGetHistogramParameterfv)   \
  X(glGetHistogramParameteriv)   \
  X(glGetMinmax)                 \
  X(glGetMinmaxParameterfv)      \
  X(glGetMinmaxParameteriv)      \
  X(glHistogram)                 \
  X(glMinmax)                    \
  X(glResetHistogram)            \
  X(glResetMinmax)

// Sits on the extensions class rather than the 1.1 class, matching its row; that row resolves
// through the driver, so Initialize needs a current context.
class TOpenGLAPIVersion120 : public TOpenGLAPIWindowsExtensions {
 public:
  // Separate from the flag of the extensions class below.
  static inline bool mInitialized = false;
  static bool IsInitialized() { return mInitialized; }
  // Initializes the extensions class first, then asks the driver for all 38 names before testing
  // any; since every one is required, a driver lacking any imaging command fails this class.
  static bool Initialize();

  // Set by Initialize, and cleared to null by ResetBindingForTests through the 3.0 class, which
  // inherits them.
  TV_GL120_LIST(TV_ENTRY_POINT)
};

namespace unit_opengl_api_120_routines_version_011 {
// Marks the version at start-up, before any context exists, so the mark does not depend on the
// driver.
void Initialization();  // marks GL_VERSION_120 available
void Finalization();
}  // namespace unit_opengl_api_120_routines_version_011
