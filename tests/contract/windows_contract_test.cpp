// The windows, queue and message-box contracts of backend.h, run against every backend whose
// factory is linked into this program. Only the messages a contract names are compared: a real
// window system sends more of its own around them (Windows: WM_NCCREATE, WM_MOVE, ...).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "backend_under_test.h"
#include "platform/windows_api.h"
#include "test_windows.h"

namespace {

struct Delivered {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

std::vector<Delivered> gDelivered;
std::function<void(const Delivered&)> gWhileHandling;
// What the windows answer to WM_MOUSEWHEEL: 0 takes it, nonzero leaves it to the default.
LRESULT gWheelAnswer = 0;

LRESULT Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  gDelivered.push_back({window, message, wParam, lParam});
  if (gWhileHandling) gWhileHandling(gDelivered.back());
  if (message == WM_MOUSEWHEEL) return gWheelAnswer;
  return message == WM_ERASEBKGND ? 1 : 0;
}

int Count(HWND window, UINT message) {
  return static_cast<int>(
      std::count_if(gDelivered.begin(), gDelivered.end(),
                    [&](const Delivered& d) { return d.hwnd == window && d.message == message; }));
}

// The messages the contracts name (or only those in `only`), as "first WM_..." or
// "second WM_..." (by window), with the size that WM_SIZE carries; every other message is left
// out.
std::vector<std::string> Named(HWND first, HWND second = nullptr,
                               std::initializer_list<UINT> only = {}) {
  const std::pair<UINT, const char*> named[] = {
      {WM_CREATE, "WM_CREATE"}, {WM_SIZE, "WM_SIZE"},       {WM_ERASEBKGND, "WM_ERASEBKGND"},
      {WM_PAINT, "WM_PAINT"},   {WM_DESTROY, "WM_DESTROY"}, {WM_CLOSE, "WM_CLOSE"},
  };
  std::vector<std::string> seen;
  for (const Delivered& d : gDelivered) {
    for (const auto& [message, name] : named) {
      if (d.message != message) continue;
      if (only.size() != 0 && std::find(only.begin(), only.end(), message) == only.end()) continue;
      std::string text = d.hwnd == first ? "first " : d.hwnd == second ? "second " : "other ";
      text += name;
      if (message == WM_SIZE)
        text += " " + std::to_string(LowWordSigned(static_cast<std::uintptr_t>(d.lParam))) + "x" +
                std::to_string(HighWordSigned(static_cast<std::uintptr_t>(d.lParam)));
      seen.push_back(text);
    }
  }
  return seen;
}

std::string Joined(const std::vector<std::string>& seen) {
  std::string text = "seen:";
  for (const std::string& one : seen) text += " [" + one + "]";
  return text;
}

class BackendContract : public ::testing::TestWithParam<contract::Factory> {
 protected:
  void SetUp() override {
    gDelivered.clear();
    gWhileHandling = nullptr;
    gWheelAnswer = 0;
    under_ = GetParam().make();
    windows_.emplace(Backend());
  }
  void TearDown() override {
    gWhileHandling = nullptr;
    windows_.reset();
    under_->Finish();
    under_.reset();
  }

  platform::Backend& Backend() { return under_->Backend(); }
  test_support::TestWindows& Windows() { return *windows_; }

  HWND Create(int x, int y, int width, int height, HWND parent = nullptr) {
    platform::WindowCreateParams params =
        test_support::TestWindows::Params(x, y, width, height, parent, &Record);
    if (parent != nullptr) params.style |= WS_VISIBLE;
    params.caption = "contract";
    params.className = "TContract";
    return Windows().Make(params);
  }

  bool Exists(HWND window) {
    RECT rect{};
    return Backend().GetClientRect(window, &rect) != FALSE;
  }

  std::unique_ptr<contract::BackendUnderTest> under_;
  std::optional<test_support::TestWindows> windows_;
};

// A top-level window may get its first WM_SIZE as late as its first ShowWindow: Windows sends an
// overlapped window's first WM_SIZE from there, not from CreateWindowEx. Every window gets
// WM_CREATE, and a child (the OpenGL control) its first WM_SIZE too, before creation returns.
TEST_P(BackendContract, CreationSendsCreateThenSizeWithTheClientSize) {
  HWND created = nullptr;
  gWhileHandling = [&](const Delivered& d) {
    if (d.message == WM_CREATE) created = d.hwnd;
  };
  HWND top = Create(0, 0, 240, 160);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(created, top) << "WM_CREATE carries the handle CreateWindowEx returns";
  const std::vector<std::string> createOnly = {"first WM_CREATE"};
  const std::vector<std::string> createAndSize = {"first WM_CREATE", "first WM_SIZE 240x160"};
  const std::vector<std::string> whileCreating = Named(top);
  EXPECT_TRUE(whileCreating == createOnly || whileCreating == createAndSize)
      << Joined(whileCreating);
  Backend().ShowWindow(top, SW_SHOW);
  // Showing may erase too (Windows does); only creation and size are this test's.
  EXPECT_EQ(Named(top, nullptr, {WM_CREATE, WM_SIZE}), createAndSize)
      << "one WM_SIZE with the client size by the end of the first ShowWindow";

  gDelivered.clear();
  HWND child = Create(10, 20, 100, 50, top);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(Named(child, top),
            (std::vector<std::string>{"first WM_CREATE", "first WM_SIZE 100x50"}));

  for (const auto& [window, width, height] :
       {std::tuple{top, 240, 160}, std::tuple{child, 100, 50}}) {
    RECT rect{};
    ASSERT_TRUE(Backend().GetClientRect(window, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, width);
    EXPECT_EQ(rect.bottom, height);
  }
}

// RedrawWindow, and the dispatch of a paint taken from the queue, paint a shown window before
// they return. Erasing first is the backend's choice, with the window's own device context:
// X11 and the fake erase; Windows erases only where the update region asks for it (an exposure,
// a resize), and RedrawWindow(RDW_INVALIDATE | RDW_UPDATENOW) does not ask.
TEST_P(BackendContract, RepaintIsSynchronousAndAnyEraseComesFirst) {
  HWND top = Create(0, 0, 120, 80);
  ASSERT_NE(top, nullptr);
  Backend().ShowWindow(top, SW_SHOW);
  ASSERT_TRUE(Windows().Settle()) << "the queue never goes quiet: a paint that is never validated?";
  const HDC dc = Backend().GetDC(top);
  ASSERT_NE(dc, nullptr);
  const std::vector<std::string> paint = {"first WM_PAINT"};
  const std::vector<std::string> eraseAndPaint = {"first WM_ERASEBKGND", "first WM_PAINT"};
  const struct {
    const char* how;
    std::function<void()> paint;
  } ways[] = {
      {"RedrawWindow", [&] { EXPECT_TRUE(Backend().RedrawWindow(top)); }},
      {"DispatchMessage(WM_PAINT)",
       [&] {
         MSG msg{};
         msg.hwnd = top;
         msg.message = WM_PAINT;
         Backend().DispatchMessage(&msg);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    gDelivered.clear();
    way.paint();
    const std::vector<std::string> seen = Named(top);
    EXPECT_TRUE(seen == paint || seen == eraseAndPaint) << Joined(seen);
    for (const Delivered& d : gDelivered) {
      if (d.message == WM_ERASEBKGND) {
        EXPECT_EQ(d.wParam, reinterpret_cast<WPARAM>(dc));
      }
    }
    // The paint validated the window: no WM_PAINT for it is left to come.
    gDelivered.clear();
    EXPECT_TRUE(Windows().Drain());
    EXPECT_EQ(Count(top, WM_PAINT), 0) << way.how;
  }
  Backend().ReleaseDC(top, dc);
}

TEST_P(BackendContract, DestroySendsDestroyParentFirstWhileEverythingStillExists) {
  HWND top = Create(0, 0, 200, 100);
  HWND child = Create(5, 5, 50, 40, top);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(child, nullptr);
  gDelivered.clear();
  std::vector<bool> bothExisted;
  gWhileHandling = [&](const Delivered& d) {
    if (d.message == WM_DESTROY) bothExisted.push_back(Exists(top) && Exists(child));
  };

  EXPECT_TRUE(Backend().DestroyWindow(top));

  EXPECT_EQ(Named(top, child), (std::vector<std::string>{"first WM_DESTROY", "second WM_DESTROY"}));
  EXPECT_EQ(bothExisted, (std::vector<bool>{true, true}));
  for (HWND gone : {top, child}) {
    ::SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(Exists(gone));
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  }
}

// A handle that is no live window: every call on it fails with ERROR_INVALID_WINDOW_HANDLE and
// sends nothing; destroying it a second time fails.
TEST_P(BackendContract, CallsOnADestroyedWindowFailWithInvalidHandle) {
  HWND gone = Create(0, 0, 10, 10);
  ASSERT_NE(gone, nullptr);
  ASSERT_TRUE(Backend().DestroyWindow(gone));
  RECT rect{};
  EXPECT_FALSE(Backend().DestroyWindow(gone)) << "destroying twice";
  // Windows answers both with ERROR_INVALID_WINDOW_HANDLE; Wine does not (see the factory).
  const std::vector<std::pair<const char*, std::function<bool()>>> windowsOnly = {
      {"DestroyWindow", [&] { return Backend().DestroyWindow(gone) == FALSE; }},
      {"ShowWindow", [&] { return Backend().ShowWindow(gone, SW_SHOW) == FALSE; }},
  };
  const std::pair<const char*, std::function<bool()>> calls[] = {
      {"SetWindowText", [&] { return Backend().SetWindowText(gone, "x") == FALSE; }},
      {"GetClientRect", [&] { return Backend().GetClientRect(gone, &rect) == FALSE; }},
      {"MoveWindow", [&] { return Backend().MoveWindow(gone, 0, 0, 5, 5) == FALSE; }},
      {"RedrawWindow", [&] { return Backend().RedrawWindow(gone) == FALSE; }},
      {"GetDC", [&] { return Backend().GetDC(gone) == nullptr; }},
      {"SendMessage", [&] { return Backend().SendMessage(gone, WM_CLOSE, 0, 0) == 0; }},
      {"CreateWindowEx with it as parent",
       [&] {
         platform::WindowCreateParams params =
             test_support::TestWindows::Params(0, 0, 10, 10, gone, &Record);
         params.className = "TContract";
         return Windows().Make(params) == nullptr;
       }},
  };
  std::vector<std::pair<const char*, std::function<bool()>>> checked(std::begin(calls),
                                                                     std::end(calls));
  if (under_->DeadHandleErrorsAsWindows())
    checked.insert(checked.end(), windowsOnly.begin(), windowsOnly.end());
  gDelivered.clear();
  for (const auto& [name, call] : checked) {
    SCOPED_TRACE(name);
    ::SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(call());
    EXPECT_EQ(::GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  }
  EXPECT_TRUE(gDelivered.empty());
}

TEST_P(BackendContract, MoveWindowSetsTheClientSizeAndSendsSizeOnlyWhenItChanges) {
  HWND top = Create(0, 0, 240, 160);
  ASSERT_NE(top, nullptr);
  const struct {
    int x, y, width, height;
    std::vector<std::string> sent;
  } moves[] = {
      {30, 40, 240, 160, {}},
      {30, 40, 300, 200, {"first WM_SIZE 300x200"}},
      {0, 0, 300, 200, {}},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(std::to_string(move.width) + "x" + std::to_string(move.height));
    gDelivered.clear();
    EXPECT_TRUE(Backend().MoveWindow(top, move.x, move.y, move.width, move.height));
    EXPECT_EQ(Named(top), move.sent);
    RECT rect{};
    ASSERT_TRUE(Backend().GetClientRect(top, &rect));
    EXPECT_EQ(rect.right - rect.left, move.width);
    EXPECT_EQ(rect.bottom - rect.top, move.height);
  }
}

// The close request is the window system's; the backend only hands it on through the queue.
// X11 and the fake queue WM_CLOSE itself; Windows queues WM_SYSCOMMAND, whose default handling
// sends WM_CLOSE, so the test looks at what dispatching delivers. The window is shown, as one the
// user closes is (on Wayland a hidden window is nothing the compositor could close).
TEST_P(BackendContract, QueueHandsOnTheCloseRequestAndQuitWithoutClosingAnything) {
  if (!under_->ActsAsTheUser()) GTEST_SKIP() << "the test cannot be the user here";
  HWND top = Create(0, 0, 160, 120);
  ASSERT_NE(top, nullptr);
  Backend().ShowWindow(top, SW_SHOW);
  ASSERT_TRUE(Windows().Settle());
  MSG msg{};
  EXPECT_FALSE(Backend().PeekMessage(&msg)) << "an empty queue answers at once";

  gDelivered.clear();
  under_->RequestClose(top);
  EXPECT_TRUE(Windows().PumpUntil([&] { return Count(top, WM_CLOSE) > 0; }));
  EXPECT_EQ(Named(top, nullptr, {WM_CLOSE, WM_DESTROY}),
            std::vector<std::string>{"first WM_CLOSE"});
  EXPECT_TRUE(Exists(top)) << "closing is the program's decision";

  Backend().PostQuitMessage(3);
  ASSERT_TRUE(Backend().WaitMessage()) << "returns at once: a message is there";
  bool quit = false;
  for (int taken = 0; !quit && taken < 1000 && Backend().PeekMessage(&msg); ++taken)
    quit = msg.message == WM_QUIT;
  ASSERT_TRUE(quit);
  EXPECT_EQ(msg.wParam, 3u);
}

// The pointer as the framework's enter, leave and click events stand on it (X11 gives this by
// itself; Windows when the backend tracks the leave and captures the press): each visit of the
// pointer ends in one WM_MOUSELEAVE, and the window that took a press gets the release even
// outside it, and nothing more after that.
TEST_P(BackendContract, EveryVisitEndsInALeaveAndAPressHoldsThePointerUntilTheRelease) {
  if (!under_->ActsAsTheUser()) GTEST_SKIP() << "the test cannot be the user here";
  HWND top = Create(40, 40, 160, 120);
  ASSERT_NE(top, nullptr);
  Backend().ShowWindow(top, SW_SHOW);
  ASSERT_TRUE(Windows().Drain());
  const POINT inside{80, 60};
  const POINT outside{560, 460};  // far from the window, on the screen
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE("visit " + std::to_string(visit));
    gDelivered.clear();
    under_->MovePointer(top, inside.x, inside.y);
    ASSERT_TRUE(Windows().PumpUntil([&] { return Count(top, WM_MOUSEMOVE) > 0; }))
        << "no move inside";
    EXPECT_EQ(Count(top, WM_MOUSELEAVE), 0);
    under_->MovePointer(top, outside.x, outside.y);
    EXPECT_TRUE(Windows().PumpUntil([&] { return Count(top, WM_MOUSELEAVE) > 0; })) << "no leave";
    Windows().PumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(Count(top, WM_MOUSELEAVE), 1);
  }

  gDelivered.clear();
  under_->MovePointer(top, inside.x, inside.y);
  ASSERT_TRUE(Windows().PumpUntil([&] { return Count(top, WM_MOUSEMOVE) > 0; }));
  under_->LeftButton(true);
  ASSERT_TRUE(Windows().PumpUntil([&] { return Count(top, WM_LBUTTONDOWN) > 0; })) << "no press";
  under_->MovePointer(top, outside.x, outside.y);
  under_->LeftButton(false);
  ASSERT_TRUE(Windows().PumpUntil([&] { return Count(top, WM_LBUTTONUP) > 0; }))
      << "the release outside went elsewhere";
  for (const Delivered& d : gDelivered) {
    if (d.hwnd == top && d.message == WM_LBUTTONUP) {
      EXPECT_EQ(LowWordSigned(static_cast<std::uintptr_t>(d.lParam)), outside.x);
      EXPECT_EQ(HighWordSigned(static_cast<std::uintptr_t>(d.lParam)), outside.y);
    }
  }
  gDelivered.clear();
  under_->MovePointer(top, outside.x + 20, outside.y + 20);
  Windows().PumpUntil([] { return false; }, 0.3);
  EXPECT_EQ(Count(top, WM_MOUSEMOVE), 0) << "the capture ended with the release";
  EXPECT_EQ(Count(top, WM_LBUTTONUP), 0);
}

// A wheel message the window leaves to the default handling (answers nonzero) goes on to its
// parent, which may scroll; one it takes (answers 0) stops there.
TEST_P(BackendContract, AWheelTheChildDoesNotTakeGoesOnToItsParent) {
  HWND top = Create(0, 0, 200, 100);
  HWND child = Create(5, 5, 50, 40, top);
  ASSERT_NE(child, nullptr);
  for (const bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "taken" : "left to the default");
    gWheelAnswer = taken ? 0 : 1;
    gDelivered.clear();
    MSG wheel{};
    wheel.hwnd = child;
    wheel.message = WM_MOUSEWHEEL;
    wheel.wParam = MakeWParam(0, -120);
    wheel.lParam = MakeLParam(20, 20);
    Backend().DispatchMessage(&wheel);
    EXPECT_EQ(Count(child, WM_MOUSEWHEEL), 1);
    EXPECT_EQ(Count(top, WM_MOUSEWHEEL), taken ? 0 : 1);
  }
}

TEST_P(BackendContract, MessageBoxKeepsTheLastErrorCode) {
  if (!under_->ActsAsTheUser()) GTEST_SKIP() << "the test cannot be the user here";
  HWND owner = Create(0, 0, 160, 120);
  ASSERT_NE(owner, nullptr);
  for (DWORD code : {ERROR_INVALID_PIXEL_FORMAT, ERROR_SUCCESS, ERROR_INVALID_WINDOW_HANDLE}) {
    SCOPED_TRACE(code);
    under_->DismissNextBox("Contract box");
    ::SetLastError(code);
    EXPECT_EQ(Backend().MessageBox(owner, "SetPixelFormat failed.", "Contract box", -1, -1), IDOK);
    EXPECT_EQ(::GetLastError(), code);
    under_->Finish();
  }
}

// A form made but not yet shown (a start-up failure's box comes then) owns no box: the box would
// go out of sight with it. Once the form is shown it owns the boxes of its children too.
TEST_P(BackendContract, MessageBoxIsOwnedOnlyByAShownWindow) {
  if (!under_->ActsAsTheUser()) GTEST_SKIP() << "the test cannot be the user here";
  HWND form = Create(0, 0, 160, 120);
  ASSERT_NE(form, nullptr);
  HWND child = Create(5, 5, 50, 40, form);
  ASSERT_NE(child, nullptr);
  struct Step {
    const char* name;
    bool shown;
    HWND asked;
    HWND owner;
  } steps[] = {
      {"hidden form", false, form, nullptr},
      {"child of the hidden form", false, child, nullptr},
      {"shown form", true, form, form},
      {"child of the shown form", true, child, form},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.shown) Backend().ShowWindow(form, SW_SHOW);
    under_->DismissNextBox("Contract owner box");
    EXPECT_EQ(
        Backend().MessageBox(step.asked, "ChoosePixelFormat failed.", "Contract owner box", -1, -1),
        IDOK);
    under_->Finish();
    if (under_->TellsBoxOwner()) {
      EXPECT_TRUE(under_->LastBoxOwnedBy(step.owner));
    }
  }
  if (!under_->TellsBoxOwner())
    GTEST_SKIP() << "the boxes came and went, but this system does not tell who owned them";
}

TEST_P(BackendContract, MessageBoxEndsUnseenOnAQueuedQuitAndLeavesItQueued) {
  if (!under_->BoxEndsOnQueuedQuit()) GTEST_SKIP() << "this system's box waits for the user";
  HWND owner = Create(0, 0, 160, 120);
  ASSERT_NE(owner, nullptr);
  Backend().PostQuitMessage(4);
  EXPECT_EQ(Backend().MessageBox(owner, "Never seen.", "Contract box", -1, -1), 0);
  MSG msg{};
  bool quit = false;
  for (int taken = 0; taken < 1000 && !quit && Backend().PeekMessage(&msg); ++taken)
    quit = msg.message == WM_QUIT;
  ASSERT_TRUE(quit) << "the box posts the WM_QUIT again for the loop outside it";
  EXPECT_EQ(msg.wParam, 4u);
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendContract, ::testing::ValuesIn(contract::Factories()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
