// The arithmetic of monitors and work areas on one X screen: which monitor a window is on, and
// what a desktop's panels leave of a monitor. It knows nothing of X, so it can be checked alone.
#pragma once

#include <vector>

#include "platform/windows_types.h"

namespace platform::x11 {

struct Monitor {
  RECT bounds{};  // in root-window coordinates
  bool primary = false;
};

// A panel's reservation along the screen's edges (_NET_WM_STRUT_PARTIAL): how far it reaches in
// from each edge of the whole screen, and the stretch of that edge it covers (inclusive). The
// older _NET_WM_STRUT covers each edge whole.
struct Strut {
  long left = 0, right = 0, top = 0, bottom = 0;
  long leftStartY = 0, leftEndY = 0;
  long rightStartY = 0, rightEndY = 0;
  long topStartX = 0, topEndX = 0;
  long bottomStartX = 0, bottomEndX = 0;
};

// The primary monitor; the first where none is marked; the whole screen where there are none.
RECT PrimaryMonitorOf(const std::vector<Monitor>& monitors, int screenWidth, int screenHeight);

// The monitor a window is on, as Windows picks it: the one it overlaps most; for a window that
// overlaps none, the nearest; the primary one for an empty rectangle.
RECT MonitorOfWindow(const std::vector<Monitor>& monitors, const RECT& window, int screenWidth,
                     int screenHeight);

// The monitor less the panels' struts that reach into it, within the desktop's _NET_WORKAREA
// (nullptr where none is published). Never smaller than empty.
RECT WorkAreaOfMonitor(const RECT& monitor, const std::vector<Strut>& struts,
                       const RECT* desktopWorkArea, int screenWidth, int screenHeight);

}  // namespace platform::x11
