// The recording fake under the contract suite: the user's actions are queued or need nothing.
#include "../backend_under_test.h"
#include "platform/fake/fake_backend.h"

namespace {

class FakeUnderTest : public contract::BackendUnderTest {
 public:
  platform::Backend& Backend() override { return fake_; }
  void RequestClose(HWND window) override { fake_.PostMessage(window, WM_CLOSE); }
  // The fake's box returns at once, as a dismissed one would.
  void DismissNextBox(const std::string&) override {}

 private:
  platform::FakeBackend fake_;
};

const contract::Registration kFake("Fake", [] {
  return std::unique_ptr<contract::BackendUnderTest>(new FakeUnderTest);
});

}  // namespace
