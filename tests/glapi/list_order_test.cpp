// Every list of the binding in its own resolution order, written out name by name rather than
// built from the lists under test: swapping two names in a class's list must fail here.

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "binding_classes.h"

namespace {

using namespace glapi_test;  // Chain() and its indexes

// Pairs one class of the chain with its list written out literally; the test looks up the class
// through the index and compares the class's own names with the parsed text.
struct LiteralList {
  // Used directly as a subscript into Chain(), so it must be one of the chain's index constants
  // and below kChainSize. Which class an entry checks comes only from this value, not from where
  // the entry sits in kLiteralLists.
  std::size_t index;
  // Any run of whitespace separates two names, because Split reads them with stream extraction.
  // Line breaks and extra blanks therefore do not matter. Adjacent string literals are joined
  // without a separator, so every piece but the last must end with a blank. Without it, two names
  // fuse into one, and that list no longer compares equal.
  const char* names;  // separated by blanks
};

// The test checks each entry through its own index, so entries could appear in any order; they are
// kept bottom of the chain first. The test only requires the entry count to equal kChainSize. Each
// list must hold exactly the class's names in the class's own order.
const LiteralList kLiteralLists[] = {
    {kCore,
     "wglCreateContext wglMakeCurrent wglGetCurrentContext wglGetCurrentDC wglDeleteContext"},
    // Not the registry's order at glGetTexParameteriv / glGetTexParameterfv, on purpose.
    {k100,
     "glCullFace glFrontFace glHint glLineWidth glPointSize glPolygonMode glScissor "
     "glTexParameterf glTexParameterfv glTexParameteri glTexParameteriv glTexImage1D "
     "glTexImage2D glDrawBuffer glClear glClearColor glClearStencil glClearDepth glStencilMask "
     "glColorMask glDepthMask glDisable glEnable glFinish glFlush glBlendFunc glLogicOp "
     "glStencilFunc glStencilOp glDepthFunc glPixelStoref glPixelStorei glReadBuffer "
     "glReadPixels glGetBooleanv glGetDoublev glGetError glGetFloatv glGetIntegerv glGetString "
     "glGetTexImage glGetTexParameteriv glGetTexParameterfv glGetTexLevelParameterfv "
     "glGetTexLevelParameteriv glIsEnabled glDepthRange glViewport"},
    {k110,
     "glDrawArrays glDrawElements glGetPointerv glPolygonOffset glCopyTexImage1D "
     "glCopyTexImage2D glCopyTexSubImage1D glCopyTexSubImage2D glTexSubImage1D glTexSubImage2D "
     "glBindTexture glDeleteTextures glGenTextures glAccum glAlphaFunc glAreTexturesResident "
     "glArrayElement glBegin glBitmap glCallList glCallLists glClearAccum glClearIndex "
     "glClipPlane glColor3b glColor3bv glColor3d glColor3dv glColor3f glColor3fv glColor3i "
     "glColor3iv glColor3s glColor3sv glColor3ub glColor3ubv glColor3ui glColor3uiv glColor3us "
     "glColor3usv glColor4b glColor4bv glColor4d glColor4dv glColor4f glColor4fv glColor4i "
     "glColor4iv glColor4s glColor4sv glColor4ub glColor4ubv glColor4ui glColor4uiv glColor4us "
     "glColor4usv glColorMaterial glColorPointer glCopyPixels glDeleteLists "
     "glDisableClientState glDrawPixels glEdgeFlag glEdgeFlagPointer glEdgeFlagv "
     "glEnableClientState glEnd glEndList glEvalCoord1d glEvalCoord1dv glEvalCoord1f "
     "glEvalCoord1fv glEvalCoord2d glEvalCoord2dv glEvalCoord2f glEvalCoord2fv glEvalMesh1 "
     "glEvalMesh2 glEvalPoint1 glEvalPoint2 glFeedbackBuffer glFogf glFogfv glFogi glFogiv "
     "glFrustum glGenLists glGetClipPlane glGetLightfv glGetLightiv glGetMapdv glGetMapfv "
     "glGetMapiv glGetMaterialfv glGetMaterialiv glGetPixelMapfv glGetPixelMapuiv "
     "glGetPixelMapusv glGetPolygonStipple glGetTexEnvfv glGetTexEnviv glGetTexGendv "
     "glGetTexGenfv glGetTexGeniv glIndexMask glIndexPointer glIndexd glIndexdv glIndexf "
     "glIndexfv glIndexi glIndexiv glIndexs glIndexsv glIndexub glIndexubv glInitNames "
     "glInterleavedArrays glIsList glIsTexture glLightModelf glLightModelfv glLightModeli "
     "glLightModeliv glLightf glLightfv glLighti glLightiv glLineStipple glListBase "
     "glLoadIdentity glLoadMatrixd glLoadMatrixf glLoadName glMap1d glMap1f glMap2d glMap2f "
     "glMapGrid1d glMapGrid1f glMapGrid2d glMapGrid2f glMaterialf glMaterialfv glMateriali "
     "glMaterialiv glMatrixMode glMultMatrixd glMultMatrixf glNewList glNormal3b glNormal3bv "
     "glNormal3d glNormal3dv glNormal3f glNormal3fv glNormal3i glNormal3iv glNormal3s "
     "glNormal3sv glNormalPointer glOrtho glPassThrough glPixelMapfv glPixelMapuiv "
     "glPixelMapusv glPixelTransferf glPixelTransferi glPixelZoom glPolygonStipple glPopAttrib "
     "glPopClientAttrib glPopMatrix glPopName glPrioritizeTextures glPushAttrib "
     "glPushClientAttrib glPushMatrix glPushName glRasterPos2d glRasterPos2dv glRasterPos2f "
     "glRasterPos2fv glRasterPos2i glRasterPos2iv glRasterPos2s glRasterPos2sv glRasterPos3d "
     "glRasterPos3dv glRasterPos3f glRasterPos3fv glRasterPos3i glRasterPos3iv glRasterPos3s "
     "glRasterPos3sv glRasterPos4d glRasterPos4dv glRasterPos4f glRasterPos4fv glRasterPos4i "
     "glRasterPos4iv glRasterPos4s glRasterPos4sv glRectd glRectdv glRectf glRectfv glRecti "
     "glRectiv glRects glRectsv glRenderMode glRotated glRotatef glScaled glScalef "
     "glSelectBuffer glShadeModel glTexCoord1d glTexCoord1dv glTexCoord1f glTexCoord1fv "
     "glTexCoord1i glTexCoord1iv glTexCoord1s glTexCoord1sv glTexCoord2d glTexCoord2dv "
     "glTexCoord2f glTexCoord2fv glTexCoord2i glTexCoord2iv glTexCoord2s glTexCoord2sv "
     "glTexCoord3d glTexCoord3dv glTexCoord3f glTexCoord3fv glTexCoord3i glTexCoord3iv "
     "glTexCoord3s glTexCoord3sv glTexCoord4d glTexCoord4dv glTexCoord4f glTexCoord4fv "
     "glTexCoord4i glTexCoord4iv glTexCoord4s glTexCoord4sv glTexCoordPointer glTexEnvf "
     "glTexEnvfv glTexEnvi glTexEnviv glTexGend glTexGendv glTexGenf glTexGenfv glTexGeni "
     "glTexGeniv glTranslated glTranslatef glVertex2d glVertex2dv glVertex2f glVertex2fv "
     "glVertex2i glVertex2iv glVertex2s glVertex2sv glVertex3d glVertex3dv glVertex3f "
     "glVertex3fv glVertex3i glVertex3iv glVertex3s glVertex3sv glVertex4d glVertex4dv "
     "glVertex4f glVertex4fv glVertex4i glVertex4iv glVertex4s glVertex4sv glVertexPointer"},
    {kExtensions, "wglGetProcAddress wglSwapIntervalEXT wglGetSwapIntervalEXT"},
    {k120,
     "glBlendColor glBlendEquation glDrawRangeElements glTexImage3D glTexSubImage3D "
     "glCopyTexSubImage3D glColorTable glColorTableParameterfv glColorTableParameteriv "
     "glCopyColorTable glGetColorTable glGetColorTableParameterfv glGetColorTableParameteriv "
     "glColorSubTable glCopyColorSubTable glConvolutionFilter1D glConvolutionFilter2D "
     "glConvolutionParameterf glConvolutionParameterfv glConvolutionParameteri "
     "glConvolutionParameteriv glCopyConvolutionFilter1D glCopyConvolutionFilter2D "
     "glGetConvolutionFilter glGetConvolutionParameterfv glGetConvolutionParameteriv "
     "glGetSeparableFilter glSeparableFilter2D glGetHistogram glGetHistogramParameterfv "
     "glGetHistogramParameteriv glGetMinmax glGetMinmaxParameterfv glGetMinmaxParameteriv "
     "glHistogram glMinmax glResetHistogram glResetMinmax"},
    {k130,
     "glActiveTexture glSampleCoverage glCompressedTexImage3D glCompressedTexImage2D "
     "glCompressedTexImage1D glCompressedTexSubImage3D glCompressedTexSubImage2D "
     "glCompressedTexSubImage1D glGetCompressedTexImage glClientActiveTexture "
     "glMultiTexCoord1d glMultiTexCoord1dv glMultiTexCoord1f glMultiTexCoord1fv "
     "glMultiTexCoord1i glMultiTexCoord1iv glMultiTexCoord1s glMultiTexCoord1sv "
     "glMultiTexCoord2d glMultiTexCoord2dv glMultiTexCoord2f glMultiTexCoord2fv "
     "glMultiTexCoord2i glMultiTexCoord2iv glMultiTexCoord2s glMultiTexCoord2sv "
     "glMultiTexCoord3d glMultiTexCoord3dv glMultiTexCoord3f glMultiTexCoord3fv "
     "glMultiTexCoord3i glMultiTexCoord3iv glMultiTexCoord3s glMultiTexCoord3sv "
     "glMultiTexCoord4d glMultiTexCoord4dv glMultiTexCoord4f glMultiTexCoord4fv "
     "glMultiTexCoord4i glMultiTexCoord4iv glMultiTexCoord4s glMultiTexCoord4sv "
     "glLoadTransposeMatrixf glLoadTransposeMatrixd glMultTransposeMatrixf "
     "glMultTransposeMatrixd"},
    {k140,
     "glBlendFuncSeparate glMultiDrawArrays glMultiDrawElements glPointParameterf "
     "glPointParameterfv glPointParameteri glPointParameteriv glFogCoordf glFogCoordfv "
     "glFogCoordd glFogCoorddv glFogCoordPointer glSecondaryColor3b glSecondaryColor3bv "
     "glSecondaryColor3d glSecondaryColor3dv glSecondaryColor3f glSecondaryColor3fv "
     "glSecondaryColor3i glSecondaryColor3iv glSecondaryColor3s glSecondaryColor3sv "
     "glSecondaryColor3ub glSecondaryColor3ubv glSecondaryColor3ui glSecondaryColor3uiv "
     "glSecondaryColor3us glSecondaryColor3usv glSecondaryColorPointer glWindowPos2d "
     "glWindowPos2dv glWindowPos2f glWindowPos2fv glWindowPos2i glWindowPos2iv glWindowPos2s "
     "glWindowPos2sv glWindowPos3d glWindowPos3dv glWindowPos3f glWindowPos3fv glWindowPos3i "
     "glWindowPos3iv glWindowPos3s glWindowPos3sv"},
    {k150,
     "glGenQueries glDeleteQueries glIsQuery glBeginQuery glEndQuery glGetQueryiv "
     "glGetQueryObjectiv glGetQueryObjectuiv glBindBuffer glDeleteBuffers glGenBuffers "
     "glIsBuffer glBufferData glBufferSubData glGetBufferSubData glMapBuffer glUnmapBuffer "
     "glGetBufferParameteriv glGetBufferPointerv glClearBufferData"},
    {k200,
     "glBlendEquationSeparate glDrawBuffers glStencilOpSeparate glStencilFuncSeparate "
     "glStencilMaskSeparate glAttachShader glBindAttribLocation glCompileShader "
     "glCreateProgram glCreateShader glDeleteProgram glDeleteShader glDetachShader "
     "glDisableVertexAttribArray glEnableVertexAttribArray glGetActiveAttrib "
     "glGetActiveUniform glGetAttachedShaders glGetAttribLocation glGetProgramiv "
     "glGetProgramInfoLog glGetShaderiv glGetShaderInfoLog glGetShaderSource "
     "glGetUniformLocation glGetUniformfv glGetUniformiv glGetVertexAttribfv "
     "glGetVertexAttribiv glGetVertexAttribPointerv glIsProgram glIsShader glLinkProgram "
     "glShaderSource glUseProgram glUniform1f glUniform2f glUniform3f glUniform4f glUniform1i "
     "glUniform2i glUniform3i glUniform4i glUniform1fv glUniform2fv glUniform3fv glUniform4fv "
     "glUniform1iv glUniform2iv glUniform3iv glUniform4iv glUniformMatrix2fv "
     "glUniformMatrix3fv glUniformMatrix4fv glValidateProgram glVertexAttrib1d "
     "glVertexAttrib1dv glVertexAttrib1f glVertexAttrib1fv glVertexAttrib1s glVertexAttrib1sv "
     "glVertexAttrib2d glVertexAttrib2dv glVertexAttrib2f glVertexAttrib2fv glVertexAttrib2s "
     "glVertexAttrib2sv glVertexAttrib3d glVertexAttrib3dv glVertexAttrib3f glVertexAttrib3fv "
     "glVertexAttrib3s glVertexAttrib3sv glVertexAttrib4Nbv glVertexAttrib4Niv "
     "glVertexAttrib4Nsv glVertexAttrib4Nub glVertexAttrib4Nubv glVertexAttrib4Nuiv "
     "glVertexAttrib4Nusv glVertexAttrib4bv glVertexAttrib4d glVertexAttrib4dv "
     "glVertexAttrib4f glVertexAttrib4fv glVertexAttrib4iv glVertexAttrib4s glVertexAttrib4sv "
     "glVertexAttrib4ubv glVertexAttrib4uiv glVertexAttrib4usv glVertexAttribPointer"},
    {k210,
     "glUniformMatrix2x3fv glUniformMatrix3x2fv glUniformMatrix2x4fv glUniformMatrix4x2fv "
     "glUniformMatrix3x4fv glUniformMatrix4x3fv glEnableVertexArrayEXT "
     "glEnableVertexArrayAttribEXT glVertexArrayVertexAttribOffsetEXT"},
    {k300,
     "glIsRenderbuffer glBindRenderbuffer glDeleteRenderbuffers glGenRenderbuffers "
     "glRenderbufferStorage glGetRenderbufferParameteriv glIsFramebuffer glBindFramebuffer "
     "glDeleteFramebuffers glGenFramebuffers glCheckFramebufferStatus glFramebufferTexture1D "
     "glFramebufferTexture2D glFramebufferTexture3D glFramebufferRenderbuffer "
     "glGetFramebufferAttachmentParameteriv glGenerateMipmap glBlitFramebuffer "
     "glRenderbufferStorageMultisample glFramebufferTextureLayer glMapBufferRange "
     "glFlushMappedBufferRange glBindVertexArray glDeleteVertexArrays glGenVertexArrays "
     "glIsVertexArray glColorMaski glGetBooleani_v glGetIntegeri_v glEnablei glDisablei "
     "glIsEnabledi glBeginTransformFeedback glEndTransformFeedback glBindBufferRange "
     "glBindBufferBase glTransformFeedbackVaryings glGetTransformFeedbackVarying glClampColor "
     "glBeginConditionalRender glEndConditionalRender glVertexAttribI1i glVertexAttribI2i "
     "glVertexAttribI3i glVertexAttribI4i glVertexAttribI1ui glVertexAttribI2ui "
     "glVertexAttribI3ui glVertexAttribI4ui glVertexAttribI1iv glVertexAttribI2iv "
     "glVertexAttribI3iv glVertexAttribI4iv glVertexAttribI1uiv glVertexAttribI2uiv "
     "glVertexAttribI3uiv glVertexAttribI4uiv glVertexAttribI4bv glVertexAttribI4sv "
     "glVertexAttribI4ubv glVertexAttribI4usv glVertexAttribIPointer glGetVertexAttribIiv "
     "glGetVertexAttribIuiv glGetUniformuiv glBindFragDataLocation glGetFragDataLocation "
     "glUniform1ui glUniform2ui glUniform3ui glUniform4ui glUniform1uiv glUniform2uiv "
     "glUniform3uiv glUniform4uiv glTexParameterIiv glTexParameterIuiv glGetTexParameterIiv "
     "glGetTexParameterIuiv glClearBufferiv glClearBufferuiv glClearBufferfv glClearBufferfi "
     "glGetStringi"},
};

// Turns a blank-separated literal into the sequence of names in written order, keeping duplicates.
// For example, "glA  glB\n glC" gives {"glA", "glB", "glC"}. A null-free text with no names, such
// as "" or "   ", gives an empty vector.
std::vector<std::string> Split(const char* text) {
  // The stream reads from a copy of the text, so the literal itself is never changed.
  std::istringstream stream(text);
  std::vector<std::string> names;
  // Each extraction skips leading whitespace and stops at the next blank. The loop ends when
  // extraction fails at the end of the text, so trailing blanks add no empty name.
  for (std::string name; stream >> name;) names.push_back(name);
  return names;
}

// Compares every class's list with a literal written name by name rather than built from the lists
// under test. Any reordering, rename, addition or removal in a class's list shows up as a failure.
TEST(ListOrderTest, EveryListHasItsWrittenOrder) {
  // Stops the test before the loop when the table and the chain differ in size. This way, a class
  // added to the chain without a literal list here, or a leftover entry, fails at once instead of
  // passing silently.
  ASSERT_EQ(std::size(kLiteralLists), std::size_t{kChainSize});
  for (const LiteralList& list : kLiteralLists) {
    // Tags every failure inside this iteration with the class's name, so a mismatch report says
    // which list broke.
    SCOPED_TRACE(Chain()[list.index].name);
    // Vector equality compares element by element and also requires equal lengths. A list holding
    // the same names with two of them swapped therefore fails, as does one with a name added or
    // dropped. On failure, gtest prints both sequences.
    EXPECT_EQ(Chain()[list.index].names, Split(list.names));
  }
}

}  // namespace
