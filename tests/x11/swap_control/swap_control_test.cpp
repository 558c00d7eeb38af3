// wglSwapIntervalEXT where the server advertises GLX swap control, as every desktop driver does.
// Xvfb advertises none, so this program links its own GLX_EXT_swap_control in front of the
// system library's: the layer finds it through glXQueryExtensionsString and
// glXGetProcAddress, and its glXSwapIntervalEXT sends a real request about the drawable, as a
// driver's may, so that the server can refuse it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_counter.h"
#include "platform/windows_api.h"
#include "platform/x11/x11_glx_internal.h"
#include "tests/x11/test_window.h"

// After the test headers: GL/glx.h brings Xlib's macros.
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <dlfcn.h>

namespace {

struct SwapCall {
  GLXDrawable drawable;
  int interval;
};
std::vector<SwapCall> gSwapCalls;

template <class Function>
Function SystemGlx(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void FakeSwapIntervalExt(Display* display, GLXDrawable drawable, int interval) {
  gSwapCalls.push_back({drawable, interval});
  // Keeps the interval on the drawable, the way a server-side implementation would: a drawable
  // that is gone makes the server answer with an error.
  const long value = interval;
  XChangeProperty(display, drawable, XInternAtom(display, "TALLIVOX_TEST_SWAP_INTERVAL", False),
                  XA_INTEGER, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&value),
                  1);
}

}  // namespace

extern "C" const char* glXQueryExtensionsString(Display* display, int screen) {
  static std::string extensions;
  using Query = const char* (*)(Display*, int);
  const char* system = SystemGlx<Query>("glXQueryExtensionsString")(display, screen);
  extensions = std::string(system != nullptr ? system : "") + " GLX_EXT_swap_control";
  return extensions.c_str();
}

extern "C" __GLXextFuncPtr glXGetProcAddress(const GLubyte* name) {
  if (std::string(reinterpret_cast<const char*>(name)) == "glXSwapIntervalEXT") {
    return reinterpret_cast<__GLXextFuncPtr>(&FakeSwapIntervalExt);
  }
  using Lookup = __GLXextFuncPtr (*)(const GLubyte*);
  return SystemGlx<Lookup>("glXGetProcAddress")(name);
}

namespace platform::x11 {
namespace {

class SwapControlExt : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = Connection();
    ASSERT_NE(display_, nullptr) << "these tests need an X server (run them with_xvfb.sh)";
    ASSERT_EQ(ChooseSwapControl(glXQueryExtensionsString(display_, DefaultScreen(display_))),
              SwapControl::kExt)
        << "the linked swap control is not the one the layer sees";
    rc_ = MakeContextFor(window_.dc());
    ASSERT_NE(rc_, nullptr) << "last error " << GetLastError();
    ASSERT_EQ(::wglMakeCurrent(window_.dc(), rc_), TRUE);
    gSwapCalls.clear();
  }
  void TearDown() override {
    ::wglMakeCurrent(nullptr, nullptr);
    if (rc_ != nullptr) ::wglDeleteContext(rc_);
  }

  // Requests sent on the layer's connection so far; a round trip needs at least one.
  unsigned long Requests() const { return XNextRequest(display_); }

  Display* display_ = nullptr;
  TestWindow window_;
  HGLRC rc_ = nullptr;
};

// What the control does in every frame: apply the interval its option asks for.
TEST_F(SwapControlExt, TheIntervalTheDrawableHasCostsNoRequestAndNoAllocation) {
  for (int interval : {1, 0}) {
    SCOPED_TRACE(interval);
    gSwapCalls.clear();
    ASSERT_EQ(::wglSwapIntervalEXT(interval), TRUE) << "last error " << GetLastError();
    ASSERT_EQ(gSwapCalls.size(), 1u) << "a new interval reaches the driver";
    EXPECT_EQ(gSwapCalls[0].interval, interval);
    EXPECT_EQ(gSwapCalls[0].drawable, window_.record().window);

    const unsigned long requests = Requests();
    const long allocations = allocation_counter::Allocations();
    for (int frame = 0; frame < 100; ++frame) ASSERT_EQ(::wglSwapIntervalEXT(interval), TRUE);
    EXPECT_EQ(Requests(), requests) << "no request, so no round trip";
    EXPECT_EQ(allocation_counter::Allocations(), allocations);
    EXPECT_EQ(gSwapCalls.size(), 1u);
    EXPECT_EQ(::wglGetSwapIntervalEXT(), interval);
  }
}

TEST_F(SwapControlExt, AChangedIntervalIsAppliedAndItsErrorIsReported) {
  ASSERT_EQ(::wglSwapIntervalEXT(1), TRUE);
  window_.DestroyNative();
  gSwapCalls.clear();

  SetLastError(0);
  EXPECT_EQ(::wglSwapIntervalEXT(0), FALSE) << "the server refused it";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(::wglGetSwapIntervalEXT(), 1) << "the drawable keeps what it had";
  // A refused interval is not taken for applied: the next frame asks again.
  EXPECT_EQ(::wglSwapIntervalEXT(0), FALSE);
  EXPECT_EQ(gSwapCalls.size(), 2u);
  EXPECT_EQ(::wglSwapIntervalEXT(1), TRUE) << "the interval it has costs nothing to keep";
  EXPECT_EQ(gSwapCalls.size(), 2u);
}

TEST_F(SwapControlExt, EachDeviceContextKeepsItsOwnInterval) {
  ASSERT_EQ(::wglSwapIntervalEXT(1), TRUE);
  TestWindow second;
  ASSERT_EQ(::SetPixelFormat(second.dc(), window_.record().pixelFormat, nullptr), TRUE);
  ASSERT_EQ(::wglMakeCurrent(second.dc(), rc_), TRUE);
  gSwapCalls.clear();

  ASSERT_EQ(::wglSwapIntervalEXT(1), TRUE);
  ASSERT_EQ(gSwapCalls.size(), 1u) << "the second window's drawable had no interval applied";
  EXPECT_EQ(gSwapCalls[0].drawable, second.record().window);

  ASSERT_EQ(::wglMakeCurrent(window_.dc(), rc_), TRUE);
  EXPECT_EQ(::wglSwapIntervalEXT(1), TRUE);
  EXPECT_EQ(gSwapCalls.size(), 1u) << "the first still has it";
}

}  // namespace
}  // namespace platform::x11
