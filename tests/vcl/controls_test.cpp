// Windowed controls on the fake backend: window creation, dispatch by number, mouse events,
// synchronous repaint, the canvas, alignment, recreation and destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/vcl/vcl_support.h"

namespace {

std::string ShiftText(TShiftState Shift) {
  static const char* const Names[] = {"Shift", "Alt", "Ctrl", "Left", "Right", "Middle", "Double"};
  std::string Text;
  for (int Item = ssShift; Item <= ssDouble; ++Item)
    if (Shift.Contains(static_cast<TShiftStateItem>(Item))) {
      if (!Text.empty()) Text += ',';
      Text += Names[Item];
    }
  return "{" + Text + "}";
}

std::string ButtonText(TMouseButton Button) {
  return Button == mbLeft ? "left" : Button == mbRight ? "right" : "middle";
}

// A form of 300 x 200 with one probe child P at (10, 20), 100 x 50.
class ControlTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Form = new TTestForm(Application);
    Form->Name = "F";
    Form->SetBounds(40, 50, 300, 200);
    Probe = new TProbe(Form);
    Probe->Name = "P";
    Probe->SetBounds(10, 20, 100, 50);
    Probe->SetParent(Form);
  }

  // Logs the probe's mouse events.
  void ListenToMouse() {
    Probe->OnMouseDown = [](TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
      gLog.push_back("down " + ButtonText(Button) + " " + ShiftText(Shift) + " " +
                     std::to_string(X) + "," + std::to_string(Y));
    };
    Probe->OnMouseUp = [](TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
      gLog.push_back("up " + ButtonText(Button) + " " + ShiftText(Shift) + " " + std::to_string(X) +
                     "," + std::to_string(Y));
    };
    Probe->OnMouseMove = [](TObject*, TShiftState Shift, int X, int Y) {
      gLog.push_back("move " + ShiftText(Shift) + " " + std::to_string(X) + "," +
                     std::to_string(Y));
    };
    Probe->OnClick = [](TObject* Sender) {
      gLog.push_back("click " + static_cast<TComponent*>(Sender)->Name);
    };
  }

  LRESULT Send(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0) {
    return fake.SendMessage(Probe->Handle(), Msg, WParam, LParam);
  }

  TTestForm* Form = nullptr;
  TProbe* Probe = nullptr;
};

TEST_F(ControlTest, ShowingTheFormMakesTheWindowsWithTheirParameters) {
  Form->Show();
  ASSERT_TRUE(Form->HandleAllocated());
  ASSERT_TRUE(Probe->HandleAllocated());

  // The form clips its children out of its own drawing, as the parent of an OpenGL window must.
  const auto& FormWindow = Native(Form->Handle());
  EXPECT_EQ(FormWindow.style, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
  EXPECT_EQ(FormWindow.parent, nullptr);
  EXPECT_TRUE(FormWindow.visible);
  EXPECT_EQ(FormWindow.width, 300);
  EXPECT_EQ(FormWindow.height, 200);

  const auto& ChildWindow = Native(Probe->Handle());
  EXPECT_EQ(ChildWindow.style, WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE);
  EXPECT_EQ(ChildWindow.classStyle, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
  EXPECT_EQ(ChildWindow.parent, Form->Handle());
  EXPECT_EQ(ChildWindow.x, 10);
  EXPECT_EQ(ChildWindow.y, 20);
  EXPECT_EQ(ChildWindow.width, 100);
  EXPECT_EQ(ChildWindow.height, 50);
  EXPECT_EQ(fake.CallsStartingWith("CreateWindowEx"),
            (std::vector<std::string>{"CreateWindowEx(TTestForm)", "CreateWindowEx(TProbe)"}));

  // WM_CREATE reaches the control with its handle known, so its canvas has the window's DC.
  EXPECT_EQ(Probe->HandleAtCreate, Probe->Handle());
  EXPECT_EQ(Probe->CreateDC, ChildWindow.dc);
  EXPECT_EQ(gLog, (std::vector<std::string>{"P 0x0001", "P 0x0005"}));
}

TEST_F(ControlTest, TheFormAppearsOnlyOnceItsChildrenHaveTheirWindows) {
  // What a child sets up at WM_CREATE (an OpenGL control's pixel format and context) is done
  // before the form shows, so the form never appears without it.
  std::vector<bool> FormShownAtCreate;
  Probe->AtCreate = [&] { FormShownAtCreate.push_back(Native(Form->Handle()).visible); };
  Form->Show();
  EXPECT_TRUE(Native(Form->Handle()).visible);
  // A window made again while the form is on screen has a shown parent.
  Probe->RecreateWnd();
  EXPECT_EQ(FormShownAtCreate, (std::vector<bool>{false, true}));
}

TEST_F(ControlTest, DerivedCreateParamsReachTheBackend) {
  struct TOwnDC : TProbe {
    using TProbe::TProbe;
    void CreateParams(TCreateParams& Params) override {
      TProbe::CreateParams(Params);
      Params.WindowClassStyle = (Params.WindowClassStyle | CS_OWNDC) & ~CS_PARENTDC;
      Params.Style |= WS_CLIPCHILDREN;
    }
  };
  auto* Own = new TOwnDC(Form);
  Own->SetParent(Form);
  Form->Show();
  const auto& Window = Native(Own->Handle());
  EXPECT_EQ(Window.classStyle, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_OWNDC);
  EXPECT_EQ(Window.style, WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE | WS_CLIPCHILDREN);
}

// The whole window, frame and caption included, sits in the middle of the work area (here a
// task bar at the bottom, then one on the left).
TEST_F(ControlTest, ADesktopCentredFormCentresItsWholeWindowOnTheWorkArea) {
  fake.captionFrame = RECT{8, 31, 8, 8};
  const struct {
    RECT work;
    int left, top;
  } cases[] = {
      {{0, 0, 1024, 728}, (1024 - 316) / 2, (728 - 239) / 2},
      {{60, 0, 1024, 768}, 60 + (964 - 316) / 2, (768 - 239) / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.work.left) + "," + std::to_string(c.work.bottom));
    auto* Centred = new TTestForm(Application);
    Centred->SetBounds(0, 0, 300, 200);
    Centred->Position = poDesktopCenter;
    fake.workArea = c.work;
    Centred->Show();
    EXPECT_EQ(Centred->Left(), c.left);
    EXPECT_EQ(Centred->Top(), c.top);
    EXPECT_EQ(Native(Centred->Handle()).x, c.left);
    EXPECT_EQ(Native(Centred->Handle()).y, c.top);
    delete Centred;
  }
}

// A window without CS_OWNDC lends its device contexts from the system's shared cache: the
// canvas keeps at most one and gives it back when its window goes. A window's own device
// context is never lent, so there is nothing to give back.
TEST_F(ControlTest, TheCanvasGivesBackTheDeviceContextsItIsLent) {
  Form->Show();
  HWND Window = Probe->Handle();
  for (int Call = 0; Call < 5; ++Call) EXPECT_EQ(Probe->Canvas().Handle(), Native(Window).dc);
  Probe->Repaint();
  Probe->Repaint();
  EXPECT_LE(fake.lentDcs[Window], 1);
  Probe->RecreateWnd();
  EXPECT_EQ(fake.lentDcs[Window], 0) << "the window went with one still lent";
  Probe->Canvas().Handle();
  delete Form;
  Form = nullptr;
  for (const auto& [Lent, Count] : fake.lentDcs) EXPECT_EQ(Count, 0);
}

// A window the system will not make is reported by its number and the system's text for it.
TEST_F(ControlTest, AWindowThatCannotBeMadeIsReportedWithTheSystemsTextBesideTheNumber) {
  fake.failCreateWindow = ERROR_INVALID_WINDOW_HANDLE;
  fake.errorTexts[ERROR_INVALID_WINDOW_HANDLE] = "Invalid window handle";
  try {
    Form->Show();
    ADD_FAILURE() << "the form was shown";
  } catch (const std::runtime_error& Error) {
    EXPECT_EQ(std::string(Error.what()),
              "cannot create the window of F (error 1400: Invalid window handle)");
  }
}

TEST_F(ControlTest, MessagesAreDispatchedByNumberToTheDerivedControl) {
  Form->Show();
  gLog.clear();
  struct Case {
    UINT Msg;
    LRESULT Result;
    std::vector<std::string> Log;
  };
  const Case Cases[] = {
      {WM_ERASEBKGND, 1, {"P 0x0014"}},   // handled by the probe
      {WM_SIZE, 0, {"P 0x0005"}},         // handled by the probe
      {WM_PAINT, 0, {"P Paint"}},         // the inherited Dispatch paints
      {0x0400, 0, {"P default 0x0400"}},  // passed on to DefaultHandler
      {WM_KEYDOWN, 0, {"P default 0x0100"}},
  };
  for (const Case& Each : Cases) {
    gLog.clear();
    EXPECT_EQ(Send(Each.Msg), Each.Result) << Hex(Each.Msg);
    EXPECT_EQ(gLog, Each.Log) << Hex(Each.Msg);
  }
}

TEST_F(ControlTest, MouseMessagesRaiseTheEventsWithButtonShiftAndClientCoordinates) {
  Form->Show();
  ListenToMouse();
  struct Case {
    UINT Msg;
    WPARAM Keys;
    int X, Y;
    std::string Expected;
  };
  const Case Cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON, 10, 20, "down left {Left} 10,20"},
      {WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, 0, 0, "down right {Shift,Right} 0,0"},
      {WM_MBUTTONDOWN, MK_MBUTTON | MK_CONTROL, 99, 49, "down middle {Ctrl,Middle} 99,49"},
      {0x0203, MK_LBUTTON, 4, 5, "down left {Left,Double} 4,5"},  // double click
      {0x0206, MK_RBUTTON, 4, 5, "down right {Right,Double} 4,5"},
      {WM_RBUTTONUP, 0, 5, 6, "up right {} 5,6"},
      {WM_MBUTTONUP, MK_SHIFT | MK_CONTROL, 7, 8, "up middle {Shift,Ctrl} 7,8"},
      {WM_MOUSEMOVE, MK_SHIFT | MK_LBUTTON, 30, 40, "move {Shift,Left} 30,40"},
      // Outside the window while the button is held: coordinates are signed.
      {WM_MOUSEMOVE, MK_LBUTTON, -3, -4, "move {Left} -3,-4"},
  };
  for (const Case& Each : Cases) {
    gLog.clear();
    Send(Each.Msg, Each.Keys, MakeLParam(Each.X, Each.Y));
    EXPECT_EQ(gLog, std::vector<std::string>{Each.Expected}) << Hex(Each.Msg);
  }
}

TEST_F(ControlTest, ClickIsALeftPressAndReleaseInsideTheControl) {
  Form->Show();
  gLog.clear();
  ListenToMouse();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 1));
  Send(WM_LBUTTONUP, 0, MakeLParam(2, 2));
  EXPECT_EQ(gLog, (std::vector<std::string>{"down left {Left} 1,1", "click P", "up left {} 2,2"}));
  // Released outside, released without a press, or after a double click: no click.
  gLog.clear();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 1));
  Send(WM_LBUTTONUP, 0, MakeLParam(100, 10));
  Send(WM_LBUTTONUP, 0, MakeLParam(2, 2));
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(1, 1));
  Send(WM_LBUTTONUP, 0, MakeLParam(2, 2));
  Send(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(1, 1));
  Send(WM_RBUTTONUP, 0, MakeLParam(1, 1));
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "click P"), 0);
}

TEST_F(ControlTest, WheelGoesToOnMouseWheelThenToUpOrDown) {
  Form->Show();
  gLog.clear();
  Probe->OnMouseWheelUp = [](TObject*, TShiftState Shift, TPoint Pos, bool& Handled) {
    gLog.push_back("wheel up " + ShiftText(Shift) + " " + std::to_string(Pos.X) + "," +
                   std::to_string(Pos.Y));
    Handled = true;
  };
  Probe->OnMouseWheelDown = [](TObject*, TShiftState, TPoint, bool&) {
    gLog.push_back("wheel down");
  };
  auto Wheel = [&](int Delta, WPARAM Keys) {
    return Send(WM_MOUSEWHEEL, MakeWParam(static_cast<int>(Keys), Delta), MakeLParam(12, 13));
  };
  EXPECT_EQ(Wheel(120, MK_SHIFT), 0);  // handled
  EXPECT_EQ(Wheel(-120, 0), 1);        // raised, not handled
  EXPECT_EQ(gLog, (std::vector<std::string>{"wheel up {Shift} 12,13", "wheel down"}));

  gLog.clear();
  Probe->OnMouseWheel = [](TObject*, TShiftState, int Delta, TPoint, bool& Handled) {
    gLog.push_back("wheel " + std::to_string(Delta));
    Handled = Delta < 0;
  };
  Wheel(-240, 0);
  Wheel(120, 0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"wheel -240", "wheel 120", "wheel up {} 12,13"}));
}

TEST_F(ControlTest, MouseEnterOnceUntilTheMouseLeaves) {
  Form->Show();
  gLog.clear();
  Probe->OnMouseEnter = [](TObject*) { gLog.push_back("enter"); };
  Probe->OnMouseLeave = [](TObject*) { gLog.push_back("leave"); };
  Send(WM_MOUSEMOVE, 0, MakeLParam(1, 1));
  Send(WM_MOUSEMOVE, 0, MakeLParam(2, 2));
  Send(WM_MOUSELEAVE);
  Send(WM_MOUSELEAVE);
  Send(WM_MOUSEMOVE, 0, MakeLParam(3, 3));
  EXPECT_EQ(gLog, (std::vector<std::string>{"enter", "leave", "enter"}));
}

// With the user's pointer as the backends give it (the fake keeps Windows' rule as the Win32
// backend makes it): every visit raises one OnMouseEnter and one OnMouseLeave, and a press
// inside followed by a release outside reaches OnMouseUp, outside the control, without a click.
TEST_F(ControlTest, ThePointerGivesEnterLeavePairsAndTheReleaseOutside) {
  Form->Show();
  ListenToMouse();
  Probe->OnMouseEnter = [](TObject*) { gLog.push_back("enter"); };
  Probe->OnMouseLeave = [](TObject*) { gLog.push_back("leave"); };
  Probe->OnMouseMove = nullptr;
  auto Dispatch = [&] {
    MSG Msg;
    while (fake.PeekMessage(&Msg)) fake.DispatchMessage(&Msg);
  };
  const POINT Origin = fake.ClientOrigin(Probe->Handle());
  gLog.clear();
  for (int Visit = 0; Visit < 2; ++Visit) {
    fake.MovePointer(Origin.x + 5, Origin.y + 5);
    Dispatch();
    fake.MovePointer(Origin.x + 500, Origin.y + 500);
    Dispatch();
  }
  EXPECT_EQ(gLog, (std::vector<std::string>{"enter", "leave", "enter", "leave"}));

  gLog.clear();
  fake.MovePointer(Origin.x + 5, Origin.y + 5);
  fake.LeftButton(true);
  fake.MovePointer(Origin.x + 500, Origin.y + 500);
  fake.LeftButton(false);
  Dispatch();
  ASSERT_FALSE(gLog.empty());
  EXPECT_EQ(gLog.back(), "up left {} 500,500");
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "click P"), 0);
}

TEST_F(ControlTest, MouseActivateAsksTheHandlerAndAnswersItsChoice) {
  Form->Show();
  Send(WM_MOUSEMOVE, 0, MakeLParam(8, 9));
  Probe->OnMouseActivate = [](TObject*, TMouseButton Button, TShiftState, int X, int Y, int HitTest,
                              TMouseActivate& Activate) {
    gLog.push_back("activate " + ButtonText(Button) + " " + std::to_string(X) + "," +
                   std::to_string(Y) + " hit " + std::to_string(HitTest));
    Activate = maNoActivate;
  };
  EXPECT_EQ(Send(WM_MOUSEACTIVATE, 0, MakeLParam(1, WM_RBUTTONDOWN)), 3);
  EXPECT_EQ(gLog.back(), "activate right 8,9 hit 1");
}

TEST_F(ControlTest, RepaintPaintsBeforeItReturnsWithTheWindowsDC) {
  Probe->Repaint();  // no window yet: nothing to paint
  EXPECT_EQ(Probe->Paints, 0);
  Form->Show();
  gLog.clear();
  Probe->Repaint();
  EXPECT_EQ(Probe->Paints, 1);
  EXPECT_EQ(Probe->PaintDC, Native(Probe->Handle()).dc);
  EXPECT_EQ(gLog, (std::vector<std::string>{"P 0x0014", "P Paint"}));
  Probe->Repaint();
  EXPECT_EQ(Probe->Paints, 2);
}

TEST_F(ControlTest, CanvasAsksForTheDCAtEveryCallAndAnswersZeroOnFailure) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(Probe->Canvas().Handle(), nullptr);  // no window
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(Probe->HandleAllocated());  // the canvas makes no window

  Form->Show();
  EXPECT_EQ(Probe->Canvas().Handle(), Native(Probe->Handle()).dc);
  fake.failGetDC = ERROR_DC_NOT_FOUND;
  EXPECT_EQ(Probe->Canvas().Handle(), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DC_NOT_FOUND);
  fake.failGetDC = 0;
  EXPECT_EQ(Probe->Canvas().Handle(), Native(Probe->Handle()).dc);
}

TEST_F(ControlTest, ChildrenAreLaidOutByAlignAndFollowTheParentsResize) {
  struct Child {
    const char* Name;
    TAlign Align;
    TAnchors Anchors;
    int Left, Top, Width, Height;
  };
  const Child Children[] = {
      {"Top", alTop, {akLeft, akTop}, 0, 0, 10, 10},
      {"Bottom", alBottom, {akLeft, akTop}, 0, 0, 10, 20},
      {"LeftSide", alLeft, {akLeft, akTop}, 0, 0, 30, 10},
      {"RightSide", alRight, {akLeft, akTop}, 0, 0, 40, 10},
      {"Client", alClient, {akLeft, akTop}, 0, 0, 1, 1},
      {"Stretch", alNone, {akLeft, akTop, akRight, akBottom}, 5, 5, 50, 50},
      {"Corner", alNone, {akRight, akBottom}, 250, 150, 20, 20},
      {"Fixed", alNone, {akLeft, akTop}, 7, 8, 9, 10},
  };
  Probe->SetParent(nullptr);
  for (const Child& Each : Children) {
    auto* Control = new TProbe(Form);
    Control->Name = Each.Name;
    Control->SetBounds(Each.Left, Each.Top, Each.Width, Each.Height);
    Control->SetAnchors(Each.Anchors);
    Control->SetAlign(Each.Align);
    Control->SetParent(Form);
  }
  Form->Show();

  // Left, top, width, height of each child: in the control and in its window.
  auto Bounds = [&](const char* Name) {
    auto* Control = dynamic_cast<TProbe*>(Form->FindComponent(Name));
    const auto& Window = Native(Control->Handle());
    EXPECT_EQ(
        std::vector<int>({Control->Left(), Control->Top(), Control->Width(), Control->Height()}),
        std::vector<int>({Window.x, Window.y, Window.width, Window.height}))
        << Name;
    return std::vector<int>{Control->Left(), Control->Top(), Control->Width(), Control->Height()};
  };
  // 300 x 200: top strip 10, bottom strip 20, left 30 and right 40 between them.
  EXPECT_EQ(Bounds("Top"), (std::vector<int>{0, 0, 300, 10}));
  EXPECT_EQ(Bounds("Bottom"), (std::vector<int>{0, 180, 300, 20}));
  EXPECT_EQ(Bounds("LeftSide"), (std::vector<int>{0, 10, 30, 170}));
  EXPECT_EQ(Bounds("RightSide"), (std::vector<int>{260, 10, 40, 170}));
  EXPECT_EQ(Bounds("Client"), (std::vector<int>{30, 10, 230, 170}));

  // The user makes the window 400 x 260: the backend reports the new client size.
  gLog.clear();
  fake.MoveWindow(Form->Handle(), 40, 50, 400, 260);
  EXPECT_EQ(Form->ClientWidth(), 400);
  EXPECT_EQ(Form->ClientHeight(), 260);
  EXPECT_EQ(Bounds("Top"), (std::vector<int>{0, 0, 400, 10}));
  EXPECT_EQ(Bounds("Bottom"), (std::vector<int>{0, 240, 400, 20}));
  EXPECT_EQ(Bounds("LeftSide"), (std::vector<int>{0, 10, 30, 230}));
  EXPECT_EQ(Bounds("RightSide"), (std::vector<int>{360, 10, 40, 230}));
  EXPECT_EQ(Bounds("Client"), (std::vector<int>{30, 10, 330, 230}));
  EXPECT_EQ(Bounds("Stretch"), (std::vector<int>{5, 5, 150, 110}));
  EXPECT_EQ(Bounds("Corner"), (std::vector<int>{350, 210, 20, 20}));
  EXPECT_EQ(Bounds("Fixed"), (std::vector<int>{7, 8, 9, 10}));
  // The aligned child's own window was told of its new size.
  EXPECT_NE(std::find(gLog.begin(), gLog.end(), "Client 0x0005"), gLog.end());

  // Back to the first size by code: the same layout as at first.
  Form->SetClientWidth(300);
  Form->SetClientHeight(200);
  EXPECT_EQ(Native(Form->Handle()).width, 300);
  EXPECT_EQ(Bounds("Client"), (std::vector<int>{30, 10, 230, 170}));
  EXPECT_EQ(Bounds("Stretch"), (std::vector<int>{5, 5, 50, 50}));
  EXPECT_EQ(Bounds("Corner"), (std::vector<int>{250, 150, 20, 20}));
}

TEST_F(ControlTest, AlignedControlKeepsItsPlaceWhenMovedByCode) {
  Probe->SetAlign(alClient);
  EXPECT_EQ(std::vector<int>({Probe->Left(), Probe->Top(), Probe->Width(), Probe->Height()}),
            std::vector<int>({0, 0, 300, 200}));
  Probe->SetBounds(5, 5, 10, 10);
  EXPECT_EQ(std::vector<int>({Probe->Left(), Probe->Top(), Probe->Width(), Probe->Height()}),
            std::vector<int>({0, 0, 300, 200}));
}

TEST_F(ControlTest, RecreateWndDestroysAndMakesTheWindowsAgain) {
  auto* Inner = new TProbe(Form);
  Inner->Name = "I";
  Inner->SetParent(Probe);
  Form->Show();
  HWND OldProbe = Probe->Handle();
  HWND OldInner = Inner->Handle();
  gLog.clear();

  Probe->RecreateWnd();
  EXPECT_EQ(gLog, (std::vector<std::string>{"I 0x0002", "P 0x0002", "P 0x0001", "P 0x0005",
                                            "I 0x0001", "I 0x0005"}));
  ASSERT_TRUE(Probe->HandleAllocated());
  EXPECT_NE(Probe->Handle(), OldProbe);
  EXPECT_NE(Inner->Handle(), OldInner);
  EXPECT_EQ(fake.windows.count(OldProbe), 0u);
  EXPECT_EQ(fake.windows.count(OldInner), 0u);
  EXPECT_EQ(Native(Inner->Handle()).parent, Probe->Handle());
  EXPECT_EQ(Probe->HandleAtCreate, Probe->Handle());
  // The new window is ours: messages reach the control.
  gLog.clear();
  Probe->Repaint();
  EXPECT_EQ(gLog, (std::vector<std::string>{"P 0x0014", "P Paint"}));
}

TEST_F(ControlTest, FreeingTheFormDestroysChildWindowsFirstWithTheirOwnHandlers) {
  auto* Inner = new TProbe(Form);
  Inner->Name = "I";
  Inner->SetParent(Probe);
  Form->Show();
  gLog.clear();
  Form->Free();
  EXPECT_EQ(gLog, (std::vector<std::string>{"I 0x0002", "P 0x0002"}));
  EXPECT_TRUE(fake.windows.empty());
  EXPECT_EQ(Application->ComponentCount(), 0);
}

TEST_F(ControlTest, ShutDownDestroysTheWindowsBeforeTheObjects) {
  Form->Show();
  gLog.clear();
  FrameworkShutDown();
  EXPECT_EQ(gLog, (std::vector<std::string>{"P 0x0002"}));
  EXPECT_TRUE(fake.windows.empty());
  EXPECT_EQ(Application, nullptr);
}

TEST_F(ControlTest, ExceptionInAHandlerIsShownAndDoesNotCrossTheBackend) {
  Form->Show();
  Probe->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {
    throw std::runtime_error("handler failed");
  };
  EXPECT_NO_THROW(Send(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 1)));
  EXPECT_EQ(fake.messageBoxes, std::vector<std::string>{"handler failed"});
}

TEST_F(ControlTest, ChildWithoutParentHasNoWindow) {
  Probe->SetParent(nullptr);
  EXPECT_THROW(Probe->Handle(), std::runtime_error);
  EXPECT_FALSE(Probe->HandleAllocated());
  EXPECT_TRUE(fake.windows.empty());
}

TEST_F(ControlTest, ReparentingMovesTheWindow) {
  Form->Show();
  auto* Second = new TTestForm(Application);
  Second->SetBounds(0, 0, 50, 50);
  Second->Show();
  HWND Old = Probe->Handle();
  gLog.clear();
  Probe->SetParent(Second);
  EXPECT_EQ(fake.windows.count(Old), 0u);
  EXPECT_EQ(Native(Probe->Handle()).parent, Second->Handle());
  EXPECT_EQ(Form->ControlCount(), 0);
  EXPECT_EQ(Second->ControlCount(), 1);
  EXPECT_EQ(gLog, (std::vector<std::string>{"P 0x0002", "P 0x0001", "P 0x0005"}));
}

}  // namespace
