// OpenGL 1.3 entry points, resolved through the driver.
#pragma once

#include "glapi/opengl_api_prototypes.h"
#include "glapi/unit_opengl_api_120_routines_version_011.h"
#include "glapi/unit_opengl_api_130_types_version_011.h"

// The names in resolution order; every one is required.
#define TV_GL130_LIST(X)       \
  X(glActiveTexture)           \
  X(glSampleCoverage)          \
  X(glCompressedTexImage3D)    \
  X(glCompressedTexImage2D)    \
  X(glCompressedTexImage1D)    \
  X(glCompressedTexSubImage3D) \
  X(glCompressedTexSubImage2D) \
  X(glCompressedTexSubImage1D) \
  X(glGetCompressedTexImage)   \
  X(glClientActiveTexture)     \
  X(glMultiTexCoord1d)         \
  X(glMultiTexCoord1dv)        \
  X(glMultiTexCoord1f)         \
  X(glMultiTexCoord1fv)        \
  X(glMultiTexCoord1i)         \
  X(glMultiTexCoord1iv)        \
  X(glMultiTexCoord1s)         \
  X(glMultiTexCoord1sv)        \
  X(glMultiTexCoord2d)         \
  X(glMultiTexCoord2dv)        \
  X(glMultiTexCoord2f)         \
  X(glMultiTexCoord2fv)        \
  X(glMultiTexCoord2i)         \
  X(glMultiTexCoord2iv)        \
  X(glMultiTexCoord2s)         \
  X(glMultiTexCoord2sv)        \
  X(glMultiTexCoord3d)         \
  X(glMultiTexCoord3dv)        \
  X(glMultiTexCoord3f)         \
  X(glMultiTexCoord3fv)        \
  X(glMultiTexCoord3i)         \
  X(glMultiTexCoord3iv)        \
  X(glMultiTexCoord3s)         \
  X(glMultiTexCoord3sv)        \
  X(glMultiTexCoord4d)         \
  X(glMultiTexCoord4dv)        \
  X(glMultiTexCoord4f)         \
  X(glMultiTexCoord4fv)        \
  X(glMultiTexCoord4i)         \
  X(glMultiTexCoord4iv)        \
  X(glMultiTexCoord4s)         \
  X(glMultiTexCoord4sv)        \
  X(glLoadTransposeMatrixf)    \
  X(glLoadTransposeMatrixd)    \
  X(glMultTransposeMatrixf)    \
  X(glMultTransposeMatrixd)

// Sits on the 1.2 class; its Initialize first initializes that class, which starts the extensions
// and lower classes, then asks the driver for its 46 names.
class TOpenGLAPIVersion130 : public TOpenGLAPIVersion120 {
 public:
  // Hides the 1.2 class's flag; TOpenGLAPIVersion130::mInitialized and
  // TOpenGLAPIVersion120::mInitialized are two variables.
  static inline bool mInitialized = false;
  static bool IsInitialized() { return mInitialized; }
  // All names are looked up in list order before any is tested, so every variable holds the
  // driver's answer even when a later check fails.
  static bool Initialize();

  // Names such as glClientActiveTexture sit beside the core ones; each is required all the same.
  TV_GL130_LIST(TV_ENTRY_POINT)
};

namespace unit_opengl_api_130_routines_version_011 {
// Runs at start-up and marks the version whether or not the driver later offers these names.
void Initialization();  // marks GL_VERSION_130 available
// Leaves the mark set.
void Finalization();
}  // namespace unit_opengl_api_130_routines_version_011
