// A mouse for tests on a wlroots compositor (sway): a connection of its own with a virtual pointer
// on the compositor's seat (the wlr virtual-pointer protocol). A headless compositor has no input
// device, so its seat offers clients no pointer at all until one like this is plugged in.
#pragma once

#include <cstdint>

struct wl_display;
struct wl_proxy;
struct wl_registry;
struct wl_seat;

namespace contract {

class VirtualPointer {
 public:
  // Connects to the compositor of WAYLAND_DISPLAY; Ready() says whether it has the device.
  VirtualPointer();
  ~VirtualPointer();
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;

  bool Ready() const { return pointer_ != nullptr; }
  // The pointer to (x, y) of the layout, whose size is `width` x `height` (logical pixels); each
  // returns once the compositor has taken the event.
  void MoveTo(int x, int y, int width, int height);
  void Button(std::uint32_t button, bool down);

 private:
  void Frame();
  std::uint32_t Now() const;

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_proxy* manager_ = nullptr;
  wl_proxy* pointer_ = nullptr;
};

}  // namespace contract
