// The modal message box: its layout, and the real box on the server, found and dismissed by
// another client while the program waits in MessageBox.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "harness/x_client.h"
#include "platform/x11/x11_messagebox_layout.h"
#include "waiting.h"
#include "watchdog.h"
#include "x11_window_support.h"

namespace x11_window_test {
namespace {

using platform::x11::DecodeUtf8;
using platform::x11::LayoutMessageBox;
using platform::x11::MessageBoxButtonRect;

// --- Layout, with a monospaced measure of 6 pixels a character.

int SixEach(const std::u32string& line) {
  return static_cast<int>(line.size()) * 6;
}

std::vector<std::u32string> Wrapped(const std::string& text, int maxWidth) {
  return LayoutMessageBox(DecodeUtf8(text), &SixEach, 15, maxWidth).lines;
}

TEST(MessageBoxLayout, WrapsAtSpacesAndCutsOverlongWords) {
  struct Case {
    const char* text;
    int maxWidth;
    std::vector<std::u32string> lines;
  } cases[] = {
      {"", 60, {U""}},
      {"ChoosePixelFormat failed.", 600, {U"ChoosePixelFormat failed."}},
      {"one two three four", 60, {U"one two", U"three four"}},  // 10 characters a line
      {"abcdefghijklmnopqrstuvw xy", 60, {U"abcdefghij", U"klmnopqrst", U"uvw xy"}},
      {"first\n\nthird", 600, {U"first", U"", U"third"}},
      {"tab\there", 600, {U"tab here"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Wrapped(c.text, c.maxWidth), c.lines);
  }
}

TEST(MessageBoxLayout, BoxFitsTheTextAndTheButton) {
  auto layout = LayoutMessageBox(U"short", &SixEach, 15, 600);
  EXPECT_EQ(layout.width, platform::x11::kMessageBoxMinWidth);
  auto wide = LayoutMessageBox(std::u32string(90, U'x'), &SixEach, 15, 600);
  EXPECT_EQ(wide.width, 540 + 2 * platform::x11::kMessageBoxMargin);
  auto tall = LayoutMessageBox(U"a\nb\nc", &SixEach, 15, 600);
  EXPECT_EQ(tall.height - layout.height, 2 * 15);

  // The button lies inside the box, below the last line of text.
  RECT button = MessageBoxButtonRect(tall.width, tall.height);
  EXPECT_GE(button.left, 0);
  EXPECT_LE(button.right, tall.width);
  EXPECT_LE(button.bottom, tall.height);
  EXPECT_GE(button.top, tall.textTop + 3 * tall.lineHeight);
}

TEST(MessageBoxLayout, DecodesUtf8AndReplacesBrokenSequences) {
  struct Case {
    const char* bytes;
    std::u32string text;
  } cases[] = {
      {"GetLastError: 87", U"GetLastError: 87"},
      {"Z\xC3\xA4hler \xE2\x9C\x93 \xF0\x9F\x98\x80", U"Z\u00E4hler \u2713 \U0001F600"},
      {"a\xC3", U"a\uFFFD"},  // cut short at the end
      {"\xE2\x9C"
       "b",
       U"\uFFFDb"},                   // cut short before another character
      {"\xFF\x80", U"\uFFFD\uFFFD"},  // no lead byte
      {"\xC0\xAF", U"\uFFFD"},        // overlong
      {"\xED\xA0\x80", U"\uFFFD"},    // a surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(DecodeUtf8(c.bytes), c.text);
  }
}

// --- Without a display the text still reaches the user.

TEST(MessageBoxWithoutDisplay, WritesTheTextToStandardError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        platform::x11::X11Backend backend;
        ::SetLastError(2000);
        const int result =
            backend.MessageBox(nullptr, "SetPixelFormat failed.", "Tallivox", -1, -1);
        std::exit(result == IDOK && ::GetLastError() == 2000 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "SetPixelFormat failed\\.");
}

// --- The real box.

struct Seen {
  bool found = false;
  int x = 0, y = 0, width = 0, height = 0;  // placement: of the window manager's frame, if any
  Window transientFor = 0;
  bool modal = false;  // _NET_WM_STATE holds _NET_WM_STATE_MODAL
  bool textDrawn = false;
  bool buttonDrawn = false;
  bool aboveOwner = false;       // stacked above the owner once the owner was clicked
  bool keysToBox = false;        // and it still had the keyboard focus, so Return closed it
  bool programPosition = false;  // WM_NORMAL_HINTS: PPosition
  bool userPosition = false;     // and USPosition
};

enum class Dismiss { kReturn, kEscape, kSpace, kClickOk, kCloseRequest, kClickOwnerThenReturn };

bool HasPixel(XImage* image, int left, int top, int right, int bottom, unsigned long pixel) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (XGetPixel(image, x, y) == pixel) return true;
  return false;
}

// Whether `upper`'s outermost window lies above `lower`'s in the root's stacking order.
bool StackedAbove(Display* display, Window upper, Window lower) {
  upper = x_client::OuterWindow(display, upper);
  lower = x_client::OuterWindow(display, lower);
  const std::vector<Window> stack = x_client::Children(display, DefaultRootWindow(display));
  const auto upperAt = std::find(stack.begin(), stack.end(), upper);  // bottom first
  const auto lowerAt = std::find(stack.begin(), stack.end(), lower);
  return upperAt != stack.end() && lowerAt != stack.end() && upperAt > lowerAt;
}

// Runs in a helper thread on a connection of its own: finds the box and looks at it; then, while
// the box is up, asks the owner to resize, exposes it, presses a button on it and sends it a
// close request; then dismisses the box.
Seen LookAndDismiss(const std::string& title, Window owner, int ownerWidth, Dismiss how) {
  Seen seen;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return seen;
  Window box = 0;
  test_support::WaitUntil([&] { return (box = x_client::FindViewableWindow(display, title)) != 0; },
                          std::chrono::seconds(15), std::chrono::milliseconds(20));
  if (box == 0) {
    // Let the test fail instead of hanging: whatever has the focus gets an Escape.
    RunProgram({"xdotool", "key", "Escape"});
    XCloseDisplay(display);
    return seen;
  }
  seen.found = true;
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, box, &attributes);
  x_client::RootPosition(display, x_client::OuterWindow(display, box), &seen.x, &seen.y);
  seen.width = attributes.width;
  seen.height = attributes.height;
  XGetTransientForHint(display, box, &seen.transientFor);
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(display, box, &hints, &supplied) != 0) {
    seen.programPosition = (hints.flags & PPosition) != 0;
    seen.userPosition = (hints.flags & USPosition) != 0;
  }
  const std::string states =
      x_client::Property(display, box, XInternAtom(display, "_NET_WM_STATE", False));
  const Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
  for (std::size_t at = 0; at + sizeof(long) <= states.size(); at += sizeof(long))
    seen.modal = seen.modal ||
                 *reinterpret_cast<const long*>(states.data() + at) == static_cast<long>(modal);

  // The box draws itself when the server exposes it; wait for ink to appear.
  const RECT button = MessageBoxButtonRect(seen.width, seen.height);
  const unsigned long ink = BlackPixel(display, DefaultScreen(display));
  test_support::WaitUntil(
      [&] {
        XImage* image = XGetImage(display, box, 0, 0, static_cast<unsigned>(seen.width),
                                  static_cast<unsigned>(seen.height), AllPlanes, ZPixmap);
        if (image != nullptr) {
          seen.textDrawn = HasPixel(image, 0, 0, seen.width, button.top - 4, ink);
          seen.buttonDrawn =
              HasPixel(image, button.left, button.top, button.right, button.bottom, ink);
          XDestroyImage(image);
        }
        return seen.textDrawn && seen.buttonDrawn;
      },
      std::chrono::seconds(15), std::chrono::milliseconds(20));

  XResizeWindow(display, owner, static_cast<unsigned>(ownerWidth), 150);  // kept for later
  XClearArea(display, owner, 0, 0, 0, 0, True);                           // repainted now
  x_client::SendButtonEvent(display, owner, ButtonPress, Button1, 5, 5);  // dropped
  x_client::SendCloseRequest(display, owner);                             // refused

  int boxX = 0, boxY = 0;
  x_client::RootPosition(display, box, &boxX, &boxY);
  switch (how) {
    case Dismiss::kReturn:
      RunProgram({"xdotool", "key", "Return"});
      break;
    case Dismiss::kEscape:
      RunProgram({"xdotool", "key", "Escape"});
      break;
    case Dismiss::kSpace:
      RunProgram({"xdotool", "key", "space"});
      break;
    case Dismiss::kClickOk:
      RunProgram({"xdotool", "mousemove", "--sync",
                  std::to_string(boxX + (button.left + button.right) / 2),
                  std::to_string(boxY + (button.top + button.bottom) / 2), "click", "1"});
      break;
    case Dismiss::kCloseRequest:
      x_client::SendCloseRequest(display, box);
      break;
    case Dismiss::kClickOwnerThenReturn: {
      // A window manager would focus and raise the owner; the keys must still reach the box.
      int ownerX = 0, ownerY = 0;
      x_client::RootPosition(display, owner, &ownerX, &ownerY);
      RunProgram({"xdotool", "mousemove", "--sync", std::to_string(ownerX + 20),
                  std::to_string(ownerY + 20), "click", "1"});
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      XSync(display, False);
      seen.aboveOwner = StackedAbove(display, box, owner);
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(display, &focus, &revert);
      RunProgram({"xdotool", "key", "Return"});
      // Should the keys have gone elsewhere, a close request ends the box: a failure, no hang.
      test_support::WaitUntil([&] { return x_client::FindViewableWindow(display, title) == 0; },
                              std::chrono::seconds(3), std::chrono::milliseconds(20));
      seen.keysToBox = focus == box && x_client::FindViewableWindow(display, title) == 0;
      if (!seen.keysToBox) x_client::SendCloseRequest(display, box);
      break;
    }
  }
  XCloseDisplay(display);
  return seen;
}

class MessageBoxOnScreen : public X11WindowTest {};

TEST_F(MessageBoxOnScreen, ShowsTheTextIsModalForTheOwnerAndEveryWayOfClosingItReturnsOk) {
  std::string longText;
  for (int i = 0; i < 120; ++i) longText += "word" + std::to_string(i) + " ";
  struct Case {
    const char* name;
    std::string text;
    int x, y;
    Dismiss how;
  } cases[] = {
      {"Return", "ChoosePixelFormat failed.", -1, -1, Dismiss::kReturn},
      {"Escape", "GetLastError: 2000", 400, 420, Dismiss::kEscape},
      {"space", longText, -1, -1, Dismiss::kSpace},
      {"click on OK", "SetPixelFormat failed.", 600, 500, Dismiss::kClickOk},
      {"close request", "GetDC(mWindow.Handle) failed.", -1, -1, Dismiss::kCloseRequest},
      {"click on the owner, then Return", "GetLastError: 6", -1, -1,
       Dismiss::kClickOwnerThenReturn},
  };
  HWND owner = Create(0, 0, 200, 150, nullptr, WS_VISIBLE);
  HWND marker = Create(0, 0, 10, 10);
  const Window ownerNative = Native(owner);
  // One monitor here: the box stands in the middle of its work area.
  RECT area{};
  backend_.GetWorkArea(&area);
  int shortHeight = 0;
  int ownerWidth = 200;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string title = std::string("Tallivox box: ") + c.name;
    SendCloseRequest(ownerNative);  // queued before the box appears, not taken yet: refused too
    ownerWidth += 10;

    Seen seen;
    std::thread helper([&] { seen = LookAndDismiss(title, ownerNative, ownerWidth, c.how); });
    test_support::Watchdog watchdog("the box \"" + title + "\" to be seen and dismissed",
                                    std::chrono::seconds(30), &x_client::CloseProgramMessageBox);
    ::SetLastError(1234);
    const std::size_t deliveredBefore = Deliveries().size();
    const int result = backend_.MessageBox(owner, c.text, title, c.x, c.y);
    const DWORD errorAfter = ::GetLastError();
    const std::vector<Delivered> duringBox(Deliveries().begin() + deliveredBefore,
                                           Deliveries().end());
    helper.join();
    watchdog.Stop();

    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(errorAfter, 1234u);
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.textDrawn);
    EXPECT_TRUE(seen.buttonDrawn);
    EXPECT_EQ(seen.transientFor, ownerNative);
    EXPECT_TRUE(seen.modal);
    if (c.x == -1) {
      EXPECT_EQ(seen.x, area.left + (area.right - area.left - seen.width) / 2);
      EXPECT_EQ(seen.y, area.top + (area.bottom - area.top - seen.height) / 2);
    } else {
      EXPECT_EQ(seen.x, c.x);
      EXPECT_EQ(seen.y, c.y);
    }
    if (c.how == Dismiss::kReturn) shortHeight = seen.height;
    if (c.how == Dismiss::kSpace) {
      EXPECT_LE(seen.width, 640 + 2 * platform::x11::kMessageBoxMargin);
      EXPECT_GT(seen.height, shortHeight + 3 * 10);  // several lines
    }
    if (c.how == Dismiss::kClickOwnerThenReturn) {
      EXPECT_TRUE(seen.aboveOwner);
      EXPECT_TRUE(seen.keysToBox);
    }

    // While the box was up the owner painted its exposure and took no input.
    auto delivered = [&](UINT message) {
      return std::any_of(duringBox.begin(), duringBox.end(), [&](const Delivered& each) {
        return each.hwnd == owner && each.message == message;
      });
    };
    EXPECT_TRUE(delivered(WM_PAINT));
    EXPECT_FALSE(delivered(WM_LBUTTONDOWN));
    EXPECT_FALSE(delivered(WM_CLOSE));

    // The resize waited for the loop; the press and both close requests are gone for good.
    received_.clear();
    EXPECT_TRUE(PumpUntil([&](const std::vector<MSG>& got) {
      return std::any_of(got.begin(), got.end(), [&](const MSG& msg) {
        return msg.hwnd == owner && msg.message == WM_SIZE &&
               LowWordSigned(static_cast<std::uintptr_t>(msg.lParam)) == ownerWidth;
      });
    }));
    std::vector<MSG> after = received_;
    const std::vector<MSG> past = PumpPastMarker(marker);
    after.insert(after.end(), past.begin(), past.end());
    for (const MSG& msg : after) {
      EXPECT_FALSE(msg.hwnd == owner && msg.message == WM_CLOSE) << "a refused close request";
      EXPECT_FALSE(msg.hwnd == owner && msg.message == WM_LBUTTONDOWN) << "a dropped press";
    }
    XSync(other_, False);
    EXPECT_EQ(x_client::FindViewableWindow(other_, title), 0u);  // gone
  }
}

// A box goes where Windows puts it: on its owner's monitor, the primary one without an owner, and
// it has an owner only while that owner is shown. The place is the program's choice (PPosition),
// never the user's (USPosition), so that a window manager may still keep it clear of panels.
TEST_F(MessageBoxOnScreen, StandsOnItsShownOwnersMonitorOrElseOnThePrimaryOneOwnedByNothing) {
  SplitScreen split(
      {{"TvLeft", RECT{0, 0, 1280, 1440}, true}, {"TvRight", RECT{1280, 0, 2560, 1440}, false}});
  ASSERT_TRUE(split.Ready()) << "xrandr --setmonitor failed";
  HWND onRight = Create(1500, 300, 300, 200, nullptr, WS_VISIBLE);
  HWND hidden = Create(1500, 300, 300, 200);  // made, not shown: a form during start-up
  HWND child = Create(10, 10, 50, 50, hidden, WS_VISIBLE);
  const Window onRightNative = Native(onRight);
  const RECT left{0, 0, 1280, 1440};
  const RECT right{1280, 0, 2560, 1440};
  struct Case {
    const char* name;
    HWND owner;
    Window transientFor;  // expected
    RECT monitor;
  } cases[] = {
      {"owner on the right monitor", onRight, onRightNative, right},
      {"no owner", nullptr, 0, left},
      {"a hidden owner", hidden, 0, left},
      {"a shown child of a hidden owner", child, 0, left},
  };
  int width = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string title = std::string("Tallivox placed box: ") + c.name;
    Seen seen;
    width += 10;
    std::thread helper(
        [&] { seen = LookAndDismiss(title, onRightNative, width, Dismiss::kReturn); });
    test_support::Watchdog watchdog("the box \"" + title + "\" to be seen and dismissed",
                                    std::chrono::seconds(30), &x_client::CloseProgramMessageBox);
    const int result = backend_.MessageBox(c.owner, "ChoosePixelFormat failed.", title, -1, -1);
    helper.join();
    watchdog.Stop();
    EXPECT_EQ(result, IDOK);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.transientFor, c.transientFor);
    EXPECT_EQ(seen.modal, c.transientFor != 0);
    EXPECT_EQ(seen.x, c.monitor.left + (c.monitor.right - c.monitor.left - seen.width) / 2);
    EXPECT_EQ(seen.y, c.monitor.top + (c.monitor.bottom - c.monitor.top - seen.height) / 2);
    EXPECT_FALSE(seen.userPosition);
    EXPECT_TRUE(seen.programPosition);
    PumpPastMarker(onRight);
  }
}

}  // namespace
}  // namespace x11_window_test
