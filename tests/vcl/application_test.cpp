// The application object on the fake backend: creating forms, the message loop, closing,
// message boxes and start-up faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tallivox_version.h"
#include "tests/vcl/vcl_support.h"

namespace {

// The recording fake, also logging where the loop waits and what it dispatches.
struct LoopBackend : platform::FakeBackend {
  std::function<void()> OnWait;  // runs while "waiting", to post the next messages
  DWORD failCreateWindow = 0;

  BOOL WaitMessage() override {
    gLog.push_back("wait");
    if (OnWait) OnWait();
    return TRUE;
  }
  LRESULT DispatchMessage(const MSG* Msg) override {
    gLog.push_back("dispatch " + Hex(Msg->message));
    return FakeBackend::DispatchMessage(Msg);
  }
  HWND CreateWindowEx(const platform::WindowCreateParams& Params) override {
    if (failCreateWindow != 0) {
      SetLastError(failCreateWindow);
      return nullptr;
    }
    return FakeBackend::CreateWindowEx(Params);
  }
};

const char* const kMainForm = R"(object Main: TTestForm
  Left = 0
  Top = 0
  Caption = ')" TALLIVOX_CAPTION R"('
  ClientHeight = 422
  ClientWidth = 604
  Position = poDesktopCenter
  object Probe1: TProbe
    Align = alClient
  end
  object Events1: TApplicationEvents
  end
end
)";

class ApplicationTest : public FrameworkTestOn<LoopBackend> {
 protected:
  void SetUp() override {
    FrameworkTestOn::SetUp();
    gResource = kMainForm;
    Application->Title = "Tallivox";
    Application->CreateForm(Form);
    ASSERT_NE(Form, nullptr);
    Form->Events1->OnMessage = [](MSG& Msg, bool& Handled) {
      gLog.push_back("message " + Hex(Msg.message));
      Handled = Msg.message == kHandled;
    };
  }

  // The log from the first entry equal to From on.
  static std::vector<std::string> LogFrom(const std::string& From) {
    auto First = std::find(gLog.begin(), gLog.end(), From);
    return std::vector<std::string>(First, gLog.end());
  }

  static constexpr UINT kHandled = 0x0401;
  TTestForm* Form = nullptr;
};

TEST_F(ApplicationTest, FirstFormIsTheMainFormAndItsWindowCarriesTheTitleAndIsCentred) {
  EXPECT_EQ(Application->MainForm(), Form);
  TTestForm* Second = nullptr;
  gResource = "object Second: TTestForm\nend\n";
  Application->CreateForm(Second);
  EXPECT_EQ(Application->MainForm(), Form);

  Form->Show();
  Second->Show();
  EXPECT_EQ(fake.CallsStartingWith("CreateWindowEx"),
            (std::vector<std::string>{"CreateWindowEx(Tallivox)", "CreateWindowEx(TProbe)",
                                      "CreateWindowEx(TTestForm)"}));
  const auto& Window = Native(Form->Handle());
  EXPECT_EQ(Window.text, TALLIVOX_CAPTION);
  EXPECT_EQ(Window.x, (1024 - 604) / 2);
  EXPECT_EQ(Window.y, (768 - 422) / 2);
  EXPECT_EQ(Window.width, 604);
  EXPECT_EQ(Window.height, 422);
  // The aligned control fills the client area.
  EXPECT_EQ(Native(Form->Probe1->Handle()).width, 604);
  EXPECT_EQ(Native(Form->Probe1->Handle()).height, 422);

  Form->SetCaption(TALLIVOX_CAPTION ". FPS: 60 \xC3\xBC");
  EXPECT_EQ(Window.text, TALLIVOX_CAPTION ". FPS: 60 \xC3\xBC");
}

TEST_F(ApplicationTest, RunOffersMessagesBeforeDispatchAndIdlesWithoutWaitingUnlessDone) {
  int Idles = 0;
  Form->Events1->OnIdle = [&](TObject* Sender, bool& Done) {
    EXPECT_EQ(Sender, Application);
    EXPECT_TRUE(Done);  // Done starts True at every idle pass
    gLog.push_back("idle");
    ++Idles;
    if (Idles == 1) Done = false;  // keep going: no wait
    if (Idles == 3) Application->Terminate();
  };
  fake.OnWait = [&] {
    fake.PostMessage(Form->Probe1->Handle(), 0x0400);
    fake.PostMessage(Form->Probe1->Handle(), kHandled);
    fake.OnWait = nullptr;
  };
  Application->Run();

  EXPECT_EQ(LogFrom("idle"),
            (std::vector<std::string>{"idle", "idle", "wait", "message 0x0400", "dispatch 0x0400",
                                      "Probe1 default 0x0400", "message 0x0401", "idle"}));
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(Native(Form->Handle()).visible);  // Run showed the main form
}

TEST_F(ApplicationTest, WmQuitEndsTheLoopBeforeLaterMessagesAndItsCodeIsTheExitCode) {
  Form->Show();
  fake.PostMessage(Form->Probe1->Handle(), 0x0400);
  fake.PostQuitMessage(3);
  fake.PostMessage(Form->Probe1->Handle(), 0x0402);
  gLog.clear();
  Application->Run();
  EXPECT_EQ(gLog, (std::vector<std::string>{"message 0x0400", "dispatch 0x0400",
                                            "Probe1 default 0x0400"}));
  ASSERT_EQ(fake.queue.size(), 1u);
  EXPECT_EQ(fake.queue.front().message, 0x0402u);
  EXPECT_EQ(Application->ExitCode(), 3);
}

// Windows ends a modal loop on a queued WM_QUIT (the fake too): had Run left its WM_QUIT behind,
// the boxes that the controls show while their windows are destroyed would close unseen.
TEST_F(ApplicationTest, ClosingLeavesNoQuitBehindSoABoxOfTheShutDownStaysUp) {
  Form->Probe1->AtDestroy = [] { ShowMessage("wglMakeCurrent failed."); };
  Form->Events1->OnIdle = [&](TObject*, bool&) { fake.PostMessage(Form->Handle(), WM_CLOSE); };
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), 0);
  EXPECT_TRUE(std::none_of(fake.queue.begin(), fake.queue.end(),
                           [](const MSG& Msg) { return Msg.message == WM_QUIT; }));

  FrameworkShutDown();
  EXPECT_EQ(fake.messageBoxes, std::vector<std::string>{"wglMakeCurrent failed."});
  EXPECT_TRUE(fake.messageBoxesEndedByQuit.empty());
}

TEST_F(ApplicationTest, TerminateQueuesOneQuitAndEndsRunEvenWhenAModalLoopSwallowedIt) {
  int Idles = 0;
  Form->Events1->OnIdle = [&](TObject*, bool& Done) {
    ++Idles;
    if (Idles == 1) {
      Application->Terminate();
      Application->Terminate();
      EXPECT_EQ(std::count_if(fake.queue.begin(), fake.queue.end(),
                              [](const MSG& Msg) { return Msg.message == WM_QUIT; }),
                1);
      fake.queue.clear();  // what a lenient modal loop may do with it
    }
    // Ends the test, and fails it, should Run not end by itself.
    if (Idles == 100) fake.PostQuitMessage(7);
    Done = false;
  };
  Application->Run();
  EXPECT_EQ(Idles, 1);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), 0);
}

TEST_F(ApplicationTest, ClosingTheMainFormEndsRunAndKeepsItsWindowUntilShutDown) {
  TTestForm* Other = nullptr;
  gResource = "object Other: TTestForm\nend\n";
  Application->CreateForm(Other);
  Other->Show();
  int Idles = 0;
  Form->Events1->OnIdle = [&](TObject*, bool&) {
    // First the other form is closed (it only hides), then the main one.
    ++Idles;
    if (Idles == 1) fake.PostMessage(Other->Handle(), WM_CLOSE);
    if (Idles == 2) fake.PostMessage(Form->Handle(), WM_CLOSE);
    if (Idles > 2) Application->Terminate();  // not reached when closing works
  };
  Application->Run();
  EXPECT_EQ(Idles, 2);
  EXPECT_FALSE(Native(Other->Handle()).visible);
  EXPECT_TRUE(Form->HandleAllocated());
  EXPECT_EQ(fake.windows.count(Form->Handle()), 1u);

  gLog.clear();
  FrameworkShutDown();
  EXPECT_EQ(gLog, (std::vector<std::string>{"Probe1 0x0002"}));
  EXPECT_TRUE(fake.windows.empty());
}

TEST_F(ApplicationTest, ExceptionFromAnEventHandlerIsShownAndTheLoopGoesOn) {
  int Idles = 0;
  Form->Events1->OnIdle = [&](TObject*, bool& Done) {
    Done = false;
    if (++Idles == 1) throw std::runtime_error("idle failed");
    Application->Terminate();
  };
  Application->Run();
  EXPECT_EQ(Idles, 2);
  EXPECT_EQ(fake.messageBoxes, std::vector<std::string>{"idle failed"});
}

TEST_F(ApplicationTest, EveryEventsComponentIsAskedAndAFreedOneIsNot) {
  auto* Second = new TApplicationEvents(Form);
  auto* Third = new TApplicationEvents(Form);
  Second->OnIdle = [](TObject*, bool&) { gLog.push_back("second idle"); };
  Third->OnIdle = [](TObject*, bool&) { gLog.push_back("third idle"); };
  Form->Events1->OnIdle = [](TObject*, bool&) {
    gLog.push_back("first idle");
    Application->Terminate();
  };
  Third->Free();
  gLog.clear();
  Application->Run();
  EXPECT_EQ(LogFrom("first idle"), (std::vector<std::string>{"first idle", "second idle"}));
}

TEST_F(ApplicationTest, EventsComponentMayOutliveTheApplication) {
  auto* Loose = new TApplicationEvents(nullptr);
  FrameworkShutDown();
  Loose->Free();  // must not reach the freed application
  EXPECT_EQ(Application, nullptr);
}

TEST_F(ApplicationTest, ProcessMessagesHandlesTheQueueWithoutWaitingOrIdling) {
  Form->Show();
  Form->Events1->OnIdle = [](TObject*, bool&) { gLog.push_back("idle"); };
  fake.PostMessage(Form->Probe1->Handle(), 0x0400);
  fake.PostMessage(Form->Probe1->Handle(), kHandled);
  gLog.clear();
  Application->ProcessMessages();
  EXPECT_EQ(gLog, (std::vector<std::string>{"message 0x0400", "dispatch 0x0400",
                                            "Probe1 default 0x0400", "message 0x0401"}));
  EXPECT_TRUE(fake.queue.empty());
  EXPECT_FALSE(Application->Terminated());
}

TEST_F(ApplicationTest, FailedWindowCreationIsAnErrorNamingTheControl) {
  fake.failCreateWindow = ERROR_NOT_ENOUGH_MEMORY;
  try {
    Form->Show();
    FAIL() << "no error";
  } catch (const std::runtime_error& Error) {
    EXPECT_NE(std::string(Error.what()).find("Main (error 8)"), std::string::npos) << Error.what();
  }
  EXPECT_FALSE(Form->HandleAllocated());
  EXPECT_FALSE(Form->Probe1->HandleAllocated());
}

TEST_F(ApplicationTest, RunWithoutMainFormReturnsAtOnce) {
  Form->Free();
  EXPECT_EQ(Application->MainForm(), nullptr);
  Application->Run();
  EXPECT_TRUE(fake.windows.empty());
  EXPECT_FALSE(Application->Terminated());
}

// That the box itself keeps the code is every backend's (the contract suite); here, that
// ShowMessagePos hands the failed call's code to the box untouched, so that the report's second
// box names it.
TEST_F(ApplicationTest, ShowMessagePosLeavesTheFailedCallsCodeForTheSecondBox) {
  SetLastError(ERROR_INVALID_PIXEL_FORMAT);
  ShowMessagePos("SetPixelFormat failed.", -1, -1);
  EXPECT_EQ(fake.lastErrorAtMessageBox, std::vector<DWORD>{ERROR_INVALID_PIXEL_FORMAT});
  ShowMessagePos("GetLastError: " + std::to_string(GetLastError()), -1, -1);
  EXPECT_EQ(fake.messageBoxes,
            (std::vector<std::string>{"SetPixelFormat failed.", "GetLastError: 2000"}));
}

}  // namespace
