// The real executable on the test's Xvfb: its caption, what its window shows, resizing, mouse
// input and closing. The test watches it through an X connection of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "harness/digit_table.h"

// Xlib's macros (None, Bool, Status) would break the headers above, so it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "harness/x_client.h"
#include "tallivox_version.h"
#include "waiting.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using digit_table::kPrintedDigits;
constexpr int kRows = digit_table::kPrintedRows;
constexpr int kColumns = digit_table::kPrintedColumns;
using e2e::Allowed;
using e2e::PrivateDisplay;
using e2e::Program;

bool Viewable(Display* on, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(on, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

const std::string kCaption = TALLIVOX_CAPTION;
const std::string kRatePrefix = kCaption + ". FPS: ";

// Windows seen while a search walks the tree may go at any moment (a window manager's own, a
// message box); only errors outside a search are failures.
bool gSearching = false;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A window that goes away while it is read is a test failure, not the end of the run.
    XSetErrorHandler([](Display*, XErrorEvent* error) {
      if (gSearching) return 0;
      ADD_FAILURE() << "X error " << static_cast<int>(error->error_code) << " on request "
                    << static_cast<int>(error->request_code);
      return 0;
    });
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "the test needs an X display";
  }
  void TearDown() override {
    if (display != nullptr) XCloseDisplay(display);
  }

  std::string Title(Window window) { return x_client::Title(display, window); }

  // The first window that `match` accepts, once there is one, on the test's display or another.
  static Window WaitForWindow(Display* on, const std::function<bool(Window)>& match,
                              std::chrono::milliseconds limit = 5000ms) {
    Window found = 0;
    test_support::WaitUntil(
        [&] {
          gSearching = true;
          XSync(on, False);
          found = x_client::FindWindow(on, match);
          XSync(on, False);
          gSearching = false;
          return found != 0;
        },
        limit);
    return found;
  }

  // The program's top-level window, titled as the program, once it is viewable.
  Window FindWindow(std::chrono::milliseconds limit = 5000ms) {
    return WaitForWindow(
        display,
        [&](Window each) {
          return x_client::Title(display, each).rfind(kCaption, 0) == 0 && Viewable(display, each);
        },
        limit);
  }

  // Polls the title until it satisfies the predicate.
  template <class Predicate>
  std::string WaitForTitle(Window window, std::chrono::milliseconds limit, Predicate predicate) {
    std::string title;
    test_support::WaitUntil(
        [&] {
          title = Title(window);
          return predicate(title);
        },
        limit, 5ms);
    return title;
  }

  XWindowAttributes Attributes(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return attributes;
  }

  void SendClose(Window window) { x_client::SendCloseRequest(display, window); }

  // The digits once drawn: the first frames come later on a busy machine, or with a driver that
  // compiles its shaders at the first draw (Debian 13's Mesa), so a fixed pause is not enough.
  std::string WaitForDigits(Window window, std::chrono::milliseconds limit = 5000ms) {
    std::string digits;
    test_support::WaitUntil(
        [&] {
          digits = ReadDigits(window);
          return !digits.empty();
        },
        limit, 50ms);
    return digits;
  }

  // Reads the block digits in the window's image and checks that nothing else is drawn: every
  // pixel is black or white, every 16-px cell is uniform and matches a digit's pattern, and all
  // pixels outside the digits are black. Returns the digits of the boxes that fit whole.
  std::string ReadDigits(Window window) {
    XWindowAttributes attributes = Attributes(window);
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    EXPECT_NE(image, nullptr);
    if (image == nullptr) return "";
    const int width = attributes.width, height = attributes.height;
    auto white = [&](int x, int y) {
      unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
      EXPECT_TRUE(pixel == 0 || pixel == 0xFFFFFF) << "pixel " << x << "," << y << " " << pixel;
      return pixel == 0xFFFFFF;
    };
    std::string digits;
    bool ended = false;
    for (int box = 0; 10 + 192 * box < width; ++box) {
      const int left = 10 + 192 * box;
      std::array<std::array<bool, kColumns>, kRows> cells{};
      bool any = false;
      for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
          const int x0 = left + 16 * c, y0 = 10 + 16 * r;
          if (x0 >= width || y0 >= height) continue;
          const bool on = white(x0, y0);
          for (int y = y0; y < std::min(y0 + 16, height); ++y)
            for (int x = x0; x < std::min(x0 + 16, width); ++x)
              if (white(x, y) != on) {
                ADD_FAILURE() << "cell " << r << "," << c << " of box " << box << " not uniform";
                XDestroyImage(image);
                return digits;
              }
          cells[r][c] = on;
          any = any || on;
        }
      if (!any) {
        ended = true;
        continue;
      }
      EXPECT_FALSE(ended) << "a digit after an empty box";
      int match = -1;
      for (int d = 0; d < 10 && match < 0; ++d) {
        bool same = true;
        for (int r = 0; r < kRows && same; ++r)
          for (int c = 0; c < kColumns && same; ++c)
            if (left + 16 * c < width && 10 + 16 * r < height)
              same = cells[r][c] == (kPrintedDigits[r][d][c] == 'O');
        if (same) match = d;
      }
      EXPECT_GE(match, 0) << "box " << box << " is no digit";
      // A box cut by the window's edge matches several digits; only whole ones are read.
      const bool whole = left + 192 <= width;
      if (match >= 0 && whole) digits += static_cast<char>('0' + match);
    }
    // Outside the row of boxes everything is black.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if ((y < 10 || y >= 186 || x < 10) && white(x, y)) {
          ADD_FAILURE() << "white pixel outside the digits at " << x << "," << y;
          XDestroyImage(image);
          return digits;
        }
    XDestroyImage(image);
    return digits;
  }

  // The OpenGL control: the top-level window's only child, once it is viewable.
  Window ControlOf(Window top) {
    Window control = 0;
    test_support::WaitUntil(
        [&] {
          const std::vector<Window> children = x_client::Children(display, top);
          if (!children.empty() && Attributes(children[0]).map_state == IsViewable)
            control = children[0];
          return control != 0;
        },
        5000ms);
    return control;
  }

  static bool IsRateCaption(const std::string& title) {
    if (title.rfind(kRatePrefix, 0) != 0 || title.size() == kRatePrefix.size()) return false;
    for (char c : title.substr(kRatePrefix.size()))
      if (c < '0' || c > '9') return false;
    return true;
  }

  Display* display = nullptr;
};

TEST_F(ProgramTest, CaptionStartsAsTheResourceCaptionThenShowsTheRate) {
  const auto started = Clock::now();
  Program program;
  Window window = FindWindow();
  ASSERT_NE(window, 0u);
  const auto shown = Clock::now();
  // The first interval begins before the window exists; unless showing it took most of a
  // second (a slow sanitizer build), the window still carries the resource caption.
  const std::string first = Title(window);
  if (shown - started < 800ms) {
    EXPECT_EQ(first, kCaption);
  } else {
    EXPECT_TRUE(first == kCaption || IsRateCaption(first)) << first;
  }
  const std::string rate = WaitForTitle(window, 2500ms, IsRateCaption);
  EXPECT_TRUE(IsRateCaption(rate)) << rate;
  EXPECT_LT(Clock::now() - shown, 2500ms);
  EXPECT_GT(std::stoi(rate.substr(kRatePrefix.size())), 0);
  XWindowAttributes attributes = Attributes(window);
  EXPECT_EQ(attributes.width, 604);
  EXPECT_EQ(attributes.height, 422);
  SendClose(window);
  EXPECT_EQ(program.WaitExit(5000ms), std::optional<int>(0));
}

TEST_F(ProgramTest, WindowShowsOnlyTheFrameNumberInBlockDigits) {
  Program program;
  Window window = FindWindow();
  ASSERT_NE(window, 0u);
  Window control = ControlOf(window);
  ASSERT_NE(control, 0u);
  const std::string early = WaitForDigits(control);
  EXPECT_FALSE(early.empty());
  std::this_thread::sleep_for(300ms);
  const std::string later = ReadDigits(control);
  EXPECT_FALSE(later.empty());
  // The number keeps counting.
  EXPECT_NE(early, later);
  SendClose(window);
  EXPECT_EQ(program.WaitExit(5000ms), std::optional<int>(0));
}

TEST_F(ProgramTest, ResizingKeepsTheDigitsAndTheCaptionUpdating) {
  Program program;
  Window window = FindWindow();
  ASSERT_NE(window, 0u);
  WaitForTitle(window, 2500ms, IsRateCaption);
  XResizeWindow(display, window, 1500, 700);
  XFlush(display);
  Window control = ControlOf(window);
  test_support::WaitUntil([&] { return Attributes(control).width == 1500; }, 3000ms);
  EXPECT_EQ(Attributes(control).width, 1500);
  EXPECT_EQ(Attributes(control).height, 700);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(ReadDigits(control).empty());
  // The caption is rewritten after the resize too.
  const std::string before = Title(window);
  const std::string after = WaitForTitle(window, 3000ms, [&](const std::string& title) {
    return IsRateCaption(title) && title != before;
  });
  EXPECT_NE(after, before);
  SendClose(window);
  EXPECT_EQ(program.WaitExit(5000ms), std::optional<int>(0));
}

// A desktop at 150% publishes Xft.dpi 144 (xrdb loads it): the form, designed at 96, is scaled
// to 906 x 633 pixels, while the drawing stays in physical pixels (16-pixel cells).
TEST_F(ProgramTest, AHiDpiDesktopGetsTheFormScaledAndTheDigitsStayInPhysicalPixels) {
  FILE* xrdb = popen("xrdb -nocpp -merge", "w");
  ASSERT_NE(xrdb, nullptr);
  std::fputs("Xft.dpi: 144\n", xrdb);
  ASSERT_EQ(pclose(xrdb), 0) << "xrdb (x11-xserver-utils) could not load the resource";
  struct Unload {
    ~Unload() { EXPECT_EQ(std::system("xrdb -remove"), 0); }
  } unload;

  Program program;
  Window window = FindWindow();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(Attributes(window).width, 906);
  EXPECT_EQ(Attributes(window).height, 633);
  Window control = ControlOf(window);
  ASSERT_NE(control, 0u);
  EXPECT_EQ(Attributes(control).width, 906);
  EXPECT_EQ(Attributes(control).height, 633);
  EXPECT_FALSE(WaitForDigits(control).empty());
  SendClose(window);
  EXPECT_EQ(program.WaitExit(5000ms), std::optional<int>(0));
}

TEST_F(ProgramTest, MousePressesAndMotionDisturbNothing) {
  Program program;
  Window window = FindWindow();
  ASSERT_NE(window, 0u);
  Window control = ControlOf(window);
  ASSERT_NE(control, 0u);
  for (unsigned button : {Button1, Button3, Button2}) {
    for (int type : {ButtonPress, ButtonRelease})
      x_client::SendButtonEvent(display, control, type, button, 100, 50, ShiftMask);
    XEvent motion{};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.window = control;
    motion.xmotion.x = 200;
    motion.xmotion.y = 100;
    motion.xmotion.same_screen = True;
    XSendEvent(display, control, True, PointerMotionMask, &motion);
  }
  XFlush(display);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(program.Running());
  EXPECT_FALSE(WaitForDigits(control).empty());
  const std::string rate = WaitForTitle(window, 2500ms, IsRateCaption);
  EXPECT_TRUE(IsRateCaption(rate)) << rate;
  SendClose(window);
  EXPECT_EQ(program.WaitExit(5000ms), std::optional<int>(0));
}

TEST_F(ProgramTest, CloseRequestEndsItWithStatusZeroWithinASecond) {
  Program program;
  Window window = FindWindow();
  ASSERT_NE(window, 0u);
  std::this_thread::sleep_for(300ms);
  SendClose(window);
  EXPECT_EQ(program.WaitExit(Allowed(1000ms)), std::optional<int>(0));
  EXPECT_EQ(program.Stderr(), "");
}

TEST_F(ProgramTest, WithoutADisplayItSaysSoAndFails) {
  Program program({"DISPLAY=:999999"});
  const std::optional<int> status = program.WaitExit(5000ms);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  const std::string error = program.Stderr();
  EXPECT_NE(error.find("tallivox: "), std::string::npos) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

// A display without GLX offers no pixel format, so the program shows the two-box report while it
// makes its window. (A screen of depth 16 no longer does: the composite extension's 32-bit visual
// has a format with the 24 colour bits asked for.)
const std::vector<std::string> kWithoutGlx = {"-extension", "GLX"};

bool IsMessageBox(Display* on, Window window) {
  XClassHint hint{};
  if (XGetClassHint(on, window, &hint) == 0) return false;
  const bool box = hint.res_class != nullptr && std::string(hint.res_class) == "tallivox-message";
  XFree(hint.res_name);
  XFree(hint.res_class);
  return box && Viewable(on, window);
}

TEST_F(ProgramTest, LosingTheDisplayEndsItWithOneLineAndAFailureStatus) {
  struct Case {
    const char* name;
    bool messageBoxUp;  // the server goes while the first box of the report is up
  } cases[] = {
      {"while drawing", false},
      {"while a message box is up", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateDisplay server("1024x768x24", c.messageBoxUp ? kWithoutGlx : std::vector<std::string>{});
    ASSERT_FALSE(server.Name().empty()) << "no private Xvfb";
    Program program({"DISPLAY=" + server.Name()});
    Display* watcher = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(watcher, nullptr) << server.Name();
    const Window seen = WaitForWindow(watcher, [&](Window each) {
      return c.messageBoxUp ? IsMessageBox(watcher, each)
                            : IsRateCaption(x_client::Title(watcher, each));
    });
    XCloseDisplay(watcher);  // before the server goes, or Xlib would end the test
    ASSERT_NE(seen, 0u);

    server.Kill();
    const std::optional<int> status = program.WaitExit(Allowed(1000ms));
    ASSERT_TRUE(status.has_value()) << "still running a second after the display went";
    EXPECT_NE(*status, 0);
    EXPECT_LT(*status, 128) << "ended by a signal";
    const std::string error = program.Stderr();
    EXPECT_EQ(error.rfind("tallivox: ", 0), 0u) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  }
}

TEST_F(ProgramTest, CloseRequestDuringTheTwoBoxReportIsRefusedNotKeptForLater) {
  PrivateDisplay server("1024x768x24", kWithoutGlx);
  ASSERT_FALSE(server.Name().empty()) << "no private Xvfb";
  Program program({"DISPLAY=" + server.Name()});
  Display* on = XOpenDisplay(server.Name().c_str());
  ASSERT_NE(on, nullptr);
  auto isMain = [&](Window each) { return x_client::Title(on, each).rfind(kCaption, 0) == 0; };

  const Window first = WaitForWindow(on, [&](Window each) { return IsMessageBox(on, each); });
  ASSERT_NE(first, 0u);
  const Window main = WaitForWindow(on, isMain);
  ASSERT_NE(main, 0u);
  // The form is made but not shown yet: the box belongs to no window, or it would be transient
  // for, and modal to, a window nobody can see.
  EXPECT_FALSE(Viewable(on, main));
  Window owner = 0;
  EXPECT_FALSE(XGetTransientForHint(on, first, &owner) != 0 && owner != 0)
      << "the box is transient for " << owner;
  // Refused while the box is up: the program must not end once the boxes are gone.
  x_client::SendCloseRequest(on, main);
  x_client::SendCloseRequest(on, first);
  const Window second =
      WaitForWindow(on, [&](Window each) { return each != first && IsMessageBox(on, each); });
  ASSERT_NE(second, 0u) << "no second box";
  x_client::SendCloseRequest(on, second);

  EXPECT_NE(WaitForWindow(on, [&](Window each) { return isMain(each) && Viewable(on, each); }), 0u);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(program.Running()) << "the close request sent during the first box was kept";
  // A close request now is honoured.
  x_client::SendCloseRequest(on, main);
  EXPECT_EQ(program.WaitExit(Allowed(1000ms)), std::optional<int>(0));
  XCloseDisplay(on);
}

}  // namespace
