// Windows belong to one thread: in a debug build, a window reached from a second thread stops
// the program at the map that the two threads would have raced on, for each map there is (the
// framework's, the fake's, the X11 or Win32 backend's). Release builds do not check; the Windows
// suite, built for release, compiles this program and what it checks without NDEBUG.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/fake/fake_backend.h"
#ifdef _WIN32
#include "platform/win32/win32_backend.h"
#else
#include "platform/x11/x11_backend.h"
#endif
#include "vcl/forms.h"

namespace {

#ifndef NDEBUG
platform::WindowCreateParams TopLevel(platform::WNDPROC proc = nullptr) {
  platform::WindowCreateParams params;
  params.width = 40;
  params.height = 30;
  params.proc = proc;
  params.caption = "thread test";
  params.className = "TThreadTest";
  return params;
}

void OnAnotherThread(const std::function<void()>& call) {
  std::thread(call).join();
}
#endif

TEST(WindowThreadDeathTest, AWindowReachedFromASecondThreadStopsTheProgram) {
#ifdef NDEBUG
  GTEST_SKIP() << "checked in debug builds only";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* const kRule = "windows belong to one thread";
  const struct {
    const char* map;
    std::function<void()> run;
  } cases[] = {
      {"the fake's",
       [] {
         platform::FakeBackend fake;
         HWND window = fake.CreateWindowEx(TopLevel());
         OnAnotherThread([&] { fake.DestroyWindow(window); });
       }},
#ifdef _WIN32
      // The system runs a window's procedure on its own thread whoever sends to it, so the map
      // is raced on by a second thread that makes windows of its own.
      {"the Win32 backend's",
       [] {
         platform::win32::Win32Backend backend;
         backend.CreateWindowEx(TopLevel());
         OnAnotherThread([&] { backend.CreateWindowEx(TopLevel()); });
       }},
#else
      {"the X11 backend's",
       [] {
         platform::x11::X11Backend backend;
         HWND window = backend.CreateWindowEx(TopLevel());
         OnAnotherThread([&] {
           RECT rect{};
           backend.GetClientRect(window, &rect);
         });
       }},
#endif
      {"the framework's",
       [] {
         // The fake's RedrawWindow finds the window without a check of its own: the framework's
         // procedure looks the control up.
         platform::FakeBackend fake;
         FrameworkStartUp();
         auto* form = new TForm(Application);
         HWND window = form->Handle();
         OnAnotherThread([&] { fake.RedrawWindow(window); });
       }},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.map);
    EXPECT_DEATH(each.run(), kRule);
  }
  // The same calls on the one thread are what every other test does.
  platform::FakeBackend fake;
  HWND window = fake.CreateWindowEx(TopLevel());
  EXPECT_TRUE(fake.DestroyWindow(window));
#endif
}

}  // namespace
