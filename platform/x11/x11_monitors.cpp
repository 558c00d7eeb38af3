// Monitors and work areas: RandR's monitors of the default screen (version 1.5, else the outputs'
// CRTCs, else the screen as one monitor), less what the desktop's panels reserve.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_monitor_geometry.h"
#include "platform/x11/x11_window_internal.h"

namespace platform::x11 {

// --- Geometry.

namespace {

// Widths and heights below zero count as zero, so an inverted rectangle such as a missed
// intersection has no area; e.g. {0,0,10,5} gives 50, {10,0,5,5} gives 0.
long Area(const RECT& rect) {
  return std::max(0L, static_cast<long>(rect.right) - rect.left) *
         std::max(0L, static_cast<long>(rect.bottom) - rect.top);
}

// Where a and b do not overlap, the result is inverted rather than empty, and only Area makes
// sense of it.
RECT Intersection(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// Squared distance from a point to the nearest point of a rectangle.
long long DistanceSquared(const RECT& rect, long x, long y) {
  // Right and bottom edges are exclusive, so a point past them is measured to the last column or
  // row inside; e.g. for {0,0,100,100} and x = 105, dx is 105 - 100 + 1 = 6.
  const long dx = x < rect.left ? rect.left - x : (x >= rect.right ? x - rect.right + 1 : 0);
  const long dy = y < rect.top ? rect.top - y : (y >= rect.bottom ? y - rect.bottom + 1 : 0);
  return static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy;
}

// Whether the inclusive stretch [start, end] meets [low, high).
bool Meets(long start, long end, long low, long high) {
  // Example: a panel stretch 0..1079 against a monitor spanning rows 1080..2160 gives end >= low
  // false, so it does not meet that monitor.
  return start < high && end >= low;
}

}  // namespace

// Where several monitors are marked primary, the first of them in the list wins.
RECT PrimaryMonitorOf(const std::vector<Monitor>& monitors, int screenWidth, int screenHeight) {
  for (const Monitor& monitor : monitors)
    if (monitor.primary) return monitor.bounds;
  if (!monitors.empty()) return monitors.front().bounds;
  return RECT{0, 0, screenWidth, screenHeight};
}

RECT MonitorOfWindow(const std::vector<Monitor>& monitors, const RECT& window, int screenWidth,
                     int screenHeight) {
  const RECT primary = PrimaryMonitorOf(monitors, screenWidth, screenHeight);
  // An empty or inverted window rectangle, or no monitors at all, falls back to the primary
  // monitor, which is then the screen itself.
  if (monitors.empty() || window.right <= window.left || window.bottom <= window.top)
    return primary;
  const Monitor* best = nullptr;
  long bestArea = 0;
  // The comparison is strict, so on equal overlap the monitor listed first keeps the window, and a
  // monitor with zero overlap is never chosen here.
  for (const Monitor& monitor : monitors) {
    const long area = Area(Intersection(monitor.bounds, window));
    if (area > bestArea) {
      best = &monitor;
      bestArea = area;
    }
  }
  if (best != nullptr) return best->bounds;
  // The sums are taken in long so that adding two far coordinates does not overflow the RECT's own
  // type.
  const long centreX = (static_cast<long>(window.left) + window.right) / 2;
  const long centreY = (static_cast<long>(window.top) + window.bottom) / 2;
  long long nearest = LLONG_MAX;
  // Reached only when the window overlaps no monitor; the monitor nearest its centre wins, and on
  // equal distance the earlier one.
  for (const Monitor& monitor : monitors) {
    const long long distance = DistanceSquared(monitor.bounds, centreX, centreY);
    if (distance < nearest) {
      best = &monitor;
      nearest = distance;
    }
  }
  return best->bounds;
}

RECT WorkAreaOfMonitor(const RECT& monitor, const std::vector<Strut>& struts,
                       const RECT* desktopWorkArea, int screenWidth, int screenHeight) {
  RECT area = monitor;
  // The desktop's own figure covers the whole screen (one rectangle for all monitors): it may
  // only narrow this monitor, and is no use where it misses it.
  if (desktopWorkArea != nullptr) {
    const RECT within = Intersection(area, *desktopWorkArea);
    if (Area(within) > 0) area = within;
  }
  // Strut reaches are measured from the edges of the whole screen, not the monitor, so each
  // applies only where its stretch meets this monitor and it reaches past the monitor's own edge;
  // e.g. two 1920-wide monitors, right panel of 40: 3840 - 40 = 3800 trims the right monitor to
  // 3800 but leaves the left one, whose right edge is 1920.
  for (const Strut& strut : struts) {
    if (strut.left > 0 && Meets(strut.leftStartY, strut.leftEndY, monitor.top, monitor.bottom) &&
        strut.left > monitor.left)
      area.left = static_cast<LONG>(std::max<long>(area.left, strut.left));
    if (strut.right > 0 && Meets(strut.rightStartY, strut.rightEndY, monitor.top, monitor.bottom) &&
        screenWidth - strut.right < monitor.right)
      area.right = static_cast<LONG>(std::min<long>(area.right, screenWidth - strut.right));
    if (strut.top > 0 && Meets(strut.topStartX, strut.topEndX, monitor.left, monitor.right) &&
        strut.top > monitor.top)
      area.top = static_cast<LONG>(std::max<long>(area.top, strut.top));
    if (strut.bottom > 0 &&
        Meets(strut.bottomStartX, strut.bottomEndX, monitor.left, monitor.right) &&
        screenHeight - strut.bottom < monitor.bottom)
      area.bottom = static_cast<LONG>(std::min<long>(area.bottom, screenHeight - strut.bottom));
  }
  // Panels can reach past each other, so edges are clamped to keep the area at least empty, never
  // inverted.
  area.right = std::max(area.right, area.left);
  area.bottom = std::max(area.bottom, area.top);
  return area;
}

// --- What the server says.

namespace {

// Returns empty where RandR is absent or older than 1.3, and callers then treat the screen as one
// monitor.
std::vector<Monitor> RandrMonitors(Display* display) {
  std::vector<Monitor> monitors;
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
      !XRRQueryVersion(display, &major, &minor))
    return monitors;
  const Window root = DefaultRootWindow(display);
  TrapXErrors([&] {
    if (major > 1 || (major == 1 && minor >= 5)) {
      int count = 0;
      // True asks for the active monitors only.
      XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
      for (int i = 0; i < count; ++i) {
        monitors.push_back(Monitor{
            RECT{info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height},
            info[i].primary != 0});
      }
      if (info != nullptr) XRRFreeMonitors(info);
      return;
    }
    // Versions 1.3 and 1.4 have no monitors request but do have the current screen resources and a
    // primary output.
    if (major < 1 || (major == 1 && minor < 3)) return;
    // Before monitors: each lit output's CRTC, the primary output's marked.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr) return;
    const RROutput primary = XRRGetOutputPrimary(display, root);
    for (int i = 0; i < resources->noutput; ++i) {
      XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
      if (output == nullptr) continue;
      // An output without a CRTC is not lit, and a CRTC of zero size shows nothing, so both are
      // skipped.
      if (output->crtc != 0) {
        if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc)) {
          if (crtc->width > 0 && crtc->height > 0) {
            monitors.push_back(
                Monitor{RECT{crtc->x, crtc->y, crtc->x + static_cast<int>(crtc->width),
                             crtc->y + static_cast<int>(crtc->height)},
                        resources->outputs[i] == primary});
          }
          XRRFreeCrtcInfo(crtc);
        }
      }
      XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
  });
  return monitors;
}

// A property of 32-bit items as longs; empty when it is missing or of another format.
std::vector<long> LongsOf(Display* display, Window window, Atom property, Atom type) {
  std::vector<long> items;
  TrapXErrors([&] {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && actualType == type && format == 32) {
      const auto* values = reinterpret_cast<const long*>(data);
      items.assign(values, values + count);
    }
    if (data != nullptr) XFree(data);
  });
  return items;
}

// The windows a panel may be: the window manager's clients where it lists them, else the root's
// children (no window manager); only those on the screen count.
std::vector<Strut> PanelStruts(Display* display, int screenWidth, int screenHeight) {
  const Window root = DefaultRootWindow(display);
  std::vector<Window> candidates;
  const std::vector<long> clients =
      LongsOf(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW);
  candidates.reserve(clients.size());
  for (long client : clients) candidates.push_back(static_cast<Window>(client));
  TrapXErrors([&] {
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0) {
      candidates.insert(candidates.end(), children, children + count);
    }
    if (children != nullptr) XFree(children);
  });
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  const Atom partial = XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False);
  const Atom whole = XInternAtom(display, "_NET_WM_STRUT", False);
  std::vector<Strut> struts;
  for (Window candidate : candidates) {
    XWindowAttributes attributes{};
    // Windows that have vanished since being listed raise errors that are trapped, and these, like
    // unmapped windows, are skipped.
    if (TrapXErrors([&] { XGetWindowAttributes(display, candidate, &attributes); }) != 0 ||
        attributes.map_state != IsViewable)
      continue;
    std::vector<long> items = LongsOf(display, candidate, partial, XA_CARDINAL);
    // The partial form, with its twelve numbers, is preferred; only where it is missing or short
    // is the older four-number form read.
    if (items.size() >= 12) {
      struts.push_back(Strut{items[0], items[1], items[2], items[3], items[4], items[5], items[6],
                             items[7], items[8], items[9], items[10], items[11]});
      continue;
    }
    items = LongsOf(display, candidate, whole, XA_CARDINAL);
    if (items.size() >= 4) {
      // The older form reserves each edge along its whole length, so the stretches are set to span
      // the full screen, inclusive of its last row and column.
      struts.push_back(Strut{items[0], items[1], items[2], items[3], 0, screenHeight - 1, 0,
                             screenHeight - 1, 0, screenWidth - 1, 0, screenWidth - 1});
    }
  }
  return struts;
}

// The desktop's work area of the current desktop, where a window manager publishes one.
bool DesktopWorkArea(Display* display, RECT* area) {
  const Window root = DefaultRootWindow(display);
  const std::vector<long> areas =
      LongsOf(display, root, XInternAtom(display, "_NET_WORKAREA", False), XA_CARDINAL);
  const std::vector<long> current =
      LongsOf(display, root, XInternAtom(display, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL);
  const std::size_t desktop =
      current.empty() || current[0] < 0 ? 0 : static_cast<std::size_t>(current[0]);
  if (areas.size() < (desktop + 1) * 4) return false;
  const long* at = &areas[desktop * 4];
  // A work area of no width or height is treated as not published.
  if (at[2] <= 0 || at[3] <= 0) return false;
  *area = RECT{static_cast<LONG>(at[0]), static_cast<LONG>(at[1]), static_cast<LONG>(at[0] + at[2]),
               static_cast<LONG>(at[1] + at[3])};
  return true;
}

}  // namespace

// Everything is read from the server afresh on each call: the monitors, the desktop's work area
// and every panel's strut; the window rectangle picks the monitor, and without one the primary
// monitor is used.
RECT MonitorWorkArea(Display* display, const RECT* window) {
  const int screen = DefaultScreen(display);
  const int width = DisplayWidth(display, screen);
  const int height = DisplayHeight(display, screen);
  const std::vector<Monitor> monitors = RandrMonitors(display);
  const RECT monitor = window != nullptr ? MonitorOfWindow(monitors, *window, width, height)
                                         : PrimaryMonitorOf(monitors, width, height);
  RECT desktop{};
  const bool published = DesktopWorkArea(display, &desktop);
  return WorkAreaOfMonitor(monitor, PanelStruts(display, width, height),
                           published ? &desktop : nullptr, width, height);
}

// Gives the primary monitor's work area, and an empty rectangle while there is no connection to
// the display.
void X11Backend::GetWorkArea(RECT* area) {
  if (area == nullptr) return;
  Display* display = Connection();
  if (display == nullptr) {
    *area = RECT{0, 0, 0, 0};
    return;
  }
  *area = MonitorWorkArea(display, nullptr);
}

}  // namespace platform::x11
