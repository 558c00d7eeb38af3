// The windows a test makes, and the queue pumped with a deadline.
#include "test_windows.h"

#include <chrono>
#include <functional>

#include "waiting.h"

namespace test_support {

namespace {
using Clock = std::chrono::steady_clock;
// kQueueLimit caps how many messages one pass takes, so a queue that keeps refilling itself cannot
// keep the destructor or Settle looping.
constexpr int kQueueLimit = 1000;
}  // namespace

TestWindows::~TestWindows() {
  // Going newest first reaches a child before the parent it was made under; a window already
  // destroyed along with its parent only makes its own call fail.
  for (auto window = made_.rbegin(); window != made_.rend(); ++window)
    backend_.DestroyWindow(*window);  // the ones already gone just fail
  MSG msg{};
  // What is left is taken without being dispatched, since the windows it was for are gone, and at
  // most kQueueLimit messages are taken, so the destructor always ends.
  for (int taken = 0; taken < kQueueLimit && backend_.PeekMessage(&msg); ++taken) {
  }
}

platform::WindowCreateParams TestWindows::Params(int x, int y, int width, int height, HWND parent,
                                                 platform::WNDPROC proc) {
  platform::WindowCreateParams params;
  params.classStyle = CS_OWNDC;
  // A top-level window gets style 0; only a window with a parent is made WS_CHILD.
  params.style = parent != nullptr ? WS_CHILD : 0;
  params.x = x;
  params.y = y;
  params.width = width;
  params.height = height;
  params.parent = parent;
  params.proc = proc;
  return params;
}

HWND TestWindows::Make(const platform::WindowCreateParams& params) {
  HWND window = backend_.CreateWindowEx(params);
  if (window != nullptr) made_.push_back(window);
  return window;
}

bool TestWindows::Drain(int limit) {
  MSG msg{};
  for (int taken = 0; taken < limit; ++taken) {
    if (!backend_.PeekMessage(&msg)) return true;
    backend_.DispatchMessage(&msg);
  }
  return false;
}

bool TestWindows::PumpUntil(const std::function<bool()>& done, double seconds,
                            const std::function<void(const MSG&)>& take) {
  return WaitUntil(
      [&] {
        MSG msg{};
        while (backend_.PeekMessage(&msg)) {
          if (take) {
            take(msg);
          } else {
            backend_.DispatchMessage(&msg);
          }
        }
        return done();
      },
      std::chrono::duration<double>(seconds));
}

bool TestWindows::Settle(double seconds) {
  auto quietSince = Clock::now();
  bool endless = false;
  const bool quiet = WaitUntil(
      [&] {
        MSG msg{};
        int taken = 0;
        while (taken < kQueueLimit && backend_.PeekMessage(&msg)) {
          backend_.DispatchMessage(&msg);
          ++taken;
        }
        endless = taken == kQueueLimit;
        // Any message moves the quiet point, so the 200 ms restart: a message at 150 ms makes
        // Settle wait until 350 ms at the earliest.
        if (taken > 0) quietSince = Clock::now();
        return endless || Clock::now() - quietSince >= std::chrono::milliseconds(200);
      },
      std::chrono::duration<double>(seconds));
  // A pass that hit kQueueLimit ends the wait at once, and Settle reports false even though
  // WaitUntil returned true.
  return quiet && !endless;
}

}  // namespace test_support
