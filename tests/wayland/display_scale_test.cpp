// The display's DPI before any window exists (GetDisplayDpi(nullptr)): what the form is laid out
// at when it is made, and what a box without an owner is drawn at. On a compositor with fractional
// scales it must be the scale the compositor will prefer for the window (from the output's layout
// size), not the next whole scale that wl_output announces; without them, that whole scale, at
// which the compositor expects the buffers. Runs under a headless sway of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "compositor.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/windows_api.h"
#include "waiting.h"

namespace {

TEST(DisplayDpi, FollowsTheOutputsScaleBeforeAnyWindowExists) {
  const std::optional<bool> fractional = wayland_e2e::Offers("wp_fractional_scale_manager_v1");
  ASSERT_TRUE(fractional.has_value()) << "the compositor did not answer";
  struct Case {
    const char* scale;
    UINT fractionalDpi;  // where the compositor offers fractional scales
    UINT wholeDpi;       // where it does not
  };
  // Back to 1 between the others, so that every step changes the DPI either way; ends at 1, as
  // the other tests expect the output.
  const Case cases[] = {{"1.5", 144, 192}, {"1", 96, 96},      {"2", 192, 192},
                        {"1", 96, 96},     {"1.25", 120, 192}, {"1", 96, 96}};
  platform::wayland::WaylandBackend backend;
  std::string problem;
  ASSERT_TRUE(backend.Ready(problem)) << problem;
  for (const Case& c : cases) {
    ASSERT_EQ(wayland_e2e::Sway(std::string("output HEADLESS-1 scale ") + c.scale), 0);
    const UINT expected = *fractional ? c.fractionalDpi : c.wholeDpi;
    const bool reached = test_support::WaitUntil(
        [&] {
          MSG msg{};
          while (backend.PeekMessage(&msg) != FALSE) {
          }
          return backend.GetDisplayDpi(nullptr) == expected;
        },
        std::chrono::seconds(5));
    EXPECT_TRUE(reached) << "at output scale " << c.scale << " the display's DPI reads "
                         << backend.GetDisplayDpi(nullptr) << ", expected " << expected
                         << (*fractional ? " (fractional scales offered)" : " (whole scales only)");
  }
}

}  // namespace
