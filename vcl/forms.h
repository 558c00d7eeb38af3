// Forms, the application object and its events.
//
// Start-up and shut-down: the program calls FrameworkStartUp() before its own modules start
// (it makes Application and registers the framework's classes) and FrameworkShutDown() after
// they have shut down; that frees Application, which frees its forms: their windows are
// destroyed (children first, each control's WM_DESTROY handler running) before the objects go.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/classes.h"
#include "vcl/controls.h"
#include "vcl/form_resource.h"
#include "vcl/graphics.h"

enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};

// A top-level window (WS_OVERLAPPEDWINDOW), built from its form resource by
// TApplication::CreateForm. A derived form overrides ClassName() and FormResource(), and
// publishes its fields and handlers in PublishMembers.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);
  std::string ClassName() const override { return "TForm"; }
  // Caption, ClientWidth, ClientHeight, Color, Font, PixelsPerInch, OldCreateOrder,
  // Position, OnCreate (and the inherited ones).
  void PublishProperties(TPublisher& Publisher) override;

  // The form's resource text; empty for a form without one.
  virtual std::string_view FormResource() const { return {}; }
  // Reads FormResource() (EFormResourceError on any fault), scales the form from its
  // PixelsPerInch to the display's DPI, then raises OnCreate.
  void ReadFormResource();

  const std::string& Caption() const { return mCaption; }
  // Also the window's title (UTF-8) once the window exists.
  void SetCaption(const std::string& Value);
  void SetClientWidth(int Value) { SetWidth(Value); }
  void SetClientHeight(int Value) { SetHeight(Value); }

  // Applied when the form is first shown: poScreenCenter and poDesktopCenter centre the whole
  // window (frame included) on the primary monitor's work area, poMainFormCenter and
  // poOwnerFormCenter on the main form; the others keep Left/Top. A window that turns out to be
  // on a display of another DPI is scaled and centred again before it is seen. On Wayland the
  // compositor places every window (a client cannot), so there the position is not applied.
  TPosition Position = poDesigned;
  // Kept for the resource; our forms draw no background of their own.
  TColor Color = clBtnFace;
  TFont Font;
  // The DPI the form's sizes are meant for: as designed in the resource, then the display's once
  // ReadFormResource has scaled the form to it (and again on WM_DPICHANGED).
  int PixelsPerInch = 96;
  // Only False is provided: OnCreate is raised once the whole form is built.
  bool OldCreateOrder = false;
  TNotifyEvent OnCreate;

  // Makes the window (and the children's) and shows it.
  void Show();
  void Hide() { SetVisible(false); }
  // Closing the main form terminates the application; another form is hidden.
  void Close();

  // WM_CLOSE closes the form; WM_DPICHANGED scales it to the new DPI and gives its window the
  // rectangle that the system suggests.
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  // Scales the form to its window's DPI when the window is on a display of another DPI than the
  // one the form was scaled to.
  void CreateWnd() override;
  void ChangeScale(int M, int D) override;

 private:
  // The children and font scaled to NewPPI; the window takes Suggested (frame included) or,
  // without one, keeps its place and scales its client size.
  void ScaleForPPI(int NewPPI, const RECT* Suggested);
  // Sets Left/Top as Position asks, for a window whose frame is drawn at FrameDpi.
  void Place(UINT FrameDpi);

  bool mPositioned = false;
  bool mPlacing = false;  // Show placed the form and is making its window
};

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;
  std::string ClassName() const override { return "TApplication"; }
  // Frees the forms while the application is whole.
  void BeforeDestruction() override;

  // Nothing to set up beyond FrameworkStartUp: kept so that the entry routine keeps its order.
  void Initialize();
  // Kept for the entry routine; on X11 every top-level window has its own taskbar entry.
  bool MainFormOnTaskBar = false;
  // The main form's window class name (the X class and icon name), when set before Run.
  std::string Title;

  // Constructs a T owned by the application, assigns Reference, reads the form from its
  // resource and raises its OnCreate. The first form created becomes the main form.
  // EFormResourceError passes through (Reference is then nullptr and the form is freed).
  template <class T>
  void CreateForm(T*& Reference) {
    T* Instance = new T(this);
    Reference = Instance;
    try {
      Instance->ReadFormResource();
    } catch (...) {
      Reference = nullptr;
      Instance->Free();
      throw;
    }
    if (mMainForm == nullptr) mMainForm = Instance;
  }

  TForm* MainForm() const { return mMainForm; }

  // Shows the main form, then loops: a message taken from the queue is offered to OnMessage
  // of the application-events components first and dispatched unless Handled; when the queue
  // is empty OnIdle is raised (Done starts True) and the loop waits for a message only when
  // Done stays True. The loop ends when it takes WM_QUIT, so none is left behind to close the
  // boxes of the shut-down (a modal loop ends on a queued WM_QUIT). Returns at once without a
  // main form.
  void Run();
  // Ends Run: queues one WM_QUIT (code 0) for the loop to take. Should a modal loop swallow it,
  // Run still ends when it next finds the queue empty.
  void Terminate();
  // True once the loop has taken WM_QUIT.
  bool Terminated() const { return mTerminated; }
  // The code of the WM_QUIT that ended the loop (0 until then): the program's exit status.
  int ExitCode() const { return mExitCode; }
  // Takes and handles the queued messages without waiting (what one loop pass does with them).
  void ProcessMessages();

  // The default handling of an exception that escaped an event handler: a message box with its
  // text; the program goes on.
  void HandleException(const std::exception& E);
  // A modal box with Text and an OK button, titled with Title and owned by the main form's
  // window when there is one; X = Y = -1 leaves the placement to the backend.
  void MessageBoxPos(const std::string& Text, int X, int Y) const;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TApplicationEvents;
  bool ProcessMessage();  // false when the queue was empty
  void Idle();

  TForm* mMainForm = nullptr;
  bool mTerminated = false;
  bool mQuitPosted = false;
  int mExitCode = 0;
  std::vector<class TApplicationEvents*> mEvents;
};

// The application's idle and message events, as a component placed on a form.
class TApplicationEvents : public TComponent {
 public:
  explicit TApplicationEvents(TComponent* AOwner);
  ~TApplicationEvents() override;
  std::string ClassName() const override { return "TApplicationEvents"; }
  void PublishProperties(TPublisher& Publisher) override;

  std::function<void(TObject* Sender, bool& Done)> OnIdle;
  std::function<void(MSG& Msg, bool& Handled)> OnMessage;

 private:
  friend class TApplication;
  TApplication* mApplication;  // the one it joined; cleared when that one goes first
};

extern TApplication* Application;

void FrameworkStartUp();
void FrameworkShutDown();
