// Windows on a real X server: creation, properties, device contexts, size, paint, destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "x11_window_support.h"
// After gtest, which the support header brings.
#include "harness/x_client.h"
#include "tests/x11/test_window.h"

namespace x11_window_test {
namespace {

using platform::x11::DeviceContext;
using platform::x11::LiveDeviceContext;

class Windows : public X11WindowTest {
 protected:
  Atom Intern(const char* name) { return XInternAtom(other_, name, False); }
  XWindowAttributes Attributes(HWND window) {
    SyncServer();
    XWindowAttributes attributes{};
    XGetWindowAttributes(other_, Native(window), &attributes);
    return attributes;
  }
};

struct CreateCase {
  const char* name;
  bool child;
  int width, height;
  unsigned nativeWidth, nativeHeight;
};

// The contract suite checks creation's messages on every backend; here, what X11 makes of them:
// the size sent during creation for a top-level window too, an empty window's, and the native one.
TEST_F(Windows, CreationMakesTheNativeWindowAndSendsItsSizeBeforeReturning) {
  const CreateCase cases[] = {
      {"top-level", false, 300, 200, 300, 200},
      {"child", true, 120, 80, 120, 80},
      {"empty child", true, 0, 0, 1, 1},  // X has no empty windows; the program sees 0 x 0
  };
  HWND parent = Create(10, 10, 400, 300);
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Deliveries().clear();
    HDC dcAtCreate = nullptr;
    RECT rectAtCreate{-1, -1, -1, -1};
    gOnMessage = [&](HWND window, UINT message, WPARAM, LPARAM) {
      if (message != WM_CREATE) return;
      dcAtCreate = backend_.GetDC(window);  // the control sets its pixel format here
      backend_.GetClientRect(window, &rectAtCreate);
    };
    HWND window = Create(5, 6, c.width, c.height, c.child ? parent : nullptr);
    gOnMessage = nullptr;
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(Deliveries(),
              (std::vector<Delivered>{{window, WM_CREATE, 0, 0},
                                      {window, WM_SIZE, 0, MakeLParam(c.width, c.height)}}));
    EXPECT_NE(dcAtCreate, nullptr);
    EXPECT_EQ(dcAtCreate, backend_.GetDC(window));
    EXPECT_EQ(rectAtCreate.right, c.width);
    EXPECT_EQ(rectAtCreate.bottom, c.height);

    EXPECT_EQ(x_client::Parent(other_, Native(window)),
              c.child ? Native(parent) : DefaultRootWindow(other_));
    XWindowAttributes attributes = Attributes(window);
    EXPECT_EQ(static_cast<unsigned>(attributes.width), c.nativeWidth);
    EXPECT_EQ(static_cast<unsigned>(attributes.height), c.nativeHeight);
    EXPECT_EQ(attributes.x, 5);
    EXPECT_EQ(attributes.y, 6);
    EXPECT_EQ(attributes.visual, DefaultVisual(other_, DefaultScreen(other_)));
    EXPECT_EQ(attributes.map_state, IsUnmapped);  // no WS_VISIBLE
    const long wanted = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                        PointerMotionMask | KeyPressMask | EnterWindowMask | LeaveWindowMask;
    EXPECT_EQ(attributes.all_event_masks & wanted, wanted);
  }
}

TEST_F(Windows, TopLevelCarriesTitleClassProtocolsAndPosition) {
  const std::string caption = "Z\u00e4hler \u2013 \u2713 window";
  HWND window = Create(70, 80, 320, 240, nullptr, 0, caption, "TTallivoxClass");
  Window native = Native(window);

  Atom type = 0;
  EXPECT_EQ(x_client::Property(other_, native, Intern("_NET_WM_NAME"), &type), caption);
  EXPECT_EQ(type, XInternAtom(other_, "UTF8_STRING", False));
  EXPECT_EQ(x_client::Property(other_, native, Intern("WM_NAME"), &type), caption);
  EXPECT_EQ(type, XInternAtom(other_, "UTF8_STRING", False));  // not Latin-1

  XClassHint classHint{};
  ASSERT_TRUE(XGetClassHint(other_, native, &classHint));
  EXPECT_STREQ(classHint.res_class, "TTallivoxClass");
  XFree(classHint.res_name);
  XFree(classHint.res_class);

  Atom* protocols = nullptr;
  int count = 0;
  ASSERT_TRUE(XGetWMProtocols(other_, native, &protocols, &count));
  std::vector<Atom> list(protocols, protocols + count);
  XFree(protocols);
  EXPECT_EQ(list, (std::vector<Atom>{XInternAtom(other_, "WM_DELETE_WINDOW", False),
                                     XInternAtom(other_, "_NET_WM_PING", False)}));

  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(other_, native, &hints, &supplied));
  EXPECT_TRUE(hints.flags & PPosition);  // the program's choice, not the user's
  EXPECT_EQ(hints.x, 70);
  EXPECT_EQ(hints.y, 80);

  ASSERT_TRUE(backend_.SetWindowText(window, "Tallivox. FPS: 60"));
  SyncServer();
  EXPECT_EQ(x_client::Property(other_, native, Intern("_NET_WM_NAME"), nullptr),
            "Tallivox. FPS: 60");
  EXPECT_EQ(x_client::Property(other_, native, Intern("WM_NAME"), &type), "Tallivox. FPS: 60");
  EXPECT_EQ(type, XA_STRING);

  // Children are not top-level windows: the window manager's protocols are not theirs.
  HWND child = Create(0, 0, 10, 10, window);
  EXPECT_FALSE(XGetWMProtocols(other_, Native(child), &protocols, &count) && count > 0);
}

TEST_F(Windows, VisibilityFollowsStyleAndShowWindow) {
  HWND shown = Create(20, 20, 100, 100, nullptr, WS_VISIBLE);
  // Mapped by the time CreateWindowEx returns, as seen by another client.
  EXPECT_EQ(Attributes(shown).map_state, IsViewable);
  HWND child = Create(5, 5, 30, 30, shown, WS_VISIBLE);
  EXPECT_EQ(Attributes(child).map_state, IsViewable);

  HWND hidden = Create(200, 20, 100, 100);
  HWND hiddenChild = Create(5, 5, 30, 30, hidden, WS_VISIBLE);
  EXPECT_EQ(Attributes(hiddenChild).map_state, IsUnviewable);  // mapped, parent is not

  EXPECT_FALSE(backend_.ShowWindow(hidden, SW_SHOWNORMAL));  // it was hidden
  EXPECT_EQ(Attributes(hidden).map_state, IsViewable);
  EXPECT_EQ(Attributes(hiddenChild).map_state, IsViewable);
  EXPECT_TRUE(backend_.ShowWindow(hidden, SW_SHOW));  // it was visible
  EXPECT_TRUE(backend_.ShowWindow(hidden, SW_HIDE));
  EXPECT_EQ(Attributes(hidden).map_state, IsUnmapped);
  EXPECT_FALSE(backend_.ShowWindow(hidden, SW_HIDE));
}

TEST_F(Windows, ShowingWaitsForAWindowManagerToMapTheWindow) {
  HWND window = Create(20, 20, 100, 100);
  const Window native = Native(window);
  if (x_client::WindowManagerRunning(other_)) {
    // The real one maps the window once it has framed it.
    backend_.ShowWindow(window, SW_SHOW);
    EXPECT_EQ(Attributes(window).map_state, IsViewable);
    return;
  }
  // A minimal window manager on a connection of its own: it takes over mapping of top-level
  // windows and maps ours only after a while.
  Display* manager = XOpenDisplay(nullptr);
  ASSERT_NE(manager, nullptr);
  XSelectInput(manager, DefaultRootWindow(manager), SubstructureRedirectMask);
  XSync(manager, False);
  std::thread managing([manager, native] {
    for (;;) {
      XEvent event;
      XNextEvent(manager, &event);
      if (event.type == MapRequest && event.xmaprequest.window == native) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    XMapWindow(manager, native);
    XSync(manager, False);
  });
  backend_.ShowWindow(window, SW_SHOW);
  const int stateOnReturn = Attributes(window).map_state;
  managing.join();
  XCloseDisplay(manager);
  EXPECT_EQ(stateOnReturn, IsViewable);
}

TEST_F(Windows, EachWindowOwnsOneRegisteredDeviceContext) {
  HWND a = Create(0, 0, 50, 50);
  HWND b = Create(0, 0, 50, 50, a);
  HDC dcA = backend_.GetDC(a);
  HDC dcB = backend_.GetDC(b);
  ASSERT_NE(dcA, nullptr);
  ASSERT_NE(dcB, nullptr);
  EXPECT_EQ(backend_.GetDC(a), dcA);
  EXPECT_NE(dcA, dcB);

  for (auto [window, dc] : {std::pair{a, dcA}, std::pair{b, dcB}}) {
    DeviceContext* live = LiveDeviceContext(dc);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->owner, window);
    EXPECT_TRUE(WindowExists(other_, live->window));
    EXPECT_EQ(live->visualId, XVisualIDFromVisual(DefaultVisual(other_, DefaultScreen(other_))));
    EXPECT_EQ(live->screen, DefaultScreen(other_));
    EXPECT_EQ(live->pixelFormat, 0);
  }
  EXPECT_EQ(backend_.ReleaseDC(a, dcA), 1);
  EXPECT_EQ(backend_.ReleaseDC(a, dcB), 0);  // not a's
  EXPECT_EQ(backend_.GetDC(a), dcA);         // releasing an own DC changes nothing

  ASSERT_TRUE(backend_.DestroyWindow(a));
  EXPECT_EQ(LiveDeviceContext(dcA), nullptr);
  EXPECT_EQ(LiveDeviceContext(dcB), nullptr);  // the child went with its parent
  ::SetLastError(0);
  EXPECT_EQ(backend_.GetDC(a), nullptr);
  EXPECT_EQ(::GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// The control sets its pixel format in WM_CREATE. A format of another visual than the window's
// gives the window a new native window of that visual; the program sees the same handle, device
// context and messages as before.
TEST_F(Windows, APixelFormatOfAnotherVisualKeepsHandlesAndMessages) {
  struct Case {
    const char* name;
    bool child;
    DWORD style;
  };
  const Case cases[] = {
      {"hidden top-level", false, 0},
      {"top-level shown at creation", false, WS_VISIBLE},
      {"child of a shown window", true, WS_VISIBLE},
  };
  HWND parent = Create(10, 10, 400, 300, nullptr, WS_VISIBLE);
  const PIXELFORMATDESCRIPTOR pfd = ControlPixelFormat();
  const VisualID defaultVisual = XVisualIDFromVisual(DefaultVisual(other_, DefaultScreen(other_)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Deliveries().clear();
    HDC dcAtCreate = nullptr;
    Window nativeAtCreate = 0;
    int format = 0;
    BOOL set = FALSE;
    gOnMessage = [&](HWND window, UINT message, WPARAM, LPARAM) {
      if (message != WM_CREATE) return;
      dcAtCreate = backend_.GetDC(window);
      nativeAtCreate = Native(window);
      format = backend_.ChoosePixelFormat(dcAtCreate, &pfd);
      set = backend_.SetPixelFormat(dcAtCreate, format, &pfd);
    };
    HWND window = Create(5, 6, 120, 80, c.child ? parent : nullptr, c.style, "pixel format");
    gOnMessage = nullptr;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(set) << "format " << format << ", last error " << ::GetLastError();

    EXPECT_EQ(Deliveries(), (std::vector<Delivered>{{window, WM_CREATE, 0, 0},
                                                    {window, WM_SIZE, 0, MakeLParam(120, 80)}}));
    EXPECT_EQ(backend_.GetDC(window), dcAtCreate);
    DeviceContext* live = LiveDeviceContext(dcAtCreate);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->pixelFormat, format);
    EXPECT_NE(live->visualId, defaultVisual)
        << "the default visual has depth and stencil buffers that the control does not ask for";

    const Window native = Native(window);
    EXPECT_NE(native, nativeAtCreate);
    SyncServer();
    EXPECT_FALSE(WindowExists(other_, nativeAtCreate)) << "the first native window is gone";
    XWindowAttributes attributes = Attributes(window);
    EXPECT_EQ(XVisualIDFromVisual(attributes.visual), live->visualId);
    EXPECT_EQ(attributes.width, 120);
    EXPECT_EQ(attributes.height, 80);
    EXPECT_EQ(attributes.map_state, c.style & WS_VISIBLE ? IsViewable : IsUnmapped);
    // The replacement carries the properties over: a top-level window's title (a child has none).
    EXPECT_EQ(x_client::Property(other_, native, Intern("WM_NAME"), nullptr),
              c.child ? "" : "pixel format");
    if (c.child || c.style == 0) {  // a window manager would have framed a shown top-level
      EXPECT_EQ(attributes.x, 5);
      EXPECT_EQ(attributes.y, 6);
      EXPECT_EQ(x_client::Parent(other_, native),
                c.child ? Native(parent) : DefaultRootWindow(other_));
    }

    // Events of the new native window reach the same handle.
    SendCloseRequest(native);
    EXPECT_TRUE(PumpUntil([window](const std::vector<MSG>& messages) {
      return std::any_of(messages.begin(), messages.end(), [window](const MSG& msg) {
        return msg.hwnd == window && msg.message == WM_CLOSE;
      });
    }));
    ASSERT_TRUE(backend_.DestroyWindow(window));
    SyncServer();
    EXPECT_FALSE(WindowExists(other_, native));
  }
}

// When MoveWindow sends WM_SIZE is the contract suite's; here, the native window follows, an
// empty size is still sent as 0 x 0, and the server's notifications add no WM_SIZE of their own.
TEST_F(Windows, MoveWindowMovesTheNativeWindowAndItsNotificationsAddNoSize) {
  HWND parent = Create(0, 0, 400, 300);
  HWND window = Create(10, 10, 100, 50, parent);
  struct Move {
    int x, y, width, height;
  } moves[] = {{30, 40, 100, 50}, {30, 40, 160, 90}, {0, 0, 160, 90}, {0, 0, 0, 0}};
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << m.x << "," << m.y << " " << m.width << "x" << m.height);
    Deliveries().clear();
    ASSERT_TRUE(backend_.MoveWindow(window, m.x, m.y, m.width, m.height));
    XWindowAttributes attributes = Attributes(window);
    EXPECT_EQ(attributes.x, m.x);
    EXPECT_EQ(attributes.y, m.y);
    // X has no empty windows; the program sees 0 x 0.
    EXPECT_EQ(attributes.width, std::max(m.width, 1));
    EXPECT_EQ(attributes.height, std::max(m.height, 1));
    if (m.width == 0) {
      EXPECT_EQ(Deliveries(), (std::vector<Delivered>{{window, WM_SIZE, 0, MakeLParam(0, 0)}}));
      RECT rect{-1, -1, -1, -1};
      ASSERT_TRUE(backend_.GetClientRect(window, &rect));
      EXPECT_EQ(rect.right, 0);
      EXPECT_EQ(rect.bottom, 0);
    }
  }
  Deliveries().clear();
  std::vector<MSG> queued = PumpPastMarker(parent);
  EXPECT_TRUE(Only(queued, WM_SIZE).empty());
}

// Synchronous painting is the contract suite's; erasing first, always, is this backend's choice.
TEST_F(Windows, RedrawErasesWithTheWindowsOwnDcThenPaints) {
  HWND window = Create(0, 0, 64, 64);
  Deliveries().clear();
  ASSERT_TRUE(backend_.RedrawWindow(window));
  EXPECT_EQ(Deliveries(),
            (std::vector<Delivered>{
                {window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(backend_.GetDC(window)), 0},
                {window, WM_PAINT, 0, 0}}));
}

// The contract suite checks the order on a window and its child; here, a deeper tree, and the
// native windows and device contexts that live until the last WM_DESTROY.
TEST_F(Windows, DestroyKeepsNativeWindowsAndDeviceContextsThroughEveryWmDestroy) {
  HWND top = Create(0, 0, 200, 200);
  HWND child = Create(0, 0, 100, 100, top);
  HWND grandchild = Create(0, 0, 50, 50, child);
  HWND second = Create(100, 0, 100, 100, top);
  std::vector<Window> natives;
  for (HWND window : {top, child, grandchild, second}) natives.push_back(Native(window));

  struct Seen {
    HWND window;
    bool nativeExists;
    bool dcLive;
  };
  std::vector<Seen> seen;
  gOnMessage = [&](HWND window, UINT message, WPARAM, LPARAM) {
    if (message != WM_DESTROY) return;
    SyncServer();
    DeviceContext* dc = LiveDeviceContext(backend_.GetDC(window));
    seen.push_back(Seen{window, dc != nullptr && WindowExists(other_, dc->window), dc != nullptr});
  };
  ASSERT_TRUE(backend_.DestroyWindow(top));
  gOnMessage = nullptr;

  ASSERT_EQ(seen.size(), 4u);
  const HWND order[] = {top, child, grandchild, second};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].window, order[i]);
    EXPECT_TRUE(seen[i].dcLive);
    EXPECT_TRUE(seen[i].nativeExists);
  }
  for (Window native : natives) EXPECT_FALSE(WindowExists(other_, native));
}

// Calls on a destroyed window are the contract suite's; destroying again from a WM_DESTROY
// handler while the destruction runs is this backend's own leniency.
TEST_F(Windows, DestroyingAgainFromWmDestroyIsHarmless) {
  HWND top = Create(0, 0, 100, 100);
  HWND child = Create(0, 0, 50, 50, top);
  gOnMessage = [&](HWND window, UINT message, WPARAM, LPARAM) {
    if (message != WM_DESTROY) return;
    // A handler that destroys its own window, or its parent, during the destruction.
    EXPECT_TRUE(backend_.DestroyWindow(window));
    if (window == child) {
      EXPECT_TRUE(backend_.DestroyWindow(top));
    }
  };
  ASSERT_TRUE(backend_.DestroyWindow(top));
  gOnMessage = nullptr;
  std::size_t destroys = 0;
  for (const Delivered& d : Deliveries()) destroys += d.message == WM_DESTROY;
  EXPECT_EQ(destroys, 2u);  // one each, no repeats
  EXPECT_EQ(backend_.GetDC(child), nullptr);
}

TEST_F(Windows, ScreenSizeIsTheDefaultScreens) {
  int width = 0, height = 0;
  backend_.GetScreenSize(&width, &height);
  EXPECT_EQ(width, DisplayWidth(other_, DefaultScreen(other_)));
  EXPECT_EQ(height, DisplayHeight(other_, DefaultScreen(other_)));
}

}  // namespace
}  // namespace x11_window_test
