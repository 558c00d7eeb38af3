/*
 * Defines the program's single field pointer, and draws the field by clearing the colour buffer to
 * black with zero alpha.
 */
#include "scene/Unit_TField.h"

#include "glapi/unit_opengl_api_100_routines_version_011.h"
#include "glapi/unit_opengl_api_100_types_version_011.h"

TField* ProgramField = nullptr;

void TField::Draw() {
  // The clear colour must be set before glClear, which fills with whatever colour is current.
  TOpenGLAPIVersion100::glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  TOpenGLAPIVersion100::glClear(GL_COLOR_BUFFER_BIT);
}
