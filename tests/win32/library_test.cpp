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
#include "platform/win32/win32_sdk.h"
#include "platform/windows_api.h"
#include "tests/win32/probe/win32_probe.h"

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

// Once the backend exists the whole process searches the system folder only: a library whose
// one copy lies beside the program is found neither by the binding's own load nor by a plain
// load by bare name, the kind the system makes for a display driver. With the system's default
// search back, the plain load finds it (the file loads: the failures were the search rule's)
// while the binding's load still does not (it keeps the rule by itself).
TEST(Win32Library, ALibraryOnlyBesideTheProgramIsNeverLoadedByBareName) {
  platform::CurrentBackend();
  const std::u16string name = u"tallivox-beside.dll";
  const fs::path beside = ProgramFolder() / "tallivox-beside.dll";
  std::error_code ignored;
  fs::remove(beside, ignored);
  fs::copy_file(ProgramFolder() / "planted" / "opengl32.dll", beside);
  struct Cleanup {
    fs::path file;
    ~Cleanup() {
      std::error_code ignored;
      platform::win32::sdk::RestrictDllSearchToSystemFolder();
      fs::remove(file, ignored);
      fs::remove(file.parent_path() / kMarker, ignored);
    }
  } cleanup{beside};

  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(platform::win32::probe::LoadByBareName(name), nullptr) << "a load made for a driver";
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(LoadLibraryW(name.c_str()), nullptr) << "the binding's load";
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  ASSERT_TRUE(platform::win32::probe::SearchDefaultDllDirectories());
  EXPECT_EQ(LoadLibraryW(name.c_str()), nullptr) << "the binding's load, by its own rule";
  void* plain = platform::win32::probe::LoadByBareName(name);
  EXPECT_NE(plain, nullptr) << "the default search finds the file; last error " << GetLastError();
  if (plain != nullptr) platform::win32::probe::UnloadModule(plain);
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

// Compared only with what cannot drift apart, however busy the machine: the counter never goes
// back, and what it counts over an interval, at its frequency, lies between the steady clock's
// reading of an interval inside it and of one around it.
TEST(Win32Library, ThePerformanceCounterIsMonotonicAndCountsAtItsFrequency) {
  LARGE_INTEGER frequency{};
  ASSERT_EQ(QueryPerformanceFrequency(&frequency), TRUE);
  ASSERT_GT(frequency.QuadPart, 0);

  LARGE_INTEGER previous{};
  ASSERT_EQ(QueryPerformanceCounter(&previous), TRUE);
  for (int read = 0; read < 10000; ++read) {
    LARGE_INTEGER now{};
    ASSERT_EQ(QueryPerformanceCounter(&now), TRUE);
    ASSERT_GE(now.QuadPart, previous.QuadPart) << "read " << read;
    previous = now;
  }

  using Clock = std::chrono::steady_clock;
  LARGE_INTEGER before{};
  LARGE_INTEGER after{};
  const Clock::time_point outerStart = Clock::now();
  ASSERT_EQ(QueryPerformanceCounter(&before), TRUE);
  const Clock::time_point innerStart = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const Clock::time_point innerEnd = Clock::now();
  ASSERT_EQ(QueryPerformanceCounter(&after), TRUE);
  const Clock::time_point outerEnd = Clock::now();

  const double counted = static_cast<double>(after.QuadPart - before.QuadPart) /
                         static_cast<double>(frequency.QuadPart);
  // One tick of either clock either way.
  const double tick = 1.0 / static_cast<double>(frequency.QuadPart) +
                      std::chrono::duration<double>(Clock::duration(1)).count();
  EXPECT_GE(counted, std::chrono::duration<double>(innerEnd - innerStart).count() - tick);
  EXPECT_LE(counted, std::chrono::duration<double>(outerEnd - outerStart).count() + tick);

  EXPECT_EQ(QueryPerformanceCounter(nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
