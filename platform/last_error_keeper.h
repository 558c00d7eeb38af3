// Keeps the calling thread's last-error code across calls of the layer's own: a message box makes
// calls of its own, and the caller's next report must still show the code of the call that failed
// before it.
#pragma once

#include "platform/windows_api.h"
#include "platform/windows_types.h"

namespace platform {

// Restores the caller's last-error code however the scope ends.
class LastErrorKeeper {
 public:
  LastErrorKeeper() : saved_(::GetLastError()) {}
  ~LastErrorKeeper() { ::SetLastError(saved_); }
  LastErrorKeeper(const LastErrorKeeper&) = delete;
  LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

 private:
  DWORD saved_;
};

}  // namespace platform
