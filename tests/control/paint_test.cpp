// The paint cycle against the recording backend: the calls of one paint, in order.

#include <ostream>
#include <string>

#include "tests/control/control_support.h"

namespace {

// What is current just before the paint under test.
enum class Current { Own, None, OtherDC, MakeCurrentFails };

struct PaintCase {
  const char* Name;
  bool DoubleBuffer;
  bool Resized;  // three size changes since the last paint, the last one to 640 x 480
  bool OnResizeViewport;
  bool OnDraw;
  Current State;
  // The exact calls of that one paint, since the calls are cleared right before it.
  Calls Expected;
};

// When the control's own context and DC are both current, the paint only asks about them and skips
// wglMakeCurrent.
const Calls kAlreadyCurrent = {"wglGetCurrentContext", "wglGetCurrentDC"};
// The reset for 640 x 480: the viewport, then an orthographic projection with top 0 and bottom
// 480, which puts the origin at the top-left corner.
const Calls kReset640 = {"glViewport(0, 0, 640, 480)", "glMatrixMode(0x1701)",
                         "glLoadIdentity()",           "glOrtho(0, 640, 480, 0, -1, 1)",
                         "glMatrixMode(0x1700)",       "glLoadIdentity()"};
// The default clear, used only when no OnDraw is set.
const Calls kClear = {"glClearColor(0, 0, 0, 0)", "glClear(0x4000)"};
// The swap interval is set again on every paint from the VerticalSync option, and the
// single-buffer case still calls SwapBuffers.
const Calls kFinish = {"glFlush()", "wglSwapIntervalEXT(1)", "SwapBuffers"};

// With no context current, the DC is never asked. With another DC current, the context matches but
// wglMakeCurrent still runs. A failed wglMakeCurrent ends the paint with no box.
const PaintCase kPaintCases[] = {
    {"DoubleBufferClearsWithoutOnDraw", true, false, true, false, Current::Own,
     Join({kAlreadyCurrent, {"glDrawBuffer(0x0405)"}, kClear, kFinish})},
    {"SingleBufferDrawsToFrontAndStillSwaps", false, false, true, false, Current::Own,
     Join({kAlreadyCurrent, {"glDrawBuffer(0x0404)"}, kClear, kFinish})},
    {"OnDrawReplacesTheClear", true, false, true, true, Current::Own,
     Join({kAlreadyCurrent, {"glDrawBuffer(0x0405)", "OnDraw"}, kFinish})},
    {"SizeMessagesGiveOneResetBeforeOnDraw", true, true, true, true, Current::Own,
     Join({kAlreadyCurrent,
           {"glDrawBuffer(0x0405)"},
           kReset640,
           {"OnResizeViewport", "OnDraw"},
           kFinish})},
    {"ResetRunsWithoutHandlers", true, true, false, false, Current::Own,
     Join({kAlreadyCurrent, {"glDrawBuffer(0x0405)"}, kReset640, kClear, kFinish})},
    {"NoContextCurrentMakesItCurrent", true, false, true, true, Current::None,
     Join({{"wglGetCurrentContext", "wglMakeCurrent", "glDrawBuffer(0x0405)", "OnDraw"}, kFinish})},
    {"OtherDeviceContextMakesItCurrent", true, false, true, true, Current::OtherDC,
     Join({kAlreadyCurrent, {"wglMakeCurrent", "glDrawBuffer(0x0405)", "OnDraw"}, kFinish})},
    {"FailedMakeCurrentEndsThePaintSilently",
     true,
     true,
     true,
     true,
     Current::MakeCurrentFails,
     {"wglGetCurrentContext", "wglMakeCurrent"}},
};

void PrintTo(const PaintCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class PaintCycle : public ControlTest, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(PaintCycle, CallsInOrder) {
  const PaintCase& Case = GetParam();
  Make(kTopOfChainVersion, Case.DoubleBuffer);
  Show();
  // The creation's size message is used up here, so later resets come only from the SetBounds
  // calls below.
  Paint();  // takes the size message of the creation
  if (!Case.OnResizeViewport) Control->SetOnResizeViewport(nullptr);
  if (!Case.OnDraw) Control->SetOnDraw(nullptr);
  if (Case.Resized)
    for (int Width : {300, 320, 640}) Control->SetBounds(0, 0, Width, Width * 3 / 4);
  switch (Case.State) {
    case Current::Own:
      break;
    case Current::None:
      ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
      break;
    case Current::OtherDC:
      // A DC different from the control's own, while the control's context stays current.
      Fake.currentDC = reinterpret_cast<HDC>(0xD0D0);
      break;
    case Current::MakeCurrentFails:
      ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
      Fake.failMakeCurrent = ERROR_INVALID_HANDLE;
      break;
  }
  Fake.ClearCalls();

  Paint();

  EXPECT_EQ(Fake.calls, Case.Expected);
  EXPECT_TRUE(Fake.messageBoxes.empty());
  // A failed paint leaves current whatever the fake held, so that state is not checked.
  if (Case.State != Current::MakeCurrentFails) {
    EXPECT_EQ(Fake.currentContext, Control->RenderingContext());
    EXPECT_EQ(Fake.currentDC, DC());
  }
}

INSTANTIATE_TEST_SUITE_P(Control, PaintCycle, ::testing::ValuesIn(kPaintCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ControlTest, SkippedFrameKeepsTheResizeForTheNextPaint) {
  Make();
  Show();
  Paint();
  Control->SetBounds(0, 0, 640, 480);
  ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  Fake.failMakeCurrent = ERROR_INVALID_HANDLE;
  // This paint fails at wglMakeCurrent and must not use up the pending resize.
  Paint();
  Fake.failMakeCurrent = 0;
  Fake.ClearCalls();

  // The next successful paint applies the 640 x 480 reset exactly once, then the following paint
  // applies none.
  Paint();

  EXPECT_EQ(Count(Fake.calls, "glViewport(0, 0, 640, 480)"), 1);
  EXPECT_EQ(Count(Fake.calls, "OnResizeViewport"), 1);
  Fake.ClearCalls();
  Paint();
  EXPECT_EQ(Fake.CountCalls("glViewport"), 0) << "the reset happens once per size change";
  EXPECT_EQ(Count(Fake.calls, "OnResizeViewport"), 0);
}

TEST_F(ControlTest, FirstPaintResetsToTheCreatedSize) {
  Make();
  Show();
  Fake.ClearCalls();
  Paint();
  // With no SetBounds since creation, the first paint resets to the 604 x 422 set in Make.
  EXPECT_EQ(Fake.CallsStartingWith("glViewport"), Calls{"glViewport(0, 0, 604, 422)"});
  EXPECT_EQ(Fake.CallsStartingWith("glOrtho"), Calls{"glOrtho(0, 604, 422, 0, -1, 1)"});
}

TEST_F(ControlTest, OptionsChangedAtRunTimeTakeEffectInTheNextPaint) {
  Make(kTopOfChainVersion, /*DoubleBuffer=*/true, /*VerticalSync=*/true);
  Show();
  Paint();
  struct Step {
    bool DoubleBuffer;
    bool VerticalSync;
    const char* DrawBuffer;
    const char* Interval;
  };
  for (const Step& Next : {Step{false, false, "glDrawBuffer(0x0404)", "wglSwapIntervalEXT(0)"},
                           Step{true, false, "glDrawBuffer(0x0405)", "wglSwapIntervalEXT(0)"},
                           Step{true, true, "glDrawBuffer(0x0405)", "wglSwapIntervalEXT(1)"}}) {
    // The options are changed after creation with no new window; each following paint reads them
    // again.
    Control->SetOptionDoubleBufferEnabled(Next.DoubleBuffer);
    Control->SetOptionVerticalSyncEnabled(Next.VerticalSync);
    Fake.ClearCalls();
    Paint();
    EXPECT_EQ(Fake.CallsStartingWith("glDrawBuffer"), Calls{Next.DrawBuffer});
    EXPECT_EQ(Fake.CallsStartingWith("wglSwapIntervalEXT"), Calls{Next.Interval});
    // The fake's stored interval confirms the call took effect, not only that it was recorded.
    EXPECT_EQ(Fake.swapInterval, Next.VerticalSync ? 1 : 0);
  }
}

TEST_F(ControlTest, EraseBackgroundCountsAsErasedAndDrawsNothing) {
  Make();
  Show();
  Fake.ClearCalls();
  // The message is sent straight to the control's window with its DC, as the system would send it.
  LRESULT Result = Fake.SendMessage(Window(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC()), 0);
  // Returning 1 marks the background as erased, and no backend call is made.
  EXPECT_EQ(Result, 1);
  EXPECT_TRUE(Fake.calls.empty());
}

// GL_VERSION_100 loads only the 1.0 set; when the creation stops before its set-up, the 1.1
// projection calls are still nil at the first paint and must not be called.
TEST_F(ControlTest, MissingProjectionEntryPointsAreNotCalled) {
  Make(GL_VERSION_100);
  // Creation stops at wglMakeCurrent, so the set-up after it, including the swap-interval lookups,
  // never runs.
  Fake.failMakeCurrent = ERROR_INVALID_HANDLE;
  Show();
  ASSERT_EQ(TOpenGLAPIVersion110::glOrtho, nullptr);
  Fake.failMakeCurrent = 0;
  Fake.ClearCalls();

  Paint();

  // The paint calls no projection function and no wglSwapIntervalEXT, and it still sets the
  // viewport to 604 x 422 and runs both handlers.
  EXPECT_EQ(Fake.calls, Join({{"wglGetCurrentContext", "wglMakeCurrent", "glDrawBuffer(0x0405)",
                               "glViewport(0, 0, 604, 422)", "OnResizeViewport", "OnDraw"},
                              {"glFlush()", "SwapBuffers"}}));
}

}  // namespace
