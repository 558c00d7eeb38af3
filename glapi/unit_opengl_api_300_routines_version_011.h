// OpenGL 3.0 entry points, resolved through the driver; the last class of the chain.
#pragma once

#include "glapi/opengl_api_prototypes.h"
#include "glapi/unit_opengl_api_210_routines_version_011.h"
#include "glapi/unit_opengl_api_300_types_version_011.h"

// The names in resolution order; every one is required.
#define TV_GL300_LIST(X)                   \
  X(glIsRenderbuffer)                      \
  X(glBindRenderbuffer)                    \
  X(glDeleteRenderbuffers)                 \
  X(glGenRenderbuffers)                    \
  X(glRenderbufferStorage)                 \
  X(glGetRenderbufferParameteriv)          \
  X(glIsFramebuffer)                       \
  X(glBindFramebuffer)                     \
  X(glDeleteFramebuffers)                  \
  X(glGenFramebuffers)                     \
  X(glCheckFramebufferStatus)              \
  X(glFramebufferTexture1D)                \
  X(glFramebufferTexture2D)                \
  X(glFramebufferTexture3D)                \
  X(glFramebufferRenderbuffer)             \
  X(glGetFramebufferAttachmentParameteriv) \
  X(glGenerateMipmap)                      \
  X(glBlitFramebuffer)                     \
  X(glRenderbufferStorageMultisample)      \
  X(glFramebufferTextureLayer)             \
  X(glMapBufferRange)                      \
  X(glFlushMappedBufferRange)              \
  X(glBindVertexArray)                     \
  X(glDeleteVertexArrays)                  \
  X(glGenVertexArrays)                     \
  X(glIsVertexArray)                       \
  X(glColorMaski)                          \
  X(glGetBooleani_v)                       \
  X(glGetIntegeri_v)                       \
  X(glEnablei)                             \
  X(glDisablei)                            \
  X(glIsEnabledi)                          \
  X(glBeginTransformFeedback)              \
  X(glEndTransformFeedback)                \
  X(glBindBufferRange)                     \
  X(glBindBufferBase)                      \
  X(glTransformFeedbackVaryings)           \
  X(glGetTransformFeedbackVarying)         \
  X(glClampColor)                          \
  X(glBeginConditionalRender)              \
  X(glEndConditionalRender)                \
  X(glVertexAttribI1i)                     \
  X(glVertexAttribI2i)                     \
  X(glVertexAttribI3i)                     \
  X(glVertexAttribI4i)                     \
  X(glVertexAttribI1ui)                    \
  X(glVertexAttribI2ui)                    \
  X(glVertexAttribI3ui)                    \
  X(glVertexAttribI4ui)                    \
  X(glVertexAttribI1iv)                    \
  X(glVertexAttribI2iv)                    \
  X(glVertexAttribI3iv)                    \
  X(glVertexAttribI4iv)                    \
  X(glVertexAttribI1uiv)                   \
  X(glVertexAttribI2uiv)                   \
  X(glVertexAttribI3uiv)                   \
  X(glVertexAttribI4uiv)                   \
  X(glVertexAttribI4bv)                    \
  X(glVertexAttribI4sv)                    \
  X(glVertexAttribI4ubv)                   \
  X(glVertexAttribI4usv)                   \
  X(glVertexAttribIPointer)                \
  X(glGetVertexAttribIiv)                  \
  X(glGetVertexAttribIuiv)                 \
  X(glGetUniformuiv)                       \
  X(glBindFragDataLocation)                \
  X(glGetFragDataLocation)                 \
  X(glUniform1ui)                          \
  X(glUniform2ui)                          \
  X(glUniform3ui)                          \
  X(glUniform4ui)                          \
  X(glUniform1uiv)                         \
  X(glUniform2uiv)                         \
  X(glUniform3uiv)                         \
  X(glUniform4uiv)                         \
  X(glTexParameterIiv)                     \
  X(glTexParameterIuiv)                    \
  X(glGetTexParameterIiv)                  \
  X(glGetTexParameterIuiv)                 \
  X(glClearBufferiv)                       \
  X(glClearBufferuiv)                      \
  X(glClearBufferfv)                       \
  X(glClearBufferfi)                       \
  X(glGetStringi)

// The top of the chain: single public inheritance runs from TOpenGLAPIVersion210 down to
// TOpenGLAPILibrary, so this one class name reaches every level's entry points and the library
// handle.
class TOpenGLAPIVersion300 : public TOpenGLAPIVersion210 {
 public:
  // This level's own flag, starting false and hiding the flag of TOpenGLAPIVersion210; the lower
  // flags are separate, so after a failed 3.0 attempt TOpenGLAPIVersion210::IsInitialized() can
  // still be true.
  static inline bool mInitialized = false;
  static bool IsInitialized() { return mInitialized; }
  // Its body is TV_INITIALIZE_FROM_ROW over TV_GL300_LIST, the row form of InitializeAbove:
  // TOpenGLAPIVersion210 is brought up first when it reports false, all 84 lookups run before any
  // is tested, and the flag is set only when none is nil. Example: if only glGetStringi is nil,
  // the other 83 variables keep their addresses, false is returned, and a later call retries the
  // whole row. These names come from the driver, so a rendering context should be current first.
  static bool Initialize();

  // One public static PFN_ variable per name of TV_GL300_LIST, each nil until resolved; a name
  // that failed stays nil even when others in the row resolved, so test for nil or check
  // IsInitialized before calling through one.
  TV_GL300_LIST(TV_ENTRY_POINT)
};

namespace unit_opengl_api_300_routines_version_011 {
void Initialization();  // marks GL_VERSION_300 available
void Finalization();
}  // namespace unit_opengl_api_300_routines_version_011
