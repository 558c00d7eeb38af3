// The framework's message loop run by a test: what Application->Run does with the queue, until a
// condition holds or a deadline passes.
#pragma once

#include <chrono>

#include "vcl/forms.h"
#include "waiting.h"

namespace test_support {

// Takes and handles the queued messages (OnMessage, dispatch) until `done` holds, for at most
// `limit`; never waits on the queue itself. `between` runs after each pass that did not end it.
template <class Done, class Between>
bool PumpApplicationUntil(Done&& done, std::chrono::duration<double> limit, Between&& between) {
  return WaitUntil(
      [&] {
        Application->ProcessMessages();
        if (done()) return true;
        between();
        return false;
      },
      limit);
}

template <class Done>
bool PumpApplicationUntil(Done&& done, std::chrono::duration<double> limit) {
  return PumpApplicationUntil(done, limit, [] {});
}

}  // namespace test_support
