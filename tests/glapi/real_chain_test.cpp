// The chain on the real platform layer: a window on the test run's X server, a Mesa context,
// and calls through the resolved variables that reach the driver.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "binding_classes.h"
#include "binding_reset.h"
#include "control_pixel_format.h"
#include "glapi/binding_chain.h"
#include "platform/backend.h"
#include "platform/windows_api.h"

namespace {

// The names of the chain that resolved to nil, for the failure message.
std::string NilNames() {
  std::string names;
  for (const auto& entry : glapi_test::Chain()) {
    auto values = entry.values();
    for (std::size_t index = 0; index < values.size(); ++index)
      if (values[index] == nullptr) names += " " + entry.names[index];
  }
  return names;
}

LRESULT QuietWindowProc(HWND, UINT, WPARAM, LPARAM) {
  return 0;
}

class RealChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBindingForTests();
    platform::WindowCreateParams params;
    params.classStyle = CS_OWNDC;
    params.style = WS_OVERLAPPEDWINDOW;
    params.width = 64;
    params.height = 48;
    params.proc = &QuietWindowProc;
    params.caption = "binding";
    params.className = "TallivoxBindingTest";
    window = backend().CreateWindowEx(params);
    ASSERT_NE(window, nullptr) << "GetLastError " << ::GetLastError();
    dc = backend().GetDC(window);
    ASSERT_NE(dc, nullptr);
    const PIXELFORMATDESCRIPTOR pfd = ControlPixelFormat();
    int format = ::ChoosePixelFormat(dc, &pfd);
    ASSERT_GT(format, 0) << "GetLastError " << ::GetLastError();
    ASSERT_TRUE(::SetPixelFormat(dc, format, &pfd));
    ASSERT_TRUE(TOpenGLAPILibrary::LoadLibrary());
  }

  void TearDown() override {
    if (context != nullptr) {
      ::wglMakeCurrent(nullptr, nullptr);
      ::wglDeleteContext(context);
    }
    if (window != nullptr) {
      backend().ReleaseDC(window, dc);
      backend().DestroyWindow(window);
    }
    TOpenGLAPILibrary::UnloadLibrary();
    ResetBindingForTests();
  }

  void MakeContextCurrent();

  static platform::Backend& backend() { return platform::CurrentBackend(); }

  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC context = nullptr;
};

// Brings up the library classes and makes a new context current on the window.
void RealChainTest::MakeContextCurrent() {
  ASSERT_TRUE(TOpenGLAPIVersion110::Initialize());
  context = TOpenGLAPIWindowsCore::wglCreateContext(dc);
  ASSERT_NE(context, nullptr) << "GetLastError " << ::GetLastError();
  ASSERT_TRUE(TOpenGLAPIWindowsCore::wglMakeCurrent(dc, context));
}

TEST_F(RealChainTest, LibraryClassesNeedNoContextTheDriversNamesDo) {
  ASSERT_TRUE(TOpenGLAPIVersion110::Initialize());
  EXPECT_FALSE(TOpenGLAPIWindowsExtensions::Initialize());
  EXPECT_NE(TOpenGLAPIWindowsExtensions::wglGetProcAddress, nullptr);
  EXPECT_EQ(TOpenGLAPIWindowsExtensions::wglSwapIntervalEXT, nullptr);

  MakeContextCurrent();
  EXPECT_EQ(TOpenGLAPIWindowsCore::wglGetCurrentContext(), context);
  EXPECT_EQ(TOpenGLAPIWindowsCore::wglGetCurrentDC(), dc);
  EXPECT_TRUE(TOpenGLAPIWindowsExtensions::Initialize());
  EXPECT_NE(TOpenGLAPIWindowsExtensions::wglSwapIntervalEXT, nullptr);
  EXPECT_NE(TOpenGLAPIWindowsExtensions::wglGetSwapIntervalEXT, nullptr);
}

TEST_F(RealChainTest, WholeChainFollowsWhatTheDriverResolves) {
  MakeContextCurrent();
  const bool result = TopOfChain::Initialize();
  RecordProperty("whole_chain", result ? "initialized" : "failed");

  // What the driver offers is its own affair (Mesa's software driver, for one, has no imaging
  // subset); the chain's rule holds whatever it is: a class is up exactly when all of its names
  // and everything below it resolved, and nothing above a failed class looked anything up.
  bool below = true;
  for (std::size_t index = glapi_test::kExtensions; index < glapi_test::kChainSize; ++index) {
    const auto& entry = glapi_test::Chain()[index];
    SCOPED_TRACE(entry.name);
    std::vector<PROC> values = entry.values();
    if (!below) {
      EXPECT_TRUE(glapi_test::AllNil(values));
    }
    below = below && glapi_test::NoneNil(values);
    EXPECT_EQ(entry.isInitialized(), below);
  }
  EXPECT_EQ(result, below) << "nil:" << NilNames();
  // The 1.2 commands outside the imaging subset are there on any driver of 1.2 or later.
  for (PROC entry : {reinterpret_cast<PROC>(TOpenGLAPIVersion120::glDrawRangeElements),
                     reinterpret_cast<PROC>(TOpenGLAPIVersion120::glTexImage3D),
                     reinterpret_cast<PROC>(TOpenGLAPIVersion120::glTexSubImage3D),
                     reinterpret_cast<PROC>(TOpenGLAPIVersion120::glCopyTexSubImage3D)})
    EXPECT_NE(entry, nullptr);

  if (result) {
    // Entry points that only the driver hands out, called through their variables.
    using T = TopOfChain;
    GLint extensions = 0;
    T::glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    ASSERT_GT(extensions, 0);
    EXPECT_NE(T::glGetStringi(GL_EXTENSIONS, 0), nullptr);
    GLuint buffer = 0;
    T::glGenBuffers(1, &buffer);
    EXPECT_NE(buffer, 0u);
    T::glDeleteBuffers(1, &buffer);
    EXPECT_EQ(T::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(RealChainTest, DrawingThroughTheLibrarysVariables) {
  MakeContextCurrent();
  using T = TOpenGLAPIVersion110;
  T::glViewport(0, 0, 64, 48);
  T::glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  T::glClear(GL_COLOR_BUFFER_BIT);
  T::glDrawBuffer(GL_BACK);
  T::glMatrixMode(GL_PROJECTION);
  T::glLoadIdentity();
  T::glOrtho(0, 64, 48, 0, -1, 1);
  T::glMatrixMode(GL_MODELVIEW);
  T::glLoadIdentity();
  // A white 4x4 block at pixel (8, 8) from the top-left corner.
  T::glBegin(GL_QUADS);
  T::glColor3f(1.0f, 1.0f, 1.0f);
  T::glVertex2f(8, 8);
  T::glVertex2f(12, 8);
  T::glVertex2f(12, 12);
  T::glVertex2f(8, 12);
  T::glEnd();
  T::glFinish();

  struct Probe {
    GLint x, y;  // from the bottom-left corner, as glReadPixels counts
    GLubyte red, green;
  };
  for (const Probe& probe : {Probe{2, 2, 0, 255}, Probe{9, 48 - 10, 255, 255}}) {
    GLubyte pixel[4] = {};
    T::glReadBuffer(GL_BACK);
    T::glReadPixels(probe.x, probe.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], probe.red) << probe.x << "," << probe.y;
    EXPECT_EQ(pixel[1], probe.green) << probe.x << "," << probe.y;
  }
  EXPECT_EQ(T::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
