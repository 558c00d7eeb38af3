// The binding's whole chain on a real context made through this layer's WGL (Xvfb + Mesa), with
// every lookup counted on its way to the X11 backend.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "binding_classes.h"
#include "binding_reset.h"
#include "forwarding_backend.h"
#include "glapi/unit_opengl_api_300_routines_version_011.h"
#include "platform/backend.h"
#include "platform/windows_api.h"
#include "tests/x11/test_window.h"

namespace platform::x11 {
namespace {

// Forwards every call to the backend that was current when it was made, counting the lookups.
class CountingBackend : public ForwardingBackend {
 public:
  CountingBackend() : ForwardingBackend(CurrentBackend()) { SetBackend(this); }
  ~CountingBackend() override { SetBackend(nullptr); }
  CountingBackend(const CountingBackend&) = delete;
  CountingBackend& operator=(const CountingBackend&) = delete;

  std::vector<std::string> libraryLookups;  // GetProcAddress names
  std::vector<std::string> driverLookups;   // wglGetProcAddress names
  int driverNils = 0;

  void ClearCounts() {
    libraryLookups.clear();
    driverLookups.clear();
    driverNils = 0;
  }

  FARPROC GetProcAddress(HMODULE module, LPCSTR name) override {
    libraryLookups.emplace_back(name != nullptr ? name : "");
    return inner_.GetProcAddress(module, name);
  }
  PROC wglGetProcAddress(LPCSTR name) override {
    driverLookups.emplace_back(name != nullptr ? name : "");
    PROC address = inner_.wglGetProcAddress(name);
    if (address == nullptr) ++driverNils;
    return address;
  }
};

constexpr unsigned kExtensions = 0x1F03;

class BindingOnGlx : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Connection(), nullptr) << "these tests need an X server (run them with_xvfb.sh)";
    ResetBindingForTests();
    ASSERT_TRUE(TOpenGLAPILibrary::LoadLibrary()) << "last error " << GetLastError();
  }
  void TearDown() override {
    if (TOpenGLAPIWindowsCore::wglMakeCurrent != nullptr) {
      TOpenGLAPIWindowsCore::wglMakeCurrent(nullptr, nullptr);
    }
    if (context_ != nullptr) ::wglDeleteContext(context_);
    TOpenGLAPILibrary::UnloadLibrary();
    ResetBindingForTests();
  }

  // A context made as the control makes it: through the binding's WGL entry points.
  void MakeContextThroughTheBinding(HDC dc) {
    ASSERT_TRUE(TOpenGLAPIVersion110::Initialize());
    const PIXELFORMATDESCRIPTOR pfd = ControlPixelFormat();
    const int format = ::ChoosePixelFormat(dc, &pfd);
    ASSERT_GT(format, 0) << "last error " << GetLastError();
    ASSERT_EQ(::SetPixelFormat(dc, format, &pfd), TRUE);
    context_ = TOpenGLAPIWindowsCore::wglCreateContext(dc);
    ASSERT_NE(context_, nullptr) << "last error " << GetLastError();
    ASSERT_EQ(TOpenGLAPIWindowsCore::wglMakeCurrent(dc, context_), TRUE);
  }

  CountingBackend counting_;
  TestWindow window_;  // outlives TearDown, which releases the context drawing to it
  HGLRC context_ = nullptr;
};

TEST_F(BindingOnGlx, TheWholeChainResolves) {
  ASSERT_NO_FATAL_FAILURE(MakeContextThroughTheBinding(window_.dc()));

  counting_.ClearCounts();
  EXPECT_TRUE(TopOfChain::Initialize());
  // Every lookup above the 1.1 class but the resolver's own goes to the driver.
  EXPECT_EQ(counting_.driverLookups.size(),
            glapi_test::LookupsOf(glapi_test::kExtensions, glapi_test::kTop).size() - 1);
  EXPECT_EQ(counting_.driverNils, 0);
  EXPECT_EQ(counting_.libraryLookups, std::vector<std::string>{"wglGetProcAddress"});
  EXPECT_TRUE(TopOfChain::IsInitialized());

  // The addresses reach this layer and the driver.
  EXPECT_EQ(TOpenGLAPIWindowsExtensions::wglSwapIntervalEXT, &::wglSwapIntervalEXT);
  ASSERT_NE(TOpenGLAPIVersion300::glGetStringi, nullptr);
  const auto* first =
      reinterpret_cast<const char*>(TOpenGLAPIVersion300::glGetStringi(kExtensions, 0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::strncmp(first, "GL_", 3), 0) << first;

  for (const char* name : {"glClearBufferData", "glEnableVertexArrayEXT",
                           "glEnableVertexArrayAttribEXT", "glVertexArrayVertexAttribOffsetEXT"}) {
    std::printf("wglGetProcAddress(%s): %s\n", name,
                ::wglGetProcAddress(name) != nullptr ? "an address" : "nil");
  }
}

TEST_F(BindingOnGlx, WithoutACurrentContextTheExtensionsDoNotResolve) {
  ASSERT_NO_FATAL_FAILURE(MakeContextThroughTheBinding(window_.dc()));
  ASSERT_EQ(TOpenGLAPIWindowsCore::wglMakeCurrent(nullptr, nullptr), TRUE);

  counting_.ClearCounts();
  EXPECT_FALSE(TOpenGLAPIWindowsExtensions::Initialize());
  EXPECT_NE(TOpenGLAPIWindowsExtensions::wglGetProcAddress, nullptr);
  EXPECT_EQ(TOpenGLAPIWindowsExtensions::wglSwapIntervalEXT, nullptr);
  EXPECT_EQ(TOpenGLAPIWindowsExtensions::wglGetSwapIntervalEXT, nullptr);
  EXPECT_EQ(counting_.driverLookups,
            (std::vector<std::string>{"wglSwapIntervalEXT", "wglGetSwapIntervalEXT"}));
  EXPECT_FALSE(TopOfChain::Initialize());
}

}  // namespace
}  // namespace platform::x11
