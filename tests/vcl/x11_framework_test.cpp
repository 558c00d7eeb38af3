// The framework on the real X11 backend under Xvfb: a form built from its resource shows with
// its child control, mouse presses reach the control, and a close request ends Run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "tests/vcl/vcl_support.h"

// Xlib's macros (None, Status, True, ...) would clash with the headers above: it comes last.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "harness/x_client.h"
#include "watchdog.h"
// clang-format on

namespace {

const char* const kForm = R"(object Main: TTestForm
  Caption = 'Framework on X: café'
  ClientWidth = 604
  ClientHeight = 422
  Position = poDesktopCenter
  object Probe1: TProbe
    Align = alClient
  end
  object Events1: TApplicationEvents
  end
end
)";

// A second connection that looks at our windows as a window manager would.
class FrameworkOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetBackend(nullptr);
    Observer = XOpenDisplay(nullptr);
    ASSERT_NE(Observer, nullptr) << "no X display";
    gLog.clear();
    FrameworkStartUp();
    RegisterClass<TProbe>("TProbe");
  }
  void TearDown() override {
    FrameworkShutDown();
    if (Observer != nullptr) XCloseDisplay(Observer);
  }

  std::vector<Window> Children(Window Parent) { return x_client::Children(Observer, Parent); }

  // The top-level window whose class is ClassName; 0 when there is none.
  Window TopLevel(const std::string& ClassName) {
    XSync(Observer, False);
    return x_client::FindWindow(Observer, [&](Window Each) {
      XClassHint Hint{};
      if (XGetClassHint(Observer, Each, &Hint) == 0) return false;
      bool Match = Hint.res_class != nullptr && ClassName == Hint.res_class;
      XFree(Hint.res_name);
      XFree(Hint.res_class);
      return Match;
    });
  }

  Display* Observer = nullptr;
};

TEST_F(FrameworkOnX, FormWithAChildShowsTakesAPressAndEndsRunOnACloseRequest) {
  gResource = kForm;
  Application->Title = "TallivoxFrameworkTest";
  TTestForm* Form = nullptr;
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  TProbe* Probe = Form->Probe1;

  Probe->OnMouseDown = [](TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    gLog.push_back("down " + std::to_string(Button) + " " + std::to_string(Shift.Bits()) + " " +
                   std::to_string(X) + "," + std::to_string(Y));
  };
  // The child's window is made before the form's appears: the form is never seen without it.
  int FormMapStateAtChildCreate = -1;
  Probe->AtCreate = [&] {
    Window Top = TopLevel("TallivoxFrameworkTest");
    XWindowAttributes Attributes{};
    if (Top != 0 && XGetWindowAttributes(Observer, Top, &Attributes) != 0)
      FormMapStateAtChildCreate = Attributes.map_state;
  };
  Window Shown = 0;
  int Idles = 0;
  // Should the close request never end Run, the loop waits for good: the watchdog then wakes it
  // with an event of no meaning, from a connection of its own, and the idle handler ends it.
  std::atomic<Window> WakeTarget{0};
  test_support::Watchdog Watchdog(
      "the close request to end Run", std::chrono::seconds(30), [&WakeTarget] {
        Display* Own = XOpenDisplay(nullptr);
        if (Own == nullptr) return;
        XEvent Wake{};
        Wake.xclient.type = ClientMessage;
        Wake.xclient.window = WakeTarget;
        Wake.xclient.message_type = XInternAtom(Own, "TALLIVOX_TEST_WAKE", False);
        Wake.xclient.format = 32;
        if (WakeTarget != 0) XSendEvent(Own, WakeTarget, False, NoEventMask, &Wake);
        XSync(Own, False);
        XCloseDisplay(Own);
      });
  // Done stays True, so the loop waits for the messages sent in the first pass.
  Form->Events1->OnIdle = [&](TObject*, bool&) {
    ++Idles;
    if (Watchdog.SteppedIn()) {
      Application->Terminate();
      return;
    }
    if (Idles > 1) return;
    Shown = TopLevel("TallivoxFrameworkTest");
    WakeTarget = Shown;
    if (Shown == 0) {
      ADD_FAILURE() << "the form's window is not on the screen";
      Application->Terminate();
      return;
    }
    std::vector<Window> Inside = Children(Shown);
    if (Inside.size() != 1) {
      ADD_FAILURE() << "the form's window holds " << Inside.size() << " windows";
      Application->Terminate();
      return;
    }
    x_client::SendButtonEvent(Observer, Inside[0], ButtonPress, Button3, 30, 40, ShiftMask);
    XFlush(Observer);

    x_client::SendCloseRequest(Observer, Shown);
  };

  Application->Run();
  Watchdog.Stop();
  EXPECT_EQ(FormMapStateAtChildCreate, IsUnmapped);
  EXPECT_TRUE(Application->Terminated());
  ASSERT_NE(Shown, 0u);

  // Shown where the form says, with the child filling it.
  XWindowAttributes Attributes{};
  ASSERT_NE(XGetWindowAttributes(Observer, Shown, &Attributes), 0);
  EXPECT_EQ(Attributes.map_state, IsViewable);
  EXPECT_EQ(Attributes.width, 604);
  EXPECT_EQ(Attributes.height, 422);
  int ScreenWidth = DisplayWidth(Observer, DefaultScreen(Observer));
  int ScreenHeight = DisplayHeight(Observer, DefaultScreen(Observer));
  // Centred as the form asks; a window manager puts its frame there.
  int X = 0, Y = 0;
  x_client::RootPosition(Observer, x_client::OuterWindow(Observer, Shown), &X, &Y);
  EXPECT_EQ(X, (ScreenWidth - 604) / 2);
  EXPECT_EQ(Y, (ScreenHeight - 422) / 2);
  EXPECT_EQ(x_client::Title(Observer, Shown), "Framework on X: caf\xC3\xA9");
  std::vector<Window> Inside = Children(Shown);
  ASSERT_EQ(Inside.size(), 1u);
  ASSERT_NE(XGetWindowAttributes(Observer, Inside[0], &Attributes), 0);
  EXPECT_EQ(Attributes.map_state, IsViewable);
  EXPECT_EQ(Attributes.width, 604);
  EXPECT_EQ(Attributes.height, 422);

  // The press reached the control as a right button with Shift, in its client coordinates.
  TShiftState Expected{ssShift, ssRight};
  EXPECT_NE(std::find(gLog.begin(), gLog.end(),
                      "down " + std::to_string(mbRight) + " " + std::to_string(Expected.Bits()) +
                          " 30,40"),
            gLog.end());

  // Repaint on real X paints before it returns, with the window's own device context.
  int Before = Probe->Paints;
  Probe->Repaint();
  EXPECT_EQ(Probe->Paints, Before + 1);
  EXPECT_NE(Probe->PaintDC, nullptr);
  EXPECT_EQ(Probe->PaintDC, Probe->Canvas().Handle());

  // Shutting the framework down destroys the windows: the control's handler runs first.
  gLog.clear();
  FrameworkShutDown();
  EXPECT_EQ(gLog, (std::vector<std::string>{"Probe1 0x0002"}));
  EXPECT_EQ(TopLevel("TallivoxFrameworkTest"), 0u);
}

}  // namespace
