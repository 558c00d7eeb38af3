// The control on the real X11 backend and Mesa under Xvfb, placed on a form read from its
// resource, with the binding started as the program starts it.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "binding_reset.h"
#include "control/unit_TOpenGLControl_version_007.h"
#include "glapi/binding_chain.h"
#include "glapi/binding_modules.h"
#include "platform/backend.h"
#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"
#include "vcl/forms.h"

// Xlib's macros (None, Status, True, ...) would clash with the headers above: it comes last.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "application_pump.h"
#include "waiting.h"
#include "watchdog.h"
#include "harness/x_client.h"
// clang-format on

namespace {

using GL = TOpenGLAPIVersion110;

// The resource text the next form reads, set by Build before each CreateForm, since FormResource
// returns it.
std::string gResource;
// What the form's handlers saw, in order; it outlives the form.
std::vector<std::string> gLog;

// The application title, which the message-box test looks for to find the box's window.
const char* const kTitle = "TallivoxControlTest";

// The version identifier is spliced into OptionOpenGLVersion; the field and handler names must
// match the ones TGLForm publishes.
std::string Resource(const char* Version) {
  return std::string(R"(object Main: TGLForm
  Caption = 'Control on X'
  ClientWidth = 320
  ClientHeight = 240
  Position = poDesktopCenter
  object GL1: TOpenGLControl
    Align = alClient
    OptionOpenGLVersion = )") +
         Version + R"(
    OptionDoubleBufferEnabled = True
    OptionVerticalSyncEnabled = True
    OnCreate = GL1Create
    OnResizeViewport = GL1ResizeViewport
    OnDraw = GL1Draw
    OnDestroy = GL1Destroy
    OnMouseDown = GL1MouseDown
  end
  object Events1: TApplicationEvents
    OnIdle = Events1Idle
  end
end
)";
}

struct Rgb {
  // A component of -1 marks a colour that was not read, as OnScreen returns when XGetImage fails,
  // so it never equals kRed or kBlack.
  int R = -1, G = -1, B = -1;
  friend bool operator==(Rgb, Rgb) = default;
};
std::ostream& operator<<(std::ostream& Out, Rgb Colour) {
  return Out << "(" << Colour.R << ", " << Colour.G << ", " << Colour.B << ")";
}
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlack{0, 0, 0};

// The pixel at (X, Y) from the top-left of the draw buffer.
Rgb ReadBack(int X, int Y, int Height) {
  std::array<unsigned char, 4> Pixel{};
  // GL counts rows from the bottom, so the row is flipped: with Height 240, Y = 20 reads row 219.
  GL::glReadPixels(X, Height - 1 - Y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, Pixel.data());
  // Only red, green and blue are kept; the alpha byte is dropped.
  return {Pixel[0], Pixel[1], Pixel[2]};
}

class TGLForm : public TForm {
 public:
  using TForm::TForm;
  std::string ClassName() const override { return "TGLForm"; }
  // Returning gResource lets CreateForm read the form from the text Build stored.
  std::string_view FormResource() const override { return gResource; }
  void PublishMembers(TMemberTable& Table) override {
    TForm::PublishMembers(Table);
    Table.Field("GL1", GL1);
    Table.Field("Events1", Events1);
    Table.Methods<TGLForm>(this, {{"GL1Create", &TGLForm::GL1Create},
                                  {"GL1ResizeViewport", &TGLForm::GL1ResizeViewport},
                                  {"GL1Draw", &TGLForm::GL1Draw},
                                  {"GL1Destroy", &TGLForm::GL1Destroy},
                                  {"GL1MouseDown", &TGLForm::GL1MouseDown},
                                  {"Events1Idle", &TGLForm::Events1Idle}});
  }

  TOpenGLControl* GL1 = nullptr;
  TApplicationEvents* Events1 = nullptr;
  int Draws = 0;
  Rgb Inside, Outside;                         // read back in the last OnDraw
  std::function<void(bool& Done)> OnIdleHook;  // the test's idle step

 private:
  // True when the control's context is the current one; the log uses it to check that OnCreate and
  // OnDestroy run with it current.
  bool Current() const { return ::wglGetCurrentContext() == GL1->RenderingContext(); }
  void GL1Create(TObject*) {
    gLog.push_back(std::string("create current=") + (Current() ? "1" : "0"));
  }
  void GL1ResizeViewport(TObject*) {
    std::array<GLint, 4> Viewport{};
    // Reads the viewport back from GL, so the log shows the size actually set, not only the size
    // the control reports.
    GL::glGetIntegerv(GL_VIEWPORT, Viewport.data());
    gLog.push_back("resize " + std::to_string(GL1->ClientWidth()) + "x" +
                   std::to_string(GL1->ClientHeight()) + " viewport " +
                   std::to_string(Viewport[2]) + "x" + std::to_string(Viewport[3]));
  }
  // Black, with a red square from (10, 10) to (30, 30) in the control's pixel coordinates.
  void GL1Draw(TObject*) {
    ++Draws;
    GL::glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GL::glClear(GL_COLOR_BUFFER_BIT);
    GL::glColor3f(1.0f, 0.0f, 0.0f);
    // The vertices are taken as the control's pixels, top-left origin, so (20, 20) falls inside
    // the square and (5, 5) outside it.
    GL::glBegin(GL_QUADS);
    GL::glVertex2f(10.0f, 10.0f);
    GL::glVertex2f(30.0f, 10.0f);
    GL::glVertex2f(30.0f, 30.0f);
    GL::glVertex2f(10.0f, 30.0f);
    GL::glEnd();
    // Read back from the draw buffer before the swap, so these checks do not depend on the window
    // being shown yet.
    Inside = ReadBack(20, 20, GL1->ClientHeight());
    Outside = ReadBack(5, 5, GL1->ClientHeight());
  }
  void GL1Destroy(TObject*) {
    gLog.push_back(std::string("destroy current=") + (Current() ? "1" : "0"));
  }
  void GL1MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    gLog.push_back("down " + std::to_string(Button) + " " + std::to_string(X) + "," +
                   std::to_string(Y));
  }
  void Events1Idle(TObject*, bool& Done) {
    // Done is handed to the hook, which decides whether the application waits for more messages.
    if (OnIdleHook) OnIdleHook(Done);
  }
};

// Counts the binding's glViewport calls and passes them on.
int gViewportCalls = 0;
// Holds the binding's real glViewport while CountingViewport is installed in its place.
PFN_glViewport gRealViewport = nullptr;
void WINAPI CountingViewport(GLint X, GLint Y, GLsizei Width, GLsizei Height) {
  ++gViewportCalls;
  gRealViewport(X, Y, Width, Height);
}

class ControlOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetBackend(nullptr);
    // A separate connection to the same server, used only to observe the windows and pixels the
    // control makes.
    Observer = XOpenDisplay(nullptr);
    ASSERT_NE(Observer, nullptr) << "no X display";
    // The availability registry is saved here and restored in TearDown, since the real start-up
    // below changes it.
    mSavedRegistry = OpenGLVersionAvailable;
    ResetBindingForTests();
    gLog.clear();
    FrameworkStartUp();
    StartUpModules(kBindingModules);
    // Every test needs the real GL library, so the test stops here when it did not load.
    ASSERT_TRUE(TOpenGLAPILibrary::mLibraryLoaded);
    unit_TOpenGLControl_version_007::Initialization();
    // The resource contains a TApplicationEvents object, so its class must be registered before
    // CreateForm reads it.
    RegisterClass<TApplicationEvents>("TApplicationEvents");
    Application->Title = kTitle;
  }

  void TearDown() override {
    if (Application != nullptr) FrameworkShutDown();
    ShutDownModules(kBindingModules);
    ResetBindingForTests();
    OpenGLVersionAvailable = mSavedRegistry;
    if (Observer != nullptr) XCloseDisplay(Observer);
  }

  // By default the top of the chain is asked for, so the whole binding is brought up on the real
  // context.
  TGLForm& Build(const char* Version = kOpenGLVersionNames[kTopOfChainVersion]) {
    gResource = Resource(Version);
    TGLForm* Form = nullptr;
    Application->CreateForm(Form);
    // CreateForm reports the form through its argument; a null one means no form was made.
    if (Form == nullptr) throw std::runtime_error("no form");
    return *Form;
  }

  // The control's own X window.
  Window ControlWindow(TGLForm& Form) {
    // The canvas handle is a device context, and its live X11 record gives the window the control
    // draws into, or 0 when there is none.
    auto* Dc = platform::x11::LiveDeviceContext(Form.GL1->Canvas().Handle());
    return Dc != nullptr ? static_cast<Window>(Dc->window) : 0;
  }

  Rgb OnScreen(Window Target, int X, int Y) {
    // Makes the server handle this connection's earlier requests before the image is taken.
    XSync(Observer, False);
    XImage* Image = XGetImage(Observer, Target, X, Y, 1, 1, AllPlanes, ZPixmap);
    if (Image == nullptr) return {};
    unsigned long Pixel = XGetPixel(Image, 0, 0);
    // The shifts assume 8-bit red, green and blue fields at bits 16, 8 and 0 of the pixel value.
    Rgb Colour{static_cast<int>((Pixel & Image->red_mask) >> 16),
               static_cast<int>((Pixel & Image->green_mask) >> 8),
               static_cast<int>(Pixel & Image->blue_mask)};
    XDestroyImage(Image);
    return Colour;
  }

  // Handles queued messages and repaints until Done() holds, for at most a few seconds: what
  // the server does arrives asynchronously.
  static bool PumpUntil(TGLForm& Form, const std::function<bool()>& Done) {
    // Repaints on each round so that frames keep coming while the server catches up; gives false
    // after 10 seconds.
    return test_support::PumpApplicationUntil(Done, std::chrono::seconds(10),
                                              [&] { Form.GL1->Repaint(); });
  }

  Display* Observer = nullptr;

 private:
  // The registry saved in SetUp and put back in TearDown.
  std::array<bool, kOpenGLVersionCount> mSavedRegistry{};
};

TEST_F(ControlOnX, WhatOnDrawDrawsIsReadBackAndShownInPixelCoordinates) {
  TGLForm& Form = Build();
  Form.Show();
  // Showing alone must create the context and call OnCreate with it current, before any paint.
  ASSERT_EQ(gLog, (std::vector<std::string>{"create current=1"}));
  EXPECT_TRUE(TopOfChain::IsInitialized()) << "the whole chain on a real context";

  Form.GL1->Repaint();
  ASSERT_EQ(Form.Draws, 1);
  EXPECT_EQ(Form.Inside, kRed);
  EXPECT_EQ(Form.Outside, kBlack);

  // After the swap the window shows the frame: top-left origin, y downwards.
  Window Target = ControlWindow(Form);
  ASSERT_NE(Target, 0u);
  EXPECT_TRUE(PumpUntil(Form,
                        [&] {
                          // With y upwards the square would sit near the bottom, at rows 210 to
                          // 230, so red at (20, 20) checks the orientation; (20, 35), just below
                          // the square, must be black.
                          return OnScreen(Target, 20, 20) == kRed &&
                                 OnScreen(Target, 5, 5) == kBlack &&
                                 OnScreen(Target, 20, 35) == kBlack;
                        }))
      << "inside " << OnScreen(Target, 20, 20) << ", outside " << OnScreen(Target, 5, 5);
}

TEST_F(ControlOnX, ResizeGivesOneViewportResetWithTheNewSize) {
  TGLForm& Form = Build();
  Form.Show();
  Window Target = ControlWindow(Form);
  ASSERT_TRUE(PumpUntil(Form, [&] { return OnScreen(Target, 20, 20) == kRed; }));
  ASSERT_EQ(gLog.back(), "resize 320x240 viewport 320x240");
  // Wraps glViewport only after the first frame is shown, so only the viewport resets caused by
  // the resize are counted.
  gRealViewport = GL::glViewport;
  GL::glViewport = &CountingViewport;
  gViewportCalls = 0;
  gLog.clear();

  Form.SetBounds(Form.Left(), Form.Top(), 400, 300);
  // Whatever the server reports about the new size is handled too, paint after paint.
  bool Shown = PumpUntil(Form, [&] {
    XWindowAttributes Attributes{};
    return XGetWindowAttributes(Observer, Target, &Attributes) != 0 && Attributes.width == 400 &&
           Attributes.height == 300 && OnScreen(Target, 390, 290) == kBlack && Form.Draws > 5;
  });
  int DrawsBefore = Form.Draws;
  // Five more passes with the size settled must each draw, yet set no further viewport, so the
  // count stays at 1.
  for (int Pass = 0; Pass < 5; ++Pass) {
    Application->ProcessMessages();
    Form.GL1->Repaint();
  }

  // Restored before the expectations, so the binding holds its real entry point again whatever
  // they find.
  GL::glViewport = gRealViewport;
  EXPECT_TRUE(Shown);
  EXPECT_EQ(Form.Draws, DrawsBefore + 5);
  EXPECT_EQ(gLog, (std::vector<std::string>{"resize 400x300 viewport 400x300"}));
  EXPECT_EQ(gViewportCalls, 1);
}

TEST_F(ControlOnX, MousePressesArriveWithButtonAndClientCoordinates) {
  TGLForm& Form = Build();
  Form.Show();
  Window Target = ControlWindow(Form);
  ASSERT_TRUE(PumpUntil(Form, [&] { return OnScreen(Target, 20, 20) == kRed; }));
  gLog.clear();

  int X = 0, Y = 0;
  Window Child = 0;
  // The control window's origin in root coordinates, so the clicks below land at (25, 35) and
  // (200, 150) inside the control.
  XTranslateCoordinates(Observer, Target, DefaultRootWindow(Observer), 0, 0, &X, &Y, &Child);
  ASSERT_EQ(x_client::RunProgram({"xdotool", "mousemove", "--sync", std::to_string(X + 25),
                                  std::to_string(Y + 35), "click", "1"}),
            0);
  ASSERT_EQ(x_client::RunProgram({"xdotool", "mousemove", "--sync", std::to_string(X + 200),
                                  std::to_string(Y + 150), "click", "3"}),
            0);

  std::vector<std::string> Presses;
  // Presses is rebuilt from the whole log on each round, so it holds the presses in the order they
  // arrived.
  PumpUntil(Form, [&] {
    Presses.clear();
    for (const auto& Line : gLog)
      if (Line.rfind("down ", 0) == 0) Presses.push_back(Line);
    return Presses.size() >= 2;
  });
  EXPECT_EQ(Presses, (std::vector<std::string>{"down " + std::to_string(mbLeft) + " 25,35",
                                               "down " + std::to_string(mbRight) + " 200,150"}));
}

// The box of Loaded for GL_VERSION_NONE is on the screen while the program waits in it, and a
// key press closes it; the control then makes no context and never draws.
TEST_F(ControlOnX, MessageBoxIsShownAndAKeyPressDismissesIt) {
  bool Found = false;
  // Build blocks inside the box until it is closed, so the box is watched and dismissed from
  // another thread, with its own display connection instead of Observer.
  std::thread Helper([&] {
    Display* Own = XOpenDisplay(nullptr);
    if (Own == nullptr) return;
    // Under a window manager the box sits inside its frame.
    Found = test_support::WaitUntil(
        [&] {
          return x_client::FindWindow(Own, [&](Window Each) {
                   XWindowAttributes Attributes{};
                   // The box carries the application's title.
                   return x_client::Title(Own, Each) == kTitle &&
                          XGetWindowAttributes(Own, Each, &Attributes) != 0 &&
                          Attributes.map_state == IsViewable;
                 }) != 0;
        },
        std::chrono::seconds(15), std::chrono::milliseconds(20));
    XCloseDisplay(Own);
    // Dismiss it even when it was not seen, so that a failure does not hang the test.
    x_client::RunProgram({"xdotool", "key", "Return"});
  });
  // If the box is still open after 20 seconds, the watchdog closes it through
  // CloseProgramMessageBox, so the test fails instead of hanging.
  test_support::Watchdog Watchdog("the box of GL_VERSION_NONE to be seen and dismissed",
                                  std::chrono::seconds(20), &x_client::CloseProgramMessageBox);
  TGLForm& Form = Build("GL_VERSION_NONE");  // Loaded shows the box and waits
  // Joined before Found is checked; Build returns only once the box has been dismissed.
  Helper.join();
  Watchdog.Stop();
  EXPECT_TRUE(Found);

  Form.Show();
  Form.GL1->Repaint();
  Application->ProcessMessages();
  EXPECT_EQ(Form.GL1->RenderingContext(), nullptr);
  EXPECT_EQ(Form.Draws, 0);
  EXPECT_TRUE(gLog.empty());
}

TEST_F(ControlOnX, ClosingTheFormEndsRunAndOnDestroyHasTheContextCurrent) {
  TGLForm& Form = Build();
  int Idles = 0;
  // Runs on each idle pass of Run: keeps Run from waiting, paints, and on the third pass asks the
  // control's parent window to close, which should end Run.
  Form.OnIdleHook = [&](bool& Done) {
    Done = false;
    Form.GL1->Repaint();
    if (++Idles == 3) {
      x_client::SendCloseRequest(Observer, x_client::Parent(Observer, ControlWindow(Form)));
    }
    // A bound on the passes, so a close request that is never handled fails the test instead of
    // looping forever.
    if (Idles > 100000) {
      ADD_FAILURE() << "the close request never ended Run";
      Application->Terminate();
    }
  };

  Application->Run();

  EXPECT_TRUE(Application->Terminated());
  EXPECT_GE(Form.Draws, 3);
  ASSERT_NE(Form.GL1->RenderingContext(), nullptr);
  gLog.clear();
  // The log is cleared just before, so only what destruction logs is compared.
  FrameworkShutDown();  // destroys the form and its windows
  EXPECT_EQ(gLog, (std::vector<std::string>{"destroy current=1"}));
  EXPECT_EQ(::wglGetCurrentContext(), nullptr) << "released and deleted after OnDestroy";
}

}  // namespace
