// Windows belong to the thread that made them, as on Windows, and the program makes every window
// on its one user-interface thread: so the maps that find a window by its handle (the
// framework's and each backend's) take no lock. Debug builds check the rule at those maps.
#pragma once

#include <atomic>
#include <cassert>
#include <thread>

namespace platform {

// The first thread that passes owns the windows; in a debug build another thread that comes
// through ends the program at once, where a data race would have corrupted the map unseen.
class WindowThread {
 public:
#ifdef NDEBUG
  void Check() {}
#else
  void Check() {
    std::thread::id owner{};
    const std::thread::id self = std::this_thread::get_id();
    if (!owner_.compare_exchange_strong(owner, self))
      assert(owner == self && "windows belong to one thread, the one that made the first");
  }

 private:
  std::atomic<std::thread::id> owner_{};
#endif
};

}  // namespace platform
