// The application loop's rules on every backend: each message taken from the queue is offered
// to OnMessage before it is dispatched, an idle pass that leaves Done False goes on without
// waiting, one that leaves it True waits for the next message, and the user's close request to
// the main form ends Run with the form's window still there until shut-down.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend_under_test.h"
#include "logging_backend.h"
#include "platform/vcl/forms.h"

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
  TLoopForm* Form = nullptr;
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  int idles = 0;
  Form->Events1->OnMessage = [&](MSG&, bool&) { log_.push_back("offered"); };
  Form->Events1->OnIdle = [&](TObject*, bool& Done) {
    EXPECT_TRUE(Done) << "every idle pass starts with Done True";
    // Two passes that go on, then passes that wait; the first of those asks to close.
    if (++idles <= 2) {
      Done = false;
      log_.push_back("idle, go on");
      return;
    }
    log_.push_back("idle, done");
    if (idles == 3) under_->RequestClose(Form->Handle());
  };

  Application->Run();

  EXPECT_TRUE(Application->Terminated());
  EXPECT_GE(idles, 3);
  for (const std::string& next : After("take")) EXPECT_EQ(next, "offered");
  for (const std::string& next : After("offered")) EXPECT_EQ(next, "dispatch");
  for (const std::string& next : After("idle, go on")) EXPECT_NE(next, "wait");
  for (const std::string& next : After("idle, done")) EXPECT_EQ(next, "wait");
  RECT rect{};
  EXPECT_TRUE(under_->Backend().GetClientRect(Form->Handle(), &rect))
      << "the main form's window lasts until the framework shuts down";
}

INSTANTIATE_TEST_SUITE_P(Backends, LoopContract, ::testing::ValuesIn(contract::Factories()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
