// Waiting for what another process, the server or the queue does: a condition polled until it
// holds or a deadline passes, so that something that never comes fails the test instead of
// hanging it (the C++ side of waiting.py). Deadlines are safety nets, not timing checks.
#pragma once

#include <chrono>
#include <thread>

namespace test_support {

// Asks `done` until it returns true, pausing `every` between asks, for at most `limit`; true when
// it held. It is asked at least once, and once more when the deadline has passed.
template <class Done, class Rep, class Period>
bool WaitUntil(Done&& done, std::chrono::duration<Rep, Period> limit,
               std::chrono::milliseconds every = std::chrono::milliseconds(10)) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return done();
    std::this_thread::sleep_for(every);
  }
}

}  // namespace test_support
