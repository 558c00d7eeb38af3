/*
 * Builds the main form from an embedded form resource whose On... entries name the handlers that
 * PublishMembers binds by name. FormCreate reads the performance counter's frequency and first
 * tick, and the OpenGL control's create, resize, draw, destroy and mouse events forward to the
 * program routines. The idle and message events both run Main, which steps the program and
 * repaints, so frames keep coming while the application runs. Each draw counts a frame, and once a
 * second or more has passed it writes the rounded rate into the caption and opens the next
 * interval.
 */
#include "app/UnitMain.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "control/unit_TOpenGLControl_version_007.h"
#include "platform/windows_api.h"
#include "scene/Unit_TProgram.h"

TFormMain* FormMain = nullptr;

namespace {

// The form resource of the main form, designed at 96 pixels per inch. The program is DPI-aware
// per monitor, so sizes are physical pixels: the framework scales the form to the display's DPI
// (a client area of 604 x 422 pixels at 96, 906 x 633 at 144).
constexpr std::string_view kFormMainResource = R"(object FormMain: TFormMain
  Left = 0
  Top = 0
  Caption = ')" TALLIVOX_CAPTION R"('
  ClientHeight = 422
  ClientWidth = 604
  Color = clBtnFace
  Font.Height = -11
  Font.Name = 'Tahoma'
  OldCreateOrder = False
  Position = poDesktopCenter
  PixelsPerInch = 96
  OnCreate = FormCreate
  object OpenGLControl1: TOpenGLControl
    Left = 0
    Top = 0
    Width = 604
    Height = 422
    Align = alClient
    OptionOpenGLVersion = GL_VERSION_300
    OptionDoubleBufferEnabled = True
    OptionVerticalSyncEnabled = True
    OnCreate = OpenGLControl1Create
    OnResizeViewport = OpenGLControl1ResizeViewport
    OnDraw = OpenGLControl1Draw
    OnDestroy = OpenGLControl1Destroy
    OnMouseDown = OpenGLControl1MouseDown
  end
  object ApplicationEvents1: TApplicationEvents
    OnIdle = ApplicationEvents1Idle
    OnMessage = ApplicationEvents1Message
  end
end
)";

}  // namespace

// Example: 121 frames over 2.0 s is 60.5, which rounds to even as 60, while 61 frames over 1.016 s
// gives 60.04, or 60.
std::int32_t FramesPerSecond(std::int32_t frames, double seconds) {
  // nearbyint rounds in the default mode, to nearest with halves to even.
  return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(frames) / seconds));
}

TFormMain::TFormMain(TComponent* AOwner) : TForm(AOwner) {
  // The 16 extra bytes hold any int32 in decimal (at most 11 characters with its sign), so the
  // assign and append in the draw handler stay within this capacity.
  mCaptionText.reserve(kRateCaptionPrefix.size() + 16);
}

std::string_view TFormMain::FormResource() const {
  return kFormMainResource;
}

void TFormMain::PublishMembers(TMemberTable& Table) {
  TForm::PublishMembers(Table);
  Table.Field("OpenGLControl1", OpenGLControl1);
  Table.Field("ApplicationEvents1", ApplicationEvents1);
  // Each key must match an event name in the form resource, or that event is not bound to its
  // handler.
  Table.Methods<TFormMain>(
      this, {
                {"FormCreate", &TFormMain::FormCreate},
                {"ApplicationEvents1Idle", &TFormMain::ApplicationEvents1Idle},
                {"ApplicationEvents1Message", &TFormMain::ApplicationEvents1Message},
                {"OpenGLControl1Create", &TFormMain::OpenGLControl1Create},
                {"OpenGLControl1ResizeViewport", &TFormMain::OpenGLControl1ResizeViewport},
                {"OpenGLControl1Draw", &TFormMain::OpenGLControl1Draw},
                {"OpenGLControl1Destroy", &TFormMain::OpenGLControl1Destroy},
                {"OpenGLControl1MouseDown", &TFormMain::OpenGLControl1MouseDown},
            });
}

void TFormMain::Main() {
  ProgramLoop();
  OpenGLControl1->Repaint();
}

void TFormMain::FormCreate(TObject*) {
  LARGE_INTEGER value{};
  QueryPerformanceFrequency(&value);
  mTickFrequency = value.QuadPart;
  QueryPerformanceCounter(&value);
  // The first interval opens here, when the form is created, so it also spans the time before the
  // first frame.
  mTick1 = value.QuadPart;
}

void TFormMain::ApplicationEvents1Idle(TObject*, bool& Done) {
  Main();
  // Leaving Done false makes the framework call the idle handler again instead of waiting for a
  // message, which keeps the loop running.
  Done = false;
}

void TFormMain::ApplicationEvents1Message(MSG&, bool&) {
  // Handled is left as it is, so the message is still processed normally after the step.
  Main();
}

void TFormMain::OpenGLControl1Create(TObject*) {
  ProgramCreate();
  ProgramInitialize();
}

void TFormMain::OpenGLControl1ResizeViewport(TObject*) {
  // The form's client size is used, which equals the control's because the control is aligned
  // alClient.
  ProgramResize(ClientWidth(), ClientHeight());
}

void TFormMain::OpenGLControl1Draw(TObject*) {
  ProgramDraw();

  mFrameNumber = mFrameNumber + 1;
  LARGE_INTEGER value{};
  QueryPerformanceCounter(&value);
  mTick2 = value.QuadPart;
  mTickInterval = mTick2 - mTick1;
  // Example: at 10,000,000 ticks per second, an interval of 10,160,000 ticks gives 1.016 s.
  mTime = static_cast<double>(mTickInterval) / static_cast<double>(mTickFrequency);
  // Written so that NaN (no counter frequency, no ticks) counts as less than a second.
  if (!(mTime >= 1.0)) return;

  mFramesPerSecond = FramesPerSecond(mFrameNumber, mTime);
  char digits[16];
  // Sixteen bytes hold any int32, and converted.ptr marks the end of the digits written.
  auto converted = std::to_chars(digits, digits + sizeof digits, mFramesPerSecond);
  mCaptionText.assign(kRateCaptionPrefix);
  mCaptionText.append(digits, converted.ptr);
  SetCaption(mCaptionText);
  // The closing frame counts in the interval just reported, and the next interval starts at
  // exactly its tick.
  mFrameNumber = 0;
  mTick1 = mTick2;
}

void TFormMain::OpenGLControl1Destroy(TObject*) {
  ProgramDestroy();
}

void TFormMain::OpenGLControl1MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  // Middle and other buttons are ignored.
  if (Button == mbLeft) {
    ProgramMouseLeftDown(X, Y);
  } else if (Button == mbRight) {
    ProgramMouseRightDown(X, Y);
  }
}
