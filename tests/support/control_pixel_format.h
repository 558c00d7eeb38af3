// The pixel-format descriptor the OpenGL control asks for, for tests that make a context on a
// window the way the control does; the control's tests check that it is the control's own.
#pragma once

#include <cstring>

#include "platform/windows_types.h"

inline PIXELFORMATDESCRIPTOR ControlPixelFormat() {
  PIXELFORMATDESCRIPTOR pfd;
  std::memset(&pfd, 0, sizeof pfd);
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}
