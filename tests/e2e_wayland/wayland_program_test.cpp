// The real executable on a headless Wayland compositor (sway or weston, started for this program
// by scripts/with_wayland.sh): the window's title and app_id as the compositor has them, the rate
// paced by the compositor's frames, the digits in a screenshot, resizing, scale, a hidden
// workspace, closing, the control's failure report in two boxes, and the compositor going away.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "compositor.h"
#include "e2e_support.h"
#include "platform/x11/x11_messagebox_layout.h"
#include "tallivox_version.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using e2e::Allowed;
using e2e::Program;
using wayland_e2e::Compositor;

const std::string kCaption = TALLIVOX_CAPTION;
const std::string kRatePrefix = kCaption + ". FPS: ";

// What the program wrote to standard error; read only once it has ended, since reading waits for
// the end.
std::string Said(Program& program) {
  return program.Running() ? std::string("(still running)") : program.Stderr();
}

// The rate in a caption, if it is one.
std::optional<int> RateOf(const std::string& title) {
  if (title.rfind(kRatePrefix, 0) != 0 || title.size() == kRatePrefix.size()) return std::nullopt;
  const std::string digits = title.substr(kRatePrefix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoi(digits);
}

// The output's scale that with_wayland.sh was given (weston's is fixed at its start).
double OutputScale() {
  const char* scale = std::getenv("TALLIVOX_TEST_OUTPUT_SCALE");
  return scale != nullptr ? std::atof(scale) : 1.0;
}

class WaylandProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto under = wayland_e2e::UnderTest();
    ASSERT_TRUE(under.has_value()) << "run under scripts/with_wayland.sh";
    compositor = *under;
    if (compositor == Compositor::kWeston) titles.emplace();
  }

  bool OnSway() const { return compositor == Compositor::kSway; }

  // The program's toplevel on sway (its own, not a box's: titled with the caption).
  std::optional<wayland_e2e::View> ViewOf(const Program& program,
                                          std::chrono::milliseconds limit = 5000ms) {
    return wayland_e2e::WaitForSwayView(
        [&](const wayland_e2e::View& view) {
          return view.pid == program.Pid() && view.title.rfind(kCaption, 0) == 0;
        },
        limit);
  }

  // The program's current title, as the compositor has it.
  std::string Title(const Program& program) {
    if (OnSway()) {
      for (const auto& view : wayland_e2e::SwayViews())
        if (view.pid == program.Pid() && view.title.rfind(kCaption, 0) == 0) return view.title;
      return "";
    }
    const std::vector<std::string> all = titles->Titles();
    return all.empty() ? "" : all.back();
  }

  // Waits for the program's window (on weston: its first title).
  bool WaitShown(const Program& program) {
    if (OnSway()) return ViewOf(program).has_value();
    const auto end = Clock::now() + 5s;
    while (Clock::now() < end) {
      if (Title(program).rfind(kCaption, 0) == 0) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::string WaitForTitle(const Program& program, std::chrono::milliseconds limit,
                           const std::function<bool(const std::string&)>& predicate) {
    const auto end = Clock::now() + limit;
    std::string title;
    do {
      title = Title(program);
      if (predicate(title)) return title;
      std::this_thread::sleep_for(20ms);
    } while (Clock::now() < end);
    return title;
  }

  // The rates the caption shows over the time given (every caption on weston; on sway each change
  // that polling sees, which may merge two equal seconds into one).
  std::vector<int> RatesOver(const Program& program, std::chrono::milliseconds duration) {
    std::vector<int> rates;
    if (!OnSway()) {
      const std::size_t before = titles->Titles().size();
      std::this_thread::sleep_for(duration);
      const std::vector<std::string> all = titles->Titles();
      for (std::size_t i = before; i < all.size(); ++i)
        if (const auto rate = RateOf(all[i])) rates.push_back(*rate);
      return rates;
    }
    std::string last;
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
      const std::string title = Title(program);
      if (title != last)
        if (const auto rate = RateOf(title)) rates.push_back(*rate);
      last = title;
      std::this_thread::sleep_for(100ms);
    }
    return rates;
  }

  std::optional<wayland_e2e::Reading> WaitForDigits(
      std::chrono::milliseconds limit = 5000ms,
      const std::function<bool(const wayland_e2e::Reading&)>& wanted =
          [](const wayland_e2e::Reading&) { return true; }) {
    return wayland_e2e::WaitForDigits(compositor, limit, wanted);
  }

  // Asks the program to close as the desktop does (sway only: weston's headless output has no
  // seat to press its close binding with) and checks it ends with status 0 and says nothing.
  void CloseAndExpectStatusZero(Program& program) {
    ASSERT_EQ(wayland_e2e::Sway("[pid=" + std::to_string(program.Pid()) + "] kill"), 0);
    const std::optional<int> status = program.WaitExit(Allowed(1000ms));
    EXPECT_EQ(status, std::optional<int>(0));
    if (status) {
      EXPECT_EQ(program.Stderr(), "");
    }
  }

  // What the screen shows now, for a failure's message.
  std::string ScreenNow() {
    const wayland_e2e::Image image = wayland_e2e::Screenshot(compositor);
    const auto reading = wayland_e2e::FindDigits(image);
    std::string seen = "; the screen (" + std::to_string(image.width) + "x" +
                       std::to_string(image.height) + ") shows ";
    if (!reading) return seen + "no control with digits";
    return seen + "digits in a control of " + std::to_string(reading->width) + "x" +
           std::to_string(reading->height);
  }

  Compositor compositor = Compositor::kSway;
  std::optional<wayland_e2e::WestonTitles> titles;
};

// The caption is the toplevel's title and shows the compositor's refresh: sway's headless output
// runs at 60 Hz, weston 10's repaint timer gives about 39 frames a second. Unpaced, a software
// renderer draws this frame hundreds of times a second.
TEST_F(WaylandProgramTest, TitleAppIdAndARatePacedByTheCompositor) {
  Program program;
  ASSERT_TRUE(WaitShown(program)) << "no window; the program said: " << Said(program);
  if (OnSway()) {
    const auto view = ViewOf(program);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->shell, "xdg_shell") << "not a native Wayland window";
    EXPECT_EQ(view->appId, TALLIVOX_APP_ID);
  } else {
    const std::vector<std::string> appIds = titles->AppIds();
    EXPECT_NE(std::find(appIds.begin(), appIds.end(), TALLIVOX_APP_ID), appIds.end());
  }
  const std::string first =
      WaitForTitle(program, 2500ms, [](const auto& t) { return !!RateOf(t); });
  ASSERT_TRUE(RateOf(first).has_value()) << first;

  std::vector<int> rates = RatesOver(program, 4000ms);
  ASSERT_GE(rates.size(), 1u);
  std::sort(rates.begin(), rates.end());
  const int median = rates[rates.size() / 2];
  if (OnSway()) {
    // One frame a callback: a rate near 60, never above it. On a busy 2-core machine sway's own
    // callbacks come late (17.7-19.2 ms apart, and 41 a second was seen while a sanitizer build
    // took both cores), so the floor sits between that and the 30 of a program that waits for
    // two callbacks a frame; one that is not paced at all fails the ceiling. The rate itself is
    // measured against a bare loop in the benchmark.
    EXPECT_GE(median, 37) << "sway's 60 Hz output";
    EXPECT_LE(median, 63) << "sway's 60 Hz output";
  } else if (wayland_e2e::Output("weston --version").rfind("weston 10.", 0) == 0) {
    EXPECT_GE(median, 35) << "weston 10's repaint timer";
    EXPECT_LE(median, 43) << "weston 10's repaint timer";
  } else {
    // Other westons' headless refresh is not measured here: paced means well below a software
    // renderer's unpaced hundreds, and no faster than a 60 Hz output.
    EXPECT_GE(median, 20) << "weston's headless output";
    EXPECT_LE(median, 63) << "weston's headless output";
  }
  EXPECT_TRUE(program.Running());
  if (OnSway()) CloseAndExpectStatusZero(program);
}

// What the window shows: only the frame number in block digits, counting, in 16-pixel cells of
// buffer pixels at any scale; on weston the form keeps its designed size (604 x 422 at 96 DPI)
// in layout pixels.
TEST_F(WaylandProgramTest, TheScreenShowsOnlyTheCountingFrameNumber) {
  Program program;
  ASSERT_TRUE(WaitShown(program)) << Said(program);
  // sway tiles the window: the control fills its content. weston leaves the form its size.
  int width = static_cast<int>(604 * OutputScale()), height = static_cast<int>(422 * OutputScale());
  if (OnSway()) {
    const auto view = ViewOf(program);
    ASSERT_TRUE(view.has_value());
    width = view->width;
    height = view->height;
  }
  auto fills = [&](const wayland_e2e::Reading& reading) {
    return reading.width == width && reading.height == height;
  };
  const auto early = WaitForDigits(5000ms, fills);
  ASSERT_TRUE(early.has_value()) << "no digits on the screen in a control of " << width << "x"
                                 << height;
  std::this_thread::sleep_for(300ms);
  const auto later = WaitForDigits(1000ms, fills);
  ASSERT_TRUE(later.has_value());
  EXPECT_NE(early->digits, later->digits) << "the number does not count";
  if (OnSway()) CloseAndExpectStatusZero(program);
}

// The compositor resizes the window (sway: floated, then set to a size): the control follows,
// the digits stay 16-pixel cells with black around them, and the caption goes on.
TEST_F(WaylandProgramTest, ResizedByTheCompositorTheControlFollows) {
  if (!OnSway()) GTEST_SKIP() << "weston's headless output has no seat to resize with";
  Program program;
  ASSERT_TRUE(ViewOf(program).has_value()) << Said(program);
  const std::string criteria = "[pid=" + std::to_string(program.Pid()) + "] ";
  struct Size {
    int width, height;
  } sizes[] = {{900, 500}, {1100, 800}, {400, 300}};
  // Alone on the 1280 x 1024 output the window is tiled to nearly all of it; floated, it takes
  // its own smaller size. The resizes wait for that: a floated window's first commit at its own
  // size after sway took a resize makes sway drop the resize for that size.
  const auto tiledSize = [&](const wayland_e2e::View& each) {
    return each.pid == program.Pid() && each.width > 1000;
  };
  ASSERT_TRUE(wayland_e2e::WaitForSwayView(tiledSize, 3000ms).has_value())
      << "sway did not tile the window";
  ASSERT_EQ(wayland_e2e::Sway(criteria + "floating enable"), 0);
  ASSERT_TRUE(wayland_e2e::WaitForSwayView(
                  [&](const wayland_e2e::View& each) {
                    return each.pid == program.Pid() && each.width < 1000;
                  },
                  3000ms)
                  .has_value())
      << "sway did not float the window";
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ASSERT_EQ(wayland_e2e::Sway(criteria + "resize set width " + std::to_string(size.width) +
                                " px height " + std::to_string(size.height) + " px"),
              0);
    // The size set is the frame's: the content is that less sway's border and title bar.
    const auto view = wayland_e2e::WaitForSwayView(
        [&](const wayland_e2e::View& each) {
          return each.pid == program.Pid() && std::abs(each.width - size.width) < 40 &&
                 std::abs(each.height - size.height) < 40;
        },
        3000ms);
    ASSERT_TRUE(view.has_value()) << "sway did not give the window its size";
    const auto reading = WaitForDigits(3000ms, [&](const wayland_e2e::Reading& each) {
      return each.width == view->width && each.height == view->height;
    });
    EXPECT_TRUE(reading.has_value()) << "no digits filling the resized window";
  }
  const std::string before = Title(program);
  const std::string after = WaitForTitle(program, 3000ms, [&](const std::string& title) {
    return RateOf(title).has_value() && title != before;
  });
  EXPECT_NE(after, before) << "the caption stopped after the resizes";
  CloseAndExpectStatusZero(program);
}

// On a workspace that is not shown the compositor sends no frame callbacks: the loop still goes
// on (the caption changes, a close is answered at once) instead of waiting for one forever.
TEST_F(WaylandProgramTest, OnAHiddenWorkspaceTheLoopGoesOn) {
  if (!OnSway()) GTEST_SKIP() << "weston's desktop shell has no workspaces to move a window to";
  Program program;
  ASSERT_TRUE(ViewOf(program).has_value()) << Said(program);
  WaitForTitle(program, 2500ms, [](const std::string& title) { return !!RateOf(title); });
  const std::string criteria = "[pid=" + std::to_string(program.Pid()) + "] ";
  ASSERT_EQ(wayland_e2e::Sway(criteria + "move container to workspace hidden"), 0);
  const auto hidden = wayland_e2e::WaitForSwayView(
      [&](const wayland_e2e::View& view) { return view.pid == program.Pid() && !view.visible; },
      3000ms);
  ASSERT_TRUE(hidden.has_value()) << "sway still shows the window";
  // Two captions while hidden: the first written after the move, and one more a second later.
  // Hidden, no frame callback comes and each swap waits its bound of 50 ms: at most 20 a second.
  const std::string shownTitle = Title(program);
  const std::string one = WaitForTitle(program, 2500ms, [&](const std::string& title) {
    return RateOf(title).has_value() && title != shownTitle;
  });
  if (one == shownTitle && RateOf(shownTitle).value_or(99) <= 20) {
    // A machine loaded enough to draw the shown window no faster than that gives the same
    // caption twice; the close below still shows that the loop goes on.
    std::cout << "note: the shown window's rate already was the hidden one's: " << shownTitle
              << "\n";
  } else {
    EXPECT_NE(one, shownTitle) << "no caption since the window was hidden";
  }
  const std::vector<int> rates = RatesOver(program, 2500ms);
  EXPECT_FALSE(rates.empty()) << "the caption stopped while hidden";
  CloseAndExpectStatusZero(program);
}

// The desktop's scale, set on sway's output: the control in buffer pixels at that scale with the
// digits in 16-pixel cells, whether the program started at it or it changed while the program ran
// (the window then takes WM_DPICHANGED and buffers of the new size). Each case leaves scale 1.
struct ScaleCase {
  const char* name;
  bool changedWhileRunning;
};
constexpr ScaleCase kScaleCases[] = {{"started at the scale", false},
                                     {"scale changed while running", true}};

class WaylandScaleTest : public WaylandProgramTest {
 protected:
  // Runs the program at sway's output scale `scale` (set before it starts, or once it shows its
  // digits at scale 1) on an output of `size` buffer pixels, has `arrange` place its window
  // before any change, has `check` look at it, and closes it. The output is then as
  // with_wayland.sh made it.
  void AtScale(const std::string& scale, const std::string& size, const ScaleCase& c,
               const std::function<void(const Program&)>& arrange,
               const std::function<void(const Program&)>& check) {
    SCOPED_TRACE(c.name);
    struct OutputBack {
      ~OutputBack() {
        EXPECT_EQ(wayland_e2e::Sway("output HEADLESS-1 mode 1280x1024@60Hz scale 1"), 0);
      }
    } outputBack;
    const std::string output = "output HEADLESS-1 mode " + size + "@60Hz scale ";
    ASSERT_EQ(wayland_e2e::Sway(output + (c.changedWhileRunning ? "1" : scale)), 0);
    Program program;
    ASSERT_TRUE(ViewOf(program).has_value()) << Said(program);
    // Drawing by then: its loop has shown a rate.
    const std::string drawing =
        WaitForTitle(program, 2500ms, [](const std::string& title) { return !!RateOf(title); });
    ASSERT_TRUE(RateOf(drawing).has_value()) << "no rate in the caption: " << drawing;
    arrange(program);
    if (HasFatalFailure()) return;
    if (c.changedWhileRunning) {
      ASSERT_TRUE(WaitForDigits().has_value()) << "no digits before the change";
      ASSERT_EQ(wayland_e2e::Sway(output + scale), 0);
    }
    check(program);
    CloseAndExpectStatusZero(program);
  }
};

TEST_F(WaylandScaleTest, AtScaleTwoTheDigitsStayInBufferPixels) {
  if (!OnSway()) GTEST_SKIP() << "weston's scale is fixed at its start (the _scale2 run)";
  for (const ScaleCase& c : kScaleCases) {
    AtScale(
        "2", "1280x1024", c, [](const Program&) {},
        [&](const Program& program) {
          // Tiled on the output of 1280 x 1024 buffer pixels, at most half that in layout pixels.
          const auto view = wayland_e2e::WaitForSwayView(
              [&](const wayland_e2e::View& each) {
                return each.pid == program.Pid() && each.width <= 640 && each.height <= 512;
              },
              3000ms);
          ASSERT_TRUE(view.has_value()) << "sway did not lay the window out at scale 2";
          const auto reading = WaitForDigits(5000ms, [&](const wayland_e2e::Reading& each) {
            return each.width == 2 * view->width && each.height == 2 * view->height;
          });
          EXPECT_TRUE(reading.has_value())
              << "no digits in 16-pixel cells filling the window's buffer pixels at scale 2"
              << ScreenNow();
        });
  }
}

// A fractional scale reaches a client only through wp_fractional_scale_v1; a compositor without
// it (sway 1.7, weston) gives the next whole scale and shrinks the buffers itself.
TEST_F(WaylandScaleTest, AtScaleOneAndAHalfTheDigitsStayInBufferPixels) {
  const std::optional<bool> fractional = wayland_e2e::Offers("wp_fractional_scale_manager_v1");
  ASSERT_TRUE(fractional.has_value()) << "the compositor did not answer";
  if (!*fractional) {
    GTEST_SKIP() << wayland_e2e::Name(compositor)
                 << " offers no fractional scale (wp_fractional_scale_manager_v1)";
  }
  if (!OnSway()) GTEST_SKIP() << "weston's scale is a whole number fixed at its start";
  for (const ScaleCase& c : kScaleCases) {
    // An output whose size in layout pixels is whole at 1.5 (852 x 680), so that the
    // screenshot needs no resampling (grim's image is the layout's size times the scale).
    // Floated, the window keeps its own size: the form's 604 x 422 layout pixels, which at
    // 144 DPI are 906 x 633 buffer pixels. (Floated before the change: floated just after it, a
    // configure for the tiled size could follow the one for the floated size.)
    const auto atOwnSize = [&](const Program& program) {
      return wayland_e2e::WaitForSwayView(
          [&](const wayland_e2e::View& each) {
            return each.pid == program.Pid() && each.width == 604 && each.height == 422;
          },
          3000ms);
    };
    const auto floated = [&](const Program& program) {
      ASSERT_EQ(wayland_e2e::Sway("[pid=" + std::to_string(program.Pid()) + "] floating enable"),
                0);
      ASSERT_TRUE(atOwnSize(program).has_value()) << "sway did not float the window at its size";
    };
    AtScale("1.5", "1278x1020", c, floated, [&](const Program& program) {
      ASSERT_TRUE(atOwnSize(program).has_value()) << "the window lost its size at scale 1.5";
      // Centred again: sway keeps a floating window's place in layout pixels, partly off the
      // output that the new scale made smaller.
      ASSERT_EQ(
          wayland_e2e::Sway("[pid=" + std::to_string(program.Pid()) + "] move position center"), 0);
      const auto reading = WaitForDigits(5000ms, [&](const wayland_e2e::Reading& each) {
        return each.width == 906 && each.height == 633;
      });
      EXPECT_TRUE(reading.has_value())
          << "no digits in 16-pixel cells filling 906 x 633 buffer pixels at scale 1.5"
          << ScreenNow();
    });
  }
}

// Without an EGL driver (libglvnd given no vendor: the Wayland side's display without GLX) the
// control finds no pixel format and reports it in two boxes, one after the other, with the texts
// of X11 and Windows; the program then goes on. The title is the compositor's, the text is read
// from the screen. Only sway has a seat to dismiss a box with; on weston the first one is read.
const std::vector<std::string> kWithoutEgl = {"__EGL_VENDOR_LIBRARY_FILENAMES="};
const std::string kBoxTitle = "Tallivox";

// A box of the program's on sway.
std::optional<wayland_e2e::View> BoxOf(const Program& program, std::chrono::milliseconds limit) {
  return wayland_e2e::WaitForSwayView(
      [&](const wayland_e2e::View& view) {
        return view.pid == program.Pid() && view.title.rfind(kCaption, 0) != 0;
      },
      limit);
}

// What is wrong with the box on the screen, if anything: it must show the one line of text given
// and, apart from it, only its OK button.
std::string BoxFault(const wayland_e2e::Image& image, const wayland_e2e::View& box,
                     const std::string& text) {
  using wayland_e2e::Area;
  const Area inside{box.x, box.y, box.width, box.height};
  const auto line = wayland_e2e::FindText(image, text, wayland_e2e::kBoxBackground, inside);
  if (!line) return "no \"" + text + "\" in the box";
  // Everything else that is not the box's grey.
  int left = box.x + box.width, top = box.y + box.height, right = -1, bottom = -1;
  for (int y = box.y; y < box.y + box.height; ++y)
    for (int x = box.x; x < box.x + box.width; ++x) {
      const bool inLine =
          x >= line->x && x < line->x + line->width && y >= line->y && y < line->y + line->height;
      if (inLine || image.At(x, y) == wayland_e2e::kBoxBackground) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  const Area rest{left, top, right - left + 1, bottom - top + 1};
  if (right < 0) return "no button";
  if (rest.width > platform::x11::kMessageBoxButtonWidth ||
      rest.height > platform::x11::kMessageBoxButtonHeight || rest.y <= line->y + line->height)
    return "more than the text and a button: " + std::to_string(rest.width) + "x" +
           std::to_string(rest.height) + " at " + std::to_string(rest.x - box.x) + "," +
           std::to_string(rest.y - box.y) + " in the box";
  if (!wayland_e2e::FindText(image, "OK", 0xFAFAFA, rest)) return "no OK on the button";
  return "";
}

TEST_F(WaylandProgramTest, WithoutAnEglDriverTheControlReportsInTwoBoxes) {
  const std::string texts[] = {"ChoosePixelFormat failed.", "GetLastError: 2000"};
  if (!OnSway()) {
    Program program(kWithoutEgl);
    ASSERT_EQ(WaitForTitle(program, 5000ms, [](const std::string& t) { return t == kBoxTitle; }),
              kBoxTitle)
        << "no box titled " << kBoxTitle << "; the program said: " << Said(program);
    std::optional<wayland_e2e::Area> line;
    const auto end = Clock::now() + 5s;
    while (!line && Clock::now() < end)
      line = wayland_e2e::FindText(wayland_e2e::Screenshot(compositor), texts[0]);
    EXPECT_TRUE(line.has_value()) << "no \"" << texts[0] << "\" on the screen";
    EXPECT_TRUE(program.Running()) << Said(program);
    return;
  }
  wayland_e2e::VirtualKeyboard keyboard;
  ASSERT_TRUE(keyboard.Started()) << "no virtual keyboard (wtype) on sway's seat";
  Program program(kWithoutEgl);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The box shown with its title, and alone: the one before it is gone.
    std::optional<wayland_e2e::View> box;
    std::string fault = "no box";
    const auto end = Clock::now() + 5s;
    while (!fault.empty() && Clock::now() < end) {
      box = BoxOf(program, 1000ms);
      if (box) fault = BoxFault(wayland_e2e::Screenshot(compositor), *box, text);
    }
    ASSERT_TRUE(box.has_value()) << "no box; the program said: " << Said(program);
    EXPECT_EQ(box->title, kBoxTitle);
    EXPECT_EQ(box->shell, "xdg_shell");
    ASSERT_EQ(fault, "");
    int boxes = 0;
    for (const auto& view : wayland_e2e::SwayViews())
      boxes += view.pid == program.Pid() && view.title.rfind(kCaption, 0) != 0 ? 1 : 0;
    EXPECT_EQ(boxes, 1) << "more than one box at a time";
    ASSERT_EQ(keyboard.Type("Return"), 0);
    // Taken by the key: this box goes (the next one shows other text).
    bool stays = true;
    const auto gone = Clock::now() + 3s;
    while (stays && Clock::now() < gone) {
      const auto now = BoxOf(program, 0ms);
      stays = now && BoxFault(wayland_e2e::Screenshot(compositor), *now, text).empty();
    }
    ASSERT_FALSE(stays) << "the box stayed after Return";
  }
  // The report done, the form is shown and the program goes on until it is closed.
  ASSERT_TRUE(ViewOf(program).has_value()) << "no form after the report: " << Said(program);
  EXPECT_FALSE(BoxOf(program, 500ms).has_value()) << "a box after the two of the report";
  EXPECT_TRUE(program.Running());
  CloseAndExpectStatusZero(program);
}

// The compositor gone mid-run ends the program promptly, with one line and status 1, as a lost
// X display does.
TEST_F(WaylandProgramTest, TheCompositorKilledEndsItWithOneLineAndStatusOne) {
  wayland_e2e::PrivateCompositor own(compositor);
  ASSERT_TRUE(own.Started()) << "no private compositor";
  Program program(own.Environment());
  // Drawing by then (a frame number on its own compositor is not read: the window is there once
  // the program has run a second without failing).
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(program.Running()) << Said(program);
  own.Kill();
  const std::optional<int> status = program.WaitExit(Allowed(1000ms));
  ASSERT_TRUE(status.has_value()) << "still running a second after the compositor went";
  EXPECT_EQ(*status, 1);
  const std::string error = program.Stderr();
  EXPECT_EQ(error.rfind("tallivox: ", 0), 0u) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

}  // namespace
