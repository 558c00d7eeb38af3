// The library's load and free, the version registry and the binding's module steps.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "binding_reset.h"
#include "glapi/binding_modules.h"
#include "glapi/unit_TOpenGLVersion_version_011.h"
#include "glapi/unit_opengl_api_library_version_011.h"
#include "platform/fake/fake_backend.h"

namespace {

// OpenGLVersionAvailable is global state that module steps write. The fixture saves it and clears
// it before each test, then restores it and resets the binding afterwards.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBindingForTests();
    savedRegistry = OpenGLVersionAvailable;
    OpenGLVersionAvailable.fill(false);
  }
  void TearDown() override {
    OpenGLVersionAvailable = savedRegistry;
    ResetBindingForTests();
  }

  std::array<bool, kOpenGLVersionCount> savedRegistry{};
  platform::FakeBackend fake;
};

// The result, the loaded flag and the handle all follow whether the library is present. Each
// attempt records exactly one LoadLibraryW call, even when the library is absent.
TEST_F(LibraryTest, LoadLibrary) {
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "present" : "absent");
    ResetBindingForTests();
    fake.ClearCalls();
    fake.libraryPresent = present;
    EXPECT_EQ(TOpenGLAPILibrary::LoadLibrary(), present);
    EXPECT_EQ(TOpenGLAPILibrary::mLibraryLoaded, present);
    EXPECT_EQ(TOpenGLAPILibrary::mLibraryHandle != nullptr, present);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"LoadLibraryW(opengl32.dll)"});
  }
}

// With no handle, UnloadLibrary returns false and records no FreeLibrary call. With a loaded
// handle it returns true. If FreeLibrary fails, it returns false and the library counts as still
// loaded.
TEST_F(LibraryTest, UnloadLibrary) {
  struct Case {
    const char* name;
    bool load;
    DWORD freeFault;
    bool result;
    std::vector<std::string> calls;
    bool loadedAfter;
  };
  const Case cases[] = {
      {"no handle", false, 0, false, {}, false},
      {"loaded", true, 0, true, {"FreeLibrary"}, false},
      {"FreeLibrary fails", true, ERROR_INVALID_HANDLE, false, {"FreeLibrary"}, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ResetBindingForTests();
    if (test.load) {
      ASSERT_TRUE(TOpenGLAPILibrary::LoadLibrary());
    }
    HMODULE handle = TOpenGLAPILibrary::mLibraryHandle;
    // Zero lets the fake's FreeLibrary succeed; a nonzero value makes it fail, as in the third
    // case.
    fake.failFreeLibrary = test.freeFault;
    fake.ClearCalls();

    EXPECT_EQ(TOpenGLAPILibrary::UnloadLibrary(), test.result);
    EXPECT_EQ(fake.calls, test.calls);
    EXPECT_EQ(TOpenGLAPILibrary::mLibraryLoaded, test.loadedAfter);
    // A freed handle is forgotten; a handle that could not be freed is kept.
    EXPECT_EQ(TOpenGLAPILibrary::mLibraryHandle, test.result ? nullptr : handle);
  }
}

// The library class's Initialize succeeds and sets its flag even after LoadLibrary has failed.
TEST_F(LibraryTest, InitializeNeedsNoLibrary) {
  fake.libraryPresent = false;
  EXPECT_FALSE(TOpenGLAPILibrary::LoadLibrary());
  EXPECT_TRUE(TOpenGLAPILibrary::Initialize());
  EXPECT_TRUE(TOpenGLAPILibrary::IsInitialized());
}

// The highest marked version wins whatever order the versions were marked in: {300, 120} gives
// 300. Marking nothing and marking only GL_VERSION_NONE both give GL_VERSION_NONE.
TEST_F(LibraryTest, HighestAvailableOpenGLVersion) {
  struct Case {
    std::vector<TOpenGLVersion> marked;
    TOpenGLVersion expected;
  };
  std::vector<TOpenGLVersion> every;
  for (std::size_t version = 0; version < kOpenGLVersionCount; ++version)
    every.push_back(static_cast<TOpenGLVersion>(version));
  const Case cases[] = {
      {{}, GL_VERSION_NONE},
      {{GL_VERSION_NONE}, GL_VERSION_NONE},
      {{GL_VERSION_100, GL_VERSION_110}, GL_VERSION_110},
      {{GL_VERSION_300, GL_VERSION_120}, GL_VERSION_300},
      {{GL_VERSION_100}, GL_VERSION_100},
      {{GL_VERSION_440}, GL_VERSION_440},
      {every, GL_VERSION_440},
  };
  for (const Case& test : cases) {
    OpenGLVersionAvailable.fill(false);
    for (TOpenGLVersion version : test.marked) OpenGLVersionAvailable[version] = true;
    EXPECT_EQ(HighestAvailableOpenGLVersion(), test.expected) << "marked " << test.marked.size();
  }
}

TEST_F(LibraryTest, EachModuleStartUpDoesItsOwnStep) {
  // The modules' names and their order are the system's, pinned as written; what each chain
  // module marks is its row's version in the chain's table, which the control chooses by.
  const char* const names[] = {
      "unit_TOpenGLVersion_version_011",
      "unit_opengl_api_library_version_011",
      "unit_opengl_api_windows_core_routines_version_011",
      "unit_opengl_api_100_routines_version_011",
      "unit_opengl_api_110_routines_version_011",
      "unit_opengl_api_windows_extensions_routines_version_011",
      "unit_opengl_api_120_routines_version_011",
      "unit_opengl_api_130_routines_version_011",
      "unit_opengl_api_140_routines_version_011",
      "unit_opengl_api_150_routines_version_011",
      "unit_opengl_api_200_routines_version_011",
      "unit_opengl_api_210_routines_version_011",
      "unit_opengl_api_300_routines_version_011",
  };
  ASSERT_EQ(std::size(names), kBindingModules.size());
  // The chain modules take the last kBindingChain.size() rows. Rows before firstOfChain are
  // expected to mark no version.
  const std::size_t firstOfChain = kBindingModules.size() - kBindingChain.size();
  for (std::size_t row = 0; row < kBindingModules.size(); ++row) {
    const ModuleSteps& module = kBindingModules[row];
    SCOPED_TRACE(module.name);
    EXPECT_STREQ(module.name, names[row]);
    const bool loadsLibrary =
        std::string_view(module.name) == "unit_opengl_api_library_version_011";
    const TOpenGLVersion marks =
        row >= firstOfChain ? kBindingChain[row - firstOfChain].version : GL_VERSION_NONE;
    ResetBindingForTests();
    OpenGLVersionAvailable.fill(false);
    fake.ClearCalls();

    // Runs one module's start-up on its own. Only the library module loads the library, with one
    // recorded call, and each chain module marks exactly its own row's version.
    module.initialization();
    for (std::size_t version = 1; version < kOpenGLVersionCount; ++version)
      EXPECT_EQ(OpenGLVersionAvailable[version], version == marks) << version;
    EXPECT_EQ(TOpenGLAPILibrary::mLibraryLoaded, loadsLibrary);
    EXPECT_EQ(fake.calls.size(), loadsLibrary ? 1u : 0u);

    fake.ClearCalls();
    // Only the library module's shut-down frees the library; every other shut-down records
    // nothing.
    module.finalization();
    EXPECT_EQ(fake.calls,
              loadsLibrary ? std::vector<std::string>{"FreeLibrary"} : std::vector<std::string>{});
  }
}

TEST_F(LibraryTest, StartUpAndShutDownOfTheWholeBinding) {
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "library present" : "library absent");
    ResetBindingForTests();
    OpenGLVersionAvailable.fill(false);
    fake.libraryPresent = present;
    fake.ClearCalls();

    // The whole start-up marks every version from 1.0 up to the top of the chain, whether or not
    // the library is present.
    StartUpModules(kBindingModules);
    EXPECT_EQ(TOpenGLAPILibrary::mLibraryLoaded, present);
    // The registry records the program's classes, whatever the library offers.
    EXPECT_EQ(HighestAvailableOpenGLVersion(), kTopOfChainVersion);
    for (std::size_t version = 0; version < kOpenGLVersionCount; ++version)
      EXPECT_EQ(OpenGLVersionAvailable[version],
                version >= GL_VERSION_100 && version <= kTopOfChainVersion)
          << version;

    ShutDownModules(kBindingModules);
    EXPECT_FALSE(TOpenGLAPILibrary::mLibraryLoaded);
    // FreeLibrary is called only when the library was loaded, and afterwards the loaded flag is
    // false in both cases.
    EXPECT_EQ(fake.CountCalls("FreeLibrary"), present ? 1 : 0);
    // Shut-down resets no registry entry.
    EXPECT_EQ(HighestAvailableOpenGLVersion(), kTopOfChainVersion);
  }
}

}  // namespace
