// The main form against the fake backend: the frame-rate measurement with a fake counter, the
// render loop's steps, and a running loop that allocates nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "allocation_counter.h"
#include "app/UnitMain.h"
#include "app/program_modules.h"
#include "binding_reset.h"
#include "control/unit_TOpenGLControl_version_007.h"
#include "glapi/unit_TOpenGLVersion_version_011.h"
#include "platform/fake/fake_backend.h"
#include "scene/Unit_TTallivox.h"
#include "tallivox_version.h"
#include "vcl/forms.h"

namespace {

const std::string kStart = TALLIVOX_CAPTION;
std::string Rate(int fps) {
  return TALLIVOX_CAPTION ". FPS: " + std::to_string(fps);
}

class MainFormTest : public ::testing::Test {
 protected:
  // The counter runs at 1000 ticks per second, so ticks are milliseconds.
  void Start(long long counterAtCreate) {
    fake.frequency = 1000;
    fake.counter = counterAtCreate;
    ResetBindingForTests();
    FrameworkStartUp();
    ProgramModulesStartUp();
    Application->Initialize();
    Application->Title = "Tallivox";
    Application->CreateForm(FormMain);
    ASSERT_NE(FormMain, nullptr);
  }
  void TearDown() override {
    ProgramModulesShutDown();
    FrameworkShutDown();
    FormMain = nullptr;
    ResetBindingForTests();
  }
  void DrawAt(long long tick) {
    fake.counter = tick;
    FormMain->OpenGLControl1Draw(FormMain->OpenGLControl1);
  }

  platform::FakeBackend fake;
};

TEST(FramesPerSecond, RoundsHalvesToEven) {
  struct Case {
    int frames;
    double seconds;
    int shown;
  } cases[] = {{1, 1.0, 1}, {3, 2.0, 2}, {5, 2.0, 2},       {7, 2.0, 4},      {1, 2.5, 0},
               {2, 4.0, 0}, {6, 4.0, 2}, {1000, 1.0, 1000}, {1201, 1.2, 1001}};
  for (const Case& c : cases)
    EXPECT_EQ(FramesPerSecond(c.frames, c.seconds), c.shown) << c.frames << " in " << c.seconds;
}

struct MeasurementCase {
  const char* name;
  long long created;  // counter when the form is created
  // (tick of a drawn frame, caption after it)
  std::vector<std::pair<long long, std::string>> frames;
};

class MeasurementTest : public MainFormTest,
                        public ::testing::WithParamInterface<MeasurementCase> {};

TEST_P(MeasurementTest, CaptionAfterEachFrame) {
  const MeasurementCase& c = GetParam();
  Start(c.created);
  EXPECT_EQ(FormMain->Caption(), kStart);
  for (const auto& [tick, caption] : c.frames) {
    DrawAt(tick);
    EXPECT_EQ(FormMain->Caption(), caption) << "after the frame at tick " << tick;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, MeasurementTest,
    ::testing::Values(
        MeasurementCase{"ExactlyOneSecondCloses", 0, {{999, kStart}, {1000, Rate(2)}}},
        MeasurementCase{
            "ThreeFramesInTwoSecondsShowTwo", 0, {{500, kStart}, {900, kStart}, {2000, Rate(2)}}},
        MeasurementCase{
            "FiveFramesInTwoSecondsShowTwo",
            0,
            {{100, kStart}, {200, kStart}, {300, kStart}, {400, kStart}, {2000, Rate(2)}}},
        MeasurementCase{"OneFrameAfterTwoAndAHalfSecondsShowsZero", 0, {{2500, Rate(0)}}},
        // The next interval starts at the closing frame's tick: nothing lost, nothing twice.
        MeasurementCase{"LongPauseThenOneFrame",
                        0,
                        {{1000, Rate(1)}, {101000, Rate(0)}, {101500, Rate(0)}, {102000, Rate(2)}}},
        MeasurementCase{
            "FirstIntervalStartsAtFormCreate", 5000, {{5999, kStart}, {6000, Rate(2)}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, ClosingAnIntervalResetsTheCountAndStartsTheNextAtThatFrame) {
  Start(100);
  EXPECT_EQ(FormMain->mTickFrequency, 1000);
  EXPECT_EQ(FormMain->mTick1, 100);
  DrawAt(600);
  EXPECT_EQ(FormMain->mFrameNumber, 1);
  EXPECT_EQ(FormMain->mTickInterval, 500);
  EXPECT_DOUBLE_EQ(FormMain->mTime, 0.5);
  DrawAt(1100);
  EXPECT_EQ(FormMain->mFramesPerSecond, 2);
  EXPECT_EQ(FormMain->mFrameNumber, 0);
  EXPECT_EQ(FormMain->mTick1, 1100);
  EXPECT_EQ(FormMain->mTick2, 1100);
}

// A counter without a frequency is never measured as a second with no ticks (0 / 0 is NaN, and
// a NaN rate converted to an integer is undefined); with ticks it shows a rate of 0.
TEST_F(MainFormTest, ZeroCounterFrequencyGivesADefinedRate) {
  const struct {
    long long tick;
    std::string caption;
  } frames[] = {{100, kStart}, {100, kStart}, {600, Rate(0)}};
  Start(100);
  FormMain->mTickFrequency = 0;
  for (const auto& frame : frames) {
    DrawAt(frame.tick);
    EXPECT_EQ(FormMain->Caption(), frame.caption) << "after the frame at tick " << frame.tick;
  }
}

TEST_F(MainFormTest, EveryMessageAndEveryIdlePassRunsOneStepBeforeItIsHandled) {
  Start(0);
  // Five idle passes (Done left False each time), then a mouse message and a close request.
  int idlePasses = 0;
  auto idle = FormMain->ApplicationEvents1->OnIdle;
  FormMain->ApplicationEvents1->OnIdle = [&](TObject* Sender, bool& Done) {
    idle(Sender, Done);
    EXPECT_FALSE(Done);
    if (++idlePasses == 5) {
      HWND control = FormMain->OpenGLControl1->Handle();
      fake.PostMessage(control, WM_MOUSEMOVE, 0, 0x00100010);
      fake.PostMessage(FormMain->Handle(), WM_CLOSE);
    }
  };
  Application->Run();
  ASSERT_NE(ProgramTallivox, nullptr) << "the control's OnCreate made the scene";
  EXPECT_EQ(ProgramTallivox->FrameNumber(), 5 + 2);
  EXPECT_EQ(fake.CountCalls("SwapBuffers"), 5 + 2) << "every step repaints synchronously";
  EXPECT_EQ(fake.CountCalls("wglSwapIntervalEXT(1)"), 1 + 5 + 2) << "creation, then each paint";
  EXPECT_TRUE(fake.messageBoxes.empty());
}

// The way out: the close request ends Run with code 0, and Run takes its WM_QUIT, so the
// control's two-box report of a context it cannot delete while the form goes is shown in full
// (a WM_QUIT left queued would close both boxes unseen, as Windows does).
TEST_F(MainFormTest, ClosingEndsRunWithCode0AndTheBoxesOfTheShutDownAreShownInFull) {
  Start(0);
  FormMain->Show();
  fake.PostMessage(FormMain->Handle(), WM_CLOSE);
  Application->Run();
  EXPECT_EQ(Application->ExitCode(), 0);

  fake.failDeleteContext = ERROR_INVALID_HANDLE;
  ProgramModulesShutDown();
  FrameworkShutDown();
  ProgramModulesStartUp();  // for TearDown's shut-down
  EXPECT_EQ(fake.messageBoxes,
            (std::vector<std::string>{"mOpenGLAPI.wglDeleteContext( mRenderingContext ) failed.",
                                      "GetLastError: 6"}));
  EXPECT_TRUE(fake.messageBoxesEndedByQuit.empty());
}

TEST_F(MainFormTest, ARunningLoopAllocatesNothing) {
  Start(0);
  FormMain->Show();
  ASSERT_NE(ProgramTallivox, nullptr);
  // Warm up through one caption update, then run 5000 frames over five seconds of ticks.
  for (int frame = 0; frame < 1100; ++frame) {
    fake.counter += 1;
    FormMain->Main();
  }
  ASSERT_NE(FormMain->Caption(), kStart);
  fake.recording = false;
  const long glCalls = fake.glCallCount;
  const long before = allocation_counter::Allocations();
  for (int frame = 0; frame < 5000; ++frame) {
    fake.counter += 1;
    FormMain->Main();
  }
  EXPECT_EQ(allocation_counter::Allocations(), before);
  EXPECT_GT(fake.glCallCount - glCalls, 5000 * 10) << "the frames were really drawn";
  EXPECT_EQ(ProgramTallivox->FrameNumber(), 1100 + 5000);
}

TEST_F(MainFormTest, StartUpLoadsTheLibraryAndRegistersVersionsShutDownFreesIt) {
  Start(0);
  EXPECT_EQ(fake.CountCalls("LoadLibraryW(opengl32.dll)"), 1);
  EXPECT_EQ(HighestAvailableOpenGLVersion(), kTopOfChainVersion);
  ProgramModulesShutDown();
  EXPECT_EQ(fake.CountCalls("FreeLibrary"), 1);
  ProgramModulesStartUp();  // for TearDown's shut-down
}

}  // namespace
