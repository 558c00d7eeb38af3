// DPI awareness on the real user32, in a program that carries tallivox.exe's own manifest: what
// the declaration gives the process, and which windows the backend asks to scale their frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/win32/win32_sdk.h"
#include "platform/windows_api.h"
#include "tests/win32/probe/win32_probe.h"

namespace {

namespace probe = platform::win32::probe;
using platform::CurrentBackend;

LRESULT Quiet(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)window;
  (void)message;
  (void)wParam;
  (void)lParam;
  return 0;
}

HWND Make(DWORD style, HWND parent) {
  platform::WindowCreateParams params;
  params.classStyle = CS_OWNDC;
  params.style = style;
  params.width = 200;
  params.height = 100;
  params.parent = parent;
  params.proc = &Quiet;
  params.className = "DpiAwarenessTest";
  return CurrentBackend().CreateWindowEx(params);
}

// Per monitor, version 2 where the system knows it, else version 1: never system aware, which
// is what a declaration the system cannot read leaves.
TEST(DpiAwareness, TheManifestMakesTheProcessPerMonitorAwareVersion2WhereTheSystemHasIt) {
  const std::string declared = probe::DpiAwareness(nullptr);
  const bool systemHasVersion2 = probe::UseThreadDpiAwareness("per-monitor v2");
  probe::UseThreadDpiAwareness(declared);
  EXPECT_EQ(declared, systemHasVersion2 ? "per-monitor v2" : "per-monitor v1");
}

// The windows asked to scale their frame, as the backend asked: Wine ignores the request, so
// only the request itself shows that it is made.
std::vector<void*>& FramesAsked() {
  static std::vector<void*> asked;
  return asked;
}
int RecordFrameRequest(void* window) {
  FramesAsked().push_back(window);
  return 1;
}
bool Asked(HWND window) {
  return std::find(FramesAsked().begin(), FramesAsked().end(), static_cast<void*>(window)) !=
         FramesAsked().end();
}

// EnableNonClientDpiScaling is for version 1 alone: version 2 scales frames itself, and the other
// awarenesses (and children) have nothing to scale per monitor. Each awareness the system knows
// is tried on a window made under it.
TEST(DpiAwareness, OnlyAVersion1TopLevelWindowIsAskedToScaleItsFrame) {
  const std::string previous = probe::DpiAwareness(nullptr);
  platform::win32::sdk::SetNonClientDpiScalingForTest(&RecordFrameRequest);
  std::vector<std::string> tried;
  for (const char* awareness : {"unaware", "system", "per-monitor v1", "per-monitor v2"}) {
    SCOPED_TRACE(awareness);
    if (!probe::UseThreadDpiAwareness(awareness)) continue;  // not on this system
    tried.push_back(awareness);
    HWND top = Make(WS_OVERLAPPEDWINDOW, nullptr);
    ASSERT_NE(top, nullptr);
    HWND child = Make(WS_CHILD | WS_VISIBLE, top);
    ASSERT_NE(child, nullptr);
    const std::string taken = probe::DpiAwareness(top);
    // Wine 10 takes version 2 for a thread but keeps no version in a window: its windows made
    // under version 2 read as version 1 (and are then asked to scale their frame, which Wine's
    // EnableNonClientDpiScaling ignores). Windows keeps the two apart.
    const bool wineVersion1 = probe::UnderWine() && std::string(awareness) == "per-monitor v2" &&
                              taken == "per-monitor v1";
    if (!wineVersion1) {
      EXPECT_EQ(taken, awareness) << "the window took another awareness";
    }
    EXPECT_EQ(platform::win32::sdk::NeedsNonClientDpiScaling(top), taken == "per-monitor v1");
    EXPECT_FALSE(platform::win32::sdk::NeedsNonClientDpiScaling(child));
    // Asked while it is made (WM_NCCREATE), the one moment the system takes the request.
    EXPECT_EQ(Asked(top), taken == "per-monitor v1");
    EXPECT_FALSE(Asked(child));
    CurrentBackend().DestroyWindow(top);
    FramesAsked().clear();
  }
  platform::win32::sdk::SetNonClientDpiScalingForTest(nullptr);
  probe::UseThreadDpiAwareness(previous);
  // Windows 10 1607 and Wine know these three at least; without them the test shows nothing.
  for (const char* needed : {"unaware", "system", "per-monitor v1"})
    EXPECT_NE(std::find(tried.begin(), tried.end(), needed), tried.end()) << needed;
}

// The caption's and taskbar's icon are loaded for the window's DPI, not blown up from the system
// DPI's, and loaded again when the window moves to a monitor of another DPI: at 150% the .ico's
// 24 and 48 px images. The DPIs are the framework's scaling table's.
TEST(DpiAwareness, ATopLevelWindowsIconsAreLoadedForItsDpiAndFollowItToAnother) {
  struct Row {
    UINT dpi;
    int big;
    int small;
  } rows[] = {{96, 32, 16}, {120, 40, 20}, {144, 48, 24}, {192, 64, 32}};
  for (const Row& row : rows) {
    const platform::win32::sdk::IconSizes sizes = platform::win32::sdk::IconSizesForDpi(row.dpi);
    EXPECT_EQ(sizes.bigSize, row.big) << row.dpi;
    EXPECT_EQ(sizes.smallSize, row.small) << row.dpi;
  }

  HWND top = Make(WS_OVERLAPPEDWINDOW, nullptr);
  ASSERT_NE(top, nullptr);
  const platform::win32::sdk::IconSizes made =
      platform::win32::sdk::IconSizesForDpi(CurrentBackend().GetDisplayDpi(top));
  EXPECT_EQ(probe::IconWidth(top, true), made.bigSize);
  EXPECT_EQ(probe::IconWidth(top, false), made.smallSize);
  // The order goes up and back down, so each step is a change.
  for (const Row& row : {rows[2], rows[3], rows[1], rows[0]}) {
    SCOPED_TRACE(row.dpi);
    RECT suggested{10, 10, 10 + MulDiv(300, static_cast<int>(row.dpi), 96),
                   10 + MulDiv(200, static_cast<int>(row.dpi), 96)};
    CurrentBackend().SendMessage(top, WM_DPICHANGED, MakeWParam(row.dpi, row.dpi),
                                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(probe::IconWidth(top, true), row.big);
    EXPECT_EQ(probe::IconWidth(top, false), row.small);
  }
  HWND child = Make(WS_CHILD | WS_VISIBLE, top);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(probe::IconWidth(child, true), 0) << "a child has no icon of its own";
  CurrentBackend().DestroyWindow(top);
}

}  // namespace
