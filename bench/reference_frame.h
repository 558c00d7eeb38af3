// The frame both reference loops draw, as the program draws it: the back buffer cleared to black
// and the frame number in white 16-pixel block digits at (10, 10), in a pixel projection with
// the origin at the top left. Fixed-function OpenGL 1.1 only, called directly.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include <cstdint>

#include "harness/block_digits.h"

namespace bench {

inline void DrawFrame(std::int64_t frame_number, int width, int height) {
  glDrawBuffer(GL_BACK);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_QUADS);
  glColor3f(1.0f, 1.0f, 1.0f);
  harness::ForEachQuad(frame_number, 10, 10, [](int left, int top) {
    const auto l = static_cast<float>(left), t = static_cast<float>(top);
    const auto r = static_cast<float>(left + harness::kCell);
    const auto b = static_cast<float>(top + harness::kCell);
    glVertex2f(l, t);
    glVertex2f(r, t);
    glVertex2f(r, b);
    glVertex2f(l, b);
  });
  glEnd();
}

}  // namespace bench
