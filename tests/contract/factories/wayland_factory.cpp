// The Wayland backend under the contract suite, on the test's headless compositor. On sway the
// user's mouse is a virtual pointer of the test's own (the headless output has no input device,
// and without one the seat offers no pointer), and the window manager's requests are sway's, asked
// through its IPC. On weston, which has neither, only the cases that need no user run.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "../backend_under_test.h"
#include "compositor.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/wayland_internal.h"
#include "virtual_pointer.h"
#include "watchdog.h"

namespace {

using namespace std::chrono_literals;

// sway's criteria for this program's windows with exactly this title; empty for a title that the
// criteria could not carry safely (the tests' own titles are plain words).
std::string Criteria(const std::string& title) {
  std::string pattern;
  for (const char c : title) {
    if (c == '"' || c == '\'' || c == '\\' || c < ' ') return {};
    if (std::string_view(".^$|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return "[pid=" + std::to_string(getpid()) + " title=\"^" + pattern + "$\"]";
}

// Closes this program's windows with the title, as the user's close button would; false while
// sway has none (the window is not shown yet).
bool CloseByTitle(const std::string& title) {
  const std::string criteria = Criteria(title);
  return !criteria.empty() && wayland_e2e::Sway(criteria + " kill") == 0;
}

// Waits up to a second for the view to go.
bool WaitUntilGone(const std::function<bool(const wayland_e2e::View&)>& match) {
  const auto end = std::chrono::steady_clock::now() + 1s;
  while (std::chrono::steady_clock::now() < end) {
    if (!wayland_e2e::WaitForSwayView(match, std::chrono::milliseconds(0))) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The layout's size in logical pixels (its outputs from the origin), for absolute motion.
std::pair<int, int> LayoutSize() {
  const std::string sizes = wayland_e2e::Output(
      "swaymsg -r -t get_outputs | " PYTHON3
      " -c 'import json,sys; r=[o[\"rect\"] for o in json.load(sys.stdin) if o.get(\"active\")];"
      " print(max(o[\"x\"]+o[\"width\"] for o in r), max(o[\"y\"]+o[\"height\"] for o in r))'");
  std::istringstream in(sizes);
  int width = 0, height = 0;
  in >> width >> height;
  return {width, height};
}

// The one mouse of the program: plugged in once, as a real one stays plugged in.
contract::VirtualPointer& Mouse() {
  static contract::VirtualPointer& mouse = *new contract::VirtualPointer;
  return mouse;
}

class WaylandUnderTest : public contract::BackendUnderTest {
 public:
  WaylandUnderTest() {
    std::string problem;
    if (!backend_.Ready(problem)) ADD_FAILURE() << problem;
    if (!OnSway()) return;
    // The compositor places windows: floating, as a desktop's dialogs are, they keep the size the
    // program gives them, and a point outside them is on the screen.
    wayland_e2e::Sway("for_window [pid=" + std::to_string(getpid()) + "] floating enable");
    layout_ = LayoutSize();
    if (!Mouse().Ready()) ADD_FAILURE() << "sway took no virtual pointer: the tests have no mouse";
  }
  ~WaylandUnderTest() override {
    Finish();
    if (buttonDown_) Mouse().Button(BTN_LEFT, false);
  }

  platform::Backend& Backend() override { return backend_; }
  bool ActsAsTheUser() const override { return OnSway(); }

  void RequestClose(HWND window) override {
    std::string title;
    if (platform::wayland::TopLevelOrigin(window, nullptr, &title) == nullptr) return;
    // A window is sway's to close once it is mapped, which may come a moment after ShowWindow.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!CloseByTitle(title)) {
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "sway has no shown window \"" << title << "\" to close";
        return;
      }
      std::this_thread::sleep_for(50ms);
    }
  }

  // The user presses Return in the box as soon as sway shows it, on a virtual keyboard (wtype's,
  // plugged in only while it types: the seat gets a keyboard, the program the keymap, then the
  // key). A box that takes no key is closed as its close button would, and fails the test.
  void DismissNextBox(const std::string& caption) override {
    Finish();
    caption_ = caption;
    found_ = false;
    keyTaken_ = false;
    helper_ = std::thread([this, caption] {
      const pid_t self = getpid();
      const auto shown = [&](const wayland_e2e::View& v) {
        return v.pid == self && v.title == caption;
      };
      if (!wayland_e2e::WaitForSwayView(shown, 15s)) return;
      found_ = true;
      for (int attempt = 0; attempt < 3 && !keyTaken_; ++attempt) {
        int status = 0;
        wayland_e2e::Output("wtype -s 300 -k Return 2>&1", &status);
        keyTaken_ = status == 0 && WaitUntilGone(shown);
      }
      if (!keyTaken_) CloseByTitle(caption);
    });
    watchdog_ = std::make_unique<test_support::Watchdog>(
        "the message box \"" + caption + "\" to appear and be dismissed", 20s,
        [caption] { CloseByTitle(caption); });
  }

  // sway's IPC shows no xdg toplevel's parent.
  bool LastBoxOwnedBy(HWND) const override { return false; }
  bool TellsBoxOwner() const override { return false; }

  // A small move of the pointer over the window: a WM_MOUSEMOVE that stands for nothing. Made
  // through a pointer of its own, on a connection of its own, from the watchdog's thread.
  std::function<void()> Waker(HWND window) override {
    const std::optional<Point> point = LayoutPoint(window, 1, 1);
    const auto layout = layout_;
    return [point, layout] {
      if (!point) return;
      contract::VirtualPointer pointer;
      pointer.MoveTo(point->x, point->y, layout.first, layout.second);
      pointer.MoveTo(point->x + 1, point->y + 1, layout.first, layout.second);
    };
  }

  void MovePointer(HWND window, int x, int y) override {
    const std::optional<Point> point = LayoutPoint(window, x, y);
    if (!point) {
      ADD_FAILURE() << "sway does not show the window the pointer is to move over";
      return;
    }
    Mouse().MoveTo(point->x, point->y, layout_.first, layout_.second);
  }
  void LeftButton(bool down) override {
    Mouse().Button(BTN_LEFT, down);
    buttonDown_ = down;
  }

  // The user goes to another workspace in the middle of the press, and comes back.
  bool TakeInputElsewhere() override {
    return wayland_e2e::Sway("workspace tallivox-elsewhere") == 0;
  }
  void GiveInputBack() override { wayland_e2e::Sway("workspace back_and_forth"); }

  void Finish() override {
    if (!helper_.joinable()) return;
    helper_.join();
    watchdog_.reset();
    if (!found_) {
      ADD_FAILURE() << "the message box \"" << caption_ << "\" never appeared";
    } else if (!keyTaken_) {
      ADD_FAILURE() << "the message box \"" << caption_ << "\" did not end on Return";
    }
  }

 private:
  struct Point {
    int x, y;
  };

  static bool OnSway() { return wayland_e2e::UnderTest() == wayland_e2e::Compositor::kSway; }

  // Point (x, y) of the window's client area (pixels) in sway's layout (logical pixels): the
  // top-level window's content as sway places it, the window's place in it, at its scale.
  std::optional<Point> LayoutPoint(HWND window, int x, int y) {
    POINT origin{};
    std::string title;
    if (platform::wayland::TopLevelOrigin(window, &origin, &title) == nullptr) return std::nullopt;
    const pid_t self = getpid();
    const std::optional<wayland_e2e::View> view = wayland_e2e::WaitForSwayView(
        [&](const wayland_e2e::View& v) { return v.pid == self && v.visible && v.title == title; },
        5s);
    if (!view) return std::nullopt;
    const double scale = platform::wayland::ScaleOf(window);
    return Point{view->x + static_cast<int>(std::lround((origin.x + x) / scale)),
                 view->y + static_cast<int>(std::lround((origin.y + y) / scale))};
  }

  platform::wayland::WaylandBackend backend_;
  std::pair<int, int> layout_{0, 0};
  bool buttonDown_ = false;
  std::string caption_;
  std::atomic<bool> found_{false};
  std::atomic<bool> keyTaken_{false};
  std::thread helper_;
  std::unique_ptr<test_support::Watchdog> watchdog_;
};

const contract::Registration kWayland("Wayland", [] {
  return std::unique_ptr<contract::BackendUnderTest>(new WaylandUnderTest);
});

}  // namespace
