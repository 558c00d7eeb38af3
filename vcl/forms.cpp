#include "vcl/forms.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/windows_api.h"

TApplication* Application = nullptr;

namespace {

platform::Backend& Backend() {
  return platform::CurrentBackend();
}

}  // namespace

// --- TFont ----------------------------------------------------------------------------------

void TFont::PublishProperties(TPublisher& Publisher) {
  TPersistent::PublishProperties(Publisher);
  Publisher.String("Name", [this](const std::string& Value) { Name = Value; });
  Publisher.Integer("Height", [this](int Value) { Height = Value; });
}

// --- TForm ----------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  mVisible = false;
  ControlStyle.Include(csAcceptsControls);
}

void TForm::PublishProperties(TPublisher& Publisher) {
  TWinControl::PublishProperties(Publisher);
  Publisher.String("Caption", [this](const std::string& Value) { SetCaption(Value); });
  Publisher.Integer("ClientWidth", [this](int Value) { SetClientWidth(Value); });
  Publisher.Integer("ClientHeight", [this](int Value) { SetClientHeight(Value); });
  Publisher.Integer("Color", [this](int Value) { Color = Value; },
                    {{"clBlack", clBlack},
                     {"clWhite", clWhite},
                     {"clRed", clRed},
                     {"clLime", clLime},
                     {"clBlue", clBlue},
                     {"clBtnFace", clBtnFace},
                     {"clWindow", clWindow},
                     {"clDefault", clDefault},
                     {"clNone", clNone}});
  Publisher.Object("Font", Font);
  Publisher.Integer("PixelsPerInch", [this](int Value) { PixelsPerInch = Value; });
  Publisher.Boolean("OldCreateOrder", [this](bool Value) {
    if (Value)
      throw std::runtime_error("True is not provided: OnCreate comes once the form is built");
    OldCreateOrder = Value;
  });
  Publisher.Enumeration<TPosition>("Position",
                                   {{"poDesigned", poDesigned},
                                    {"poDefault", poDefault},
                                    {"poDefaultPosOnly", poDefaultPosOnly},
                                    {"poDefaultSizeOnly", poDefaultSizeOnly},
                                    {"poScreenCenter", poScreenCenter},
                                    {"poDesktopCenter", poDesktopCenter},
                                    {"poMainFormCenter", poMainFormCenter},
                                    {"poOwnerFormCenter", poOwnerFormCenter}},
                                   [this](TPosition Value) { Position = Value; });
  Publisher.Event("OnCreate", OnCreate);
}

void TForm::ReadFormResource() {
  std::string_view Text = FormResource();
  if (Text.empty()) throw EFormResourceError(0, ClassName() + " has no form resource");
  ReadComponentResource(this, Text);
  // Designed at PixelsPerInch, shown at the display's DPI: sizes are physical pixels.
  const auto Dpi = static_cast<int>(Backend().GetDisplayDpi(nullptr));
  if (Dpi > 0 && PixelsPerInch > 0 && Dpi != PixelsPerInch) {
    ChangeScale(Dpi, PixelsPerInch);
    PixelsPerInch = Dpi;
  }
  if (OnCreate) {
    try {
      OnCreate(this);
    } catch (const std::exception& Error) {
      if (Application == nullptr) throw;
      Application->HandleException(Error);
    }
  }
}

void TForm::SetCaption(const std::string& Value) {
  mCaption = Value;
  if (HandleAllocated()) Backend().SetWindowText(Handle(), Value);
}

void TForm::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.Style = WS_OVERLAPPEDWINDOW | (Params.Style & WS_CLIPCHILDREN);
  Params.WndParent = nullptr;
  if (Application != nullptr && Application->MainForm() == this && !Application->Title.empty())
    Params.WinClassName = Application->Title;
}

void TForm::CreateWnd() {
  const bool Placing = mPlacing;
  mPlacing = false;
  TWinControl::CreateWnd();
  if (!HandleAllocated()) return;
  // The form was scaled for the display where new windows appear; the window may be on another.
  const auto Dpi = static_cast<int>(Backend().GetDisplayDpi(Handle()));
  if (Dpi > 0 && PixelsPerInch > 0 && Dpi != PixelsPerInch) {
    ScaleForPPI(Dpi, nullptr);
    // Scaling keeps the corner: a form that Show centred is centred again at its new size, with
    // the frame of its new DPI, before it is seen.
    if (Placing) Place(static_cast<UINT>(Dpi));
  }
}

void TForm::ChangeScale(int M, int D) {
  TWinControl::ChangeScale(M, D);
  Font.Height = MulDiv(Font.Height, M, D);
}

void TForm::ScaleForPPI(int NewPPI, const RECT* Suggested) {
  const int OldPPI = PixelsPerInch;
  if (NewPPI <= 0 || OldPPI <= 0) return;
  DisableAlign();
  // Laid out once, at the end: anchors must not move children that are scaled already.
  struct TEnable {
    TForm* Form;
    ~TEnable() { Form->EnableAlign(); }
  } Enable{this};
  ScaleControls(NewPPI, OldPPI);
  Font.Height = MulDiv(Font.Height, NewPPI, OldPPI);
  PixelsPerInch = NewPPI;
  if (Suggested == nullptr) {
    SetBounds(mLeft, mTop, MulDiv(mWidth, NewPPI, OldPPI), MulDiv(mHeight, NewPPI, OldPPI));
  } else if (HandleAllocated()) {
    // The client size follows from the window's WM_SIZE.
    mLeft = Suggested->left;
    mTop = Suggested->top;
    Backend().SetWindowBounds(Handle(), *Suggested);
  }
}

void TForm::Place(UINT FrameDpi) {
  TForm* Main = Application != nullptr ? Application->MainForm() : nullptr;
  bool OnMainForm = (Position == poMainFormCenter || Position == poOwnerFormCenter) &&
                    Main != nullptr && Main != this;
  if (OnMainForm) {
    SetBounds(Main->Left() + (Main->Width() - Width()) / 2,
              Main->Top() + (Main->Height() - Height()) / 2, Width(), Height());
  } else if (Position == poScreenCenter || Position == poDesktopCenter ||
             Position == poMainFormCenter || Position == poOwnerFormCenter) {
    // The whole window, frame and caption included, in the middle of the primary monitor's
    // work area; Left and Top are the window's outer corner.
    RECT Work{};
    Backend().GetWorkArea(&Work);
    TCreateParams Params;
    CreateParams(Params);
    const RECT Frame = Backend().FrameMargins(Params.Style, Params.ExStyle, FrameDpi);
    const int OuterWidth = Width() + Frame.left + Frame.right;
    const int OuterHeight = Height() + Frame.top + Frame.bottom;
    SetBounds(Work.left + (Work.right - Work.left - OuterWidth) / 2,
              Work.top + (Work.bottom - Work.top - OuterHeight) / 2, Width(), Height());
  }
}

void TForm::Show() {
  if (!mPositioned && !HandleAllocated()) {
    mPositioned = true;
    // A new window's frame is drawn at the DPI of the display where new windows appear.
    Place(Backend().GetDisplayDpi(nullptr));
    mPlacing = true;
  }
  if (HandleAllocated()) {
    SetVisible(true);
  } else {
    mVisible = true;
    CreateHandle();  // shows the window, as it is visible
  }
  mPlacing = false;
}

void TForm::Close() {
  if (Application != nullptr && Application->MainForm() == this)
    Application->Terminate();
  else
    Hide();
}

void TForm::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_CLOSE) {
    Close();
    Message.Result = 0;
    return;
  }
  if (Message.Msg == WM_DPICHANGED) {
    // The low word is the horizontal DPI; Windows keeps both the same.
    ScaleForPPI(static_cast<int>(Message.WParam & 0xFFFF),
                reinterpret_cast<const RECT*>(Message.LParam));
    Message.Result = 0;
    return;
  }
  TWinControl::Dispatch(Message);
}

// --- TApplication ---------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
  mMainForm = nullptr;
  for (TApplicationEvents* Events : mEvents) Events->mApplication = nullptr;
  if (Application == this) Application = nullptr;
}

void TApplication::BeforeDestruction() {
  TComponent::BeforeDestruction();
  // The forms go while the application is whole: their windows' handlers may still use it.
  DestroyComponents();
}

void TApplication::Initialize() {}

void TApplication::Run() {
  if (mMainForm == nullptr) return;
  mMainForm->Show();
  while (!mTerminated) {
    try {
      if (ProcessMessage()) continue;
      // The queue is empty although Terminate queued a WM_QUIT: a modal loop took it.
      if (mQuitPosted) {
        mTerminated = true;
        break;
      }
      Idle();
    } catch (const std::exception& Error) {
      HandleException(Error);
    }
  }
}

void TApplication::Terminate() {
  // One WM_QUIT: it also ends any modal loop running now, which posts it again for this loop.
  if (mQuitPosted) return;
  mQuitPosted = true;
  Backend().PostQuitMessage(0);
}

void TApplication::ProcessMessages() {
  while (!mTerminated && ProcessMessage()) {
  }
}

bool TApplication::ProcessMessage() {
  MSG Msg{};
  if (!Backend().PeekMessage(&Msg)) return false;
  if (Msg.message == WM_QUIT) {
    mTerminated = true;
    mExitCode = static_cast<int>(Msg.wParam);
    return true;
  }
  bool Handled = false;
  for (std::size_t Index = 0; Index < mEvents.size() && !Handled; ++Index)
    if (mEvents[Index]->OnMessage) mEvents[Index]->OnMessage(Msg, Handled);
  if (!Handled) Backend().DispatchMessage(&Msg);
  return true;
}

void TApplication::Idle() {
  bool Done = true;
  for (std::size_t Index = 0; Index < mEvents.size(); ++Index)
    if (mEvents[Index]->OnIdle) mEvents[Index]->OnIdle(this, Done);
  // A WM_QUIT on its way is taken at once, without waiting.
  if (Done && !mTerminated && !mQuitPosted) Backend().WaitMessage();
}

void TApplication::HandleException(const std::exception& Error) {
  MessageBoxPos(Error.what(), -1, -1);
}

void TApplication::MessageBoxPos(const std::string& Text, int X, int Y) const {
  const HWND Owner =
      mMainForm != nullptr && mMainForm->HandleAllocated() ? mMainForm->Handle() : nullptr;
  Backend().MessageBox(Owner, Text, Title, X, Y);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == mMainForm) mMainForm = nullptr;
}

// --- TApplicationEvents ---------------------------------------------------------------------

TApplicationEvents::TApplicationEvents(TComponent* AOwner)
    : TComponent(AOwner), mApplication(Application) {
  if (mApplication != nullptr) mApplication->mEvents.push_back(this);
}

TApplicationEvents::~TApplicationEvents() {
  if (mApplication != nullptr) {
    auto& Events = mApplication->mEvents;
    Events.erase(std::remove(Events.begin(), Events.end(), this), Events.end());
  }
}

void TApplicationEvents::PublishProperties(TPublisher& Publisher) {
  TComponent::PublishProperties(Publisher);
  Publisher.Event("OnIdle", OnIdle);
  Publisher.Event("OnMessage", OnMessage);
}

// --- Start-up and shut-down -----------------------------------------------------------------

void FrameworkStartUp() {
  if (Application == nullptr) Application = new TApplication(nullptr);
  RegisterClass<TApplicationEvents>("TApplicationEvents");
}

void FrameworkShutDown() {
  if (Application != nullptr) Application->Free();
  Application = nullptr;
}
