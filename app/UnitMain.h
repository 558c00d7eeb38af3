// The main form: forwards the OpenGL control's events to the program routines, drives the
// render loop from the application's idle and message events, and shows the measured frame
// rate in its caption.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tallivox_version.h"
#include "vcl/forms.h"

class TOpenGLControl;

class TFormMain : public TForm {
 public:
  explicit TFormMain(TComponent* AOwner);
  std::string ClassName() const override { return "TFormMain"; }
  std::string_view FormResource() const override;
  void PublishMembers(TMemberTable& Table) override;

  TOpenGLControl* OpenGLControl1 = nullptr;
  TApplicationEvents* ApplicationEvents1 = nullptr;

  // The frame-rate measurement.
  std::int32_t mFrameNumber = 0;
  std::int32_t mFramesPerSecond = 0;
  std::int64_t mTickFrequency = 0;
  std::int64_t mTick1 = 0;
  std::int64_t mTick2 = 0;
  std::int64_t mTickInterval = 0;
  double mTime = 0.0;

  // One step of the render loop.
  void Main();

  void FormCreate(TObject* Sender);
  void ApplicationEvents1Idle(TObject* Sender, bool& Done);
  void ApplicationEvents1Message(MSG& Msg, bool& Handled);
  void OpenGLControl1Create(TObject* Sender);
  void OpenGLControl1ResizeViewport(TObject* Sender);
  void OpenGLControl1Draw(TObject* Sender);
  void OpenGLControl1Destroy(TObject* Sender);
  void OpenGLControl1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                               int Y);

 private:
  // Reused for every caption update, so a running loop does not allocate for it.
  std::string mCaptionText;
};

extern TFormMain* FormMain;

// The prefix of the caption once a measurement has closed; before, the caption is the bare
// TALLIVOX_CAPTION.
inline constexpr std::string_view kRateCaptionPrefix = TALLIVOX_CAPTION ". FPS: ";

// The rate shown for frames counted over seconds: rounded to nearest, halves to even.
std::int32_t FramesPerSecond(std::int32_t frames, double seconds);
