// The windows a test makes, and the queue pumped with a deadline.
#include "test_windows.h"

#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kQueueLimit = 1000;
}  // namespace

TestWindows::~TestWindows() {
  for (auto window = made_.rbegin(); window != made_.rend(); ++window)
    backend_.DestroyWindow(*window);  // the ones already gone just fail
  MSG msg{};
  for (int taken = 0; taken < kQueueLimit && backend_.PeekMessage(&msg); ++taken) {
  }
}

platform::WindowCreateParams TestWindows::Params(int x, int y, int width, int height, HWND parent,
                                                 platform::WNDPROC proc) {
  platform::WindowCreateParams params;
  params.classStyle = CS_OWNDC;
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
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    MSG msg{};
    while (backend_.PeekMessage(&msg)) {
      if (take) {
        take(msg);
      } else {
        backend_.DispatchMessage(&msg);
      }
    }
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool TestWindows::Settle(double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  auto quietSince = Clock::now();
  while (Clock::now() < deadline) {
    MSG msg{};
    int taken = 0;
    while (taken < kQueueLimit && backend_.PeekMessage(&msg)) {
      backend_.DispatchMessage(&msg);
      ++taken;
    }
    if (taken == kQueueLimit) return false;
    if (taken > 0) {
      quietSince = Clock::now();
    } else if (Clock::now() - quietSince >= std::chrono::milliseconds(200)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace test_support
