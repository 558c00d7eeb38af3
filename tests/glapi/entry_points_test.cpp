// Calls through the resolved variables reach the functions the library exported, with the
// argument types of the registry's prototypes and the enumerant values of the types modules.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "binding_reset.h"
#include "glapi/unit_opengl_api_110_routines_version_011.h"
#include "glapi/unit_opengl_api_400_types_version_011.h"
#include "glapi/unit_opengl_api_windows_extensions_routines_version_011.h"
#include "platform/fake/fake_backend.h"
#include "platform/windows_api.h"

namespace {

// Each call through a 1.1 variable records exactly one string: the function's name with its
// arguments. Enumerants appear in hexadecimal, except glBegin's mode, and floats appear in short
// form, so 0.25f prints as 0.25 and 1.0f as 1.
TEST(EntryPointsTest, DrawingPathCallsArriveWithTheirArguments) {
  platform::FakeBackend fake;
  ResetBindingForTests();
  ASSERT_TRUE(TOpenGLAPILibrary::LoadLibrary());
  ASSERT_TRUE(TOpenGLAPIVersion110::Initialize());

  using T = TOpenGLAPIVersion110;
  struct Case {
    std::function<void()> call;
    std::string recorded;
  };
  const Case cases[] = {
      {[] { T::glDrawBuffer(GL_BACK); }, "glDrawBuffer(0x0405)"},
      {[] { T::glDrawBuffer(GL_FRONT); }, "glDrawBuffer(0x0404)"},
      {[] { T::glViewport(0, 0, 640, 480); }, "glViewport(0, 0, 640, 480)"},
      {[] { T::glMatrixMode(GL_PROJECTION); }, "glMatrixMode(0x1701)"},
      {[] { T::glMatrixMode(GL_MODELVIEW); }, "glMatrixMode(0x1700)"},
      {[] { T::glLoadIdentity(); }, "glLoadIdentity()"},
      {[] { T::glOrtho(0, 640, 480, 0, -1, 1); }, "glOrtho(0, 640, 480, 0, -1, 1)"},
      {[] { T::glClearColor(0.0f, 0.25f, 0.5f, 1.0f); }, "glClearColor(0, 0.25, 0.5, 1)"},
      {[] { T::glClear(GL_COLOR_BUFFER_BIT); }, "glClear(0x4000)"},
      {[] { T::glBegin(GL_QUADS); }, "glBegin(7)"},
      {[] { T::glColor3f(1.0f, 0.5f, 0.0f); }, "glColor3f(1, 0.5, 0)"},
      {[] { T::glVertex2f(10.0f, 26.0f); }, "glVertex2f(10, 26)"},
      {[] { T::glEnd(); }, "glEnd()"},
      {[] { T::glFlush(); }, "glFlush()"},
  };
  for (const Case& test : cases) {
    // Cleared before each case so that the record holds that case's single call.
    fake.ClearCalls();
    test.call();
    EXPECT_EQ(fake.calls, std::vector<std::string>{test.recorded});
  }
  // The binding's variables are static and this test has no fixture, so it resets them itself.
  ResetBindingForTests();
}

TEST(EntryPointsTest, SwapIntervalThroughTheExtensionVariablesIsAppliedAndReadBack) {
  platform::FakeBackend fake;
  ResetBindingForTests();
  ASSERT_TRUE(TOpenGLAPILibrary::LoadLibrary());
  HDC dc = reinterpret_cast<HDC>(0x10);
  HGLRC rc = fake.wglCreateContext(dc);
  // Makes a context current through the fake first, because the extension class fails to
  // initialize without one.
  ASSERT_TRUE(fake.wglMakeCurrent(dc, rc));
  ASSERT_TRUE(TOpenGLAPIWindowsExtensions::Initialize());

  using X = TOpenGLAPIWindowsExtensions;
  // A round trip: each interval set is read back, first 1 and then 0.
  EXPECT_EQ(X::wglSwapIntervalEXT(1), TRUE);
  EXPECT_EQ(X::wglGetSwapIntervalEXT(), 1);
  EXPECT_EQ(X::wglSwapIntervalEXT(0), TRUE);
  EXPECT_EQ(X::wglGetSwapIntervalEXT(), 0);

  // A driver that cannot apply it says so and leaves the interval as it was.
  fake.swapControl = false;
  // Cleared first so the check sees the error from this call and not one left from earlier.
  SetLastError(0);
  EXPECT_EQ(X::wglSwapIntervalEXT(1), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(X::wglGetSwapIntervalEXT(), 0);
  ResetBindingForTests();
}

}  // namespace
