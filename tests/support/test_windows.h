// Windows that a test makes on a backend, taken down again when the test ends, and the queue
// pumped with a deadline, so that a message that never comes fails the test instead of hanging
// it. The contract suite and each backend's own window tests stand on it.
#pragma once

#include <functional>
#include <vector>

#include "platform/backend.h"

namespace test_support {

class TestWindows {
 public:
  explicit TestWindows(platform::Backend& backend) : backend_(backend) {}
  // Destroys the windows still alive, the last made first, and throws away what the queue holds.
  ~TestWindows();
  TestWindows(const TestWindows&) = delete;
  TestWindows& operator=(const TestWindows&) = delete;

  // What most tests ask for: a window with the procedure and its own device context (CS_OWNDC),
  // a child of `parent` when one is given.
  static platform::WindowCreateParams Params(int x, int y, int width, int height, HWND parent,
                                             platform::WNDPROC proc);
  // Creates the window and keeps it for the end of the test; nullptr when creation failed.
  HWND Make(const platform::WindowCreateParams& params);

  // Dispatches until the queue is empty, at most `limit` messages: false when it never empties
  // (a paint that is never validated comes back for ever).
  bool Drain(int limit = 1000);
  // Takes what the queue holds until `done` is true or `seconds` have passed; never waits on
  // the queue itself. Each message is dispatched, or handed to `take` instead when it is given.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 5,
                 const std::function<void(const MSG&)>& take = nullptr);
  // Dispatches until nothing has come for 200 ms: a window manager maps, reparents and exposes
  // a new window after ShowWindow has returned, and a late exposure is a paint of its own.
  // False when the queue never goes quiet within `seconds`.
  bool Settle(double seconds = 3);

 private:
  platform::Backend& backend_;
  std::vector<HWND> made_;
};

}  // namespace test_support
