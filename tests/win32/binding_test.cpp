// The binding on the real Windows path: the system opengl32.dll answers GetProcAddress for the
// 1.0/1.1 and WGL names, its wglGetProcAddress the driver's names; drawing through the binding's
// variables reads back; the control's four direct WGL calls outlive the binding's library handle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "binding_classes.h"
#include "binding_reset.h"
#include "control_pixel_format.h"
#include "platform/backend.h"
#include "platform/windows_api.h"
#include "tests/win32/probe/win32_probe.h"

namespace {

using platform::CurrentBackend;
using Gl = TopOfChain;  // every variable of the chain, through inheritance

constexpr unsigned kExtensions = 0x1F03;
constexpr unsigned kBack = 0x0405;
constexpr unsigned kRgba = 0x1908;
constexpr unsigned kUnsignedByte = 0x1401;
constexpr unsigned kColorBufferBit = 0x4000;
constexpr unsigned kQuads = 0x0007;
constexpr unsigned kProjection = 0x1701;
constexpr unsigned kModelview = 0x1700;

LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) {
  return 0;
}

class Win32Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBindingForTests();
    ASSERT_TRUE(TOpenGLAPILibrary::LoadLibrary()) << "last error " << GetLastError();
    platform::WindowCreateParams params;
    params.classStyle = CS_OWNDC;
    params.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    params.width = kWidth;
    params.height = kHeight;
    params.proc = &Quiet;
    params.className = "TallivoxBindingTest";
    window_ = CurrentBackend().CreateWindowEx(params);
    ASSERT_NE(window_, nullptr) << "last error " << GetLastError();
    CurrentBackend().ShowWindow(window_, SW_SHOW);
    dc_ = CurrentBackend().GetDC(window_);
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override {
    if (context_ != nullptr) {
      ::wglMakeCurrent(nullptr, nullptr);
      ::wglDeleteContext(context_);
    }
    if (TOpenGLAPILibrary::mLibraryLoaded) TOpenGLAPILibrary::UnloadLibrary();
    if (window_ != nullptr) CurrentBackend().DestroyWindow(window_);
    ResetBindingForTests();
  }

  // A context made as the control makes it: the control's descriptor, then the binding's WGL.
  void MakeContextThroughTheBinding() {
    ASSERT_TRUE(TOpenGLAPIVersion110::Initialize());
    const PIXELFORMATDESCRIPTOR pfd = ControlPixelFormat();
    int format = ::ChoosePixelFormat(dc_, &pfd);
    ASSERT_GT(format, 0) << "last error " << GetLastError();
    ASSERT_EQ(::SetPixelFormat(dc_, format, &pfd), TRUE) << "last error " << GetLastError();
    context_ = TOpenGLAPIWindowsCore::wglCreateContext(dc_);
    ASSERT_NE(context_, nullptr) << "last error " << GetLastError();
    ASSERT_EQ(TOpenGLAPIWindowsCore::wglMakeCurrent(dc_, context_), TRUE);
  }

  static constexpr int kWidth = 96;
  static constexpr int kHeight = 64;
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
};

// Wine (like Windows) answers the 1.2 imaging commands only when the driver advertises
// GL_ARB_imaging; Mesa's software driver does so only with MESA_EXTENSION_OVERRIDE. CTest runs
// this program both ways.
TEST_F(Win32Binding, TheChainClimbsAsFarAsTheDriverAnswersThroughTheSystemLookups) {
  ASSERT_NO_FATAL_FAILURE(MakeContextThroughTheBinding());
  const char* override = std::getenv("MESA_EXTENSION_OVERRIDE");
  const bool imagingAsked = override != nullptr && std::strstr(override, "+GL_ARB_imaging");
  const auto* extensions = reinterpret_cast<const char*>(Gl::glGetString(kExtensions));
  ASSERT_NE(extensions, nullptr);
  const bool imaging = std::strstr(extensions, "GL_ARB_imaging") != nullptr;
  ASSERT_EQ(imaging, imagingAsked) << "this run is meant to be the other case";

  EXPECT_EQ(TopOfChain::Initialize(), imaging);
  EXPECT_TRUE(TOpenGLAPIWindowsExtensions::IsInitialized());
  EXPECT_EQ(TOpenGLAPIVersion120::IsInitialized(), imaging);

  // Each name from where the chain's table says its class resolves it: the library's own exports
  // (1.0, 1.1, the WGL core, the resolver) or the driver's answers. Without imaging the 1.2 class
  // stops the climb: nothing above it looked anything up, and its imaging names are the nil ones.
  HMODULE library = TOpenGLAPILibrary::mLibraryHandle;
  int nils = 0;
  for (std::size_t row = 0; row < glapi_test::kChainSize; ++row) {
    const glapi_test::BindingClass& entry = glapi_test::Chain()[row];
    const bool lookedUp = imaging || row <= glapi_test::k120;
    const std::vector<PROC> values = entry.values();
    for (std::size_t index = 0; index < values.size(); ++index) {
      const char* name = entry.names[index].c_str();
      SCOPED_TRACE(name);
      if (entry.lookups[index].rfind("GetProcAddress(", 0) == 0) {
        EXPECT_EQ(values[index], ::GetProcAddress(library, name));
      } else if (lookedUp) {
        EXPECT_EQ(values[index], ::wglGetProcAddress(name));
        nils += values[index] == nullptr ? 1 : 0;
      } else {
        EXPECT_EQ(values[index], nullptr);
      }
    }
  }
  EXPECT_EQ(nils == 0, imaging) << nils << " names of 1.2 and later unresolved";
  EXPECT_NE(Gl::glTexImage3D, nullptr) << "a 1.2 command outside the imaging subset";
  EXPECT_EQ(Gl::glColorTable == nullptr, !imaging) << "an imaging command";
}

TEST_F(Win32Binding, DrawingThroughTheBindingReadsBack) {
  ASSERT_NO_FATAL_FAILURE(MakeContextThroughTheBinding());
  Gl::glDrawBuffer(kBack);
  Gl::glViewport(0, 0, kWidth, kHeight);
  Gl::glMatrixMode(kProjection);
  Gl::glLoadIdentity();
  Gl::glOrtho(0.0, kWidth, kHeight, 0.0, -1.0, 1.0);
  Gl::glMatrixMode(kModelview);
  Gl::glLoadIdentity();
  Gl::glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
  Gl::glClear(kColorBufferBit);
  Gl::glColor3f(1.0f, 1.0f, 1.0f);
  Gl::glBegin(kQuads);  // a white square at pixels 10..25 from the top-left corner
  Gl::glVertex2f(10.0f, 10.0f);
  Gl::glVertex2f(26.0f, 10.0f);
  Gl::glVertex2f(26.0f, 26.0f);
  Gl::glVertex2f(10.0f, 26.0f);
  Gl::glEnd();
  Gl::glFlush();

  Gl::glReadBuffer(kBack);
  std::vector<unsigned char> pixels(kWidth * kHeight * 4);
  Gl::glReadPixels(0, 0, kWidth, kHeight, kRgba, kUnsignedByte, pixels.data());
  // glReadPixels rows run bottom-up.
  auto at = [&](int x, int yFromTop) {
    const unsigned char* p = &pixels[((kHeight - 1 - yFromTop) * kWidth + x) * 4];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(12, 12), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(at(24, 24), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(at(5, 5), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(at(30, 12), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(::SwapBuffers(dc_), TRUE);
}

// At shut-down the binding frees its handle before the control's window is destroyed; the
// window's tear-down still calls these four.
TEST_F(Win32Binding, TheControlsDirectWglCallsOutliveTheBindingsLibraryHandle) {
  ASSERT_NO_FATAL_FAILURE(MakeContextThroughTheBinding());
  EXPECT_EQ(::wglGetCurrentContext(), context_);
  ASSERT_TRUE(TOpenGLAPILibrary::UnloadLibrary());
  EXPECT_TRUE(platform::win32::probe::ModuleMapped(u"opengl32.dll"));

  EXPECT_EQ(::wglGetCurrentDC(), dc_);
  EXPECT_EQ(::wglMakeCurrent(::wglGetCurrentDC(), context_), TRUE);
  EXPECT_EQ(::wglGetCurrentContext(), context_);
  EXPECT_EQ(::wglMakeCurrent(nullptr, nullptr), TRUE);
  EXPECT_EQ(::wglGetCurrentContext(), nullptr);
  EXPECT_EQ(::wglDeleteContext(context_), TRUE);
  context_ = nullptr;
}

}  // namespace
