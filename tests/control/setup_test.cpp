// The version and swap-interval set-up at window creation, and the swap interval of every
// paint, against the recording backend.

#include "tests/control/control_support.h"

namespace {

struct VersionCase {
  TOpenGLVersion Option;
  // The highest class of the chain initialized by the end of the creation (1.1 counts as
  // 110, the extensions as 115).
  int HighestInitialized;
};

// The chain's classes from the bottom, with the number each stands for.
bool Initialized(int Number) {
  switch (Number) {
    case 100:
      return TOpenGLAPIVersion100::IsInitialized();
    case 110:
      return TOpenGLAPIVersion110::IsInitialized();
    case 115:
      return TOpenGLAPIWindowsExtensions::IsInitialized();
    case 120:
      return TOpenGLAPIVersion120::IsInitialized();
    case 130:
      return TOpenGLAPIVersion130::IsInitialized();
    case 140:
      return TOpenGLAPIVersion140::IsInitialized();
    case 150:
      return TOpenGLAPIVersion150::IsInitialized();
    case 200:
      return TOpenGLAPIVersion200::IsInitialized();
    case 210:
      return TOpenGLAPIVersion210::IsInitialized();
    case 300:
      return TOpenGLAPIVersion300::IsInitialized();
  }
  ADD_FAILURE() << "no class " << Number;
  return false;
}

const int kChain[] = {100, 110, 115, 120, 130, 140, 150, 200, 210, 300};

class VersionSetUp : public ControlTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionSetUp, InitializesTheRequestedVersionBeforeOnCreate) {
  const VersionCase& Case = GetParam();
  MarkAvailableUpTo(GL_VERSION_440);
  Make(Case.Option);
  std::vector<int> InitializedAtOnCreate;
  Control->SetOnCreate([&](TObject*) {
    for (int Number : kChain)
      if (Initialized(Number)) InitializedAtOnCreate.push_back(Number);
  });

  Show();

  std::vector<int> Expected;
  for (int Number : kChain)
    if (Number <= Case.HighestInitialized) Expected.push_back(Number);
  EXPECT_EQ(InitializedAtOnCreate, Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Control, VersionSetUp,
    ::testing::Values(VersionCase{GL_VERSION_100, 115}, VersionCase{GL_VERSION_110, 115},
                      VersionCase{GL_VERSION_120, 120}, VersionCase{GL_VERSION_130, 130},
                      VersionCase{GL_VERSION_140, 140}, VersionCase{GL_VERSION_150, 150},
                      VersionCase{GL_VERSION_200, 200}, VersionCase{GL_VERSION_210, 210},
                      VersionCase{GL_VERSION_300, 300}, VersionCase{GL_VERSION_310, 115},
                      VersionCase{GL_VERSION_440, 115}),
    [](const auto& Info) { return "Option" + std::to_string(Info.index); });

TEST_F(ControlTest, Version100GetsThe11SetThroughTheExtensions) {
  Make(GL_VERSION_100);
  EXPECT_EQ(TOpenGLAPIVersion110::glOrtho, nullptr) << "Loaded loads only the 1.0 set";
  Show();
  Fake.ClearCalls();
  Paint();
  EXPECT_EQ(Fake.CallsStartingWith("glOrtho"), Calls{"glOrtho(0, 604, 422, 0, -1, 1)"});
}

TEST_F(ControlTest, FailedHigherVersionStillCreatesAndPaints) {
  Fake.missingDriverNames.insert("glDrawBuffers");  // a 2.0 name
  Make(GL_VERSION_300);
  Show();
  EXPECT_EQ(Count(Fake.calls, "OnCreate"), 1);
  Fake.ClearCalls();
  Paint();
  EXPECT_TRUE(TOpenGLAPIVersion150::IsInitialized());
  EXPECT_FALSE(TOpenGLAPIVersion200::IsInitialized());
  EXPECT_TRUE(TOpenGLAPIWindowsExtensions::IsInitialized());
  EXPECT_TRUE(Fake.messageBoxes.empty());
  EXPECT_EQ(Fake.calls, (Calls{"wglGetCurrentContext", "wglGetCurrentDC", "glDrawBuffer(0x0405)",
                               "glViewport(0, 0, 604, 422)", "glMatrixMode(0x1701)",
                               "glLoadIdentity()", "glOrtho(0, 604, 422, 0, -1, 1)",
                               "glMatrixMode(0x1700)", "glLoadIdentity()", "OnResizeViewport",
                               "OnDraw", "glFlush()", "wglSwapIntervalEXT(1)", "SwapBuffers"}));
}

TEST_F(ControlTest, SwapIntervalAtCreationFollowsTheOption) {
  for (bool VerticalSync : {true, false}) {
    SCOPED_TRACE(VerticalSync ? "sync on" : "sync off");
    TearDown();
    SetUp();
    Make(GL_VERSION_300, true, VerticalSync);
    Fake.ClearCalls();
    Show();
    Calls Creation = After(Fake.calls, "wglMakeCurrent");
    std::string Interval = VerticalSync ? "wglSwapIntervalEXT(1)" : "wglSwapIntervalEXT(0)";
    EXPECT_EQ(Fake.CallsStartingWith("wglSwapIntervalEXT"), Calls{Interval});
    EXPECT_EQ(After(Creation, Interval), Calls{"OnCreate"}) << "applied just before OnCreate";
  }
}

TEST_F(ControlTest, NoSwapIntervalWithoutTheExtension) {
  Fake.missingDriverNames.insert("wglSwapIntervalEXT");
  Make(GL_VERSION_300);
  Show();
  for (bool VerticalSync : {true, false, true}) {
    Control->SetOptionVerticalSyncEnabled(VerticalSync);
    Paint();
  }
  EXPECT_EQ(Fake.CountCalls("SwapBuffers"), 3);
  EXPECT_EQ(Fake.CountCalls("wglSwapIntervalEXT"), 0);
  EXPECT_EQ(Count(Fake.calls, "OnCreate"), 1);
}

// The extensions stay counted as supported once they were, but a recreated window whose context
// lacks the name leaves the entry point nil: it must not be called.
TEST_F(ControlTest, ExtensionLostOnARecreatedWindowIsNotCalled) {
  Make(GL_VERSION_110);
  Show();
  Paint();
  Fake.missingDriverNames.insert("wglSwapIntervalEXT");
  Control->RecreateWnd();
  ASSERT_EQ(TOpenGLAPIWindowsExtensions::wglSwapIntervalEXT, nullptr);
  Fake.ClearCalls();
  Paint();
  EXPECT_EQ(Fake.CountCalls("wglSwapIntervalEXT"), 0);
  EXPECT_EQ(Fake.CountCalls("SwapBuffers"), 1);
}

}  // namespace
