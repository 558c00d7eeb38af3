// A watchdog for a test that waits for something the test itself cannot end (a modal box that a
// helper thread should dismiss, a message loop that a close request should end): if the wait
// lasts past its limit, the watchdog ends it and the test fails, naming what never came,
// instead of blocking until CTest's timeout.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace test_support {

class Watchdog {
 public:
  // Once `limit` has passed without Stop, `rescue` runs on the watchdog's own thread, and again
  // every tenth of a second until Stop: it must end the wait from there (close the box, wake the
  // loop that then sees SteppedIn()), touching nothing that belongs to the waiting thread.
  Watchdog(std::string awaited, std::chrono::milliseconds limit, std::function<void()> rescue)
      : awaited_(std::move(awaited)), limit_(limit), rescue_(std::move(rescue)) {
    thread_ = std::thread([this] { Watch(); });
  }
  ~Watchdog() { Stop(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // The wait is over: stops the watchdog and fails the test if it had to step in. Called on the
  // test's thread; once is enough, more do nothing.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (steppedIn_ && !reported_) {
      reported_ = true;
      ADD_FAILURE() << "waited " << limit_.count() << " ms for " << awaited_
                    << ", which never came; the watchdog ended the wait";
    }
  }

  // True once the limit has passed: a loop that the rescue woke ends itself when it sees this.
  bool SteppedIn() const { return steppedIn_; }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (changed_.wait_for(lock, limit_, [this] { return stopped_; })) return;
    steppedIn_ = true;
    while (!stopped_) {
      lock.unlock();
      if (rescue_) rescue_();
      lock.lock();
      changed_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopped_; });
    }
  }

  std::string awaited_;
  std::chrono::milliseconds limit_;
  std::function<void()> rescue_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
  std::atomic<bool> steppedIn_{false};
  bool reported_ = false;
  std::thread thread_;
};

}  // namespace test_support
