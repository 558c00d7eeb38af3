// The Wayland backend's own parts that the end-to-end tests cannot reach: which backend a start
// picks, the pacing of SwapBuffers on a surface the compositor never shows, where no frame
// callback ever comes (the case where EGL's own interval-1 wait hangs), and on one it shows, at
// interval 0 (which the program's form never asks for) against interval 1. Runs under a headless
// compositor of its own (scripts/with_wayland.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <ratio>
#include <string>
#include <vector>

#include "control_pixel_format.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/windows_api.h"
#include "watchdog.h"

namespace {

using platform::wayland::BackendChoice;
using platform::wayland::ChooseBackend;

TEST(BackendChoice, ForcedByTheVariableElseWaylandWhereACompositorAnswers) {
  struct Case {
    const char* forced;
    bool compositor;
    BackendChoice expected;
  };
  const Case cases[] = {
      {nullptr, true, BackendChoice::kWayland},    {nullptr, false, BackendChoice::kX11},
      {"", true, BackendChoice::kWayland},         {"", false, BackendChoice::kX11},
      {"wayland", false, BackendChoice::kWayland}, {"x11", true, BackendChoice::kX11},
      {"X11", true, BackendChoice::kInvalid},      {"wayland ", true, BackendChoice::kInvalid},
      {"xwayland", true, BackendChoice::kInvalid}, {"auto", false, BackendChoice::kInvalid},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseBackend(c.forced, c.compositor), c.expected)
        << "TALLIVOX_BACKEND=" << (c.forced != nullptr ? c.forced : "(unset)") << ", compositor "
        << (c.compositor ? "answers" : "absent");
  }
}

LRESULT Quiet(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_ERASEBKGND ? 1 : 0;
}

// A form with a visible OpenGL child, its context current. Unless the form is shown, the child's
// surface is a subsurface of a surface without a role, which the compositor never shows and
// never sends a frame callback.
class OpenGLSurface : public ::testing::Test {
 protected:
  explicit OpenGLSurface(bool shown) : shown_(shown) {}

  void SetUp() override {
    std::string problem;
    ASSERT_TRUE(backend_.Ready(problem)) << problem;
    platform::WindowCreateParams form;
    form.style = WS_OVERLAPPEDWINDOW;
    form.width = 160;
    form.height = 120;
    form.proc = &Quiet;
    form.caption = "pacing";
    form_ = backend_.CreateWindowEx(form);
    ASSERT_NE(form_, nullptr);
    platform::WindowCreateParams control;
    control.style = WS_CHILD | WS_VISIBLE;
    control.parent = form_;
    control.width = 160;
    control.height = 120;
    control.proc = &Quiet;
    control_ = backend_.CreateWindowEx(control);
    ASSERT_NE(control_, nullptr);
    dc_ = backend_.GetDC(control_);
    const PIXELFORMATDESCRIPTOR pfd = ControlPixelFormat();
    const int format = backend_.ChoosePixelFormat(dc_, &pfd);
    ASSERT_NE(format, 0) << GetLastError();
    ASSERT_TRUE(backend_.SetPixelFormat(dc_, format, &pfd)) << GetLastError();
    rc_ = backend_.wglCreateContext(dc_);
    ASSERT_NE(rc_, nullptr) << GetLastError();
    ASSERT_TRUE(backend_.wglMakeCurrent(dc_, rc_)) << GetLastError();
    if (shown_) {
      backend_.ShowWindow(form_, SW_SHOW);
      Step();
    }
  }

  // What the program's loop does between frames: every message waiting is handled.
  void Step() {
    MSG msg;
    while (backend_.PeekMessage(&msg)) backend_.DispatchMessage(&msg);
  }
  void TearDown() override {
    if (rc_ != nullptr) {
      backend_.wglMakeCurrent(nullptr, nullptr);
      backend_.wglDeleteContext(rc_);
    }
    if (form_ != nullptr) backend_.DestroyWindow(form_);
  }

  // The times of `count` swaps at `interval` after a first one, each in milliseconds (the loop's
  // step between them included); a swap that never returns ends the program with a message
  // instead of blocking the suite.
  std::vector<double> SwapTimesMs(int interval, int count) {
    EXPECT_TRUE(backend_.wglSwapIntervalEXT(interval));
    EXPECT_EQ(backend_.wglGetSwapIntervalEXT(), interval);
    test_support::Watchdog watchdog("swaps to return", std::chrono::seconds(20), [] {
      std::fprintf(stderr, "SwapBuffers never returned\n");
      std::_Exit(1);
    });
    // The first swap at a new interval has no earlier frame to wait for.
    EXPECT_TRUE(backend_.SwapBuffers(dc_)) << GetLastError();
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (shown_) Step();
      EXPECT_TRUE(backend_.SwapBuffers(dc_)) << GetLastError();
      times.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    watchdog.Stop();
    return times;
  }
  double MeanSwapMs(int interval, int count) {
    const std::vector<double> times = SwapTimesMs(interval, count);
    return std::accumulate(times.begin(), times.end(), 0.0) / count;
  }
  double MedianSwapMs(int interval, int count) {
    std::vector<double> times = SwapTimesMs(interval, count);
    std::nth_element(times.begin(), times.begin() + count / 2, times.end());
    return times[static_cast<std::size_t>(count / 2)];
  }

  const bool shown_;
  platform::wayland::WaylandBackend backend_;
  HWND form_ = nullptr;
  HWND control_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC rc_ = nullptr;
};

class UnshownSurface : public OpenGLSurface {
 protected:
  UnshownSurface() : OpenGLSurface(false) {}
};

// At interval 1 each swap waits for the frame callback that never comes, but only for its bounded
// time (1/20 s): the loop goes on stepping at about 20 frames a second. The lower bound shows that
// interval 1 still waits; the watchdog, that no swap waits without end.
TEST_F(UnshownSurface, IntervalOneWaitsABoundedTimeForTheFrameThatNeverComes) {
  const double mean = MeanSwapMs(1, 8);
  EXPECT_GE(mean, 45.0) << "interval 1 did not wait for the compositor's frame";
  EXPECT_LT(mean, 1000.0) << "a swap waited far beyond its bound";
}

// Interval 0 never waits for the compositor; switching back to 1 waits again, and setting the
// same interval again changes nothing.
TEST_F(UnshownSurface, IntervalZeroDoesNotWaitAndOneWaitsAgain) {
  EXPECT_LT(MeanSwapMs(0, 8), 45.0) << "interval 0 waited for the compositor";
  EXPECT_GE(MeanSwapMs(1, 4), 45.0);
  EXPECT_GE(MeanSwapMs(1, 4), 45.0);
}

// Shown on sway's 60 Hz headless output: at interval 1 the compositor's frame callbacks pace the
// swaps (about 16.7 ms each, well below the 50 ms bound of a frame that never comes); at interval
// 0 they follow one another as fast as the renderer draws, far above the refresh. Interval 0 is
// compared with interval 1 on the same surface, with wide margins, as a busy machine slows both.
class ShownSurface : public OpenGLSurface {
 protected:
  ShownSurface() : OpenGLSurface(true) {}
};

TEST_F(ShownSurface, IntervalZeroRunsFarAboveTheRefreshThatPacesIntervalOne) {
  constexpr int kSwaps = 30;
  const double paced = MedianSwapMs(1, kSwaps);
  EXPECT_GE(paced, 12.0) << "interval 1 is not paced by a 60 Hz refresh";
  EXPECT_LT(paced, 45.0) << "interval 1 waited out its bound: no frame callbacks, not shown";
  const double free = MedianSwapMs(0, kSwaps);
  EXPECT_LT(free * 4, paced) << "interval 0 at " << free << " ms a swap, interval 1 at " << paced;
  // And back: interval 1 is paced again, by callbacks that still come.
  const double back = MedianSwapMs(1, kSwaps);
  EXPECT_GE(back, 12.0) << "interval 1 is not paced again after interval 0";
  EXPECT_LT(back, 45.0) << "back at interval 1, the swaps waited out their bound";
}

TEST_F(UnshownSurface, NegativeIntervalIsRefusedAndTheIntervalStays) {
  ASSERT_TRUE(backend_.wglSwapIntervalEXT(0));
  SetLastError(0);
  EXPECT_FALSE(backend_.wglSwapIntervalEXT(-1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(backend_.wglGetSwapIntervalEXT(), 0);
}

}  // namespace
