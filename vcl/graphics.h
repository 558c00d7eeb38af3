// Colours, fonts and the canvas. Our controls draw with OpenGL, so the canvas only hands out
// the window's device context.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows_types.h"
#include "vcl/classes.h"

// 0x00BBGGRR, or a system colour (0xFF000000 | index), as in the form resource.
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
constexpr TColor clDefault = 0x20000000;
constexpr TColor clNone = 0x1FFFFFFF;

class TFont : public TPersistent {
 public:
  std::string ClassName() const override { return "TFont"; }
  void PublishProperties(TPublisher& Publisher) override;

  std::string Name = "Tahoma";
  int Height = -11;  // negative: character height in pixels, as the resource writes it
};

class TWinControl;

// The device context of a control's window. Handle() asks the backend for it anew at every
// call (GetDC on the window; with one DC per window, CS_OWNDC, this is always the same one) and
// answers 0 when the window does not exist or GetDC fails (the last-error code tells why).
// A window without CS_OWNDC lends its device contexts from the system's shared cache: the canvas
// holds one at a time, giving the one before back (ReleaseDC) when it takes the next and when the
// window is destroyed, so a handle it answered is good until its next Handle() call.
class TCanvas {
 public:
  explicit TCanvas(TWinControl* Control) : mControl(Control) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  HDC Handle();
  // Gives back the device context held, if any (the control does, before its window goes).
  void Release();

 private:
  TWinControl* mControl;
  HWND mHeldWindow = nullptr;
  HDC mHeld = nullptr;
};
