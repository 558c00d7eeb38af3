// What the two Linux reference loops (Xlib + GLX, Wayland + EGL) share around their platform
// code: the stop flag, the clock, the size argument and the lines they print, so that both runs
// are read the same way. Both print "renderer NAME" and "version TEXT" once, "fps N" each time a
// measurement interval closes, "first_swap_ms T" after the first swap and "frames N" (swaps in
// total) when they end.
#pragma once

#include <GL/gl.h>
#include <time.h>

#include <csignal>
#include <cstdint>
#include <cstdio>

#include "frame_rate.h"
#include "reference_frame.h"

namespace bench {

// Set by SIGTERM, SIGINT and the window's close request; the loop ends at its next step.
inline volatile std::sig_atomic_t g_stop = 0;

inline void OnStopSignal(int) {
  g_stop = 1;
}

inline void StopOnSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// CLOCK_MONOTONIC, the clock the trace shim and the benchmark's scripts read.
inline std::int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// "WIDTHxHEIGHT", each from 1 to 16384.
inline bool ParseSize(const char* text, int* width, int* height) {
  char tail = 0;
  return std::sscanf(text, "%dx%d%c", width, height, &tail) == 2 && *width > 0 && *height > 0 &&
         *width <= 16384 && *height <= 16384;
}

// What draws the frames, for the report; needs the current context.
inline void PrintRenderer() {
  if (const GLubyte* renderer = glGetString(GL_RENDERER)) {
    std::printf("renderer %s\n", reinterpret_cast<const char*>(renderer));
  }
  if (const GLubyte* version = glGetString(GL_VERSION)) {
    std::printf("version %s\n", reinterpret_cast<const char*>(version));
  }
}

// The frames of one loop and what it prints about them. A frame step is DrawFrame(Number(), ...),
// Drawn(), the platform's swap, Swapped(). The steps are inlined into the loop and DrawFrame is
// left to the caller, as when each loop wrote them out: the loop's own instructions per frame are
// the yardstick the gate holds the program's against, and stay within a few of what they were.
class LoopFrames {
 public:
  // The interval opens at `start_ns`, before the first frame, as the program's opens before its
  // window exists.
  explicit LoopFrames(std::int64_t start_ns) : start_(start_ns), rate_(start_ns, 1000000000) {}

  // The number of the frame to draw: the frames shown before it, as the program draws it (its
  // first frame is painted when its window appears, before its loop's first step, and shows 0).
  std::int64_t Number() const { return swaps_; }

  // Counts the frame just drawn, printing the rate when it closes an interval, and flushes it.
  [[gnu::always_inline]] void Drawn() {
    std::int32_t fps = 0;
    if (rate_.Frame(NowNs(), &fps)) std::printf("fps %d\n", static_cast<int>(fps));
    glFlush();
  }

  [[gnu::always_inline]] void Swapped() {
    if (++swaps_ == 1) {
      std::printf("first_swap_ms %.3f\n", static_cast<double>(NowNs() - start_) / 1e6);
    }
  }

  void PrintTotal() const { std::printf("frames %lld\n", static_cast<long long>(swaps_)); }

 private:
  std::int64_t start_;
  FrameRate rate_;
  std::int64_t swaps_ = 0;
};

}  // namespace bench
