// The kernel calls of the X11 backend: the "opengl32.dll" module and the performance counter.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/backend.h"
#include "platform/windows_api.h"
#include "platform/x11/x11_glx_internal.h"

namespace {

// The module name these tests load. Module names compare without case, so "OPENGL32.DLL" finds the
// same module, but any other spelling or path does not.
constexpr const char16_t* kOpenGl = u"opengl32.dll";

// Loads the module for one test and frees it afterwards.
class OpenGlModule : public ::testing::Test {
 protected:
  // An ASSERT in SetUp keeps the test body from running with a null module, and the message
  // carries the load's error code.
  void SetUp() override {
    module_ = LoadLibraryW(kOpenGl);
    ASSERT_NE(module_, nullptr) << "last error " << GetLastError();
  }
  // TearDown also runs after a failed SetUp, hence the null check. It pairs the one load in SetUp
  // with one free, so a test body that freed module_ itself would make this FreeLibrary return
  // FALSE.
  void TearDown() override {
    if (module_ != nullptr) {
      EXPECT_EQ(FreeLibrary(module_), TRUE);
    }
  }
  // Holds the handle from the fixture's single load, or nullptr if that load failed.
  HMODULE module_ = nullptr;
};

// Each OpenGL 1.1 name must resolve to exactly the address libGL.so.1 exports, so the module hands
// out the system commands with nothing in between.
TEST_F(OpenGlModule, ExportsEveryOpenGl11CommandFromTheSystemLibrary) {
  // RTLD_NOLOAD returns a handle only if the library is already mapped, so success shows that
  // loading the module pulled libGL in. The handle takes a reference, which dlclose below gives
  // back.
  void* systemGl = dlopen("libGL.so.1", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(systemGl, nullptr) << "the module keeps the system GL library mapped";
  const auto names = platform::x11::OpenGl11Commands();
  // Fixes the list at 336 names, so a name added to or dropped from OpenGl11Commands fails here
  // before the loop runs.
  ASSERT_EQ(names.size(), 336u);
  for (const std::string& name : names) {
    FARPROC proc = GetProcAddress(module_, name.c_str());
    EXPECT_EQ(reinterpret_cast<void*>(proc), dlsym(systemGl, name.c_str())) << name;
    // This is checked apart from the equality above, because two null pointers would pass that
    // comparison.
    EXPECT_NE(proc, nullptr) << name;
  }
  dlclose(systemGl);
}

// Each expected address is this process's own ::wgl* function, so the module must hand out the
// layer's functions for these names and not GLX's.
TEST_F(OpenGlModule, ExportsTheLayersWglFunctions) {
  struct Case {
    const char* name;
    FARPROC expected;
  };
  const Case cases[] = {
      {"wglCreateContext", reinterpret_cast<FARPROC>(&::wglCreateContext)},
      {"wglMakeCurrent", reinterpret_cast<FARPROC>(&::wglMakeCurrent)},
      {"wglGetCurrentContext", reinterpret_cast<FARPROC>(&::wglGetCurrentContext)},
      {"wglGetCurrentDC", reinterpret_cast<FARPROC>(&::wglGetCurrentDC)},
      {"wglDeleteContext", reinterpret_cast<FARPROC>(&::wglDeleteContext)},
      {"wglGetProcAddress", reinterpret_cast<FARPROC>(&::wglGetProcAddress)},
  };
  for (const Case& c : cases) EXPECT_EQ(GetProcAddress(module_, c.name), c.expected) << c.name;
}

TEST_F(OpenGlModule, AnswersNilWith127ForEverythingElse) {
  // libGL.so.1 exports every one of these GL names; the Windows library does not.
  const char* const names[] = {
      "glTexImage3D",
      "glDrawRangeElements",
      "glCreateShader",
      "glGenBuffers",
      "glClearBufferData",
      "glGenVertexArrays",
      "glMatrixLoadfEXT",
      "wglSwapIntervalEXT",
      "wglGetSwapIntervalEXT",
      "glXGetProcAddressARB",
      "glXSwapBuffers",
      "glNoSuchCommand",
      "",
      "glclear",
  };
  for (const char* name : names) {
    // The error is cleared before each lookup so that the check below sees what this name set, not
    // what the previous name left behind.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module_, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << name;
  }
  // An ordinal, and no name at all.
  SetLastError(0);
  // A pointer value of 1 is read as an ordinal, as on Windows, and ordinals find nothing here. A
  // null name is reported as a bad parameter rather than as an unknown procedure.
  EXPECT_EQ(GetProcAddress(module_, reinterpret_cast<LPCSTR>(std::uintptr_t{1})), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(module_, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Only the module's own name, in any case, loads. Bare names, paths, trailing spaces, extra
// characters, other DLLs and libGL's own soname all fail with ERROR_MOD_NOT_FOUND.
TEST(LoadLibrary, LoadsOnlyTheOpenGlModule) {
  HMODULE upper = LoadLibraryW(u"OPENGL32.DLL");
  ASSERT_NE(upper, nullptr) << "names compare without case";
  HMODULE mixed = LoadLibraryW(u"OpenGL32.dll");
  // Both spellings give one handle, and the module counts references on it, so the two loads here
  // need two frees.
  EXPECT_EQ(mixed, upper);
  EXPECT_EQ(FreeLibrary(mixed), TRUE);
  EXPECT_EQ(FreeLibrary(upper), TRUE);

  const char16_t* const others[] = {
      u"opengl32",
      u"glu32.dll",
      u"libGL.so.1",
      u"./opengl32.dll",
      u"",
      u"opengl32.dll ",
      u"opengl32.dllx",
      u"C:\\Windows\\opengl32.dll",
      u"kernel32.dll",
  };
  for (const char16_t* name : others) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
  SetLastError(0);
  // A null name is a bad parameter, which is distinct from a name that matches no module.
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(LoadLibrary, CountsReferencesAndInvalidatesTheHandleAtTheLastFree) {
  HMODULE first = LoadLibraryW(kOpenGl);
  HMODULE second = LoadLibraryW(kOpenGl);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(second, first);
  // The function is fetched while the library is loaded, so it can be called below after the count
  // has reached zero.
  auto getCurrentContext =
      reinterpret_cast<HGLRC (*)()>(GetProcAddress(first, "wglGetCurrentContext"));
  ASSERT_NE(getCurrentContext, nullptr);

  EXPECT_EQ(FreeLibrary(first), TRUE);
  EXPECT_NE(GetProcAddress(first, "glClear"), nullptr) << "one reference is left";

  EXPECT_EQ(FreeLibrary(first), TRUE);
  SetLastError(0);
  // Once the last reference is freed, the same handle value is rejected as a handle rather than
  // answered with an unknown name.
  EXPECT_EQ(GetProcAddress(first, "glClear"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A third free fails, so the count never drops below zero.
  EXPECT_EQ(FreeLibrary(first), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // A WGL function handed out earlier stays callable after the library is freed.
  EXPECT_EQ(getCurrentContext(), nullptr);

  // Loading after the count reached zero yields a working module again. The test does not require
  // that the handle matches the earlier one.
  HMODULE again = LoadLibraryW(kOpenGl);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(GetProcAddress(again, "glClear"), nullptr);
  EXPECT_EQ(FreeLibrary(again), TRUE);
}

TEST(LoadLibrary, RejectsHandlesItNeverGave) {
  HMODULE module = LoadLibraryW(kOpenGl);
  ASSERT_NE(module, nullptr);
  int unrelated = 0;
  // Two values that LoadLibraryW never returned: null, and the address of a local int.
  const HMODULE bad[] = {nullptr, reinterpret_cast<HMODULE>(&unrelated)};
  for (HMODULE handle : bad) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(handle, "glClear"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(FreeLibrary(handle), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  // The failed frees above took no reference, so this one free still releases the single load.
  EXPECT_NE(GetProcAddress(module, "glClear"), nullptr) << "a bad free takes no reference";
  EXPECT_EQ(FreeLibrary(module), TRUE);
}

// The frequency is fixed at 1e9, so one counter tick is one nanosecond. Two reads placed between
// two CLOCK_MONOTONIC readings show that the counter reads that clock.
TEST(PerformanceCounter, CountsNanosecondsOfTheMonotonicClock) {
  LARGE_INTEGER frequency{};
  ASSERT_EQ(QueryPerformanceFrequency(&frequency), TRUE);
  EXPECT_EQ(frequency.QuadPart, 1000000000);

  timespec before{};
  LARGE_INTEGER first{};
  LARGE_INTEGER second{};
  timespec after{};
  clock_gettime(CLOCK_MONOTONIC, &before);
  ASSERT_EQ(QueryPerformanceCounter(&first), TRUE);
  ASSERT_EQ(QueryPerformanceCounter(&second), TRUE);
  clock_gettime(CLOCK_MONOTONIC, &after);
  // Converts to nanoseconds in long long. For example, {2 s, 500 ns} gives 2000000500, which
  // compares directly with QuadPart.
  auto nanoseconds = [](const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; };
  EXPECT_LE(nanoseconds(before), first.QuadPart);
  EXPECT_LE(first.QuadPart, second.QuadPart);
  EXPECT_LE(second.QuadPart, nanoseconds(after));

  SetLastError(0);
  // A null output pointer fails with ERROR_INVALID_PARAMETER instead of writing through it.
  EXPECT_EQ(QueryPerformanceFrequency(nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(QueryPerformanceCounter(nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
