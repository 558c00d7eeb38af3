// Construction, Loaded, window creation and destruction against the recording backend.

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "control_pixel_format.h"
#include "tests/control/control_support.h"

namespace {

// Bare has no owner and is not the fixture's Control, so neither the form nor TearDown frees it
// and the test calls Free itself; it never gets a parent, so no window or context is made.
TEST_F(ControlTest, ConstructionDefaults) {
  auto* Bare = new TOpenGLControl(nullptr);
  EXPECT_EQ(Bare->OptionOpenGLVersion(), GL_VERSION_110);
  EXPECT_FALSE(Bare->OptionDoubleBufferEnabled());
  EXPECT_FALSE(Bare->OptionVerticalSyncEnabled());
  EXPECT_EQ(Bare->RenderingContext(), nullptr);
  // One expression covers all four handlers: the test fails if any of them is set on a freshly
  // constructed control.
  EXPECT_FALSE(Bare->OnCreate() || Bare->OnResizeViewport() || Bare->OnDraw() || Bare->OnDestroy());
  EXPECT_TRUE(Bare->ControlStyle.Contains(csOpaque));
  EXPECT_TRUE(Bare->ControlStyle.Contains(csClickEvents)) << "the inherited style stays";
  EXPECT_EQ(Bare->ClassName(), "TOpenGLControl");
  Bare->Free();
}

TEST_F(ControlTest, WindowHasItsOwnDeviceContextAndClipsChildrenAndSiblings) {
  Make();
  Show();
  // The fake stores each window's class style and window style under its handle, so the control's
  // handle is the key once Show has created it.
  const auto& Native = Fake.windows.at(Window());
  EXPECT_EQ(Native.classStyle, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_OWNDC);
  EXPECT_EQ(Native.style, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
}

TEST_F(ControlTest, PixelFormatDescriptorIsWrittenWhole) {
  // Each pass runs TearDown and SetUp by hand so the second control starts with a restored
  // registry, a fresh binding and no form left over from the first pass.
  for (bool DoubleBuffer : {true, false}) {
    SCOPED_TRACE(DoubleBuffer ? "double buffer" : "single buffer");
    TearDown();
    SetUp();
    Make(kTopOfChainVersion, DoubleBuffer);
    Fake.ClearCalls();
    // The descriptor is filled with 0xA5 bytes after Make and before Show, so the memcmp below
    // fails if window creation leaves any single byte of it unwritten.
    std::memset(&Control->mPixelFormatDescriptor, 0xA5, sizeof(PIXELFORMATDESCRIPTOR));
    Show();

    // Every other field zero: the descriptor the tests of real contexts use is the control's.
    const PIXELFORMATDESCRIPTOR Expected = ControlPixelFormat();
    // Checking the expected descriptor's own size field keeps a broken helper from making the
    // whole-struct comparison pass against garbage.
    EXPECT_EQ(Expected.nSize, 40);
    EXPECT_EQ(std::memcmp(&Control->mPixelFormatDescriptor, &Expected, sizeof Expected), 0);
    // Both passes expect the same flags, so the DoubleBuffer option does not change the requested
    // pixel format; it only picks the draw buffer at paint time.
    EXPECT_EQ(Fake.CallsStartingWith("ChoosePixelFormat"),
              Calls{"ChoosePixelFormat(flags=0x0025)"});
    // The fake answers ChoosePixelFormat with format 1, and the control stores that number.
    EXPECT_EQ(Control->mPixelFormatNumber, 1);
  }
}

TEST_F(ControlTest, CreationSetsUpTheContextBeforeOnCreate) {
  Make(GL_VERSION_110);
  HGLRC CurrentAtOnCreate = nullptr;
  // This handler replaces the recording one from Make and captures which context is current at the
  // moment OnCreate runs.
  Control->SetOnCreate([&](TObject*) {
    CurrentAtOnCreate = Fake.currentContext;
    Fake.Record("OnCreate");
  });
  Show();
  // After drops every call up to the control's CreateWindowEx, so the form's own window creation
  // is left out. The list shows the order: pixel format, then context, then make current, then the
  // swap-interval lookups and interval 1 (VerticalSync defaults to true in Make), and OnCreate
  // last.
  EXPECT_EQ(
      After(Fake.calls, "CreateWindowEx(TOpenGLControl)"),
      (Calls{"ChoosePixelFormat(flags=0x0025)", "SetPixelFormat(1)", "wglCreateContext",
             "wglMakeCurrent", "GetProcAddress(wglGetProcAddress)",
             "wglGetProcAddress(wglSwapIntervalEXT)", "wglGetProcAddress(wglGetSwapIntervalEXT)",
             "wglSwapIntervalEXT(1)", "OnCreate"}));
  EXPECT_NE(Control->RenderingContext(), nullptr);
  // OnCreate runs with the control's own context already current.
  EXPECT_EQ(CurrentAtOnCreate, Control->RenderingContext());
  EXPECT_EQ(Fake.currentDC, DC());
  EXPECT_TRUE(Fake.messageBoxes.empty());
}

// --- Loaded ----------------------------------------------------------------------------------

struct LoadedCase {
  const char* Name;
  TOpenGLVersion Option;
  // Passed to MarkAvailableUpTo; versions above it are marked unavailable.
  TOpenGLVersion Highest = kTopOfChainVersion;
  // When false, the binding is reset after SetUp's LoadLibrary, so Loaded runs without a loaded
  // library.
  bool LibraryLoaded = true;
  const char* MissingExport = nullptr;  // nullptr: the library exports everything
  // The exact message-box texts expected from Loaded, in order.
  Calls Boxes = {};
  // When true, each of the two paints clears and swaps.
  bool Paints = false;
  bool Loads10 = false;  // Loaded resolved the 1.0 set
  bool Loads11 = false;  // Loaded resolved the 1.1 set
};

// Each row gives one Loaded outcome. With no library nothing is reported, even for
// GL_VERSION_NONE. GL_VERSION_110 with only 1.0 available is refused as silently as a version
// above the chain. Any accepted version resolves the 1.0 set, and only versions from 1.1 up also
// resolve the 1.1 set. So a missing glVertexPointer stops painting for 1.1, but not for
// GL_VERSION_100.
const LoadedCase kLoadedCases[] = {
    {.Name = "NoneShowsOneBox",
     .Option = GL_VERSION_NONE,
     .Boxes = {"No OpenGLVersion available !"}},
    {.Name = "NoneWithoutLibraryShowsNothing", .Option = GL_VERSION_NONE, .LibraryLoaded = false},
    {.Name = "AboveHighestIsRefusedSilently", .Option = kAboveTopOfChainVersion},
    {.Name = "AboveHighestOneStep", .Option = GL_VERSION_110, .Highest = GL_VERSION_100},
    {.Name = "Version100LoadsOnlyThe10Set",
     .Option = GL_VERSION_100,
     .Paints = true,
     .Loads10 = true},
    {.Name = "Version100WithNothingAvailable",
     .Option = GL_VERSION_100,
     .Highest = GL_VERSION_NONE},
    {.Name = "Version110Loads11",
     .Option = GL_VERSION_110,
     .Paints = true,
     .Loads10 = true,
     .Loads11 = true},
    {.Name = "TopOfChainLoadsOnly11InLoaded",
     .Option = kTopOfChainVersion,
     .Paints = true,
     .Loads10 = true,
     .Loads11 = true},
    {.Name = "Version440AvailableIsLike110",
     .Option = GL_VERSION_440,
     .Highest = GL_VERSION_440,
     .Paints = true,
     .Loads10 = true,
     .Loads11 = true},
    {.Name = "LibraryNotLoaded", .Option = GL_VERSION_110, .LibraryLoaded = false},
    {.Name = "Failed11InitializeMeansNoPainting",
     .Option = GL_VERSION_110,
     .MissingExport = "glVertexPointer",
     .Loads10 = true,
     .Loads11 = true},
    {.Name = "Version100Needs110Names",
     .Option = GL_VERSION_100,
     .MissingExport = "glVertexPointer",
     .Paints = true,
     .Loads10 = true},
    {.Name = "Failed10InitializeMeansNoPainting",
     .Option = GL_VERSION_100,
     .MissingExport = "glViewport",
     .Loads10 = true},
};

// gtest finds this overload for parameter printing, so a failing case is shown by its Name rather
// than as raw bytes.
void PrintTo(const LoadedCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class LoadedTable : public ControlTest, public ::testing::WithParamInterface<LoadedCase> {};

TEST_P(LoadedTable, DecidesOnceWhetherTheControlPaints) {
  const LoadedCase& Case = GetParam();
  // Runs after SetUp has marked everything up to the top of the chain, so the case's own limit
  // wins; TearDown restores the saved registry.
  MarkAvailableUpTo(Case.Highest);
  if (!Case.LibraryLoaded) ResetBindingForTests();
  // Set before Make so the lookups made in Loaded already miss this export.
  if (Case.MissingExport != nullptr) Fake.missingExports.insert(Case.MissingExport);
  // Clearing here lets the counts below cover only what Make and its Loaded call.
  Fake.ClearCalls();

  Make(Case.Option);

  EXPECT_EQ(Fake.messageBoxes, Case.Boxes);
  // glViewport stands for the 1.0 set and glVertexPointer for the 1.1 set; each must be looked up
  // exactly once, or not at all.
  EXPECT_EQ(Fake.CountCalls("GetProcAddress(glViewport)"), Case.Loads10 ? 1 : 0);
  EXPECT_EQ(Fake.CountCalls("GetProcAddress(glVertexPointer)"), Case.Loads11 ? 1 : 0);

  Show();
  // With no OnDraw the paint falls back to its own clear, so glClear shows whether a paint
  // happened.
  Control->SetOnDraw(nullptr);
  Fake.ClearCalls();
  Paint();
  // A second paint shows that the decision made in Loaded still holds later, with no retry and no
  // new box.
  Paint();
  EXPECT_EQ(Fake.CountCalls("SwapBuffers"), Case.Paints ? 2 : 0);
  // The open parenthesis keeps glClearColor from also matching the count.
  EXPECT_EQ(Fake.CountCalls("glClear("), Case.Paints ? 2 : 0);
  EXPECT_EQ(Fake.messageBoxes, Case.Boxes) << "nothing more is reported later";
}

INSTANTIATE_TEST_SUITE_P(Control, LoadedTable, ::testing::ValuesIn(kLoadedCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Without the binding's WGL core (no library, a refused version, or Loaded never ran) the window
// gets its pixel format but no context: nothing is called through a nil entry point, nothing is
// reported, and the control neither raises events nor paints.
TEST_F(ControlTest, WindowWithoutWglCoreGetsNoContext) {
  struct Case {
    const char* Name;
    TOpenGLVersion Option;
    bool Load;
  };
  // Three ways to reach window creation without the WGL core: Loaded skipped, Loaded refusing the
  // version, and Loaded finding GL_VERSION_NONE.
  for (const Case& Row : {Case{"never loaded", GL_VERSION_110, false},
                          Case{"refused version", kAboveTopOfChainVersion, true},
                          Case{"no version", GL_VERSION_NONE, true}}) {
    SCOPED_TRACE(Row.Name);
    TearDown();
    SetUp();
    // The last argument false skips Loaded entirely, as in the "never loaded" row.
    Make(Row.Option, true, true, Row.Load);
    // The GL_VERSION_NONE row has already shown its box inside Make, so the boxes are cleared to
    // check that creation and destruction add none.
    Fake.messageBoxes.clear();
    Fake.ClearCalls();

    Show();
    Paint();
    Control->DestroyHandle();

    // Only the pixel format steps run; no wgl call, no event and no paint call appear between them
    // and DestroyWindow.
    EXPECT_EQ(After(Fake.calls, "CreateWindowEx(TOpenGLControl)"),
              (Calls{"ChoosePixelFormat(flags=0x0025)", "SetPixelFormat(1)", "DestroyWindow"}))
        << "no context, no call through nil, no event, no paint";
    EXPECT_EQ(Control->RenderingContext(), nullptr);
    EXPECT_TRUE(Fake.messageBoxes.empty());
  }
}

// --- WMCreate failures -----------------------------------------------------------------------

struct CreateFailureCase {
  const char* Name;
  // A pointer to one of the fake's fault fields; the test stores Code in it to make that backend
  // call fail.
  DWORD platform::FakeBackend::*Fault;
  // The error the failing call leaves behind; the second box shows it as a decimal number.
  DWORD Code;
  const char* Text;
  // A row's list ends at the failing call, and GetDC's list is empty because it fails before any
  // pixel format call.
  Calls Creation;  // the calls after CreateWindowEx of the control
  // 0 when ChoosePixelFormat was never reached or failed; 1 once the fake has returned format 1.
  int PixelFormatNumber;
  // Only the MakeCurrent row has a context to keep, because creating it succeeded.
  bool HasContext;
  bool PaintsLater;  // once the fault is gone
};

const CreateFailureCase kCreateFailures[] = {
    {"GetDC",
     &platform::FakeBackend::failGetDC,
     ERROR_DC_NOT_FOUND,
     "GetDC(mWindow.Handle) failed.",
     {},
     0,
     false,
     false},
    {"ChoosePixelFormat",
     &platform::FakeBackend::failChoosePixelFormat,
     ERROR_INVALID_PIXEL_FORMAT,
     "ChoosePixelFormat failed.",
     {"ChoosePixelFormat(flags=0x0025)"},
     0,
     false,
     false},
    {"SetPixelFormat",
     &platform::FakeBackend::failSetPixelFormat,
     ERROR_INVALID_PIXEL_FORMAT,
     "SetPixelFormat failed.",
     {"ChoosePixelFormat(flags=0x0025)", "SetPixelFormat(1)"},
     1,
     false,
     false},
    {"CreateContext",
     &platform::FakeBackend::failCreateContext,
     ERROR_INVALID_OPERATION,
     "mOpenGLAPI.wglCreateContext( mDeviceContext ) failed.",
     {"ChoosePixelFormat(flags=0x0025)", "SetPixelFormat(1)", "wglCreateContext"},
     1,
     false,
     false},
    {"MakeCurrent",
     &platform::FakeBackend::failMakeCurrent,
     ERROR_INVALID_HANDLE,
     "mOpenGLAPI.wglMakeCurrent( mDeviceContext, mRenderingContext ) failed.",
     {"ChoosePixelFormat(flags=0x0025)", "SetPixelFormat(1)", "wglCreateContext", "wglMakeCurrent"},
     1,
     true,
     true},
};

void PrintTo(const CreateFailureCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class CreateFailure : public ControlTest,
                      public ::testing::WithParamInterface<CreateFailureCase> {};

TEST_P(CreateFailure, TwoBoxesThenTheRestIsSkipped) {
  const CreateFailureCase& Case = GetParam();
  Make(kTopOfChainVersion);
  // The fault is set after Make, so Loaded is unaffected and only the window creation in Show
  // meets it.
  Fake.*Case.Fault = Case.Code;
  Fake.ClearCalls();

  Show();

  Calls Creation = After(Fake.calls, "CreateWindowEx(TOpenGLControl)");
  // The two boxes come right after the failing call and nothing follows them: no swap-interval
  // lookup and no OnCreate.
  EXPECT_EQ(Creation, Join({Case.Creation,
                            {"MessageBox(" + std::string(Case.Text) + ")",
                             "MessageBox(GetLastError: " + std::to_string(Case.Code) + ")"}}));
  EXPECT_EQ(Fake.messageBoxes, (Calls{Case.Text, "GetLastError: " + std::to_string(Case.Code)}));
  EXPECT_TRUE(Control->HandleAllocated()) << "the window itself is still created";
  EXPECT_EQ(Control->mPixelFormatNumber, Case.PixelFormatNumber);
  EXPECT_EQ(Control->RenderingContext() != nullptr, Case.HasContext);
  // Even the MakeCurrent row, which keeps its context, leaves no context current.
  EXPECT_EQ(Fake.currentContext, nullptr);
  // The set-up that follows a successful MakeCurrent never ran.
  EXPECT_FALSE(TopOfChain::IsInitialized()) << "the set-up was skipped";

  // With the fault gone, only the row that kept its context can make that context current at paint
  // time, so it swaps once and runs OnDraw; the other rows have no context and never paint.
  Fake.*Case.Fault = 0;
  Fake.ClearCalls();
  Paint();
  EXPECT_EQ(Fake.CountCalls("SwapBuffers"), Case.PaintsLater ? 1 : 0);
  EXPECT_EQ(Count(Fake.calls, "OnDraw"), Case.PaintsLater ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Control, CreateFailure, ::testing::ValuesIn(kCreateFailures),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- WMDestroy -------------------------------------------------------------------------------

enum class Before { OwnCurrent, NothingCurrent, NoContext };

struct DestroyCase {
  const char* Name;
  Before State;
  DWORD platform::FakeBackend::*Fault;  // nullptr: no fault
  DWORD Code;
  // The whole call list from DestroyHandle on, since the calls are cleared just before it.
  Calls Expected;
  Calls Boxes;
  // When true, the handle must be dropped and a later delete of it must fail.
  bool Deleted;
};

// OnDestroy comes between the make-current attempt and the release, and only when the make-current
// succeeds. A failed release shows two boxes and skips the delete, so the context is kept; a
// failed delete also keeps it. Without a context, only DestroyWindow is recorded.
const DestroyCase kDestroyCases[] = {
    {"OnDestroyWithContextCurrentThenRelease",
     Before::OwnCurrent,
     nullptr,
     0,
     {"DestroyWindow", "wglGetCurrentDC", "wglMakeCurrent", "OnDestroy", "wglGetCurrentContext",
      "wglMakeCurrent(0, 0)", "wglDeleteContext"},
     {},
     true},
    {"MakeCurrentFailsNoOnDestroyStillDeleted",
     Before::OwnCurrent,
     &platform::FakeBackend::failMakeCurrent,
     ERROR_INVALID_HANDLE,
     {"DestroyWindow", "wglGetCurrentDC", "wglMakeCurrent", "wglGetCurrentContext",
      "wglMakeCurrent(0, 0)", "wglDeleteContext"},
     {},
     true},
    {"NothingCurrentDeletesDirectly",
     Before::NothingCurrent,
     nullptr,
     0,
     {"DestroyWindow", "wglGetCurrentDC", "wglMakeCurrent", "wglGetCurrentContext",
      "wglDeleteContext"},
     {},
     true},
    {"ReleaseFailsContextKept",
     Before::OwnCurrent,
     &platform::FakeBackend::failRelease,
     ERROR_INVALID_OPERATION,
     {"DestroyWindow", "wglGetCurrentDC", "wglMakeCurrent", "OnDestroy", "wglGetCurrentContext",
      "wglMakeCurrent(0, 0)", "MessageBox(mOpenGLAPI.wglMakeCurrent( nil, nil ) failed.)",
      "MessageBox(GetLastError: 4317)"},
     {"mOpenGLAPI.wglMakeCurrent( nil, nil ) failed.", "GetLastError: 4317"},
     false},
    {"DeleteFails",
     Before::OwnCurrent,
     &platform::FakeBackend::failDeleteContext,
     ERROR_INVALID_HANDLE,
     {"DestroyWindow", "wglGetCurrentDC", "wglMakeCurrent", "OnDestroy", "wglGetCurrentContext",
      "wglMakeCurrent(0, 0)", "wglDeleteContext",
      "MessageBox(mOpenGLAPI.wglDeleteContext( mRenderingContext ) failed.)",
      "MessageBox(GetLastError: 6)"},
     {"mOpenGLAPI.wglDeleteContext( mRenderingContext ) failed.", "GetLastError: 6"},
     false},
    {"NoContextDoesNothing", Before::NoContext, nullptr, 0, {"DestroyWindow"}, {}, false},
};

void PrintTo(const DestroyCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class DestroyTable : public ControlTest, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(DestroyTable, ReleasesAndDeletesTheContext) {
  const DestroyCase& Case = GetParam();
  Make();
  // Set before Show so that creation fails at wglCreateContext and the control never gets a
  // context; the boxes this causes are cleared below.
  if (Case.State == Before::NoContext) Fake.failCreateContext = ERROR_INVALID_OPERATION;
  Show();
  Paint();
  HGLRC Context = Control->RenderingContext();
  HGLRC CurrentAtOnDestroy = nullptr;
  // This handler replaces the recording one and captures the context that is current while
  // OnDestroy runs.
  Control->SetOnDestroy([&](TObject*) {
    CurrentAtOnDestroy = Fake.currentContext;
    Fake.Record("OnDestroy");
  });
  if (Case.State == Before::NothingCurrent) {
    // Leaves no context current before destruction, for the NothingCurrent row.
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
  }
  // Set after Show and Paint so only the destruction meets the fault.
  if (Case.Fault != nullptr) Fake.*Case.Fault = Case.Code;
  Fake.ClearCalls();
  Fake.messageBoxes.clear();

  Control->DestroyHandle();

  EXPECT_EQ(Fake.calls, Case.Expected);
  EXPECT_EQ(Fake.messageBoxes, Case.Boxes);
  // The current context is checked only in rows where OnDestroy is expected to run.
  if (Count(Case.Expected, "OnDestroy") == 1) {
    EXPECT_EQ(CurrentAtOnDestroy, Context);
  }
  if (Case.Deleted) {
    EXPECT_EQ(Control->RenderingContext(), nullptr) << "no deleted handle is kept";
    EXPECT_EQ(Fake.currentContext, nullptr);
    // A second delete of the handle would fail in the backend; the context must be gone.
    EXPECT_FALSE(wglDeleteContext(Context));
  } else {
    EXPECT_EQ(Control->RenderingContext(), Context);
  }
  // Clearing the fault keeps it away from TearDown's Form->Free.
  if (Case.Fault != nullptr) Fake.*Case.Fault = 0;
}

INSTANTIATE_TEST_SUITE_P(Control, DestroyTable, ::testing::ValuesIn(kDestroyCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// At shut-down the binding frees its library before the form's windows go; the tear-down must
// not depend on the binding's entry points.
TEST_F(ControlTest, DestructionWorksAfterTheBindingLetGoOfItsEntryPoints) {
  Make();
  Show();
  Paint();
  HGLRC Context = Control->RenderingContext();
  // The library is unloaded and the binding reset before the window goes, as happens at shut-down.
  ASSERT_TRUE(TOpenGLAPILibrary::UnloadLibrary());
  ResetBindingForTests();
  Fake.ClearCalls();

  Control->DestroyHandle();

  // The same calls as in an ordinary destruction are recorded, so the context is still released
  // and deleted once the binding's entry points are gone.
  EXPECT_EQ(Fake.calls,
            (Calls{"DestroyWindow", "wglGetCurrentDC", "wglMakeCurrent", "OnDestroy",
                   "wglGetCurrentContext", "wglMakeCurrent(0, 0)", "wglDeleteContext"}));
  EXPECT_FALSE(wglDeleteContext(Context));
}

// --- Recreation ------------------------------------------------------------------------------

TEST_F(ControlTest, RecreatedWindowDestroysTheOldContextAndCreatesAFreshOne) {
  Make();
  std::vector<std::pair<std::string, HGLRC>> Events;
  // Each handler records the context current while it runs, to check which context each event
  // sees.
  Control->SetOnCreate([&](TObject*) { Events.emplace_back("OnCreate", Fake.currentContext); });
  Control->SetOnDestroy([&](TObject*) { Events.emplace_back("OnDestroy", Fake.currentContext); });
  Show();
  Paint();
  HWND OldWindow = Window();
  HGLRC Old = Control->RenderingContext();
  Fake.ClearCalls();

  // RecreateWnd destroys the window, which raises OnDestroy and deletes the old context, then
  // builds a new window with a new context.
  Control->RecreateWnd();

  HGLRC Fresh = Control->RenderingContext();
  ASSERT_NE(Fresh, nullptr);
  EXPECT_NE(Fresh, Old);
  EXPECT_NE(Window(), OldWindow);
  EXPECT_EQ(Events, (std::vector<std::pair<std::string, HGLRC>>{
                        {"OnCreate", Old}, {"OnDestroy", Old}, {"OnCreate", Fresh}}));
  // Only the new window is given a pixel format during recreation; the old one is not touched
  // again.
  EXPECT_EQ(Fake.CountCalls("SetPixelFormat(1)"), 1) << "the new window gets its pixel format";
  EXPECT_FALSE(wglDeleteContext(Old)) << "the old context was deleted";

  Fake.ClearCalls();
  Paint();
  // The new window's size message makes the next paint reset the viewport to the control's 604 x
  // 422.
  EXPECT_EQ(Fake.CallsStartingWith("glViewport"), Calls{"glViewport(0, 0, 604, 422)"})
      << "the new window's size message resets the viewport";
  EXPECT_EQ(Fake.currentContext, Fresh);
}

}  // namespace
