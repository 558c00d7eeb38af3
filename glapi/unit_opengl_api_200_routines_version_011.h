// OpenGL 2.0 entry points, resolved through the driver. glGetVertexAttribdv is not part of the
// list.
#pragma once

#include "glapi/opengl_api_prototypes.h"
#include "glapi/unit_opengl_api_150_routines_version_011.h"
#include "glapi/unit_opengl_api_200_types_version_011.h"

// The names in resolution order; every one is required.
#define TV_GL200_LIST(X)        \
  X(glBlendEquationSeparate)    \
  X(glDrawBuffers)              \
  X(glStencilOpSeparate)        \
  X(glStencilFuncSeparate)      \
  X(glStencilMaskSeparate)      \
  X(glAttachShader)             \
  X(glBindAttribLocation)       \
  X(glCompileShader)            \
  X(glCreateProgram)            \
  X(glCreateShader)             \
  X(glDeleteProgram)            \
  X(glDeleteShader)             \
  X(glDetachShader)             \
  X(glDisableVertexAttribArray) \
  X(glEnableVertexAttribArray)  \
  X(glGetActiveAttrib)          \
  X(glGetActiveUniform)         \
  X(glGetAttachedShaders)       \
  X(glGetAttribLocation)        \
  X(glGetProgramiv)             \
  X(glGetProgramInfoLog)        \
  X(glGetShaderiv)              \
  X(glGetShaderInfoLog)         \
  X(glGetShaderSource)          \
  X(glGetUniformLocation)       \
  X(glGetUniformfv)             \
  X(glGetUniformiv)             \
  X(glGetVertexAttribfv)        \
  X(glGetVertexAttribiv)        \
  X(glGetVertexAttribPointerv)  \
  X(glIsProgram)                \
  X(glIsShader)                 \
  X(glLinkProgram)              \
  X(glShaderSource)             \
  X(glUseProgram)               \
  X(glUniform1f)                \
  X(glUniform2f)                \
  X(glUniform3f)                \
  X(glUniform4f)                \
  X(glUniform1i)                \
  X(glUniform2i)                \
  X(glUniform3i)                \
  X(glUniform4i)                \
  X(glUniform1fv)               \
  X(glUniform2fv)               \
  X(glUniform3fv)               \
  X(glUniform4fv)               \
  X(glUniform1iv)               \
  X(glUniform2iv)               \
  X(glUniform3iv)               \
  X(glUniform4iv)               \
  X(glUniformMatrix2fv)         \
  X(glUniformMatrix3fv)         \
  X(glUniformMatrix4fv)         \
  X(glValidateProgram)          \
  X(glVertexAttrib1d)           \
  X(glVertexAttrib1dv)          \
  X(glVertexAttrib1f)           \
  X(glVertexAttrib1fv)          \
  X(glVertexAttrib1s)           \
  X(glVertexAttrib1sv)          \
  X(glVertexAttrib2d)           \
  X(glVertexAttrib2dv)          \
  X(glVertexAttrib2f)           \
  X(glVertexAttrib2fv)          \
  X(glVertexAttrib2s)           \
  X(glVertexAttrib2sv)          \
  X(glVertexAttrib3d)           \
  X(glVertexAttrib3dv)          \
  X(glVertexAttrib3f)           \
  X(glVertexAttrib3fv)          \
  X(glVertexAttrib3s)           \
  X(glVertexAttrib3sv)          \
  X(glVertexAttrib4Nbv)         \
  X(glVertexAttrib4Niv)         \
  X(glVertexAttrib4Nsv)         \
  X(glVertexAttrib4Nub)         \
  X(glVertexAttrib4Nubv)        \
  X(glVertexAttrib4Nuiv)        \
  X(glVertexAttrib4Nusv)        \
  X(glVertexAttrib4bv)          \
  X(glVertexAttrib4d)           \
  X(glVertexAttrib4dv)          \
  X(glVertexAttrib4f)           \
  X(glVertexAttrib4fv)          \
  X(glVertexAttrib4iv)          \
  X(glVertexAttrib4s)           \
  X(glVertexAttrib4sv)          \
  X(glVertexAttrib4ubv)         \
  X(glVertexAttrib4uiv)         \
  X(glVertexAttrib4usv)         \
  X(glVertexAttribPointer)

// Adds the OpenGL 2.0 commands to the chain by public single inheritance from
// TOpenGLAPIVersion150, so every lower level's variables are reachable through this one class
// name; it cannot be constructed, because the root's deleted default constructor makes this
// class's default constructor deleted too.
class TOpenGLAPIVersion200 : public TOpenGLAPIVersion150 {
 public:
  // Declared again at this level, this flag hides TOpenGLAPIVersion150::mInitialized instead of
  // sharing it, so the level below can read true while this one reads false; it starts false.
  static inline bool mInitialized = false;
  // Reads this level's flag only: the class name in the call picks which level answers, so
  // TOpenGLAPIVersion200::IsInitialized() and TOpenGLAPIVersion150::IsInitialized() can differ.
  static bool IsInitialized() { return mInitialized; }
  // Resolves this level's row; the bool it returns is the only report, with no record of which
  // name came back nil.
  static bool Initialize();

  // Expands to one public static PFN_ variable per listed name, named as the command and nil until
  // resolved; glGetVertexAttribdv is not in the list, so it gets no variable at this level, and
  // callers must test for nil or check IsInitialized before calling through one.
  TV_GL200_LIST(TV_ENTRY_POINT)
};

namespace unit_opengl_api_200_routines_version_011 {
void Initialization();  // marks GL_VERSION_200 available
void Finalization();
}  // namespace unit_opengl_api_200_routines_version_011
