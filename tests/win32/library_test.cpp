// Library loading and the performance counter on the real Windows kernel. This program runs on
// its own: the first test must see a process in which nothing has mapped opengl32.dll yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/win32/probe/win32_probe.h"
#include "platform/windows_api.h"

namespace {

namespace fs = std::filesystem;
using platform::win32::probe::ModuleMapped;
using platform::win32::probe::ModulePath;
using platform::win32::probe::SystemFolder;

constexpr const char* kMarker = "planted-opengl32-loaded.txt";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

fs::path ProgramFolder() {
  return fs::path(ModulePath(nullptr)).parent_path();
}

// Copies of the planted library in the program's folder and in a fresh working folder, which
// becomes the current one; all undone at the end.
class PlantedLibraries {
 public:
  PlantedLibraries() {
    fs::path planted = ProgramFolder() / "planted" / "opengl32.dll";
    working_ = fs::temp_directory_path() / "tallivox-planted-working";
    fs::create_directories(working_);
    for (const fs::path& folder : {ProgramFolder(), working_}) {
      // Left over by an interrupted run, perhaps; copy_file cannot overwrite here.
      fs::remove(folder / "opengl32.dll");
      fs::remove(folder / kMarker);
      fs::copy_file(planted, folder / "opengl32.dll");
    }
    previous_ = fs::current_path();
    fs::current_path(working_);
  }
  ~PlantedLibraries() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove(ProgramFolder() / "opengl32.dll", ignored);
    fs::remove(ProgramFolder() / kMarker, ignored);
    fs::remove_all(working_, ignored);
  }
  PlantedLibraries(const PlantedLibraries&) = delete;
  PlantedLibraries& operator=(const PlantedLibraries&) = delete;

  bool LoadedFrom(const fs::path& folder) const { return fs::exists(folder / kMarker); }
  const fs::path& working() const { return working_; }

 private:
  fs::path working_;
  fs::path previous_;
};

// Run with WINEDLLOVERRIDES=opengl32=n,b, Wine searches as Windows does (application folder
// first), so a load by bare name would take the planted copy.
TEST(Win32Library, OpenGl32ComesFromTheSystemFolderWithCopiesPlantedBesideAndInTheWorkingFolder) {
  ASSERT_FALSE(ModuleMapped(u"opengl32.dll"))
      << "an earlier step mapped it; the test proves nothing";
  PlantedLibraries planted;

  HMODULE module = LoadLibraryW(u"opengl32.dll");
  ASSERT_NE(module, nullptr) << "last error " << GetLastError();
  EXPECT_EQ(Lower(fs::path(ModulePath(module)).parent_path().string()), Lower(SystemFolder()));
  EXPECT_FALSE(planted.LoadedFrom(ProgramFolder()));
  EXPECT_FALSE(planted.LoadedFrom(planted.working()));
  EXPECT_NE(GetProcAddress(module, "glClear"), nullptr);
  EXPECT_EQ(FreeLibrary(module), TRUE);
}

TEST(Win32Library, FailuresCarryTheSystemsErrorCodes) {
  struct Case {
    const char* what;
    DWORD expected;
    bool (*fails)();
  };
  const Case cases[] = {
      {"a library that is not there", ERROR_MOD_NOT_FOUND,
       [] { return LoadLibraryW(u"tallivox-no-such-library.dll") == nullptr; }},
      {"a name the library does not export", ERROR_PROC_NOT_FOUND,
       [] {
         HMODULE module = LoadLibraryW(u"opengl32.dll");
         bool failed = GetProcAddress(module, "wglNoSuchFunction") == nullptr;
         DWORD code = GetLastError();
         FreeLibrary(module);
         SetLastError(code);
         return failed;
       }},
      {"no name at all", ERROR_INVALID_PARAMETER, [] { return LoadLibraryW(nullptr) == nullptr; }},
  };
  for (const Case& c : cases) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(c.fails()) << c.what;
    EXPECT_EQ(GetLastError(), c.expected) << c.what;
  }
}

TEST(Win32Library, ThePerformanceCounterAdvancesAtItsFrequency) {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER before{};
  LARGE_INTEGER after{};
  ASSERT_EQ(QueryPerformanceFrequency(&frequency), TRUE);
  ASSERT_GT(frequency.QuadPart, 0);
  ASSERT_EQ(QueryPerformanceCounter(&before), TRUE);
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(QueryPerformanceCounter(&after), TRUE);
  double clock = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double counted = static_cast<double>(after.QuadPart - before.QuadPart) /
                   static_cast<double>(frequency.QuadPart);
  EXPECT_NEAR(counted, clock, 0.01);
  EXPECT_EQ(QueryPerformanceCounter(nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
