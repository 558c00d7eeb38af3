// Real pointer and keyboard input, injected through the server's test extension by xdotool.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "x11_window_support.h"

namespace x11_window_test {
namespace {

class Input : public X11WindowTest {
 protected:
  void SetUp() override {
    X11WindowTest::SetUp();
    if (HasFatalFailure()) return;
    // A visible top-level window with a child, like the main form and its control.
    top_ = Create(40, 50, 300, 200, nullptr, WS_VISIBLE);
    child_ = Create(30, 20, 150, 100, top_, WS_VISIBLE);
    marker_ = Create(400, 400, 10, 10);
  }

  // Screen position of a point in the child's client area.
  std::pair<int, int> OnScreen(HWND window, int x, int y) {
    int rootX = 0, rootY = 0;
    Window unused = 0;
    XTranslateCoordinates(other_, Native(window), DefaultRootWindow(other_), x, y, &rootX, &rootY,
                          &unused);
    return {rootX, rootY};
  }

  void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    ASSERT_EQ(RunProgram(args), 0) << "xdotool " << args[1];
  }

  void MoveTo(HWND window, int x, int y) {
    auto [rootX, rootY] = OnScreen(window, x, y);
    Xdotool({"mousemove", "--sync", std::to_string(rootX), std::to_string(rootY)});
  }

  // Everything the input caused, collected past a marker sent afterwards.
  std::vector<MSG> Collect() { return PumpPastMarker(marker_); }

  HWND top_ = nullptr;
  HWND child_ = nullptr;
  HWND marker_ = nullptr;
};

const MSG* Find(const std::vector<MSG>& got, HWND window, UINT message) {
  auto found = std::find_if(got.begin(), got.end(), [&](const MSG& msg) {
    return msg.hwnd == window && msg.message == message;
  });
  return found != got.end() ? &*found : nullptr;
}

TEST_F(Input, ButtonsArriveAsTheirMessagesAtClientCoordinates) {
  struct Case {
    const char* button;
    const char* modifier;  // held during the click, or nullptr
    UINT down, up;
    WPARAM downFlags;
  } cases[] = {
      {"1", nullptr, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
      {"2", nullptr, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON},
      {"3", nullptr, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
      {"1", "shift", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON | MK_SHIFT},
      {"3", "ctrl", WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON | MK_CONTROL},
  };
  MoveTo(child_, 12, 34);
  std::vector<MSG> moved = Collect();
  const MSG* move = Find(moved, child_, WM_MOUSEMOVE);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->lParam, MakeLParam(12, 34));
  EXPECT_EQ(move->wParam, 0u);

  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "button " << c.button << " " << (c.modifier ? c.modifier : ""));
    if (c.modifier != nullptr)
      Xdotool({"keydown", c.modifier, "click", c.button, "keyup", c.modifier});
    else
      Xdotool({"click", c.button});
    std::vector<MSG> got = Collect();
    const MSG* down = Find(got, child_, c.down);
    const MSG* up = Find(got, child_, c.up);
    ASSERT_NE(down, nullptr);
    ASSERT_NE(up, nullptr);
    EXPECT_LT(down, up);
    EXPECT_EQ(down->lParam, MakeLParam(12, 34));
    EXPECT_EQ(up->lParam, MakeLParam(12, 34));
    EXPECT_EQ(down->wParam, c.downFlags);
    EXPECT_EQ(up->wParam, c.downFlags & ~(MK_LBUTTON | MK_MBUTTON | MK_RBUTTON));
    EXPECT_EQ(Find(got, top_, c.down), nullptr);  // the child's, not its parent's
  }
}

TEST_F(Input, WheelTurnsGiveSignedDeltasAtScreenCoordinates) {
  MoveTo(child_, 20, 25);
  auto [rootX, rootY] = OnScreen(child_, 20, 25);
  for (auto [button, delta] : {std::pair{"4", 120}, std::pair{"5", -120}}) {
    SCOPED_TRACE(button);
    Xdotool({"click", button});
    std::vector<MSG> wheels = Only(Collect(), WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 1u);  // the release of a wheel "button" is no message
    EXPECT_EQ(wheels[0].hwnd, child_);
    EXPECT_EQ(static_cast<std::int16_t>(wheels[0].wParam >> 16), delta);
    EXPECT_EQ(wheels[0].wParam & 0xFFFF, 0u);
    EXPECT_EQ(wheels[0].lParam, MakeLParam(rootX, rootY));
  }
}

TEST_F(Input, DraggingOutLeftOrAboveGivesNegativeCoordinates) {
  MoveTo(child_, 5, 5);
  Xdotool({"mousedown", "1"});
  MoveTo(child_, -7, -9);  // over the parent, but the press keeps the pointer with the child
  Xdotool({"mouseup", "1"});
  std::vector<MSG> got = Collect();
  std::vector<MSG> moves = Only(got, WM_MOUSEMOVE);
  ASSERT_FALSE(moves.empty());
  const MSG& last = moves.back();
  EXPECT_EQ(last.hwnd, child_);
  EXPECT_EQ(LowWordSigned(last.lParam), -7);
  EXPECT_EQ(HighWordSigned(last.lParam), -9);
  EXPECT_EQ(last.wParam, MK_LBUTTON);
  const MSG* up = Find(got, child_, WM_LBUTTONUP);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(LowWordSigned(up->lParam), -7);
  EXPECT_EQ(HighWordSigned(up->lParam), -9);
}

TEST_F(Input, LeavingAWindowSendsMouseLeave) {
  MoveTo(child_, 10, 10);
  Collect();
  MoveTo(top_, 250, 180);  // out of the child, still over the parent
  std::vector<MSG> got = Collect();
  EXPECT_NE(Find(got, child_, WM_MOUSELEAVE), nullptr);
  EXPECT_EQ(Find(got, top_, WM_MOUSELEAVE), nullptr);
  const MSG* move = Find(got, top_, WM_MOUSEMOVE);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->lParam, MakeLParam(250, 180));
}

TEST_F(Input, KeysGiveVirtualKeyCodes) {
  // Keys go to the pointer's window when it is inside the focus window: keep it outside.
  Xdotool({"mousemove", "--sync", "1000", "1000"});
  XSetInputFocus(other_, Native(top_), RevertToParent, CurrentTime);
  XSync(other_, False);
  Xdotool({"key", "Return", "Escape", "space", "a", "F5"});
  std::vector<MSG> keys = Only(Collect(), WM_KEYDOWN);
  std::vector<WPARAM> codes;
  for (const MSG& msg : keys) {
    EXPECT_EQ(msg.hwnd, top_);
    codes.push_back(msg.wParam);
  }
  // F5 has no code here and is skipped.
  EXPECT_EQ(codes, (std::vector<WPARAM>{VK_RETURN, VK_ESCAPE, VK_SPACE, 'A'}));
}

}  // namespace
}  // namespace x11_window_test
