// What the Wayland end-to-end tests see of the compositor that scripts/with_wayland.sh started:
// the windows and their titles (sway's IPC; weston's protocol dump), the globals it offers,
// screenshots (grim; weston's screenshooter), the block digits found in one, and a second,
// private compositor for a test that kills it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wayland_e2e {

enum class Compositor { kSway, kWeston };

// The compositor the test program runs under (TALLIVOX_TEST_COMPOSITOR), if any.
std::optional<Compositor> UnderTest();
const char* Name(Compositor compositor);

// A command's standard output; `status` gets its exit status.
std::string Output(const std::string& command, int* status = nullptr);

// One of sway's windows: its client, shell (xdg_shell or xwayland), app_id (an X window's class),
// whether it is shown, its content's place in layout pixels, and its title.
struct View {
  pid_t pid = 0;
  std::string shell;
  std::string appId;
  bool visible = false;
  int x = 0, y = 0, width = 0, height = 0;
  std::string title;
};
std::vector<View> SwayViews();
std::optional<View> WaitForSwayView(const std::function<bool(const View&)>& match,
                                    std::chrono::milliseconds limit);
// swaymsg with the given command; its exit status.
int Sway(const std::string& command);

// Whether the compositor under test offers the global named (a connection of the test's own);
// nullopt when it cannot be asked.
std::optional<bool> Offers(const std::string& interface);

// Every title that clients gave their toplevels on weston, in order, from the protocol dump of a
// weston-debug started with the object (weston runs with --debug).
class WestonTitles {
 public:
  WestonTitles();
  ~WestonTitles();
  WestonTitles(const WestonTitles&) = delete;
  WestonTitles& operator=(const WestonTitles&) = delete;
  std::vector<std::string> Titles() const;
  // The app_ids that clients set, in order.
  std::vector<std::string> AppIds() const;

 private:
  std::vector<std::string> Requests(const std::string& request) const;
  pid_t pid_ = -1;
  std::string folder_;
};

// A screenshot of the whole output, in its buffer pixels.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
  }
};
Image Screenshot(Compositor compositor);

// The OpenGL control found in a screenshot by its drawing: black, with the frame number in block
// digits of 16-pixel cells from 10 pixels in. `fault` says what in the control is not that
// drawing (empty when all of it is).
struct Reading {
  int x = 0, y = 0, width = 0, height = 0;
  std::string digits;
  std::string fault;
};
std::optional<Reading> FindDigits(const Image& image);
// The first reading of the screen that `wanted` accepts (any, by default), within the time given:
// the first frames, or those after a resize, come later on a busy machine.
std::optional<Reading> WaitForDigits(
    Compositor compositor, std::chrono::milliseconds limit,
    const std::function<bool(const Reading&)>& wanted = [](const Reading&) { return true; });

// A line of text as the program's message boxes draw it (pango's "Sans 10" in black, on the
// `background` given, at scale 1), found in the screenshot by its exact pixels within `area`
// (x, y, width, height; the whole image when empty), with nothing else drawn for a few pixels
// around it. The place of its ink.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};
constexpr std::uint32_t kBoxBackground = 0xF0F0F0;
std::optional<Area> FindText(const Image& image, const std::string& text,
                             std::uint32_t background = kBoxBackground, Area area = {});

// A virtual keyboard on sway (wtype): one kept on the seat while the object lives, so that a
// client has its keyboard before the first key comes; Type presses and releases a key (an xkb
// name such as Return) on the focused window.
class VirtualKeyboard {
 public:
  VirtualKeyboard();
  ~VirtualKeyboard();
  VirtualKeyboard(const VirtualKeyboard&) = delete;
  VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;
  bool Started() const { return holder_ > 0; }
  // wtype's exit status.
  int Type(const std::string& key);

 private:
  pid_t holder_ = -1;
};

// A compositor of the test's own (scripts/with_wayland.sh, as the test program's), for a test
// that ends it.
class PrivateCompositor {
 public:
  explicit PrivateCompositor(Compositor compositor);
  ~PrivateCompositor();
  PrivateCompositor(const PrivateCompositor&) = delete;
  PrivateCompositor& operator=(const PrivateCompositor&) = delete;
  bool Started() const { return compositorPid_ > 0; }
  // XDG_RUNTIME_DIR and WAYLAND_DISPLAY entries that reach it.
  std::vector<std::string> Environment() const;
  const std::string& SwaySocket() const { return swaySocket_; }
  void Kill();

 private:
  pid_t scriptPid_ = -1;
  pid_t compositorPid_ = -1;
  std::string runtime_, display_, swaySocket_;
};

}  // namespace wayland_e2e
