// Windows and messages on the real user32: what the framework relies on from the Win32 backend,
// checked on windows of this process (under Wine on Xvfb in CI).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/win32/probe/win32_probe.h"
#include "platform/windows_api.h"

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

// Dispatches until the queue is empty, at most `limit` messages: false when it never empties
// (a paint that is never validated comes back for ever), so a test fails instead of hanging.
bool Drain(int limit = 1000) {
  MSG msg;
  for (int taken = 0; taken < limit; ++taken) {
    if (!CurrentBackend().PeekMessage(&msg)) return true;
    CurrentBackend().DispatchMessage(&msg);
  }
  return false;
}

LPARAM SizeParam(int width, int height) {
  return static_cast<LPARAM>((static_cast<unsigned>(height) << 16) | static_cast<unsigned>(width));
}

class Win32Windows : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto window = made_.rbegin(); window != made_.rend(); ++window)
      CurrentBackend().DestroyWindow(*window);
    MSG drained;
    for (int taken = 0; taken < 1000 && CurrentBackend().PeekMessage(&drained); ++taken) {
    }
    Log().clear();
    gEraseAnswer = 1;
  }

  HWND Make(HWND parent, int width, int height, DWORD classStyle = CS_OWNDC,
            const std::string& className = "TallivoxTestWindow") {
    platform::WindowCreateParams params;
    params.classStyle = classStyle;
    params.style = parent != nullptr ? WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS
                                     : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    params.x = parent != nullptr ? 0 : 40;
    params.y = parent != nullptr ? 0 : 30;
    params.width = width;
    params.height = height;
    params.parent = parent;
    params.proc = &Record;
    params.caption = "Tallivox test";
    params.className = className;
    HWND window = CurrentBackend().CreateWindowEx(params);
    if (window != nullptr) made_.push_back(window);
    return window;
  }

  HWND MakeShown(int width, int height) {
    HWND window = Make(nullptr, width, height);
    CurrentBackend().ShowWindow(window, SW_SHOW);
    return window;
  }

  std::vector<HWND> made_;
};

// A child window gets WM_CREATE and then WM_SIZE inside CreateWindowEx. An overlapped top-level
// window differs, on Windows as under Wine: the system sends its first WM_SIZE when the window is
// first shown, not while it is created (the framework shows a form right after creating it).
TEST_F(Win32Windows, CreationSendsCreateThenSizeWithTheClientSize) {
  struct Case {
    const char* what;
    bool child;
    int width;
    int height;
  };
  for (const Case& c : {Case{"top-level", false, 604, 422}, Case{"child", true, 200, 100}}) {
    HWND parent = c.child ? Make(nullptr, 640, 480) : nullptr;
    Log().clear();
    HWND window = Make(parent, c.width, c.height);
    ASSERT_NE(window, nullptr) << c.what << ", last error " << GetLastError();
    std::vector<UINT> created = MessagesOf(window);
    if (!c.child) CurrentBackend().ShowWindow(window, SW_SHOW);

    ASSERT_FALSE(created.empty()) << c.what;
    EXPECT_EQ(created[0], WM_CREATE) << c.what;
    if (c.child) {
      EXPECT_EQ(created, (std::vector<UINT>{WM_CREATE, WM_SIZE})) << c.what;
    } else {
      EXPECT_EQ(created, std::vector<UINT>{WM_CREATE}) << c.what;
      std::vector<UINT> shown = MessagesOf(window);
      EXPECT_NE(std::find(shown.begin(), shown.end(), WM_SIZE), shown.end()) << c.what;
    }
    for (const Seen& seen : Log()) {
      if (seen.window == window && seen.message == WM_SIZE) {
        EXPECT_EQ(seen.lParam, SizeParam(c.width, c.height)) << c.what;
      }
    }
    RECT client{};
    ASSERT_EQ(CurrentBackend().GetClientRect(window, &client), TRUE);
    EXPECT_EQ(client.right - client.left, c.width) << c.what;
    EXPECT_EQ(client.bottom - client.top, c.height) << c.what;
  }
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

// Repaint is RedrawWindow(RDW_INVALIDATE | RDW_UPDATENOW): the paint runs before the call
// returns, once per call. Nothing asks for erasing, so Windows sends no WM_ERASEBKGND here
// (a paint after a resize or an exposure does erase first).
TEST_F(Win32Windows, RedrawPaintsSynchronouslyOnTheWindowsOwnDc) {
  HWND form = MakeShown(320, 240);
  HWND control = Make(form, 320, 240);
  ASSERT_NE(control, nullptr);
  ASSERT_TRUE(Drain());

  for (int round = 1; round <= 2; ++round) {
    Log().clear();
    ASSERT_EQ(CurrentBackend().RedrawWindow(control), TRUE);
    EXPECT_EQ(MessagesOf(control), std::vector<UINT>{WM_PAINT}) << "round " << round;
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back().paintDc, CurrentBackend().GetDC(control));
    // The paint validated the window: no WM_PAINT for it is left in the queue.
    Log().clear();
    ASSERT_TRUE(Drain()) << "round " << round;
    EXPECT_TRUE(MessagesOf(control).empty()) << "round " << round;
  }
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

TEST_F(Win32Windows, DestructionSendsDestroyToTheWindowThenItsChildrenBeforeReturning) {
  HWND form = Make(nullptr, 320, 240);
  HWND control = Make(form, 100, 100);
  ASSERT_NE(control, nullptr);
  made_.clear();  // destroyed here
  Log().clear();
  ASSERT_EQ(CurrentBackend().DestroyWindow(form), TRUE);
  std::vector<std::pair<HWND, UINT>> destroys;
  for (const Seen& seen : Log())
    if (seen.message == WM_DESTROY) destroys.emplace_back(seen.window, seen.message);
  EXPECT_EQ(destroys,
            (std::vector<std::pair<HWND, UINT>>{{form, WM_DESTROY}, {control, WM_DESTROY}}));
  EXPECT_EQ(CurrentBackend().GetDC(control), nullptr) << "the child is gone too";
}

TEST_F(Win32Windows, MovingChangesTheClientSizeAndSendsSize) {
  HWND form = MakeShown(320, 240);
  Log().clear();
  ASSERT_EQ(CurrentBackend().MoveWindow(form, 10, 20, 300, 200), TRUE);
  RECT client{};
  ASSERT_EQ(CurrentBackend().GetClientRect(form, &client), TRUE);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
  bool sized = false;
  for (const Seen& seen : Log())
    sized = sized ||
            (seen.window == form && seen.message == WM_SIZE && seen.lParam == SizeParam(300, 200));
  EXPECT_TRUE(sized);
}

TEST_F(Win32Windows, CaptionsTravelAsUtf16) {
  HWND form = MakeShown(200, 100);
  EXPECT_EQ(probe::WindowText(form), "Tallivox test");
  const std::string caption =
      "Tallivox (by Orvendel) version 0.03. FPS: 60 \xE2\x80\x93 gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC \xF0\x9F\x8E\xAE";
  ASSERT_EQ(CurrentBackend().SetWindowText(form, caption), TRUE);
  EXPECT_EQ(probe::WindowText(form), caption);
}

TEST_F(Win32Windows, TheQueueGivesPostedMessagesQuitAndWakesAWait) {
  HWND form = MakeShown(200, 100);
  ASSERT_TRUE(Drain());
  MSG msg{};
  EXPECT_EQ(CurrentBackend().PeekMessage(&msg), FALSE) << "an empty queue does not wait";

  // A close request is dispatched to the window procedure, which keeps the window.
  Log().clear();
  ASSERT_TRUE(probe::PostToWindow(form, WM_CLOSE));
  ASSERT_EQ(CurrentBackend().PeekMessage(&msg), TRUE);
  EXPECT_EQ(msg.hwnd, form);
  EXPECT_EQ(msg.message, WM_CLOSE);
  CurrentBackend().DispatchMessage(&msg);
  EXPECT_EQ(MessagesOf(form), std::vector<UINT>{WM_CLOSE});
  EXPECT_NE(CurrentBackend().GetDC(form), nullptr) << "the window is still there";

  // A wait ends when another thread posts. The system's own messages may end one earlier, but
  // only a few: a WaitMessage that does not wait returns thousands of times in those 300 ms.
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

  CurrentBackend().PostQuitMessage(3);
  ASSERT_EQ(CurrentBackend().PeekMessage(&msg), TRUE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(Win32Windows, TheMessageBoxIsModalOwnedByTheActiveWindowAndKeepsTheLastError) {
  HWND form = MakeShown(300, 200);
  probe::Activate(form);
  ASSERT_EQ(probe::ActiveWindow(), static_cast<void*>(form));

  probe::SeenMessageBox seen;
  std::thread closer([&seen] { seen = probe::CloseNextMessageBox(10000); });
  SetLastError(ERROR_INVALID_PIXEL_FORMAT);
  int answer =
      CurrentBackend().MessageBox(nullptr, "ChoosePixelFormat failed.", "Tallivox", -1, -1);
  DWORD after = GetLastError();
  closer.join();

  ASSERT_TRUE(seen.found) << "no message box appeared";
  EXPECT_EQ(seen.text, "ChoosePixelFormat failed.");
  EXPECT_EQ(seen.caption, "Tallivox");
  EXPECT_EQ(seen.owner, static_cast<void*>(form));
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(after, ERROR_INVALID_PIXEL_FORMAT);
}

}  // namespace

namespace {

// A GUI program has no console: the entry routine's one-line start-up failure goes to an error
// box. The line names the error by its number and, beside it, the system's text for it.
TEST(Win32StartUp, AStartUpFailureLineIsShownInAnErrorBox) {
  const std::string text = CurrentBackend().SystemErrorText(ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text.back(), '.') << text;

  probe::SeenMessageBox seen;
  std::thread closer([&seen] { seen = probe::CloseNextMessageBox(10000); });
  CurrentBackend().ReportStartUpFailure("tallivox: cannot create the window of FormMain");
  closer.join();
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
  const RECT frame = CurrentBackend().FrameMargins(style, 0);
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
