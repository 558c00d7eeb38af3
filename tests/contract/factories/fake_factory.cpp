// The recording fake under the contract suite: the user's actions are queued or need nothing.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "../backend_under_test.h"
#include "platform/fake/fake_backend.h"

namespace {

class FakeUnderTest : public contract::BackendUnderTest {
 public:
  platform::Backend& Backend() override { return fake_; }
  void RequestClose(HWND window) override { fake_.PostMessage(window, WM_CLOSE); }
  // The fake's box returns at once, as a dismissed one would.
  void DismissNextBox(const std::string&) override {
    // Any box still awaited from an earlier call is checked first, so a missing box is reported
    // once and the new wait starts clean.
    Finish();
    // Finish fails the test if the fake's box count is still this number, that is, if no box was
    // shown in between.
    boxesBefore_ = fake_.messageBoxes.size();
    awaiting_ = true;
  }
  bool LastBoxOwnedBy(HWND window) const override {
    // Only the newest box's owner counts; with no box shown at all the answer is false.
    return !fake_.messageBoxOwners.empty() && fake_.messageBoxOwners.back() == window;
  }
  void Finish() override {
    // Clearing the flag before the check makes a second Finish, or one with no pending
    // DismissNextBox, do nothing.
    if (!awaiting_) return;
    awaiting_ = false;
    if (fake_.messageBoxes.size() == boxesBefore_) ADD_FAILURE() << "no message box was shown";
  }
  void MovePointer(HWND window, int x, int y) override {
    // The client point is shifted by the window's client origin before the fake's pointer moves.
    const POINT origin = fake_.ClientOrigin(window);
    fake_.MovePointer(origin.x + x, origin.y + y);
  }
  void LeftButton(bool down) override { fake_.LeftButton(down); }
  bool TakeInputElsewhere() override {
    // The fake can always take the capture itself, so this reports success unconditionally.
    fake_.SystemTakesCapture();
    return true;
  }

 private:
  platform::FakeBackend fake_;
  std::size_t boxesBefore_ = 0;
  bool awaiting_ = false;
};

// Runs during static initialization and appends the fake to the contract suite's factory list.
const contract::Registration kFake("Fake", [] {
  return std::unique_ptr<contract::BackendUnderTest>(new FakeUnderTest);
});

}  // namespace
