// The message queue: X events that other clients cause, turned into messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "harness/x_client.h"
#include "x11_window_support.h"

namespace x11_window_test {
namespace {

class Queue : public X11WindowTest {
 protected:
  void SendExpose(Window window, int count) {
    XEvent event{};
    event.xexpose.type = Expose;
    event.xexpose.window = window;
    event.xexpose.width = 10;
    event.xexpose.height = 10;
    event.xexpose.count = count;
    XSendEvent(other_, window, False, ExposureMask, &event);
  }
};

// That a close request reaches the procedure as WM_CLOSE is the contract suite's; here, that a
// client message of another kind is none, and that each request is queued for its own window.
TEST_F(Queue, OnlyTheWindowManagersDeleteMessageIsACloseRequest) {
  HWND window = Create(0, 0, 100, 100);
  HWND marker = Create(0, 0, 10, 10);
  // A client message of another kind is not a close request.
  XEvent other{};
  other.xclient.type = ClientMessage;
  other.xclient.window = Native(window);
  other.xclient.message_type = XInternAtom(other_, "_TALLIVOX_OTHER", False);
  other.xclient.format = 32;
  XSendEvent(other_, Native(window), False, NoEventMask, &other);
  SendCloseRequest(Native(window));

  std::vector<MSG> got = PumpPastMarker(marker);
  std::vector<MSG> closes = Only(got, WM_CLOSE);
  ASSERT_EQ(closes.size(), 2u);
  EXPECT_EQ(closes[0].hwnd, window);
  EXPECT_EQ(closes[1].hwnd, marker);
}

TEST_F(Queue, ExposuresBecomeOnePaintThatErasesFirst) {
  HWND window = Create(0, 0, 100, 100);
  HWND marker = Create(0, 0, 10, 10);
  for (int count : {3, 2, 1, 0, 0}) SendExpose(Native(window), count);
  XSync(other_, False);

  std::vector<MSG> paints = Only(PumpPastMarker(marker), WM_PAINT);
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(paints[0].hwnd, window);

  Deliveries().clear();
  backend_.DispatchMessage(&paints[0]);
  EXPECT_EQ(Deliveries(),
            (std::vector<Delivered>{
                {window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(backend_.GetDC(window)), 0},
                {window, WM_PAINT, 0, 0}}));
}

TEST_F(Queue, ShowingAWindowAsksForAPaint) {
  HWND window = Create(0, 0, 100, 100);
  backend_.ShowWindow(window, SW_SHOW);
  EXPECT_TRUE(PumpUntil([&](const std::vector<MSG>& got) {
    for (const MSG& msg : got)
      if (msg.hwnd == window && msg.message == WM_PAINT) return true;
    return false;
  }));
}

TEST_F(Queue, ResizeByAnotherClientBecomesWmSize) {
  HWND window = Create(0, 0, 200, 100, nullptr, WS_VISIBLE);
  // As a window manager or the user would: resized from outside, then only moved, then resized
  // again. A window manager carries the requests out in its own time, so the test waits for the
  // sizes instead of a marker.
  auto nextSizes = [&](int width, int height) {
    XResizeWindow(other_, Native(window), static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    XSync(other_, False);
    received_.clear();
    EXPECT_TRUE(
        PumpUntil([&](const std::vector<MSG>& got) { return !Only(got, WM_SIZE).empty(); }));
    return Only(received_, WM_SIZE);
  };
  std::vector<MSG> sizes = nextSizes(260, 140);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].hwnd, window);
  EXPECT_EQ(sizes[0].lParam, MakeLParam(260, 140));
  RECT rect{};
  backend_.GetClientRect(window, &rect);
  EXPECT_EQ(rect.right, 260);
  EXPECT_EQ(rect.bottom, 140);

  // The move in between brings no WM_SIZE of its own: the next one is the second resize's.
  XMoveWindow(other_, Native(window), 50, 60);
  sizes = nextSizes(300, 150);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].lParam, MakeLParam(300, 150));
}

TEST_F(Queue, PostedQuitComesBeforeServerEvents) {
  HWND window = Create(0, 0, 10, 10);
  SendCloseRequest(Native(window));
  backend_.PostQuitMessage(3);

  MSG first{};
  ASSERT_TRUE(backend_.PeekMessage(&first));
  EXPECT_EQ(first.hwnd, nullptr);
  EXPECT_EQ(first.message, WM_QUIT);
  EXPECT_EQ(first.wParam, 3u);
  EXPECT_TRUE(PumpUntil([&](const std::vector<MSG>& got) { return !Only(got, WM_CLOSE).empty(); }));
}

TEST_F(Queue, EventsOfDestroyedWindowsAreDropped) {
  HWND doomed = Create(0, 0, 10, 10);
  HWND marker = Create(0, 0, 10, 10);
  SendCloseRequest(Native(doomed));
  SendExpose(Native(doomed), 0);
  XSync(other_, False);
  backend_.DestroyWindow(doomed);
  for (const MSG& msg : PumpPastMarker(marker)) EXPECT_NE(msg.hwnd, doomed);
}

// A wait that returns at once on a queued message is the contract suite's; here, an event that
// another client sends while the queue is empty wakes the wait.
TEST_F(Queue, WaitMessageReturnsWhenAnotherClientsEventArrives) {
  HWND window = Create(0, 0, 10, 10);
  MSG msg{};
  while (backend_.PeekMessage(&msg)) {
  }
  const Window native = Native(window);
  std::thread sender([native] {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    x_client::SendCloseRequest(display, native);
    XCloseDisplay(display);
  });
  EXPECT_TRUE(backend_.WaitMessage());
  sender.join();
  ASSERT_TRUE(backend_.PeekMessage(&msg));
  EXPECT_EQ(msg.hwnd, window);
  EXPECT_EQ(msg.message, WM_CLOSE);
}

}  // namespace
}  // namespace x11_window_test

namespace x11_window_test {
namespace {

// A server that goes away (or kills our client) must end the program's loop with one WM_QUIT,
// not hang, spin or end the process; the box then shows nothing and writes nothing.
TEST(LostConnection, EndsTheLoopWithOneQuitAndLeavesTheTellingToTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::x11::X11Backend backend;
        platform::WindowCreateParams params;
        params.width = params.height = 10;
        HWND window = backend.CreateWindowEx(params);
        platform::x11::DeviceContext* dc = platform::x11::LiveDeviceContext(backend.GetDC(window));
        Display* other = XOpenDisplay(nullptr);
        if (dc == nullptr || other == nullptr) std::exit(2);
        XKillClient(other, dc->window);
        XSync(other, False);
        if (!backend.WaitMessage()) std::exit(3);  // the quit is ready at once
        MSG msg{};
        if (!backend.PeekMessage(&msg) || msg.message != WM_QUIT || msg.wParam == 0) std::exit(4);
        if (backend.PeekMessage(&msg) || backend.WaitMessage()) std::exit(5);  // only one
        std::string problem;
        if (backend.Ready(problem) || problem.find("lost") == std::string::npos) std::exit(6);
        ::SetLastError(6);
        if (backend.MessageBox(window, "after the server", "Tallivox", -1, -1) != IDOK)
          std::exit(7);
        if (::GetLastError() != 6) std::exit(8);
        if (!backend.DestroyWindow(window)) std::exit(9);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace x11_window_test
