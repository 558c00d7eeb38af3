// Capture taken away in the middle of a press, on every backend: a message box appearing while
// the left button is held over a control takes the capture, the control is told so
// (WM_CAPTURECHANGED) and forgets the press, and the release that comes after the box has gone
// is no click, although it reaches the control.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "application_pump.h"
#include "backend_under_test.h"
#include "vcl/forms.h"

namespace {

class TCaptureForm : public TForm {
 public:
  using TForm::TForm;
  std::string ClassName() const override { return "TCaptureForm"; }
  std::string_view FormResource() const override {
    return "object CaptureForm: TCaptureForm\n"
           "  Caption = 'Contract capture'\n"
           "  ClientWidth = 240\n"
           "  ClientHeight = 160\n"
           "end\n";
  }
};

// A control that notes the mouse messages it is dispatched, before the framework handles them.
class TPad : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::string ClassName() const override { return "TPad"; }
  void Dispatch(TMessage& Message) override {
    Messages.push_back(Message.Msg);
    TCustomControl::Dispatch(Message);
  }
  int Count(UINT Msg) const {
    return static_cast<int>(std::count(Messages.begin(), Messages.end(), Msg));
  }
  std::vector<UINT> Messages;
};

class CaptureContract : public ::testing::TestWithParam<contract::Factory> {
 protected:
  void SetUp() override {
    under_ = GetParam().make();
    platform::SetBackend(&under_->Backend());
    FrameworkStartUp();
    // Every case here is the user's press.
    if (!under_->ActsAsTheUser()) GTEST_SKIP() << "the test cannot be the user here";
  }
  void TearDown() override {
    under_->Finish();
    FrameworkShutDown();
    platform::SetBackend(nullptr);
    under_.reset();
  }

  // Runs the framework's loop until `done` holds or `seconds` have passed.
  static bool PumpUntil(const std::function<bool()>& done, double seconds = 5) {
    return test_support::PumpApplicationUntil(done, std::chrono::duration<double>(seconds));
  }

  std::unique_ptr<contract::BackendUnderTest> under_;
};

TEST_P(CaptureContract, ABoxThatTakesTheCaptureMidPressMakesTheLaterReleaseNoClick) {
  TCaptureForm* Form = nullptr;
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  auto* Pad = new TPad(Form);
  Pad->SetParent(Form);
  Pad->SetAlign(alClient);
  int Clicks = 0;
  int Ups = 0;
  Pad->OnClick = [&](TObject*) { ++Clicks; };
  Pad->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++Ups; };
  Form->Show();
  ASSERT_TRUE(Pad->HandleAllocated());
  PumpUntil([] { return false; }, 0.5);  // whatever a window manager does to a new window
  under_->MovePointer(Pad->Handle(), 60, 50);
  ASSERT_TRUE(PumpUntil([&] { return Pad->Count(WM_MOUSEMOVE) > 0; })) << "no move over the pad";

  // A press and a release: one click, which shows that clicks reach the pad here.
  under_->LeftButton(true);
  ASSERT_TRUE(PumpUntil([&] { return Pad->Count(WM_LBUTTONDOWN) == 1; })) << "no press";
  under_->LeftButton(false);
  ASSERT_TRUE(PumpUntil([&] { return Ups == 1; })) << "no release";
  EXPECT_EQ(Clicks, 1);

  // A press, then a box (as a handler's error report would show one), gone before the release.
  // Pressed elsewhere, so that Windows does not make a double click of it (which no click
  // follows anyway).
  const int MovesBefore = Pad->Count(WM_MOUSEMOVE);
  under_->MovePointer(Pad->Handle(), 150, 110);
  ASSERT_TRUE(PumpUntil([&] { return Pad->Count(WM_MOUSEMOVE) > MovesBefore; }));
  under_->LeftButton(true);
  ASSERT_TRUE(PumpUntil([&] { return Pad->Count(WM_LBUTTONDOWN) == 2; }))
      << "no second press (a double click?)";
  const int ChangesBefore = Pad->Count(WM_CAPTURECHANGED);
  under_->DismissNextBox("Contract capture box");
  under_->Backend().MessageBox(Form->Handle(), "The capture is the box's now.",
                               "Contract capture box", -1, -1);
  under_->Finish();
  EXPECT_GT(Pad->Count(WM_CAPTURECHANGED), ChangesBefore)
      << "the pad was not told that the box took its capture";

  under_->MovePointer(Pad->Handle(), 160, 120);
  under_->LeftButton(false);
  ASSERT_TRUE(PumpUntil([&] { return Ups == 2; })) << "the release did not reach the pad";
  EXPECT_EQ(Clicks, 1) << "a release whose press lost its capture fired a click";
}

// The system may take the input in the middle of a press (Alt+Tab on Windows, another client's
// grab on X11, another workspace on sway): the window that had the press is told, and the release
// that follows is no click.
TEST_P(CaptureContract, TheSystemTakingTheInputMidPressTakesTheCapture) {
  TCaptureForm* Form = nullptr;
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  auto* Pad = new TPad(Form);
  Pad->SetParent(Form);
  Pad->SetAlign(alClient);
  int Clicks = 0;
  int Ups = 0;
  Pad->OnClick = [&](TObject*) { ++Clicks; };
  Pad->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++Ups; };
  Form->Show();
  ASSERT_TRUE(Pad->HandleAllocated());
  PumpUntil([] { return false; }, 0.5);  // whatever a window manager does to a new window
  under_->MovePointer(Pad->Handle(), 60, 50);
  ASSERT_TRUE(PumpUntil([&] { return Pad->Count(WM_MOUSEMOVE) > 0; })) << "no move over the pad";
  under_->LeftButton(true);
  ASSERT_TRUE(PumpUntil([&] { return Pad->Count(WM_LBUTTONDOWN) == 1; })) << "no press";

  const int ChangesBefore = Pad->Count(WM_CAPTURECHANGED);
  if (!under_->TakeInputElsewhere()) {
    // Nothing left over for the next test: the release is taken here.
    under_->LeftButton(false);
    PumpUntil([&] { return Ups == 1; });
    GTEST_SKIP() << "the test cannot make this system take the input";
  }
  EXPECT_TRUE(PumpUntil([&] { return Pad->Count(WM_CAPTURECHANGED) > ChangesBefore; }))
      << "the pad was not told that its press was taken";
  under_->GiveInputBack();
  under_->LeftButton(false);
  ASSERT_TRUE(PumpUntil([&] { return Ups == 1; })) << "the release did not reach the pad";
  EXPECT_EQ(Clicks, 0) << "a release whose press was taken fired a click";
}

// The capture ends with the last release even when a handler takes that release from the queue
// and nobody dispatches it (the application's OnMessage marks it handled): the pointer's next
// move goes where the pointer is, not to the window that had the press.
TEST_P(CaptureContract, AReleaseThatAHandlerTakesStillEndsTheCapture) {
  TCaptureForm* Form = nullptr;
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  auto* Pad = new TPad(Form);
  Pad->SetParent(Form);
  Pad->SetBounds(0, 0, 120, 160);
  auto* Other = new TPad(Form);
  Other->SetParent(Form);
  Other->SetBounds(120, 0, 120, 160);
  auto* Events = new TApplicationEvents(Form);
  int Taken = 0;
  Events->OnMessage = [&](MSG& Msg, bool& Handled) {
    if (Msg.message != WM_LBUTTONUP) return;
    ++Taken;
    Handled = true;
  };
  Form->Show();
  ASSERT_TRUE(Pad->HandleAllocated() && Other->HandleAllocated());
  PumpUntil([] { return false; }, 0.5);  // whatever a window manager does to a new window
  under_->MovePointer(Pad->Handle(), 60, 50);
  ASSERT_TRUE(PumpUntil([&] { return Pad->Count(WM_MOUSEMOVE) > 0; })) << "no move over the pad";
  under_->LeftButton(true);
  ASSERT_TRUE(PumpUntil([&] { return Pad->Count(WM_LBUTTONDOWN) == 1; })) << "no press";
  under_->LeftButton(false);
  ASSERT_TRUE(PumpUntil([&] { return Taken == 1; })) << "the handler never saw the release";
  EXPECT_EQ(Pad->Count(WM_LBUTTONUP), 0) << "a release marked handled was dispatched";

  under_->MovePointer(Form->Handle(), 180, 50);  // over the other control
  EXPECT_TRUE(PumpUntil([&] { return Other->Count(WM_MOUSEMOVE) > 0; }))
      << "the move went to the pad: its capture outlived the release";
}

INSTANTIATE_TEST_SUITE_P(Backends, CaptureContract, ::testing::ValuesIn(contract::Factories()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
