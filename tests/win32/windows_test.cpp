// Windows and messages on the real user32: what the framework relies on from the Win32 backend,
// checked on windows of this process (under Wine on Xvfb in CI).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../support/watchdog.h"
#include "platform/backend.h"
#include "platform/windows_api.h"
#include "tallivox_version.h"
#include "test_windows.h"
#include "tests/win32/probe/win32_probe.h"

namespace {

namespace probe = platform::win32::probe;
using platform::CurrentBackend;

struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  HDC paintDc;  // GetDC of the window while WM_PAINT runs
};

std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}

// What the procedure answers to WM_ERASEBKGND: 1 claims the erase, 0 leaves it.
LRESULT gEraseAnswer = 1;

LRESULT Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HDC dc = message == WM_PAINT ? CurrentBackend().GetDC(window) : nullptr;
  Log().push_back({window, message, wParam, lParam, dc});
  return message == WM_ERASEBKGND ? gEraseAnswer : 0;
}

std::vector<UINT> MessagesOf(HWND window) {
  std::vector<UINT> messages;
  for (const Seen& seen : Log())
    if (seen.window == window) messages.push_back(seen.message);
  return messages;
}

class Win32Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    gEraseAnswer = 1;
  }

  HWND Make(HWND parent, int width, int height, DWORD classStyle = CS_OWNDC,
            const std::string& className = "TallivoxTestWindow") {
    platform::WindowCreateParams params = test_support::TestWindows::Params(
        parent != nullptr ? 0 : 40, parent != nullptr ? 0 : 30, width, height, parent, &Record);
    params.classStyle = classStyle;
    params.style = parent != nullptr ? WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS
                                     : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    params.caption = "Tallivox test";
    params.className = className;
    return windows_.Make(params);
  }

  HWND MakeShown(int width, int height) {
    HWND window = Make(nullptr, width, height);
    CurrentBackend().ShowWindow(window, SW_SHOW);
    return window;
  }

  test_support::TestWindows windows_{CurrentBackend()};
};

// The order of creation's messages and the client size are the contract suite's; this is the
// system's own choice within it: an overlapped top-level window gets its first WM_SIZE when it is
// first shown, not while it is created (on Windows as under Wine).
TEST_F(Win32Windows, AnOverlappedWindowsFirstSizeComesFromItsFirstShowWindow) {
  HWND window = Make(nullptr, 604, 422);
  ASSERT_NE(window, nullptr) << "last error " << GetLastError();
  EXPECT_EQ(MessagesOf(window), std::vector<UINT>{WM_CREATE});
  Log().clear();
  CurrentBackend().ShowWindow(window, SW_SHOW);
  std::vector<UINT> shown = MessagesOf(window);
  EXPECT_NE(std::find(shown.begin(), shown.end(), WM_SIZE), shown.end());
}

TEST_F(Win32Windows, ClassStyleIsTheOneAskedForAndAnOwnDcWindowKeepsOneDc) {
  HWND own = Make(nullptr, 64, 48, CS_OWNDC, "TallivoxStyleTest");
  // The same class name without CS_OWNDC gets a class of its own, not the first one's style.
  HWND common = Make(nullptr, 64, 48, CS_HREDRAW | CS_VREDRAW, "TallivoxStyleTest");
  ASSERT_NE(own, nullptr);
  ASSERT_NE(common, nullptr);
  EXPECT_EQ(probe::ClassStyle(own) & CS_OWNDC, CS_OWNDC);
  EXPECT_EQ(probe::ClassStyle(common) & CS_OWNDC, 0u);
  EXPECT_EQ(probe::ClassStyle(common) & (CS_HREDRAW | CS_VREDRAW), CS_HREDRAW | CS_VREDRAW);

  HDC first = CurrentBackend().GetDC(own);
  HDC second = CurrentBackend().GetDC(own);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
}

// Synchronous painting and its validation are the contract suite's; this is Windows' own choice
// within it: RedrawWindow(RDW_INVALIDATE | RDW_UPDATENOW) asks for no erase, so the control gets
// WM_PAINT alone (a paint after a resize or an exposure does erase first), on its own device
// context.
TEST_F(Win32Windows, RedrawOfTheControlSendsNoEraseAndPaintsOnItsOwnDc) {
  HWND form = MakeShown(320, 240);
  HWND control = Make(form, 320, 240);
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(windows_.Drain());
  Log().clear();
  ASSERT_EQ(CurrentBackend().RedrawWindow(control), TRUE);
  EXPECT_EQ(MessagesOf(control), std::vector<UINT>{WM_PAINT});
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().back().paintDc, CurrentBackend().GetDC(control));
}

// An erase the procedure leaves (answers 0) is the system's: it fills the area with the class's
// brush and answers that it has erased (nonzero). One the procedure claims is left to it.
TEST_F(Win32Windows, AnUnclaimedEraseIsTheSystemsAndAClaimedOneIsNot) {
  HWND form = Make(nullptr, 64, 48, CS_HREDRAW | CS_VREDRAW, "TallivoxEraseTest");
  ASSERT_NE(form, nullptr);
  HDC dc = CurrentBackend().GetDC(form);
  ASSERT_NE(dc, nullptr);
  for (const LRESULT answer : {0, 1}) {
    gEraseAnswer = answer;
    EXPECT_EQ(CurrentBackend().SendMessage(form, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1)
        << "answered " << answer;
  }
  CurrentBackend().ReleaseDC(form, dc);
}

// The backend finds a window's procedure from what it stored at creation, in this process:
// whatever another process writes into the window's GWLP_USERDATA changes nothing.
TEST_F(Win32Windows, AWindowsUserDataWrittenFromOutsideDoesNotRedirectItsMessages) {
  HWND form = MakeShown(120, 80);
  ASSERT_NE(form, nullptr);
  for (const std::intptr_t written : {std::intptr_t{12345}, std::intptr_t{-1}, std::intptr_t{1}}) {
    probe::WriteUserData(form, written);
    Log().clear();
    CurrentBackend().SendMessage(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(MessagesOf(form), std::vector<UINT>{WM_CLOSE}) << "written " << written;
  }
}

TEST_F(Win32Windows, CaptionsTravelAsUtf16) {
  HWND form = MakeShown(200, 100);
  EXPECT_EQ(probe::WindowText(form), "Tallivox test");
  const std::string caption = TALLIVOX_CAPTION
      ". FPS: 60 \xE2\x80\x93 gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC \xF0\x9F\x8E\xAE";
  ASSERT_EQ(CurrentBackend().SetWindowText(form, caption), TRUE);
  EXPECT_EQ(probe::WindowText(form), caption);
}

// The queue's close request and quit are the contract suite's; a wait woken from another thread
// is this backend's.
TEST_F(Win32Windows, AWaitEndsWhenAnotherThreadPosts) {
  HWND form = MakeShown(200, 100);
  ASSERT_TRUE(windows_.Drain());
  MSG msg{};
  // The system's own messages may end a wait earlier, but only a few: a WaitMessage that does
  // not wait returns thousands of times in those 300 ms.
  std::atomic<bool> sent{false};
  std::thread poster([form, &sent] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sent = true;
    probe::PostToWindow(form, WM_NULL);
  });
  bool posted = false;
  int waits = 0;
  int earlyWaits = 0;
  while (!posted && waits < 1000) {
    ASSERT_EQ(CurrentBackend().WaitMessage(), TRUE);
    ++waits;
    if (!sent) ++earlyWaits;
    for (int taken = 0; !posted && taken < 1000 && CurrentBackend().PeekMessage(&msg); ++taken) {
      posted = msg.message == WM_NULL && msg.hwnd == form;
      CurrentBackend().DispatchMessage(&msg);
    }
  }
  poster.join();
  EXPECT_TRUE(posted);
  EXPECT_LT(earlyWaits, 20) << "WaitMessage returned without a message to wake it";
}

// Keeping the last-error code is the contract suite's; the owner is this backend's.
TEST_F(Win32Windows, TheMessageBoxIsModalAndOwnedByTheActiveWindow) {
  HWND form = MakeShown(300, 200);
  probe::Activate(form);
  ASSERT_EQ(probe::ActiveWindow(), static_cast<void*>(form));

  probe::SeenMessageBox seen;
  std::thread closer([&seen] { seen = probe::CloseNextMessageBox(10000); });
  test_support::Watchdog watchdog("the message box to appear and be closed",
                                  std::chrono::seconds(15), [] { probe::CloseNextMessageBox(0); });
  int answer =
      CurrentBackend().MessageBox(nullptr, "ChoosePixelFormat failed.", "Tallivox", -1, -1);
  closer.join();
  watchdog.Stop();

  ASSERT_TRUE(seen.found) << "no message box appeared";
  EXPECT_EQ(seen.text, "ChoosePixelFormat failed.");
  EXPECT_EQ(seen.caption, "Tallivox");
  EXPECT_EQ(seen.owner, static_cast<void*>(form));
  EXPECT_EQ(answer, IDOK);
}

}  // namespace

namespace {

// A watchdog's rescue reads the box while the box's thread may be blocked, joining the very
// thread that rescues: reading must not wait for the box's thread.
TEST(Win32Probe, ReadsABoxWhoseThreadTakesNoMessages) {
  void* box = probe::MakeBoxLookalike(u"Stuck box", u"Nobody answers.");
  ASSERT_NE(box, nullptr);
  std::atomic<bool> done{false};
  probe::SeenMessageBox seen;
  std::thread reader([&] {
    seen = probe::CloseNextMessageBox(0);
    done = true;
  });
  // This thread takes no messages meanwhile, as a test's thread joining its helper.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!done) {
    ADD_FAILURE() << "reading the box waited for its thread";
    MSG msg{};
    while (!done) {  // answers what the reader sent, so that it can end
      while (CurrentBackend().PeekMessage(&msg)) CurrentBackend().DispatchMessage(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  reader.join();
  EXPECT_TRUE(seen.found);
  EXPECT_EQ(seen.caption, "Stuck box");
  EXPECT_EQ(seen.text, "Nobody answers.");
  probe::DestroyBoxLookalike(box);
}

// A GUI program has no console: the entry routine's one-line start-up failure goes to an error
// box. The line names the error by its number and, beside it, the system's text for it.
TEST(Win32StartUp, AStartUpFailureLineIsShownInAnErrorBox) {
  const std::string text = CurrentBackend().SystemErrorText(ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text.back(), '.') << text;

  probe::SeenMessageBox seen;
  std::thread closer([&seen] { seen = probe::CloseNextMessageBox(10000); });
  test_support::Watchdog watchdog("the error box to appear and be closed", std::chrono::seconds(15),
                                  [] { probe::CloseNextMessageBox(0); });
  CurrentBackend().ReportStartUpFailure("tallivox: cannot create the window of FormMain");
  closer.join();
  watchdog.Stop();
  ASSERT_TRUE(seen.found) << "no message box appeared";
  EXPECT_EQ(seen.text, "tallivox: cannot create the window of FormMain");
  EXPECT_EQ(seen.caption, "Tallivox");
  EXPECT_TRUE(seen.errorIcon) << "no error icon";
}

// A form's work-area centring stands on these: the work area lies on the screen, and an
// overlapped window's frame and caption are what its outer size adds to its client size.
TEST(Win32Placement, WorkAreaAndFrameMarginsMatchTheWindowThatIsMade) {
  RECT work{};
  CurrentBackend().GetWorkArea(&work);
  int screenWidth = 0, screenHeight = 0;
  CurrentBackend().GetScreenSize(&screenWidth, &screenHeight);
  EXPECT_GE(work.left, 0);
  EXPECT_GE(work.top, 0);
  EXPECT_LE(work.right, screenWidth);
  EXPECT_LE(work.bottom, screenHeight);
  EXPECT_GT(work.right - work.left, 0);

  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  const RECT frame =
      CurrentBackend().FrameMargins(style, 0, CurrentBackend().GetDisplayDpi(nullptr));
  EXPECT_GT(frame.top, frame.bottom) << "the caption is at the top";
  platform::WindowCreateParams params;
  params.style = style;
  params.x = 50;
  params.y = 60;
  params.width = 300;
  params.height = 200;
  params.proc = &Record;
  params.className = "TallivoxFrameTest";
  HWND window = CurrentBackend().CreateWindowEx(params);
  ASSERT_NE(window, nullptr);
  const probe::ScreenRect outer = probe::WindowRect(window);
  EXPECT_EQ(outer.left, 50);
  EXPECT_EQ(outer.top, 60);
  EXPECT_EQ(outer.right - outer.left, 300 + frame.left + frame.right);
  EXPECT_EQ(outer.bottom - outer.top, 200 + frame.top + frame.bottom);
  CurrentBackend().DestroyWindow(window);
  Log().clear();
}

}  // namespace
