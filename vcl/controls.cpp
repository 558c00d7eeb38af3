/*
 * Implements the control hierarchy on the platform backend. TControl keeps bounds, alignment and
 * visibility and raises mouse events; TWinControl owns a native window and turns its messages into
 * those events; TCanvas lends out a device context for drawing. Every native window uses
 * TWinControl::WndProc, which finds its control through a handle-to-control map and binds the
 * handle on the first message that arrives while CreateWnd runs. Layout passes through SetBounds,
 * BoundsChanged and AlignControls: anchored children follow size changes, then aligned children
 * divide the client area. Handles are created parent-first on demand and destroyed children-first.
 */
#include "vcl/controls.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/mouse_messages.h"
#include "platform/window_thread.h"
#include "platform/windows_api.h"
#include "vcl/form_resource.h"
#include "vcl/forms.h"

namespace {

platform::Backend& Backend() {
  return platform::CurrentBackend();
}

// The control of each live window, and the one whose window is being made: the backend sends
// WM_CREATE before CreateWindowEx has returned the handle. Windows are the UI thread's only.
std::map<HWND, TWinControl*>& Windows() {
  // Entries are added by WndProc on a window's first message, or by CreateWnd when none came. They
  // are removed on WM_DESTROY, by DestroyWnd, or on CreateWnd's failure path.
  static std::map<HWND, TWinControl*> Live;
  static platform::WindowThread Owner;
  Owner.Check();
  return Live;
}
// Non-null only around the CreateWindowEx call in CreateWnd, which saves and restores it, so
// nested creations keep the outer control. WndProc clears it once it has bound the new handle.
TWinControl* gCreating = nullptr;

// Maps MK_ bits to shift items; for example, MK_SHIFT | MK_LBUTTON gives {ssShift, ssLeft}.
TShiftState KeysToShift(WPARAM Keys) {
  TShiftState Shift;
  if (Keys & MK_SHIFT) Shift.Include(ssShift);
  if (Keys & MK_CONTROL) Shift.Include(ssCtrl);
  if (Keys & MK_LBUTTON) Shift.Include(ssLeft);
  if (Keys & MK_RBUTTON) Shift.Include(ssRight);
  if (Keys & MK_MBUTTON) Shift.Include(ssMiddle);
  return Shift;
}

// Lets WndProc stop every exception before it reaches the backend. Without an Application, the
// text is shown in a plain box with an empty caption.
void ReportException(const std::exception& Error) {
  if (Application != nullptr) {
    Application->HandleException(Error);
  } else {
    Backend().MessageBox(nullptr, Error.what(), "", -1, -1);
  }
}

}  // namespace

// --- TCanvas --------------------------------------------------------------------------------

HDC TCanvas::Handle() {
  // HandleAllocated is checked instead of Handle(), so asking for a canvas never creates the
  // window. Any DC still held is released.
  if (!mControl->HandleAllocated()) {
    Release();
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND Window = mControl->Handle();
  // The new DC is taken before the old one is released, so the two can briefly overlap.
  HDC Taken = Backend().GetDC(Window);
  // A window's own device context (CS_OWNDC) is never given back: it lasts as long as the window.
  if ((mControl->WindowClassStyle() & CS_OWNDC) != 0) return Taken;
  // ReleaseDC inside Release may overwrite the last error, so GetDC's error is saved here and
  // restored if GetDC failed.
  DWORD Error = GetLastError();
  Release();
  if (Taken == nullptr) {
    SetLastError(Error);
    return nullptr;
  }
  // At most one DC is held at a time, together with its window, because ReleaseDC needs both.
  mHeldWindow = Window;
  mHeld = Taken;
  return Taken;
}

void TCanvas::Release() {
  // Calling this with nothing held does nothing, so repeated calls are harmless.
  if (mHeld == nullptr) return;
  Backend().ReleaseDC(mHeldWindow, mHeld);
  mHeld = nullptr;
  mHeldWindow = nullptr;
}

// --- TControl -------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  ControlStyle = TControlStyle{csCaptureMouse, csClickEvents};
}

TControl::~TControl() {
  // Leaving the parent also destroys a windowed control's handle and realigns its former siblings.
  if (mParent != nullptr) mParent->RemoveControl(this);
}

void TControl::PublishProperties(TPublisher& Publisher) {
  TComponent::PublishProperties(Publisher);
  Publisher.Integer("Left", [this](int Value) { SetLeft(Value); });
  Publisher.Integer("Top", [this](int Value) { SetTop(Value); });
  Publisher.Integer("Width", [this](int Value) { SetWidth(Value); });
  Publisher.Integer("Height", [this](int Value) { SetHeight(Value); });
  Publisher.Enumeration<TAlign>("Align",
                                {{"alNone", alNone},
                                 {"alTop", alTop},
                                 {"alBottom", alBottom},
                                 {"alLeft", alLeft},
                                 {"alRight", alRight},
                                 {"alClient", alClient},
                                 {"alCustom", alCustom}},
                                [this](TAlign Value) { SetAlign(Value); });
  Publisher.Set<TAnchorKind>(
      "Anchors",
      {{"akLeft", akLeft}, {"akTop", akTop}, {"akRight", akRight}, {"akBottom", akBottom}},
      [this](TAnchors Value) { SetAnchors(Value); });
  Publisher.Boolean("Visible", [this](bool Value) { SetVisible(Value); });
  Publisher.Event("OnClick", OnClick);
  Publisher.Event("OnMouseActivate", OnMouseActivate);
  Publisher.Event("OnMouseDown", OnMouseDown);
  Publisher.Event("OnMouseEnter", OnMouseEnter);
  Publisher.Event("OnMouseLeave", OnMouseLeave);
  Publisher.Event("OnMouseMove", OnMouseMove);
  Publisher.Event("OnMouseUp", OnMouseUp);
  Publisher.Event("OnMouseWheel", OnMouseWheel);
  Publisher.Event("OnMouseWheelDown", OnMouseWheelDown);
  Publisher.Event("OnMouseWheelUp", OnMouseWheelUp);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Negative sizes are clamped; SetBounds(0, 0, -5, 10) stores a width of 0.
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  // An unchanged rectangle returns before BoundsChanged and Realign, which ends the cycle when
  // AlignControls gives an aligned child the place it already has.
  if (ALeft == mLeft && ATop == mTop && AWidth == mWidth && AHeight == mHeight) return;
  int OldWidth = mWidth;
  int OldHeight = mHeight;
  mLeft = ALeft;
  mTop = ATop;
  mWidth = AWidth;
  mHeight = AHeight;
  // The old size lets TWinControl compute anchor deltas for its own children.
  BoundsChanged(OldWidth, OldHeight);
  // An aligned control keeps the place its alignment gives it.
  if (mParent != nullptr && mAlign != alNone) mParent->Realign();
}

void TControl::BoundsChanged(int, int) {}

void TControl::ChangeScale(int M, int D) {
  // Scales every edge value by M/D; with M 3 and D 2, Left 10 and Width 100 become 15 and 150.
  SetBounds(MulDiv(mLeft, M, D), MulDiv(mTop, M, D), MulDiv(mWidth, M, D), MulDiv(mHeight, M, D));
}

void TControl::SetAlign(TAlign Value) {
  if (Value == mAlign) return;
  mAlign = Value;
  // The parent's layout depends on this child's alignment, so it is redone.
  if (mParent != nullptr) mParent->Realign();
}

void TControl::SetVisible(bool Value) {
  if (Value == mVisible) return;
  mVisible = Value;
  if (mParent != nullptr) mParent->Realign();
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == mParent) return;
  if (AParent == this) throw std::logic_error(Name + " cannot be its own parent");
  // Removal comes first and destroys a windowed child's handle; InsertControl recreates it under
  // the new parent if that parent has a window.
  if (mParent != nullptr) mParent->RemoveControl(this);
  if (AParent != nullptr) AParent->InsertControl(this);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  // OnMouseWheel is tried first. If it leaves Handled false, the sign of the delta picks
  // OnMouseWheelDown or OnMouseWheelUp, and a delta of zero raises neither.
  bool Handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
  if (Handled) return true;
  if (WheelDelta < 0 && OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, Handled);
  if (WheelDelta > 0 && OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, Handled);
  return Handled;
}

// --- TWinControl ----------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Normally BeforeDestruction has done this while the object was whole.
  DestroyHandle();
  // Children outlive their parent here; clearing mParent keeps their destructors from calling
  // RemoveControl on this half-destroyed object.
  for (TControl* Control : mControls) Control->mParent = nullptr;
  mControls.clear();
}

void TWinControl::BeforeDestruction() {
  TControl::BeforeDestruction();
  // Runs while derived overrides are still live, so their WM_DESTROY handling takes effect.
  DestroyHandle();
}

HWND TWinControl::Handle() {
  // Creates the window, and any missing parent windows, on first request.
  if (mHandle == nullptr) CreateHandle();
  return mHandle;
}

void TWinControl::CreateParams(TCreateParams& Params) {
  // Style bits start from fixed defaults that a derived CreateParams can extend after calling this
  // one.
  Params.WindowClassStyle = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  // A parent's drawing leaves its children's areas alone (an OpenGL child needs that).
  if (ControlStyle.Contains(csAcceptsControls)) Params.Style |= WS_CLIPCHILDREN;
  if (mVisible) Params.Style |= WS_VISIBLE;
  Params.ExStyle = 0;
  Params.X = mLeft;
  Params.Y = mTop;
  Params.Width = mWidth;
  Params.Height = mHeight;
  // Reads the parent's mHandle instead of Handle(), so no window is created here. The value is
  // null when the parent has none, which CreateWnd rejects for WS_CHILD.
  Params.WndParent = Parent() != nullptr ? Parent()->mHandle : nullptr;
  Params.Caption = mCaption;
  // The window class name is the control's ClassName(), so each derived class gets its own class.
  Params.WinClassName = ClassName();
}

void TWinControl::CreateHandle() {
  if (mHandle != nullptr) return;
  // Creating the parent also creates its windowed children, this one included, so mHandle is
  // checked again afterwards.
  if (Parent() != nullptr && !Parent()->HandleAllocated()) {
    // Making the parent's window makes ours too.
    Parent()->CreateHandle();
    if (mHandle != nullptr) return;
  }
  CreateWnd();
  // Iterates over a copy, so changes to mControls during a child's creation cannot invalidate the
  // loop.
  for (TControl* Control : std::vector<TControl*>(mControls))
    if (auto* Child = dynamic_cast<TWinControl*>(Control)) Child->CreateHandle();
  // Shown once whole: the children's set-up (an OpenGL control's pixel format and context can
  // take the better part of a second) happens before the window appears, so it is never seen
  // undrawn.
  if (Parent() == nullptr && mVisible && mHandle != nullptr) Backend().ShowWindow(mHandle, SW_SHOW);
}

void TWinControl::CreateWnd() {
  TCreateParams Params;
  CreateParams(Params);
  // Checked before the backend is called, so a child with no parent window fails here with no
  // partial state.
  if ((Params.Style & WS_CHILD) != 0 && Params.WndParent == nullptr)
    throw std::runtime_error("control " + Name + " has no parent window");
  platform::WindowCreateParams Native;
  Native.classStyle = Params.WindowClassStyle;
  Native.style = Params.Style;
  Native.exStyle = Params.ExStyle;
  Native.x = Params.X;
  Native.y = Params.Y;
  Native.width = Params.Width;
  Native.height = Params.Height;
  Native.parent = Params.WndParent;
  Native.proc = &TWinControl::WndProc;
  Native.caption = Params.Caption;
  Native.className = Params.WinClassName;

  mWindowClassStyle = Params.WindowClassStyle;
  // The previous value is saved so that a window created from inside another's creation messages
  // restores the outer control afterwards.
  TWinControl* Outer = gCreating;
  gCreating = this;
  HWND Window = Backend().CreateWindowEx(Native);
  gCreating = Outer;
  if (Window == nullptr) {
    DWORD Error = GetLastError();
    // WndProc may already have bound a handle from a creation message; that binding is dropped so
    // no stale map entry remains.
    if (mHandle != nullptr) {
      Windows().erase(mHandle);
      mHandle = nullptr;
    }
    // The number, and beside it what the system calls it, where it has a text for it.
    const std::string Text = Backend().SystemErrorText(Error);
    // With an empty system text the message ends in "(error 1400)"; otherwise the text follows the
    // number after a colon.
    throw std::runtime_error("cannot create the window of " + Name + " (error " +
                             std::to_string(Error) + (Text.empty() ? "" : ": " + Text) + ")");
  }
  if (mHandle == nullptr) {  // the backend sent nothing during creation
    mHandle = Window;
    Windows()[Window] = this;
  }
}

void TWinControl::DestroyHandle() {
  // Children go in reverse insertion order, and each child's window is gone before this one's.
  for (auto Control = mControls.rbegin(); Control != mControls.rend(); ++Control)
    if (auto* Child = dynamic_cast<TWinControl*>(*Control)) Child->DestroyHandle();
  if (mHandle != nullptr) DestroyWnd();
}

void TWinControl::DestroyWnd() {
  HWND Window = mHandle;
  Backend().DestroyWindow(Window);
  if (mHandle == Window) {  // no WM_DESTROY came
    Windows().erase(Window);
    mHandle = nullptr;
  }
  // Cleared so a recreated window begins with a fresh enter event and no pending click.
  mMouseInside = false;
  mClicked = false;
}

void TWinControl::RecreateWnd() {
  if (mHandle == nullptr) return;
  // Does nothing without a handle; otherwise the windows are rebuilt, children included, through
  // CreateHandle.
  DestroyHandle();
  CreateHandle();
}

void TWinControl::Repaint() {
  if (mHandle != nullptr) Backend().RedrawWindow(mHandle);
}

void TWinControl::InsertControl(TControl* Control) {
  mControls.push_back(Control);
  Control->mParent = this;
  // Realigning before the child's window is made means it is created at its aligned place.
  Realign();
  // Without a parent window, the child's window waits until the parent's CreateHandle.
  if (auto* Child = dynamic_cast<TWinControl*>(Control); Child != nullptr && mHandle != nullptr)
    Child->CreateHandle();
}

void TWinControl::RemoveControl(TControl* Control) {
  // The child's handle goes before it leaves the list, so no child window outlives its link to
  // this control.
  if (auto* Child = dynamic_cast<TWinControl*>(Control)) Child->DestroyHandle();
  mControls.erase(std::remove(mControls.begin(), mControls.end(), Control), mControls.end());
  Control->mParent = nullptr;
  Realign();
}

void TWinControl::BoundsChanged(int OldWidth, int OldHeight) {
  // The native window is moved before children are re-laid out against the new size.
  if (mHandle != nullptr) Backend().MoveWindow(mHandle, mLeft, mTop, mWidth, mHeight);
  if (mWidth != OldWidth || mHeight != OldHeight) AlignControls(OldWidth, OldHeight);
}

void TWinControl::ChangeScale(int M, int D) {
  // Holds off layout while children and this control are rescaled, so EnableAlign realigns once
  // with final sizes.
  DisableAlign();
  ScaleControls(M, D);
  TControl::ChangeScale(M, D);
  EnableAlign();
}

void TWinControl::ScaleControls(int M, int D) {
  DisableAlign();
  for (TControl* Control : mControls) Control->ChangeScale(M, D);
  EnableAlign();
}

void TWinControl::EnableAlign() {
  // Unmatched calls are ignored; after two DisableAlign calls, only the second EnableAlign
  // realigns.
  if (mAlignDisabled <= 0) return;
  --mAlignDisabled;
  if (mAlignDisabled == 0) Realign();
}

void TWinControl::SetVisible(bool Value) {
  bool Changed = Value != mVisible;
  TControl::SetVisible(Value);
  // The base call realigns the parent first; the native window is shown or hidden only on a real
  // change.
  if (Changed && mHandle != nullptr) Backend().ShowWindow(mHandle, Value ? SW_SHOW : SW_HIDE);
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // One layout pass once every property from the resource has been applied.
  Realign();
}

void TWinControl::Realign() {
  // Passing the current size as the old one makes both deltas zero, so anchored controls stay put
  // and only aligned ones are placed.
  AlignControls(mWidth, mHeight);
}

void TWinControl::AlignControls(int OldWidth, int OldHeight) {
  // Placing an aligned child calls SetBounds, which calls this parent's Realign again; mAligning
  // turns that nested call into a no-op.
  if (mAligning || mAlignDisabled > 0) return;
  mAligning = true;
  // Resets mAligning even if a SetBounds call throws.
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } Guard{mAligning};

  // When the width goes from 200 to 260, DeltaX is 60: akLeft with akRight widens by 60, akRight
  // alone moves by 60, no horizontal anchor moves by 30, and akLeft alone stays put.
  int DeltaX = mWidth - OldWidth;
  int DeltaY = mHeight - OldHeight;
  if (DeltaX != 0 || DeltaY != 0) {
    for (TControl* Control : mControls) {
      if (Control->Align() != alNone) continue;
      TAnchors Anchors = Control->Anchors();
      int Left = Control->Left(), Top = Control->Top();
      int Width = Control->Width(), Height = Control->Height();
      if (Anchors.Contains(akRight))
        (Anchors.Contains(akLeft) ? Width : Left) += DeltaX;
      else if (!Anchors.Contains(akLeft))
        Left += DeltaX / 2;
      if (Anchors.Contains(akBottom))
        (Anchors.Contains(akTop) ? Height : Top) += DeltaY;
      else if (!Anchors.Contains(akTop))
        Top += DeltaY / 2;
      Control->SetBounds(Left, Top, Width, Height);
    }
  }

  // Rest shrinks as each side's controls are placed; all alClient controls share whatever area
  // remains at the end.
  RECT Rest{0, 0, mWidth, mHeight};
  for (TAlign Align : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* Control : mControls) {
      if (Control->Align() != Align || !Control->Visible()) continue;
      // Clamped to zero when earlier controls have used up more than the whole area.
      int FreeWidth = std::max(0, static_cast<int>(Rest.right - Rest.left));
      int FreeHeight = std::max(0, static_cast<int>(Rest.bottom - Rest.top));
      switch (Align) {
        case alTop:
          Control->SetBounds(Rest.left, Rest.top, FreeWidth, Control->Height());
          Rest.top += Control->Height();
          break;
        case alBottom:
          Control->SetBounds(Rest.left, Rest.bottom - Control->Height(), FreeWidth,
                             Control->Height());
          Rest.bottom -= Control->Height();
          break;
        case alLeft:
          Control->SetBounds(Rest.left, Rest.top, Control->Width(), FreeHeight);
          Rest.left += Control->Width();
          break;
        case alRight:
          Control->SetBounds(Rest.right - Control->Width(), Rest.top, Control->Width(), FreeHeight);
          Rest.right -= Control->Width();
          break;
        default:
          Control->SetBounds(Rest.left, Rest.top, FreeWidth, FreeHeight);
          break;
      }
    }
  }
}

void TWinControl::SizeChanged(int NewWidth, int NewHeight) {
  // WM_SIZE reports a size the window already has, so the fields are updated without calling
  // MoveWindow.
  if (NewWidth == mWidth && NewHeight == mHeight) return;
  int OldWidth = mWidth;
  int OldHeight = mHeight;
  mWidth = NewWidth;
  mHeight = NewHeight;
  AlignControls(OldWidth, OldHeight);
}

LRESULT TWinControl::WndProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TWinControl* Control = nullptr;
  // Windows bound earlier are found in the map; the first message during CreateWnd binds gCreating
  // to the new handle.
  if (auto Found = Windows().find(Window); Found != Windows().end()) {
    Control = Found->second;
  } else if (gCreating != nullptr) {
    Control = gCreating;
    gCreating = nullptr;
    Control->mHandle = Window;
    Windows()[Window] = Control;
  } else {
    return 0;  // not one of ours (any more)
  }
  // Result starts at 0, which is returned if a handler throws before setting it.
  TMessage Message{Msg, WParam, LParam, 0};
  // Exceptions are reported here so that none unwinds through the backend's message loop.
  try {
    Control->MainWndProc(Message);
  } catch (const std::exception& Error) {
    ReportException(Error);
  } catch (...) {
    ReportException(std::runtime_error("unknown exception in a message handler"));
  }
  return Message.Result;
}

void TWinControl::MainWndProc(TMessage& Message) {
  // The new size is stored before dispatch, so handlers for WM_SIZE already see it.
  if (Message.Msg == WM_SIZE)
    SizeChanged(LowWordSigned(static_cast<std::uintptr_t>(Message.LParam)),
                HighWordSigned(static_cast<std::uintptr_t>(Message.LParam)));
  if (Message.Msg == WM_DESTROY) {
    // Unbind even when a handler throws: the window is going away.
    struct TUnbind {
      TWinControl* Control;
      // Reads mHandle when it runs, after the handlers, so the map entry and the field are both
      // cleared.
      ~TUnbind() {
        Windows().erase(Control->mHandle);
        Control->mHandle = nullptr;
      }
    } Unbind{this};
    Dispatch(Message);
    return;
  }
  Dispatch(Message);
}

void TWinControl::Dispatch(TMessage& Message) {
  // WM_PAINT and mouse messages have their own routes; everything else reaches the overridable
  // DefaultHandler.
  if (Message.Msg == WM_PAINT) {
    PaintWindow();
  } else if (platform::IsMouseMessage(Message.Msg)) {
    HandleMouse(Message);
  } else {
    DefaultHandler(Message);
  }
}

void TWinControl::DefaultHandler(TMessage& Message) {
  // Every message that is not painted or mouse input returns 0.
  Message.Result = 0;
}

void TWinControl::PaintWindow() {}

void TWinControl::HandleMouse(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
      HandlePointerCrossing(Message);
      break;
    case WM_MOUSEWHEEL:
      HandleMouseWheel(Message);
      break;
    case WM_MOUSEACTIVATE:
      HandleMouseActivate(Message);
      break;
    default:
      HandleMouseButton(Message);
      break;
  }
}

// The first move after entering raises OnMouseEnter before MouseMove; WM_MOUSELEAVE raises
// OnMouseLeave only if the pointer was inside.
void TWinControl::HandlePointerCrossing(TMessage& Message) {
  auto Position = static_cast<std::uintptr_t>(Message.LParam);
  int X = LowWordSigned(Position);
  int Y = HighWordSigned(Position);
  if (Message.Msg == WM_MOUSELEAVE) {
    if (mMouseInside) {
      mMouseInside = false;
      if (OnMouseLeave) OnMouseLeave(this);
    }
    return;
  }
  // Kept for HandleMouseActivate, which reports the last move position.
  mMousePos = {X, Y};
  if (!mMouseInside) {
    mMouseInside = true;
    if (OnMouseEnter) OnMouseEnter(this);
  }
  MouseMove(KeysToShift(Message.WParam), X, Y);
}

void TWinControl::HandleMouseButton(TMessage& Message) {
  auto Position = static_cast<std::uintptr_t>(Message.LParam);
  int X = LowWordSigned(Position);
  int Y = HighWordSigned(Position);
  TShiftState Shift = KeysToShift(Message.WParam);
  // A double click adds ssDouble, and a left double click clears mClicked, so down, up,
  // double-click, up gives a single Click.
  auto Down = [&](TMouseButton Button, bool Double) {
    if (Double) Shift.Include(ssDouble);
    if (Button == mbLeft) mClicked = !Double;
    MouseDown(Button, Shift, X, Y);
  };
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
      Down(mbLeft, false);
      break;
    case WM_LBUTTONDBLCLK:
      Down(mbLeft, true);
      break;
    case WM_RBUTTONDOWN:
      Down(mbRight, false);
      break;
    case WM_RBUTTONDBLCLK:
      Down(mbRight, true);
      break;
    case WM_MBUTTONDOWN:
      Down(mbMiddle, false);
      break;
    case WM_MBUTTONDBLCLK:
      Down(mbMiddle, true);
      break;
    case WM_CAPTURECHANGED:
      // The press is over for this control (a box appeared, the user switched away): a later
      // release is no click.
      mClicked = false;
      break;
    case WM_LBUTTONUP:
      // A click is a left press and release inside the control.
      if (mClicked) {
        mClicked = false;
        // The release must fall inside the client area; with a width of 100, X = 100 is outside.
        if (X >= 0 && Y >= 0 && X < mWidth && Y < mHeight) Click();
      }
      // MouseUp is raised for every left release, whether or not it counted as a click.
      MouseUp(mbLeft, Shift, X, Y);
      break;
    case WM_RBUTTONUP:
      MouseUp(mbRight, Shift, X, Y);
      break;
    case WM_MBUTTONUP:
      MouseUp(mbMiddle, Shift, X, Y);
      break;
    default:
      break;
  }
}

void TWinControl::HandleMouseWheel(TMessage& Message) {
  auto Position = static_cast<std::uintptr_t>(Message.LParam);
  // The high word of wParam is the signed delta, the low word the key state.
  int Delta = HighWordSigned(Message.WParam);
  // Returns 0 when a handler took the wheel and 1 otherwise.
  Message.Result = DoMouseWheel(KeysToShift(LowWord(Message.WParam)), Delta,
                                {LowWordSigned(Position), HighWordSigned(Position)})
                       ? 0
                       : 1;
}

void TWinControl::HandleMouseActivate(TMessage& Message) {
  // The high word of lParam is the mouse message that activates, the low word the hit test.
  auto Position = static_cast<std::uintptr_t>(Message.LParam);
  UINT Trigger = HighWord(Position);
  TMouseButton Button = mbLeft;
  if (Trigger == WM_RBUTTONDOWN || Trigger == WM_RBUTTONDBLCLK) Button = mbRight;
  if (Trigger == WM_MBUTTONDOWN || Trigger == WM_MBUTTONDBLCLK) Button = mbMiddle;
  TMouseActivate Activate = maDefault;
  if (OnMouseActivate)
    OnMouseActivate(this, Button, TShiftState{}, mMousePos.X, mMousePos.Y, LowWordSigned(Position),
                    Activate);
  Message.Result = static_cast<LRESULT>(Activate);  // maActivate = 1 ... as MA_ values
}

// --- TCustomControl -------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), mCanvas(std::make_unique<TCanvas>(this)) {}

void TCustomControl::Paint() {}

void TCustomControl::DestroyWnd() {
  // Any DC the canvas holds is returned before its window is destroyed.
  mCanvas->Release();
  TWinControl::DestroyWnd();
}

void TCustomControl::PaintWindow() {
  // TCustomControl subclasses draw by overriding Paint.
  Paint();
}
