// The version and swap-interval set-up at window creation, and the swap interval of every
// paint, against the recording backend.

#include <string>
#include <string_view>
#include <vector>

#include "tests/control/control_support.h"

namespace {

struct VersionCase {
  TOpenGLVersion Option;
  // The highest class of the chain initialized by the end of the creation.
  const char* HighestInitialized;
};

// The chain from 1.0 up: the core class below it comes up at loading in every case.
const auto kFrom100 = kBindingChain.begin() + 1;

std::vector<std::string> InitializedFrom100() {
  std::vector<std::string> Names;
  for (auto Class = kFrom100; Class != kBindingChain.end(); ++Class)
    if (Class->IsInitialized()) Names.push_back(Class->name);
  return Names;
}

class VersionSetUp : public ControlTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionSetUp, InitializesTheRequestedVersionBeforeOnCreate) {
  const VersionCase& Case = GetParam();
  MarkAvailableUpTo(GL_VERSION_440);
  Make(Case.Option);
  std::vector<std::string> InitializedAtOnCreate;
  Control->SetOnCreate([&](TObject*) { InitializedAtOnCreate = InitializedFrom100(); });

  Show();

  std::vector<std::string> Expected;
  for (auto Class = kFrom100; Expected.empty() || Expected.back() != Case.HighestInitialized;
       ++Class) {
    ASSERT_NE(Class, kBindingChain.end()) << Case.HighestInitialized << " is not in the chain";
    Expected.push_back(Class->name);
  }
  EXPECT_EQ(InitializedAtOnCreate, Expected);
}

// Every version the chain marks, and two it does not reach: the set-up goes up the chain to the
// option's own class, and always as far as the WGL extensions, which sit above 1.1.
std::vector<VersionCase> VersionCases() {
  const char* const Extensions = "TOpenGLAPIWindowsExtensions";
  std::vector<VersionCase> Cases;
  bool PastExtensions = false;
  for (const ChainClass& Class : kBindingChain) {
    PastExtensions = PastExtensions || std::string_view(Class.name) == Extensions;
    if (Class.version != GL_VERSION_NONE)
      Cases.push_back({Class.version, PastExtensions ? Class.name : Extensions});
  }
  Cases.push_back({kAboveTopOfChainVersion, Extensions});
  Cases.push_back({GL_VERSION_440, Extensions});
  return Cases;
}

INSTANTIATE_TEST_SUITE_P(Control, VersionSetUp, ::testing::ValuesIn(VersionCases()),
                         [](const auto& Info) {
                           return std::string(kOpenGLVersionNames[Info.param.Option]);
                         });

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
  Make(kTopOfChainVersion);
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
    Make(kTopOfChainVersion, true, VerticalSync);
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
  Make(kTopOfChainVersion);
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
