// The Win32 backend under the contract suite, under Wine: the user's actions are the ones the
// window system would make, from inside the process (a posted close command, a box's OK button
// pressed from a second thread).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "../backend_under_test.h"
#include "platform/win32/win32_backend.h"
#include "tests/win32/probe/win32_probe.h"
#include "watchdog.h"

namespace {

namespace probe = platform::win32::probe;

class Win32UnderTest : public contract::BackendUnderTest {
 public:
  ~Win32UnderTest() override { Finish(); }

  platform::Backend& Backend() override { return backend_; }

  void RequestClose(HWND window) override { probe::PostCloseRequest(window); }

  void DismissNextBox(const std::string& caption) override {
    Finish();
    caption_ = caption;
    seen_ = probe::SeenMessageBox{};
    // The suite shows one box at a time: any box of this process is the one it waits in. The
    // helper looks for 10 s; a box that comes later is the watchdog's.
    helper_ = std::thread([this] { seen_ = probe::CloseNextMessageBox(10000); });
    watchdog_ = std::make_unique<test_support::Watchdog>(
        "the message box \"" + caption + "\" to appear and be dismissed", std::chrono::seconds(15),
        [] { probe::CloseNextMessageBox(0); });
  }

  std::function<void()> Waker(HWND window) override {
    return [window] { probe::PostToWindow(window, WM_NULL); };
  }

  void MovePointer(HWND window, int x, int y) override { probe::MovePointer(window, x, y); }
  void LeftButton(bool down) override { probe::LeftButton(down); }

  bool LastBoxOwnedBy(HWND window) const override { return seen_.owner == window; }

  void Finish() override {
    if (!helper_.joinable()) return;
    helper_.join();
    watchdog_.reset();
    if (!seen_.found) {
      ADD_FAILURE() << "the message box \"" << caption_ << "\" never appeared";
    } else {
      EXPECT_EQ(seen_.caption, caption_) << "another box than the one awaited";
    }
  }

  // This suite runs under Wine, whose MessageBoxW takes no notice of a queued WM_QUIT.
  bool BoxEndsOnQueuedQuit() const override { return false; }
  // Wine's DestroyWindow answers a destroyed window with ERROR_ACCESS_DENIED, and its ShowWindow
  // does not fail with ERROR_INVALID_WINDOW_HANDLE.
  bool DeadHandleErrorsAsWindows() const override { return false; }

 private:
  platform::win32::Win32Backend backend_;
  std::string caption_;
  probe::SeenMessageBox seen_;  // written by the helper, read once it is joined
  std::thread helper_;
  std::unique_ptr<test_support::Watchdog> watchdog_;
};

const contract::Registration kWin32("Win32", [] {
  return std::unique_ptr<contract::BackendUnderTest>(new Win32UnderTest);
});

}  // namespace
