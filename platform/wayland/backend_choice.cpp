// Which backend the program runs on (Linux and the other X11 systems): Wayland where a compositor
// accepts the connection, else X11; TALLIVOX_BACKEND forces one, so that both can be tried on one
// desktop.
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/wayland/wayland_backend.h"
#include "platform/x11/x11_backend.h"

namespace platform {

namespace wayland {

BackendChoice ChooseBackend(const char* forced, bool compositorReachable) {
  if (forced != nullptr && *forced != '\0') {
    const std::string_view name(forced);
    if (name == "wayland") return BackendChoice::kWayland;
    if (name == "x11") return BackendChoice::kX11;
    return BackendChoice::kInvalid;
  }
  return compositorReachable ? BackendChoice::kWayland : BackendChoice::kX11;
}

namespace {

// An unknown value stops the program at start, with the values that work; nothing is opened.
class InvalidChoiceBackend : public x11::X11Backend {
 public:
  bool Ready(std::string& problem) override {
    problem =
        "TALLIVOX_BACKEND must be \"wayland\" or \"x11\" (or unset, to take Wayland where a "
        "compositor runs, else X11)";
    return false;
  }
};

Backend& PickBackend() {
  // The environment is read on the one thread, and nothing in the program sets it.
  const char* forced = std::getenv("TALLIVOX_BACKEND");  // NOLINT(concurrency-mt-unsafe)
  // The compositor is asked only when the choice is ours; the connection made then is kept.
  const bool choiceIsOurs = forced == nullptr || *forced == '\0';
  switch (ChooseBackend(forced, choiceIsOurs && Connection() != nullptr)) {
    case BackendChoice::kWayland: {
      static WaylandBackend backend;
      return backend;
    }
    case BackendChoice::kX11: {
      static x11::X11Backend backend;
      return backend;
    }
    case BackendChoice::kInvalid:
      break;
  }
  static InvalidChoiceBackend backend;
  return backend;
}

}  // namespace
}  // namespace wayland

Backend& DefaultBackend() {
  static Backend& backend = wayland::PickBackend();
  return backend;
}

}  // namespace platform
