/*
 * Reports whether an X display connection exists and, if not, explains why, separating a lost
 * connection from one never opened.
 */
#include <string>

#include "platform/x11/x11_backend.h"

namespace platform::x11 {

bool X11Backend::Ready(std::string& problem) {
  // On success `problem` is left as the caller passed it.
  if (Connection() != nullptr) return true;
  problem = ConnectionLost()
                ? "lost the connection to the X display"
                : "cannot open the X display (is DISPLAY set and the X server running?)";
  return false;
}

}  // namespace platform::x11
