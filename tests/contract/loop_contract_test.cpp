// The application loop's rules on every backend: each message taken from the queue is offered
// to OnMessage before it is dispatched, an idle pass that leaves Done False goes on without
// waiting, one that leaves it True waits for the next message, and the user's close request to
// the main form ends Run with the form's window still there until shut-down and no WM_QUIT left
// in the queue (it would close the shut-down's message boxes unseen). And a form answers
// WM_DPICHANGED by taking the rectangle it suggests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "backend_under_test.h"
#include "logging_backend.h"
#include "vcl/forms.h"
#include "watchdog.h"

namespace {

class TLoopForm : public TForm {
 public:
  using TForm::TForm;
  std::string ClassName() const override { return "TLoopForm"; }
  std::string_view FormResource() const override {
    return "object LoopForm: TLoopForm\n"
           "  Caption = 'Contract loop'\n"
           "  ClientWidth = 200\n"
           "  ClientHeight = 120\n"
           "  object Events1: TApplicationEvents\n"
           "  end\n"
           "end\n";
  }
  void PublishMembers(TMemberTable& Table) override {
    TForm::PublishMembers(Table);
    Table.Field("Events1", Events1);
  }

  TApplicationEvents* Events1 = nullptr;
};

class LoopContract : public ::testing::TestWithParam<contract::Factory> {
 protected:
  void SetUp() override {
    under_ = GetParam().make();
    logging_ = std::make_unique<contract::LoggingBackend>(under_->Backend(), log_);
    platform::SetBackend(logging_.get());
    FrameworkStartUp();
  }
  void TearDown() override {
    FrameworkShutDown();
    platform::SetBackend(nullptr);
    logging_.reset();
    under_->Finish();
    under_.reset();
  }

  // What follows each entry equal to `entry` (the end of the log reads as "end").
  std::vector<std::string> After(const std::string& entry) const {
    std::vector<std::string> next;
    for (std::size_t i = 0; i < log_.size(); ++i)
      if (log_[i] == entry) next.push_back(i + 1 < log_.size() ? log_[i + 1] : "end");
    return next;
  }

  std::vector<std::string> log_;
  std::unique_ptr<contract::BackendUnderTest> under_;
  std::unique_ptr<contract::LoggingBackend> logging_;
};

TEST_P(LoopContract, OffersBeforeDispatchWaitsOnlyWhenDoneAndEndsOnTheCloseRequest) {
  if (!under_->ActsAsTheUser()) GTEST_SKIP() << "the test cannot be the user here";
  TLoopForm* Form = nullptr;
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  int idles = 0;
  // A lost close request would leave Run waiting for ever: the watchdog wakes the loop, which
  // then ends itself.
  std::function<void()> wake = [] {};
  std::mutex wakeMutex;
  test_support::Watchdog watchdog("the close request to end Run", std::chrono::seconds(20), [&] {
    std::lock_guard<std::mutex> lock(wakeMutex);
    wake();
  });
  Form->Events1->OnMessage = [&](MSG&, bool&) { log_.push_back("offered"); };
  Form->Events1->OnIdle = [&](TObject*, bool& Done) {
    if (watchdog.SteppedIn()) {
      Application->Terminate();
      return;
    }
    if (idles == 0) {
      std::lock_guard<std::mutex> lock(wakeMutex);
      wake = under_->Waker(Form->Handle());
    }
    EXPECT_TRUE(Done) << "every idle pass starts with Done True";
    // Two passes that go on, then passes that wait; the first of those asks to close.
    if (++idles <= 2) {
      Done = false;
      log_.push_back("idle, go on");
      return;
    }
    log_.push_back("idle, done");
    if (idles == 3) under_->RequestClose(Form->Handle());
    // A backend whose wait returns at once (the fake) would spin hot until the watchdog.
    if (idles > 1000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };

  Application->Run();
  watchdog.Stop();

  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), 0);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "take quit"), 1) << "Run took its WM_QUIT";
  MSG msg{};
  for (int taken = 0; taken < 1000 && under_->Backend().PeekMessage(&msg); ++taken)
    EXPECT_NE(msg.message, WM_QUIT) << "a WM_QUIT left behind after Run";
  EXPECT_GE(idles, 3);
  for (const std::string& next : After("take")) EXPECT_EQ(next, "offered");
  for (const std::string& next : After("offered")) EXPECT_EQ(next, "dispatch");
  for (const std::string& next : After("idle, go on")) EXPECT_NE(next, "wait");
  for (const std::string& next : After("idle, done")) EXPECT_EQ(next, "wait");
  RECT rect{};
  EXPECT_TRUE(under_->Backend().GetClientRect(Form->Handle(), &rect))
      << "the main form's window lasts until the framework shuts down";
}

// The suggested rectangle includes the frame, where the system draws one: two rectangles at the
// same DPI give client areas that differ by just as much, and the form knows its new size.
TEST_P(LoopContract, AFormTakesTheRectangleThatWmDpiChangedSuggests) {
  TLoopForm* Form = nullptr;
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  Form->Show();
  const int Dpi = Form->PixelsPerInch * 3 / 2;
  RECT client[2]{};
  const RECT suggested[2] = {{40, 30, 40 + 400, 30 + 300}, {40, 30, 40 + 500, 30 + 360}};
  for (int i = 0; i < 2; ++i) {
    under_->Backend().SendMessage(Form->Handle(), WM_DPICHANGED, MakeWParam(Dpi, Dpi),
                                  reinterpret_cast<LPARAM>(&suggested[i]));
    ASSERT_TRUE(under_->Backend().GetClientRect(Form->Handle(), &client[i]));
    EXPECT_EQ(Form->ClientWidth(), client[i].right);
    EXPECT_EQ(Form->ClientHeight(), client[i].bottom);
    EXPECT_LE(client[i].right, 400 + 100 * i);
    EXPECT_GT(client[i].right, 300 + 100 * i) << "the frame is not that wide";
  }
  EXPECT_EQ(Form->PixelsPerInch, Dpi);
  EXPECT_EQ(client[1].right - client[0].right, 100);
  EXPECT_EQ(client[1].bottom - client[0].bottom, 60);
}

INSTANTIATE_TEST_SUITE_P(Backends, LoopContract, ::testing::ValuesIn(contract::Factories()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
