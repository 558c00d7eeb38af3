// The frame both reference loops draw, with the same OpenGL calls and state as the program: the
// back buffer chosen, the viewport and a pixel projection (origin at the top left) set only when
// the size has changed since the last frame, the buffer cleared to black and the frame number in
// white 16-pixel block digits at (10, 10). Fixed-function OpenGL 1.1 only, called directly. The
// renderer's share of the work then matches the program's call for call, so the reference is the
// floor of both the renderer's and the rest of the frame's work.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include <cstdint>

#include "harness/block_digits.h"

namespace bench {

// The surface's size and whether the viewport and projection still have to follow it.
struct Surface {
  int width;
  int height;
  bool stale = true;

  void Resize(int new_width, int new_height) {
    width = new_width;
    height = new_height;
    stale = true;
  }
};

inline void DrawFrame(std::int64_t frame_number, Surface& surface) {
  glDrawBuffer(GL_BACK);
  if (surface.stale) {
    glViewport(0, 0, surface.width, surface.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, surface.width, surface.height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    surface.stale = false;
  }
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
