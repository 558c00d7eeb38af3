// WGL and GDI over GLX on real X windows (Xvfb + Mesa), through the Windows-named calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows_api.h"
#include "platform/x11/x11_glx_internal.h"
#include "tests/x11/test_window.h"

// GLX's own answer, read here independently of the layer.
extern "C" const char* glXQueryExtensionsString(Display* display, int screen);

namespace platform::x11 {
namespace {

// OpenGL calls made through the addresses that the layer hands out, as the binding makes them.
constexpr unsigned kColorBufferBit = 0x4000;
constexpr unsigned kRgba = 0x1908;
constexpr unsigned kUnsignedByte = 0x1401;
constexpr unsigned kRenderer = 0x1F01;
constexpr unsigned kVersion = 0x1F02;
constexpr unsigned kDoubleBuffer = 0x0C32;
// Used only to prove that the address wglGetProcAddress gives for glCreateShader is the working
// command.
constexpr unsigned kVertexShader = 0x8B31;

using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);
using FinishFn = void (*)();
using ReadPixelsFn = void (*)(int, int, int, int, unsigned, unsigned, void*);
using GetStringFn = const unsigned char* (*)(unsigned);
using GetIntegervFn = void (*)(unsigned, int*);
using CreateShaderFn = unsigned (*)(unsigned);
using DeleteShaderFn = void (*)(unsigned);

// Every test needs an X connection and starts with no context current on its thread. TearDown
// releases whatever a test made current. Without that, a test that stopped early would leave a
// context current, and the next SetUp would fail.
class Wgl : public ::testing::Test {
 protected:
  void SetUp() override {
    // The message tells how to run the tests when no X server is reachable.
    ASSERT_NE(Connection(), nullptr) << "these tests need an X server (run them with_xvfb.sh)";
    ASSERT_EQ(::wglGetCurrentContext(), nullptr);
  }
  void TearDown() override { ::wglMakeCurrent(nullptr, nullptr); }
};

// ChoosePixelFormat returns a 1-based number, and the same descriptor always gets the same number.
// SetPixelFormat stores that number on the window's record. Setting the same number again succeeds
// even without a descriptor.
TEST_F(Wgl, PixelFormatIsChosenAndSetOnce) {
  TestWindow window;
  const PIXELFORMATDESCRIPTOR pfd = ControlPixelFormat();
  const int format = ::ChoosePixelFormat(window.dc(), &pfd);
  ASSERT_GE(format, 1) << "last error " << GetLastError();
  EXPECT_EQ(::ChoosePixelFormat(window.dc(), &pfd), format) << "the numbering is stable";

  ASSERT_EQ(::SetPixelFormat(window.dc(), format, &pfd), TRUE);
  EXPECT_EQ(window.record().pixelFormat, format);
  EXPECT_EQ(::SetPixelFormat(window.dc(), format, nullptr), TRUE) << "the same format again";
  // These three numbers are each refused with ERROR_INVALID_PIXEL_FORMAT, and none of them changes
  // the recorded format.
  for (int other : {0, -1, format + 1000}) {
    SetLastError(0);
    EXPECT_EQ(::SetPixelFormat(window.dc(), other, &pfd), FALSE) << other;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT) << other;
  }
  EXPECT_EQ(window.record().pixelFormat, format);
}

TEST_F(Wgl, GlxChooserFindsTheFormatsThatReadingEveryConfigFinds) {
  // The chooser is the fast path; a filter attribute left at GLX's default would lose formats or
  // renumber them, and with them change which one ChoosePixelFormat picks.
  const int screen = DefaultScreen(Connection());
  // Both calls must return the same config ids in the same order; only the last argument differs
  // between them.
  const std::vector<int> chosen = PixelFormatConfigIds(Connection(), screen, false);
  ASSERT_FALSE(chosen.empty());
  // Mesa lists a screen's configs by id, the order the formats are numbered (and ties fall) in.
  EXPECT_TRUE(std::is_sorted(chosen.begin(), chosen.end()));
  EXPECT_EQ(chosen, PixelFormatConfigIds(Connection(), screen, true));
}

TEST_F(Wgl, AnotherFormatCannotReplaceTheOneSet) {
  // Xvfb offers one format per visual, so the format already set is put on the record directly.
  TestWindow window;
  // Writing the record directly stands for a window whose format was set earlier. SetPixelFormat
  // must then refuse a different number and keep 2.
  window.record().pixelFormat = 2;
  SetLastError(0);
  EXPECT_EQ(::SetPixelFormat(window.dc(), 1, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
  EXPECT_EQ(window.record().pixelFormat, 2);
}

// Each case changes one field of the control descriptor. A malformed descriptor (size, version,
// unknown pixel type) gives ERROR_INVALID_PARAMETER. A well-formed request that no format can meet
// gives ERROR_INVALID_PIXEL_FORMAT.
TEST_F(Wgl, ChoosePixelFormatRejectsBadRequests) {
  TestWindow window;
  struct Case {
    const char* what;
    void (*change)(PIXELFORMATDESCRIPTOR*);
    DWORD error;
  };
  const Case cases[] = {
      {"wrong size", [](PIXELFORMATDESCRIPTOR* p) { p->nSize = 0; }, ERROR_INVALID_PARAMETER},
      {"wrong version", [](PIXELFORMATDESCRIPTOR* p) { p->nVersion = 2; }, ERROR_INVALID_PARAMETER},
      {"unknown pixel type", [](PIXELFORMATDESCRIPTOR* p) { p->iPixelType = 7; },
       ERROR_INVALID_PARAMETER},
      {"stereo", [](PIXELFORMATDESCRIPTOR* p) { p->dwFlags |= PFD_STEREO; },
       ERROR_INVALID_PIXEL_FORMAT},
      {"GDI drawing", [](PIXELFORMATDESCRIPTOR* p) { p->dwFlags |= PFD_SUPPORT_GDI; },
       ERROR_INVALID_PIXEL_FORMAT},
      {"colour index", [](PIXELFORMATDESCRIPTOR* p) { p->iPixelType = PFD_TYPE_COLORINDEX; },
       ERROR_INVALID_PIXEL_FORMAT},
      {"200 colour bits", [](PIXELFORMATDESCRIPTOR* p) { p->cColorBits = 200; },
       ERROR_INVALID_PIXEL_FORMAT},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh control descriptor, so one case's change does not carry into
    // the next.
    PIXELFORMATDESCRIPTOR pfd = ControlPixelFormat();
    c.change(&pfd);
    SetLastError(0);
    EXPECT_EQ(::ChoosePixelFormat(window.dc(), &pfd), 0) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  SetLastError(0);
  EXPECT_EQ(::ChoosePixelFormat(window.dc(), nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Three DC handles the layer does not know: null, one whose window is already gone, and a local's
// address. Every DC call here fails with ERROR_INVALID_HANDLE.
TEST_F(Wgl, UnknownDeviceContextsAreRejected) {
  HDC stale = nullptr;
  {
    // The window is destroyed at the end of this block, so stale keeps a handle value that no
    // longer maps to a window.
    TestWindow gone;
    stale = gone.dc();
  }
  int unrelated = 0;
  const PIXELFORMATDESCRIPTOR pfd = ControlPixelFormat();
  for (HDC dc : {HDC{nullptr}, stale, reinterpret_cast<HDC>(&unrelated)}) {
    SetLastError(0);
    EXPECT_EQ(::ChoosePixelFormat(dc, &pfd), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(::SetPixelFormat(dc, 1, &pfd), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(::wglCreateContext(dc), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(::SwapBuffers(dc), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

// The DC is valid but has no format set, so the error is about the pixel format and not about the
// handle.
TEST_F(Wgl, ContextNeedsAPixelFormat) {
  TestWindow window;
  SetLastError(0);
  EXPECT_EQ(::wglCreateContext(window.dc()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
  SetLastError(0);
  EXPECT_EQ(::SwapBuffers(window.dc()), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
}

TEST_F(Wgl, ContextIsMadeCurrentReleasedAndDeleted) {
  TestWindow window;
  HGLRC rc = MakeContextFor(window.dc());
  ASSERT_NE(rc, nullptr) << "last error " << GetLastError();
  ContextOwner owner(rc);

  ASSERT_EQ(::wglMakeCurrent(window.dc(), rc), TRUE) << "last error " << GetLastError();
  EXPECT_EQ(::wglGetCurrentContext(), rc);
  EXPECT_EQ(::wglGetCurrentDC(), window.dc());
  // Making the same context current on the same DC again succeeds.
  EXPECT_EQ(::wglMakeCurrent(window.dc(), rc), TRUE) << "again while current";
  EXPECT_EQ(::SwapBuffers(window.dc()), TRUE);

  EXPECT_EQ(::wglMakeCurrent(nullptr, nullptr), TRUE);
  EXPECT_EQ(::wglGetCurrentContext(), nullptr);
  EXPECT_EQ(::wglGetCurrentDC(), nullptr);
  // Releasing also succeeds when nothing is current.
  EXPECT_EQ(::wglMakeCurrent(nullptr, nullptr), TRUE) << "releasing with nothing current";

  // Deleting the current context releases it first.
  ASSERT_EQ(::wglMakeCurrent(window.dc(), rc), TRUE);
  // Deleting the context that is current on this thread succeeds, and this thread is then left
  // with nothing current.
  EXPECT_EQ(::wglDeleteContext(rc), TRUE);
  EXPECT_EQ(::wglGetCurrentContext(), nullptr);
  EXPECT_EQ(::wglGetCurrentDC(), nullptr);

  SetLastError(0);
  // Once deleted, the handle is unknown: a second delete and a make-current both fail with
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(::wglDeleteContext(rc), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0);
  EXPECT_EQ(::wglMakeCurrent(window.dc(), rc), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Wgl, MakeCurrentChecksTheDeviceContext) {
  TestWindow first;
  TestWindow second;
  HGLRC rc = MakeContextFor(first.dc());
  ASSERT_NE(rc, nullptr);
  ContextOwner owner(rc);
  ASSERT_EQ(::wglMakeCurrent(first.dc(), rc), TRUE);

  // No pixel format on the second window: the context cannot draw there, and as on Windows the
  // failed call leaves no context current.
  SetLastError(0);
  // This call fails, yet the earlier pairing with the first window does not survive it.
  EXPECT_EQ(::wglMakeCurrent(second.dc(), rc), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
  EXPECT_EQ(::wglGetCurrentContext(), nullptr);

  SetLastError(0);
  // A null DC with a non-null context is an invalid handle, unlike null with null, which releases.
  EXPECT_EQ(::wglMakeCurrent(nullptr, rc), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  int unrelated = 0;
  SetLastError(0);
  EXPECT_EQ(::wglMakeCurrent(first.dc(), reinterpret_cast<HGLRC>(&unrelated)), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // With the same format set, the second window takes the context.
  const PIXELFORMATDESCRIPTOR pfd = ControlPixelFormat();
  // The second window gets the first window's format number, which is the condition for it to
  // accept the same context.
  ASSERT_EQ(::SetPixelFormat(second.dc(), first.record().pixelFormat, &pfd), TRUE);
  EXPECT_EQ(::wglMakeCurrent(second.dc(), rc), TRUE) << "last error " << GetLastError();
  EXPECT_EQ(::wglGetCurrentDC(), second.dc());
}

TEST_F(Wgl, ClearedColourReadsBackThroughTheModulesEntryPoints) {
  TestWindow window(32, 32);
  HGLRC rc = MakeContextFor(window.dc());
  ASSERT_NE(rc, nullptr);
  ContextOwner owner(rc);
  ASSERT_EQ(::wglMakeCurrent(window.dc(), rc), TRUE);

  HMODULE gl = LoadLibraryW(u"opengl32.dll");
  ASSERT_NE(gl, nullptr);
  auto clearColor = reinterpret_cast<ClearColorFn>(GetProcAddress(gl, "glClearColor"));
  auto clear = reinterpret_cast<ClearFn>(GetProcAddress(gl, "glClear"));
  auto finish = reinterpret_cast<FinishFn>(GetProcAddress(gl, "glFinish"));
  auto readPixels = reinterpret_cast<ReadPixelsFn>(GetProcAddress(gl, "glReadPixels"));
  auto getString = reinterpret_cast<GetStringFn>(GetProcAddress(gl, "glGetString"));
  auto getIntegerv = reinterpret_cast<GetIntegervFn>(GetProcAddress(gl, "glGetIntegerv"));
  ASSERT_TRUE(clearColor && clear && finish && readPixels && getString && getIntegerv);

  // With 8-bit channels, 0.5 becomes 127.5 and 0.25 becomes 63.75, so the reads allow one step
  // either side of 128 and 64 for the driver's rounding.
  clearColor(1.0f, 0.5f, 0.25f, 1.0f);
  clear(kColorBufferBit);
  finish();
  unsigned char pixel[4] = {};
  // Reads one pixel at (5, 7), inside the 32 by 32 window.
  readPixels(5, 7, 1, 1, kRgba, kUnsignedByte, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_NEAR(pixel[1], 128, 1);
  EXPECT_NEAR(pixel[2], 64, 1);

  const char* renderer = reinterpret_cast<const char*>(getString(kRenderer));
  ASSERT_NE(renderer, nullptr);
  EXPECT_GT(std::strlen(renderer), 0u);
  // Only printed for the log; nothing is asserted on the version.
  std::printf("renderer: %s; version: %s\n", renderer,
              reinterpret_cast<const char*>(getString(kVersion)));

  int doubleBuffer = 0;
  getIntegerv(kDoubleBuffer, &doubleBuffer);
  EXPECT_EQ(doubleBuffer, 1) << "the chosen format is double buffered, as asked";
  EXPECT_EQ(FreeLibrary(gl), TRUE);
}

// As on Windows, the closest format: buffers that were not asked for are left out where the
// screen has a format without them (Xvfb's default visual has alpha, depth and stencil).
TEST_F(Wgl, TheChosenFormatHasTheBuffersAskedForAndNoOthers) {
  constexpr unsigned kAlphaBits = 0x0D55;
  constexpr unsigned kDepthBits = 0x0D56;
  constexpr unsigned kStencilBits = 0x0D57;
  constexpr DWORD kWindowGl = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  struct Case {
    const char* what;
    DWORD flags;
    BYTE alpha, depth, stencil;
    int doubleBuffer;
  };
  // Each case asks for some buffers. The context must then report exactly those sizes, with 0 for
  // every buffer not asked for.
  const Case cases[] = {
      {"the control's: colour only", kWindowGl | PFD_DOUBLEBUFFER, 0, 0, 0, 1},
      {"depth and stencil", kWindowGl | PFD_DOUBLEBUFFER, 0, 24, 8, 1},
      {"a 16-bit depth buffer", kWindowGl | PFD_DOUBLEBUFFER, 0, 16, 0, 1},
      {"alpha", kWindowGl | PFD_DOUBLEBUFFER, 8, 0, 0, 1},
      {"single buffered", kWindowGl, 0, 0, 0, 0},
  };
  HMODULE gl = LoadLibraryW(u"opengl32.dll");
  ASSERT_NE(gl, nullptr);
  auto getIntegerv = reinterpret_cast<GetIntegervFn>(GetProcAddress(gl, "glGetIntegerv"));
  ASSERT_NE(getIntegerv, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new window for each case, because a window's format can be set only once.
    TestWindow window;
    PIXELFORMATDESCRIPTOR pfd = ControlPixelFormat();
    pfd.dwFlags = c.flags;
    pfd.cAlphaBits = c.alpha;
    pfd.cDepthBits = c.depth;
    pfd.cStencilBits = c.stencil;
    const int format = ::ChoosePixelFormat(window.dc(), &pfd);
    ASSERT_GE(format, 1) << "last error " << GetLastError();
    ASSERT_EQ(::SetPixelFormat(window.dc(), format, &pfd), TRUE) << "last error " << GetLastError();
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(Connection(), window.record().window, &attributes));
    // SetPixelFormat must give the X window the visual that belongs to the chosen format.
    EXPECT_EQ(XVisualIDFromVisual(attributes.visual), window.record().visualId)
        << "the window has the format's visual";

    ContextOwner owner(::wglCreateContext(window.dc()));
    ASSERT_NE(owner.get(), nullptr) << "last error " << GetLastError();
    ASSERT_EQ(::wglMakeCurrent(window.dc(), owner.get()), TRUE);
    // The values start at -1, so a query that wrote nothing cannot pass as a requested 0.
    int alpha = -1, depth = -1, stencil = -1, doubleBuffer = -1;
    getIntegerv(kAlphaBits, &alpha);
    getIntegerv(kDepthBits, &depth);
    getIntegerv(kStencilBits, &stencil);
    getIntegerv(kDoubleBuffer, &doubleBuffer);
    EXPECT_EQ(alpha, c.alpha);
    EXPECT_EQ(depth, c.depth);
    EXPECT_EQ(stencil, c.stencil);
    EXPECT_EQ(doubleBuffer, c.doubleBuffer);
  }
  EXPECT_EQ(FreeLibrary(gl), TRUE);
}

TEST_F(Wgl, GetProcAddressAnswersOnlyForWhatTheCurrentContextProvides) {
  SetLastError(0);
  // With no context current, the lookup fails and reports an invalid handle.
  EXPECT_EQ(::wglGetProcAddress("glCreateShader"), nullptr) << "no context is current";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(::wglGetProcAddress("wglSwapIntervalEXT"), nullptr) << "no context is current";

  TestWindow window;
  HGLRC rc = MakeContextFor(window.dc());
  ASSERT_NE(rc, nullptr);
  ContextOwner owner(rc);
  ASSERT_EQ(::wglMakeCurrent(window.dc(), rc), TRUE);

  // A core 2.0 name, and the address really is the command.
  auto createShader = reinterpret_cast<CreateShaderFn>(::wglGetProcAddress("glCreateShader"));
  auto deleteShader = reinterpret_cast<DeleteShaderFn>(::wglGetProcAddress("glDeleteShader"));
  ASSERT_NE(createShader, nullptr);
  ASSERT_NE(deleteShader, nullptr);
  // A nonzero shader name shows that the returned pointer is the real command, running in the
  // current context.
  const unsigned shader = createShader(kVertexShader);
  EXPECT_NE(shader, 0u);
  deleteShader(shader);

  // Names that only an extension provides, found in the driver's own list: the binding's 2.1
  // class asks for these three, and Mesa advertises debug output everywhere.
  for (const char* name : {"glEnableVertexArrayEXT", "glVertexArrayVertexAttribOffsetEXT",
                           "glDebugMessageCallbackARB"}) {
    EXPECT_NE(::wglGetProcAddress(name), nullptr) << name;
  }

  // With a context current, the swap-interval names resolve to the layer's own exported functions.
  EXPECT_EQ(::wglGetProcAddress("wglSwapIntervalEXT"),
            reinterpret_cast<PROC>(&::wglSwapIntervalEXT));
  EXPECT_EQ(::wglGetProcAddress("wglGetSwapIntervalEXT"),
            reinterpret_cast<PROC>(&::wglGetSwapIntervalEXT));

  // GLX would hand out an address for each of these; Windows' contract is nil.
  const char* const missing[] = {
      "glNoSuchCommand",
      "glPathCommandsNV",  // an extension this driver does not advertise
      "glXSwapBuffers",   "wglChoosePixelFormatARB", "",
  };
  // Each name here fails with ERROR_PROC_NOT_FOUND, including the empty name. Only a null pointer
  // is a bad parameter.
  for (const char* name : missing) {
    SetLastError(0);
    EXPECT_EQ(::wglGetProcAddress(name), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << name;
  }
  SetLastError(0);
  EXPECT_EQ(::wglGetProcAddress(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  ASSERT_EQ(::wglMakeCurrent(nullptr, nullptr), TRUE);
  // After release the same name finds nothing, so each answer depends on the thread's current
  // context at the moment of the call.
  EXPECT_EQ(::wglGetProcAddress("glCreateShader"), nullptr) << "released again";
}

TEST_F(Wgl, SwapIntervalReportsWhetherItWasApplied) {
  SetLastError(0);
  EXPECT_EQ(::wglSwapIntervalEXT(1), FALSE) << "no context is current";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  TestWindow window;
  HGLRC rc = MakeContextFor(window.dc());
  ASSERT_NE(rc, nullptr);
  ContextOwner owner(rc);
  ASSERT_EQ(::wglMakeCurrent(window.dc(), rc), TRUE);

  const int before = ::wglGetSwapIntervalEXT();
  SetLastError(0);
  // A negative interval is refused with ERROR_INVALID_DATA, and the stored interval is left as it
  // was.
  EXPECT_EQ(::wglSwapIntervalEXT(-1), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(::wglGetSwapIntervalEXT(), before);

  Display* display = Connection();
  // The expected outcome is chosen from GLX's own extension string, read apart from the layer. The
  // test therefore follows whichever swap control the server offers.
  const SwapControl mechanism =
      ChooseSwapControl(glXQueryExtensionsString(display, DefaultScreen(display)));
  SetLastError(0);
  const BOOL applied = ::wglSwapIntervalEXT(1);
  if (mechanism == SwapControl::kNone) {
    // Xvfb with Mesa: nothing can apply it, and the call says so.
    EXPECT_EQ(applied, FALSE);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(::wglGetSwapIntervalEXT(), before);
    // Without swap control, the interval reads 0 before any change.
    EXPECT_EQ(before, 0) << "swaps are not synchronised without swap control";
  } else {
    EXPECT_EQ(applied, TRUE) << "last error " << GetLastError();
    EXPECT_EQ(::wglGetSwapIntervalEXT(), 1);
  }
  // Swapping still succeeds whether or not the interval was applied.
  EXPECT_EQ(::SwapBuffers(window.dc()), TRUE);
}

// Handshake: the other thread makes rc current, sets madeCurrent, then waits for mayRelease before
// releasing. This thread's checks therefore all run while rc is current elsewhere.
TEST_F(Wgl, AContextCurrentInAnotherThreadIsBusy) {
  TestWindow window;
  HGLRC rc = MakeContextFor(window.dc());
  ASSERT_NE(rc, nullptr);
  ContextOwner owner(rc);

  std::mutex mutex;
  std::condition_variable changed;
  bool madeCurrent = false;
  bool mayRelease = false;
  // Written by the other thread before it takes the lock. They are read here only after
  // madeCurrent is seen under the same lock, which orders the two.
  BOOL otherResult = FALSE;
  HGLRC seenByOther = nullptr;
  std::thread other([&] {
    otherResult = ::wglMakeCurrent(window.dc(), rc);
    seenByOther = ::wglGetCurrentContext();
    std::unique_lock<std::mutex> lock(mutex);
    madeCurrent = true;
    changed.notify_all();
    // The predicate handles spurious wakeups, and also the case where mayRelease was set before
    // this wait began.
    changed.wait(lock, [&] { return mayRelease; });
    ::wglMakeCurrent(nullptr, nullptr);
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return madeCurrent; });
  }
  EXPECT_EQ(otherResult, TRUE);
  EXPECT_EQ(seenByOther, rc);
  EXPECT_EQ(::wglGetCurrentContext(), nullptr) << "the current context is per thread";
  SetLastError(0);
  // A context current in another thread cannot be made current or deleted here, and both calls
  // report ERROR_BUSY.
  EXPECT_EQ(::wglMakeCurrent(window.dc(), rc), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  SetLastError(0);
  EXPECT_EQ(::wglDeleteContext(rc), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The flag is set under the lock, and the notify follows after the lock is released.
    mayRelease = true;
  }
  changed.notify_all();
  // Joining makes sure the other thread's release has happened before rc is made current here.
  other.join();
  EXPECT_EQ(::wglMakeCurrent(window.dc(), rc), TRUE) << "free again once released";
}

TEST_F(Wgl, AnXErrorFailsTheCallInsteadOfEndingTheProcess) {
  TestWindow window;
  HGLRC rc = MakeContextFor(window.dc());
  ASSERT_NE(rc, nullptr);
  ContextOwner owner(rc);
  // The X window under the DC is destroyed, and the X error this provokes must come back as a
  // failed call.
  window.DestroyNative();

  SetLastError(0);
  EXPECT_EQ(::wglMakeCurrent(window.dc(), rc), FALSE);
  // The failure reports an invalid window handle, and nothing is left current.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(::wglGetCurrentContext(), nullptr);

  // The connection is still good: a new window draws.
  TestWindow next;
  HGLRC fresh = MakeContextFor(next.dc());
  ASSERT_NE(fresh, nullptr);
  ContextOwner freshOwner(fresh);
  EXPECT_EQ(::wglMakeCurrent(next.dc(), fresh), TRUE);
}

TEST(XErrorTrap, ReportsTheErrorOfTheTrappedCallOnly) {
  Display* display = Connection();
  ASSERT_NE(display, nullptr);
  // Each call queues an unmap request that the test expects to raise BadWindow.
  auto badUnmap = [display] { XUnmapWindow(display, 0x7fffffff); };
  // An error outside any trap is dropped, and does not leak into the next trap.
  badUnmap();
  // XSync sends the request and receives its error outside any trap. The empty trap that follows
  // must then start clean and return 0.
  XSync(display, False);
  EXPECT_EQ(TrapXErrors([] {}), 0);
  // TrapXErrors returns the code of an X error raised inside its callback, and 0 when there is
  // none.
  EXPECT_EQ(TrapXErrors(badUnmap), 3 /* BadWindow */);
  EXPECT_EQ(TrapXErrors([display] { XNoOp(display); }), 0);
}

TEST(XErrorTrapDeathTest, ALostConnectionDoesNotEndTheProcess) {
  // The threadsafe style runs the death test in a fresh run of the test binary. The child exits
  // with 3 only when the trap reports kXConnectionLost after its socket is closed and Connection()
  // is null afterwards. It exits with 4 when there is no display and 5 on any other result.
  // std::_Exit skips destructors and exit handlers.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Xlib's own handling would end the process with status 1.
  EXPECT_EXIT(
      {
        Display* display = Connection();
        if (display == nullptr) std::_Exit(4);
        close(ConnectionNumber(display));
        const int error = TrapXErrors([display] { XNoOp(display); });
        const bool gone = Connection() == nullptr;
        std::_Exit(error == kXConnectionLost && gone ? 3 : 5);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace platform::x11
