// The wlr virtual-pointer protocol, described here by hand for the few requests a test needs (the
// build has no copy of its XML): a manager that makes the pointer, and the pointer's motion,
// buttons and frames.
#include "virtual_pointer.h"

#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace contract {
namespace {

// The requests' signatures and opcodes, in the protocol's order.
const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
// A request's opcode is its index here, so kMotionAbsolute 1, kButton 2, kFrame 4 and kDestroy 8
// must match these positions; in the signatures u is an unsigned int, f a fixed-point number, i an
// int.
const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},   {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},   {"axis", "uuf", kNoTypes},
    {"frame", "", kNoTypes},       {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes}, {"axis_discrete", "uufi", kNoTypes},
    {"destroy", "", kNoTypes},
};
// Version 1, nine requests and no events, so the pointer proxy needs no listener.
const wl_interface kPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9,
                                        kPointerRequests,          0, nullptr};
// The create request's object arguments in order: the seat, then the new pointer.
const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kPointerInterface};
// The signature "?on" is a nullable seat object followed by a new pointer id.
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreateTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kManagerInterface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};

// Indices into the request tables above; only the ones used here are named.
enum PointerRequest : std::uint32_t { kMotionAbsolute = 1, kButton = 2, kFrame = 4, kDestroy = 8 };
enum ManagerRequest : std::uint32_t { kCreate = 0, kManagerDestroy = 1 };

// Filled by OnGlobal during the constructor's roundtrip; a field left nullptr means the compositor
// advertised no such global.
struct Found {
  wl_registry* registry;
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
  auto* found = static_cast<Found*>(data);
  // Only the first seat advertised is bound; later ones are ignored.
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && found->seat == nullptr) {
    found->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, kManagerInterface.name) == 0 && found->manager == nullptr) {
    found->manager =
        static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManagerInterface, 1));
  }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

VirtualPointer::VirtualPointer() {
  // A null name connects to the display WAYLAND_DISPLAY names; if that fails every member stays
  // null and Ready() is false.
  display_ = wl_display_connect(nullptr);
  if (display_ == nullptr) return;
  registry_ = wl_display_get_registry(display_);
  Found found{registry_};
  wl_registry_add_listener(registry_, &kRegistryListener, &found);
  // One roundtrip delivers the globals advertised so far into `found`, which OnGlobal fills.
  wl_display_roundtrip(display_);
  seat_ = found.seat;
  manager_ = found.manager;
  if (manager_ == nullptr) return;
  // Sends create_virtual_pointer with the seat, which may be null, and a null placeholder for the
  // new id; the returned proxy is the pointer.
  pointer_ = wl_proxy_marshal_flags(manager_, kCreate, &kPointerInterface, 1, 0, seat_, nullptr);
  // Once the compositor has it, the seat offers its clients a pointer.
  if (wl_display_roundtrip(display_) < 0) pointer_ = nullptr;
}

VirtualPointer::~VirtualPointer() {
  if (display_ == nullptr) return;
  // Each destroy request also frees its proxy; the pointer goes before the manager that made it.
  if (pointer_ != nullptr)
    wl_proxy_marshal_flags(pointer_, kDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  if (manager_ != nullptr)
    wl_proxy_marshal_flags(manager_, kManagerDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  // Waits until the compositor has taken the destroy requests before the connection closes.
  wl_display_roundtrip(display_);
  wl_display_disconnect(display_);
}

std::uint32_t VirtualPointer::Now() const {
  // Steady-clock milliseconds truncated to 32 bits for the protocol's time argument, so the value
  // wraps about every 49.7 days.
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Ends the event group, and the roundtrip makes MoveTo and Button return only once the compositor
// has processed it.
void VirtualPointer::Frame() {
  wl_proxy_marshal_flags(pointer_, kFrame, nullptr, 1, 0);
  wl_display_roundtrip(display_);
}

void VirtualPointer::MoveTo(int x, int y, int width, int height) {
  // An empty layout is rejected, which also keeps limit - 1 from going negative in clamp.
  if (!Ready() || width <= 0 || height <= 0) return;
  // The extent is the layout's own size, so that a position is a layout pixel.
  const auto clamp = [](int value, int limit) {
    // With a width of 1920, x = -5 becomes 0 and x = 2000 becomes 1919.
    return static_cast<std::uint32_t>(std::clamp(value, 0, limit - 1));
  };
  wl_proxy_marshal_flags(pointer_, kMotionAbsolute, nullptr, 1, 0, Now(), clamp(x, width),
                         clamp(y, height), static_cast<std::uint32_t>(width),
                         static_cast<std::uint32_t>(height));
  Frame();
}

void VirtualPointer::Button(std::uint32_t button, bool down) {
  if (!Ready()) return;
  // The button is an evdev code such as BTN_LEFT, sent with the current time and its pressed or
  // released state.
  wl_proxy_marshal_flags(pointer_, kButton, nullptr, 1, 0, Now(), button,
                         static_cast<std::uint32_t>(down ? WL_POINTER_BUTTON_STATE_PRESSED
                                                         : WL_POINTER_BUTTON_STATE_RELEASED));
  Frame();
}

}  // namespace contract
