// OpenGL 1.4 entry points, resolved through the driver. glBlendColor and glBlendEquation are
// taken by the 1.2 list.
#pragma once

#include "glapi/opengl_api_prototypes.h"
#include "glapi/unit_opengl_api_130_routines_version_011.h"
#include "glapi/unit_opengl_api_140_types_version_011.h"

// The names in resolution order; every one is required.
#define TV_GL140_LIST(X)     \
  X(glBlendFuncSeparate)     \
  X(glMultiDrawArrays)       \
  X(glMultiDrawElements)     \
  X(glPointParameterf)       \
  X(glPointParameterfv)      \
  X(glPointParameteri)       \
  X(glPointParameteriv)      \
  X(glFogCoordf)             \
  X(glFogCoordfv)            \
  X(glFogCoordd)             \
  X(glFogCoorddv)            \
  X(glFogCoordPointer)       \
  X(glSecondaryColor3b)      \
  X(glSecondaryColor3bv)     \
  X(glSecondaryColor3d)      \
  X(glSecondaryColor3dv)     \
  X(glSecondaryColor3f)      \
  X(glSecondaryColor3fv)     \
  X(glSecondaryColor3i)      \
  X(glSecondaryColor3iv)     \
  X(glSecondaryColor3s)      \
  X(glSecondaryColor3sv)     \
  X(glSecondaryColor3ub)     \
  X(glSecondaryColor3ubv)    \
  X(glSecondaryColor3ui)     \
  X(glSecondaryColor3uiv)    \
  X(glSecondaryColor3us)     \
  X(glSecondaryColor3usv)    \
  X(glSecondaryColorPointer) \
  X(glWindowPos2d)           \
  X(glWindowPos2dv)          \
  X(glWindowPos2f)           \
  X(glWindowPos2fv)          \
  X(glWindowPos2i)           \
  X(glWindowPos2iv)          \
  X(glWindowPos2s)           \
  X(glWindowPos2sv)          \
  X(glWindowPos3d)           \
  X(glWindowPos3dv)          \
  X(glWindowPos3f)           \
  X(glWindowPos3fv)          \
  X(glWindowPos3i)           \
  X(glWindowPos3iv)          \
  X(glWindowPos3s)           \
  X(glWindowPos3sv)

// Sits on the 1.3 class; its row resolves every name through the driver, so Initialize needs a
// current context.
class TOpenGLAPIVersion140 : public TOpenGLAPIVersion130 {
 public:
  // A flag of its own, hiding the 1.3 class's.
  static inline bool mInitialized = false;
  static bool IsInitialized() { return mInitialized; }
  // Initializes the 1.3 class first, then asks the driver for all 45 names and only then tests
  // them; one null address fails the whole class.
  static bool Initialize();

  // The names must stay out of every other list: glBlendColor listed here too would hide the 1.2
  // variable from the top class, and ResetBindingForTests would clear only this one.
  TV_GL140_LIST(TV_ENTRY_POINT)
};

namespace unit_opengl_api_140_routines_version_011 {
// Marks at start-up, so HighestAvailableOpenGLVersion can report 1.4 or above before any context
// exists.
void Initialization();  // marks GL_VERSION_140 available
void Finalization();
}  // namespace unit_opengl_api_140_routines_version_011
