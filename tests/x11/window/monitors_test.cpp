// The work area as a desktop with two monitors and panels has it: the primary RandR monitor less
// the panels' struts, within the desktop's _NET_WORKAREA; the arithmetic alone first, then on
// the test's Xvfb split into two monitors, bare and under a window manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/x11/x11_monitor_geometry.h"
#include "x11_window_support.h"

namespace x11_window_test {
namespace {

using platform::x11::Monitor;
using platform::x11::Strut;

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + "}";
}

constexpr int kWidth = 2560;
constexpr int kHeight = 1440;
constexpr RECT kLeft{0, 0, 1280, 1440};
constexpr RECT kRight{1280, 0, 2560, 1440};

// A strut along one edge, covering [start, end] of it.
Strut Bottom(long height, long start, long end) {
  Strut strut;
  strut.bottom = height;
  strut.bottomStartX = start;
  strut.bottomEndX = end;
  return strut;
}
Strut Left(long width, long start, long end) {
  Strut strut;
  strut.left = width;
  strut.leftStartY = start;
  strut.leftEndY = end;
  return strut;
}
Strut Right(long width, long start, long end) {
  Strut strut;
  strut.right = width;
  strut.rightStartY = start;
  strut.rightEndY = end;
  return strut;
}
Strut Top(long height, long start, long end) {
  Strut strut;
  strut.top = height;
  strut.topStartX = start;
  strut.topEndX = end;
  return strut;
}

TEST(WorkAreaArithmetic, APanelTakesOnlyFromTheMonitorsItReachesIntoAndTheDesktopsFigureNarrows) {
  const RECT desktop{0, 30, kWidth, 1410};
  const RECT elsewhere{3000, 0, 4000, 100};  // misses both monitors: of no use
  struct Case {
    const char* name;
    std::vector<Strut> struts;
    const RECT* desktop;
    RECT left, right;  // the work areas expected of the two monitors
  } cases[] = {
      {"nothing", {}, nullptr, kLeft, kRight},
      {"bottom panel on the right monitor",
       {Bottom(40, 1280, 2559)},
       nullptr,
       kLeft,
       {1280, 0, 2560, 1400}},
      {"bottom panel on the left monitor",
       {Bottom(40, 0, 1279)},
       nullptr,
       {0, 0, 1280, 1400},
       kRight},
      {"left panel of the screen", {Left(48, 0, 1439)}, nullptr, {48, 0, 1280, 1440}, kRight},
      {"right panel of the screen", {Right(30, 0, 1439)}, nullptr, kLeft, {1280, 0, 2530, 1440}},
      {"top bar across both",
       {Top(25, 0, 2559)},
       nullptr,
       {0, 25, 1280, 1440},
       {1280, 25, 2560, 1440}},
      {"top bar and a bottom panel",
       {Top(25, 0, 2559), Bottom(40, 1280, 2559)},
       nullptr,
       {0, 25, 1280, 1440},
       {1280, 25, 2560, 1400}},
      {"the desktop's work area", {}, &desktop, {0, 30, 1280, 1410}, {1280, 30, 2560, 1410}},
      {"the desktop's work area and a panel already in it",
       {Bottom(30, 0, 2559)},
       &desktop,
       {0, 30, 1280, 1410},
       {1280, 30, 2560, 1410}},
      {"a desktop work area off the monitors", {}, &elsewhere, kLeft, kRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RECT left = platform::x11::WorkAreaOfMonitor(kLeft, c.struts, c.desktop, kWidth, kHeight);
    const RECT right =
        platform::x11::WorkAreaOfMonitor(kRight, c.struts, c.desktop, kWidth, kHeight);
    EXPECT_TRUE(Same(left, c.left)) << Text(left) << " expected " << Text(c.left);
    EXPECT_TRUE(Same(right, c.right)) << Text(right) << " expected " << Text(c.right);
  }
}

TEST(WorkAreaArithmetic, AWindowIsOnTheMonitorItOverlapsMostElseTheNearestElseThePrimary) {
  const std::vector<Monitor> monitors = {{kLeft, false}, {kRight, true}};
  struct Case {
    const char* name;
    std::vector<Monitor> monitors;
    RECT window;
    RECT expected;
  } cases[] = {
      {"inside the left", monitors, {100, 100, 400, 300}, kLeft},
      {"mostly on the right", monitors, {1200, 100, 1600, 300}, kRight},
      {"mostly on the left", monitors, {1000, 100, 1400, 300}, kLeft},
      {"beyond the left edge", monitors, {-500, 100, -100, 300}, kLeft},
      {"below the right", monitors, {2000, 1600, 2200, 1700}, kRight},
      {"empty: the primary", monitors, {0, 0, 0, 0}, kRight},
      {"no primary marked: the first", {{kLeft, false}, {kRight, false}}, {0, 0, 0, 0}, kLeft},
      {"no monitors: the screen", {}, {100, 100, 200, 200}, {0, 0, kWidth, kHeight}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RECT got = platform::x11::MonitorOfWindow(c.monitors, c.window, kWidth, kHeight);
    EXPECT_TRUE(Same(got, c.expected)) << Text(got) << " expected " << Text(c.expected);
  }
}

// --- On the server.

class WorkAreaOnScreen : public X11WindowTest {
 protected:
  RECT WorkArea() {
    RECT area{};
    backend_.GetWorkArea(&area);
    return area;
  }
  void SetDesktopWorkArea(const std::vector<long>& area) {
    const Window root = DefaultRootWindow(other_);
    XChangeProperty(other_, root, XInternAtom(other_, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(area.data()),
                    static_cast<int>(area.size()));
    XSync(other_, False);
  }
  void RemoveDesktopWorkArea() {
    XDeleteProperty(other_, DefaultRootWindow(other_), XInternAtom(other_, "_NET_WORKAREA", False));
    XSync(other_, False);
  }
};

TEST_F(WorkAreaOnScreen, IsThePrimaryMonitorsLessItsPanels) {
  int width = 0, height = 0;
  backend_.GetScreenSize(&width, &height);
  ASSERT_EQ(width, kWidth);
  ASSERT_EQ(height, kHeight);
  const bool windowManager = x_client::WindowManagerRunning(other_);
  if (!windowManager) {
    // One monitor, no panels: the whole screen.
    EXPECT_TRUE(Same(WorkArea(), RECT{0, 0, kWidth, kHeight})) << Text(WorkArea());
  }

  // The primary monitor is the second: the work area is not simply the screen's first pixels.
  SplitScreen split({{"TvLeft", kLeft, false}, {"TvRight", kRight, true}});
  ASSERT_TRUE(split.Ready()) << "xrandr --setmonitor failed";
  EXPECT_TRUE(Same(WorkArea(), kRight)) << Text(WorkArea());

  // A bottom panel on the primary monitor, and one on the other that must take nothing.
  const Window panel =
      MakePanel(other_, RECT{1280, 1400, 2560, 1440}, {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 1280, 2559});
  const Window otherPanel =
      MakePanel(other_, RECT{0, 0, 60, 1440}, {60, 0, 0, 0, 0, 1439, 0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(Same(WorkArea(), RECT{1280, 0, 2560, 1400})) << Text(WorkArea());

  if (!windowManager) {
    // A desktop's figure, where a window manager publishes one (here the test stands in for it).
    SetDesktopWorkArea({0, 30, kWidth, 1380});
    EXPECT_TRUE(Same(WorkArea(), RECT{1280, 30, 2560, 1400})) << Text(WorkArea());
    RemoveDesktopWorkArea();
  }
  XDestroyWindow(other_, panel);
  XDestroyWindow(other_, otherPanel);
  XSync(other_, False);
  // A window manager publishes its own figure again a moment after a panel goes.
  EXPECT_TRUE(PumpUntil([&](const std::vector<MSG>&) { return Same(WorkArea(), kRight); }))
      << Text(WorkArea());
}

}  // namespace
}  // namespace x11_window_test
