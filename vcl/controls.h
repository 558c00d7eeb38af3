// Controls: TControl (position, alignment, mouse events), TWinControl (a window of the
// backend, message dispatch by number, children), TCustomControl (canvas and Paint).
//
// Messages: the backend calls one window procedure of ours; it finds the control of the window
// and calls its Dispatch. A derived class overrides Dispatch, handles its message numbers and
// passes the others to the inherited Dispatch, which ends in DefaultHandler (result 0).
// Bookkeeping that must not depend on an override passing a message on is done around
// Dispatch: the control is bound to its handle before WM_CREATE, its size and its children's
// alignment follow WM_SIZE before it is dispatched, and the handle is unbound after WM_DESTROY.
// An exception that escapes a handler is shown by Application->HandleException and goes no
// further (never through the backend).
//
// Sizes: Width and Height of a windowed control are its client size in pixels (our windows
// have no non-client area of their own; a window manager's frame is outside them).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows_types.h"
#include "vcl/classes.h"
#include "vcl/graphics.h"

struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

struct TCreateParams {
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  DWORD WindowClassStyle = 0;
  std::string Caption;
  std::string WinClassName;
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
enum TControlStyleItem { csAcceptsControls, csOpaque, csClickEvents, csCaptureMouse };
using TControlStyle = TSet<TControlStyleItem>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
// ssAlt is never set: our backends do not report the Alt key with mouse messages.
enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;
enum TMouseActivate { maDefault, maActivate, maActivateAndEat, maNoActivate, maNoActivateAndEat };

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(TPoint, TPoint) = default;
};

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// MousePos of the wheel events is in screen coordinates, as the window system reports the
// wheel; the button and move events give client coordinates.
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta,
                                            TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TMouseActivateEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y,
                       int HitTest, TMouseActivate& MouseActivate)>;

class TWinControl;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  std::string ClassName() const override { return "TControl"; }
  // Left, Top, Width, Height, Align, Anchors, Visible, Tag and the mouse events.
  void PublishProperties(TPublisher& Publisher) override;

  int Left() const { return mLeft; }
  int Top() const { return mTop; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  void SetLeft(int Value) { SetBounds(Value, mTop, mWidth, mHeight); }
  void SetTop(int Value) { SetBounds(mLeft, Value, mWidth, mHeight); }
  void SetWidth(int Value) { SetBounds(mLeft, mTop, Value, mHeight); }
  void SetHeight(int Value) { SetBounds(mLeft, mTop, mWidth, Value); }
  // Moves the window too, when there is one; the parent realigns its children.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  // Client size in pixels: the control's size (see the note on sizes above).
  int ClientWidth() const { return mWidth; }
  int ClientHeight() const { return mHeight; }

  TAlign Align() const { return mAlign; }
  void SetAlign(TAlign Value);
  TAnchors Anchors() const { return mAnchors; }
  void SetAnchors(TAnchors Value) { mAnchors = Value; }
  bool Visible() const { return mVisible; }
  virtual void SetVisible(bool Value);

  TWinControl* Parent() const { return mParent; }
  virtual void SetParent(TWinControl* AParent);

  TControlStyle ControlStyle;

  TNotifyEvent OnClick;
  TMouseActivateEvent OnMouseActivate;
  TMouseEvent OnMouseDown;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;

 protected:
  // Raise the events; a derived class may override to react first.
  virtual void Click();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  // True when a handler took the wheel message.
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  // After the bounds have changed, before the parent realigns.
  virtual void BoundsChanged(int OldWidth, int OldHeight);
  // Scales the bounds by M / D (MulDiv rounding): a control designed at one DPI shown at another.
  virtual void ChangeScale(int M, int D);

  int mLeft = 0, mTop = 0, mWidth = 0, mHeight = 0;
  TAlign mAlign = alNone;
  TAnchors mAnchors{akLeft, akTop};
  bool mVisible = true;

 private:
  friend class TWinControl;
  TWinControl* mParent = nullptr;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  // Destroys the window if BeforeDestruction has not, and detaches the children (they are
  // freed by their owner).
  ~TWinControl() override;
  std::string ClassName() const override { return "TWinControl"; }
  // Destroys the window (children's first) while the object is whole.
  void BeforeDestruction() override;

  // The window, created (with its parent's first) when it does not exist yet. Throws
  // std::runtime_error when the backend cannot create it.
  HWND Handle();
  bool HandleAllocated() const { return mHandle != nullptr; }
  // The class style (CS_...) the window was made with.
  DWORD WindowClassStyle() const { return mWindowClassStyle; }
  void HandleNeeded() { Handle(); }
  // Destroys the window and makes it again: WM_DESTROY, then WM_CREATE reach the control, and
  // the children's windows are made again too.
  void RecreateWnd();
  // Paints at once: WM_PAINT (after WM_ERASEBKGND where the backend erases) is handled before
  // this returns. Nothing happens while the control has no window.
  void Repaint();

  const std::vector<TControl*>& Controls() const { return mControls; }
  int ControlCount() const { return static_cast<int>(mControls.size()); }
  // Lays out the children by Align (top, bottom, left, right, then client; alCustom and
  // alNone keep their bounds, alNone follows its anchors when the size changes).
  void Realign();

  void SetVisible(bool Value) override;
  void Loaded() override;

  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

 protected:
  // The base: class style CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS; a child window gets WS_CHILD |
  // WS_CLIPSIBLINGS (WS_CLIPCHILDREN with csAcceptsControls, WS_VISIBLE when Visible), its
  // parent's handle, the caption, Left,
  // Top, Width, Height, and the class name ClassName().
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();   // CreateParams, then the backend's CreateWindowEx
  virtual void DestroyWnd();  // the backend's DestroyWindow
  void CreateHandle();        // CreateWnd, the children's windows, then shows a visible top level
  void DestroyHandle();       // the children's windows, then DestroyWnd
  // WM_PAINT: the base does nothing; TCustomControl calls Paint.
  virtual void PaintWindow();
  // Moves the window and lays out the children.
  void BoundsChanged(int OldWidth, int OldHeight) override;
  // The children's bounds, then the control's own, laid out once all are scaled: anchors do not
  // move a child that has been scaled already.
  void ChangeScale(int M, int D) override;
  void ScaleControls(int M, int D);
  // Between these the children are not laid out (size changes included); EnableAlign lays them
  // out once the last DisableAlign has been matched.
  void DisableAlign() { ++mAlignDisabled; }
  void EnableAlign();

  std::string mCaption;

 private:
  friend class TControl;
  void InsertControl(TControl* Control);
  void RemoveControl(TControl* Control);
  void SizeChanged(int NewWidth, int NewHeight);
  void AlignControls(int OldWidth, int OldHeight);
  // The mouse messages, by kind: HandleMouse hands each to one of the others.
  void HandleMouse(TMessage& Message);
  void HandlePointerCrossing(TMessage& Message);
  void HandleMouseButton(TMessage& Message);
  void HandleMouseWheel(TMessage& Message);
  void HandleMouseActivate(TMessage& Message);
  // The window procedure that the backend calls for every window made here.
  static LRESULT WndProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);
  void MainWndProc(TMessage& Message);

  HWND mHandle = nullptr;
  DWORD mWindowClassStyle = 0;
  std::vector<TControl*> mControls;
  bool mMouseInside = false;
  bool mClicked = false;
  bool mAligning = false;
  int mAlignDisabled = 0;
  TPoint mMousePos;
};

// A windowed control that paints itself: Canvas() is the window's device context and Paint()
// runs for every WM_PAINT.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  std::string ClassName() const override { return "TCustomControl"; }
  TCanvas& Canvas() { return *mCanvas; }

 protected:
  virtual void Paint();
  void PaintWindow() override;
  // Gives back the canvas's device context while the window still exists.
  void DestroyWnd() override;

 private:
  std::unique_ptr<TCanvas> mCanvas;
};
