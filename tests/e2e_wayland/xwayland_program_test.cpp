// The program on a Wayland desktop that also runs Xwayland (sway's, started for this program by
// scripts/with_wayland.sh --xwayland): TALLIVOX_BACKEND=x11 makes it an X client of Xwayland, as
// a user who picks X11 there has it, and it draws, shows its rate and closes as on X11; otherwise
// it is a native Wayland window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "compositor.h"
#include "e2e_support.h"
#include "tallivox_version.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using e2e::Allowed;
using e2e::Program;

const std::string kCaption = TALLIVOX_CAPTION;
const std::string kRatePrefix = kCaption + ". FPS: ";

// What the program wrote to standard error; read only once it has ended, since reading waits for
// the end.
std::string Said(Program& program) {
  return program.Running() ? std::string("(still running)") : program.Stderr();
}

bool IsRateCaption(const std::string& title) {
  return title.rfind(kRatePrefix, 0) == 0 && title.size() > kRatePrefix.size() &&
         std::all_of(title.begin() + static_cast<std::ptrdiff_t>(kRatePrefix.size()), title.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<wayland_e2e::View> ViewOf(const Program& program,
                                        const std::function<bool(const std::string&)>& title) {
  return wayland_e2e::WaitForSwayView(
      [&](const wayland_e2e::View& view) { return view.pid == program.Pid() && title(view.title); },
      5000ms);
}

TEST(XwaylandProgramTest, ForcedToX11ItRunsThroughXwaylandAndClosesWithStatusZero) {
  ASSERT_EQ(wayland_e2e::UnderTest(), std::optional(wayland_e2e::Compositor::kSway));
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under with_wayland.sh --xwayland";
  Program program({"TALLIVOX_BACKEND=x11"});
  const auto view =
      ViewOf(program, [](const std::string& title) { return title.rfind(kCaption, 0) == 0; });
  ASSERT_TRUE(view.has_value()) << "no window; the program said: " << Said(program);
  EXPECT_EQ(view->shell, "xwayland");

  // The digits, counting, fill the window sway gave it (tiled: the control follows the tiling).
  auto fills = [&](const wayland_e2e::Reading& reading) {
    return reading.width == view->width && reading.height == view->height;
  };
  // Both readings get the sanitizer's allowance: a screenshot that catches a frame half drawn is
  // read again, and under the sanitizer each round takes long.
  const auto early =
      wayland_e2e::WaitForDigits(wayland_e2e::Compositor::kSway, Allowed(5000ms), fills);
  ASSERT_TRUE(early.has_value()) << "no digits filling the window on the screen";
  std::this_thread::sleep_for(300ms);
  const auto later =
      wayland_e2e::WaitForDigits(wayland_e2e::Compositor::kSway, Allowed(5000ms), fills);
  ASSERT_TRUE(later.has_value()) << "the digits filling the window are gone";
  EXPECT_NE(early->digits, later->digits) << "the number does not count";

  EXPECT_TRUE(ViewOf(program, IsRateCaption).has_value()) << "no rate in the caption";
  ASSERT_EQ(wayland_e2e::Sway("[pid=" + std::to_string(program.Pid()) + "] kill"), 0);
  const std::optional<int> status = program.WaitExit(Allowed(1000ms));
  EXPECT_EQ(status, std::optional<int>(0));
  if (status) {
    EXPECT_EQ(program.Stderr(), "");
  }
}

// With both reachable, Wayland is the choice unless the variable says otherwise.
TEST(XwaylandProgramTest, WithBothReachableTheVariableChoosesAndWaylandIsTheDefault) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under with_wayland.sh --xwayland";
  ASSERT_EQ(std::getenv("TALLIVOX_BACKEND"), nullptr);
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    const char* shell;
  } cases[] = {
      {"unset", {}, "xdg_shell"},
      {"wayland", {"TALLIVOX_BACKEND=wayland"}, "xdg_shell"},
      {"x11", {"TALLIVOX_BACKEND=x11"}, "xwayland"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program(c.environment);
    const auto view =
        ViewOf(program, [](const std::string& title) { return title.rfind(kCaption, 0) == 0; });
    ASSERT_TRUE(view.has_value()) << Said(program);
    EXPECT_EQ(view->shell, c.shell);
    ASSERT_EQ(wayland_e2e::Sway("[pid=" + std::to_string(program.Pid()) + "] kill"), 0);
    EXPECT_EQ(program.WaitExit(Allowed(1000ms)), std::optional<int>(0));
  }
}

}  // namespace
