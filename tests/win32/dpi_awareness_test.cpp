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

// EnableNonClientDpiScaling is for version 1 alone: version 2 scales frames itself, and the other
// awarenesses (and children) have nothing to scale per monitor. Each awareness the system knows
// is tried on a window made under it.
TEST(DpiAwareness, OnlyAVersion1TopLevelWindowIsAskedToScaleItsFrame) {
  const std::string previous = probe::DpiAwareness(nullptr);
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
    CurrentBackend().DestroyWindow(top);
  }
  probe::UseThreadDpiAwareness(previous);
  // Windows 10 1607 and Wine know these three at least; without them the test shows nothing.
  for (const char* needed : {"unaware", "system", "per-monitor v1"})
    EXPECT_NE(std::find(tried.begin(), tried.end(), needed), tried.end()) << needed;
}

}  // namespace
