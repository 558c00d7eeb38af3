// A windowed control whose whole client area is an OpenGL drawing surface. It sets the pixel
// format of its window, owns one rendering context per window, loads the entry points of its
// requested OpenGL version and runs the paint cycle: make current, select the draw buffer,
// reset viewport and pixel projection after a resize, let the owner draw, flush, apply the
// swap interval, swap buffers.
#pragma once

#include <string>
#include <utility>

#include "glapi/unit_TOpenGLVersion_version_011.h"
#include "platform/windows_types.h"
#include "vcl/controls.h"

class TPublisher;

class TOpenGLControl : public TCustomControl {
 public:
  // Create: the inherited construction, csOpaque, and GL_VERSION_110 as the requested version.
  explicit TOpenGLControl(TComponent* AOwner);
  // Frees no OpenGL resource: the context belongs to the window and WMDestroy releases it.
  ~TOpenGLControl() override;
  std::string ClassName() const override { return "TOpenGLControl"; }

  // The version test; decides once whether the control paints at all.
  void Loaded() override;
  void PublishProperties(TPublisher& Publisher) override;
  void Dispatch(TMessage& Message) override;

  // Writing an option has no side effect: the buffer and sync options count from the next
  // paint, the version from the next window creation.
  TOpenGLVersion OptionOpenGLVersion() const { return mOptionOpenGLVersion; }
  void SetOptionOpenGLVersion(TOpenGLVersion Value) { mOptionOpenGLVersion = Value; }
  bool OptionDoubleBufferEnabled() const { return mOptionDoubleBufferEnabled; }
  void SetOptionDoubleBufferEnabled(bool Value) { mOptionDoubleBufferEnabled = Value; }
  bool OptionVerticalSyncEnabled() const { return mOptionVerticalSyncEnabled; }
  void SetOptionVerticalSyncEnabled(bool Value) { mOptionVerticalSyncEnabled = Value; }

  // The context of the current window; 0 while there is none.
  HGLRC RenderingContext() const { return mRenderingContext; }

  // The sender of every event is the control itself.
  const TNotifyEvent& OnCreate() const { return mOnCreate; }
  void SetOnCreate(TNotifyEvent Value) { mOnCreate = std::move(Value); }
  const TNotifyEvent& OnResizeViewport() const { return mOnResizeViewport; }
  void SetOnResizeViewport(TNotifyEvent Value) { mOnResizeViewport = std::move(Value); }
  const TNotifyEvent& OnDraw() const { return mOnDraw; }
  void SetOnDraw(TNotifyEvent Value) { mOnDraw = std::move(Value); }
  const TNotifyEvent& OnDestroy() const { return mOnDestroy; }
  void SetOnDestroy(TNotifyEvent Value) { mOnDestroy = std::move(Value); }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;

  // None of the four passes its message on to the inherited handling.
  void WMCreate(TMessage& Message);
  void WMDestroy(TMessage& Message);
  void WMSize(TMessage& Message);
  void WMEraseBkgnd(TMessage& Message);

 private:
  void FillPixelFormatDescriptor();
  // At window creation, with the new context current: the requested higher version, the
  // Windows extensions and the swap interval.
  void SetUpVersionAndSwapInterval();
  void ApplySwapInterval();
  // The step's text in one box, then "GetLastError: " and the code in a second.
  static void ReportError(const char* Text);

  bool mOpenGLSupported = false;
  bool mOpenGLWindowsExtensionsSupported = false;
  TOpenGLVersion mOptionOpenGLVersion = GL_VERSION_NONE;
  bool mOptionDoubleBufferEnabled = false;
  bool mOptionVerticalSyncEnabled = false;
  bool mResizeViewportNeeded = false;

 protected:
  PIXELFORMATDESCRIPTOR mPixelFormatDescriptor{};
  int mPixelFormatNumber = 0;
  HGLRC mRenderingContext = nullptr;
  TNotifyEvent mOnCreate;
  TNotifyEvent mOnResizeViewport;
  TNotifyEvent mOnDraw;
  TNotifyEvent mOnDestroy;
};

namespace unit_TOpenGLControl_version_007 {
// Registers TOpenGLControl with the form-resource reader.
void Initialization();
void Finalization();
}  // namespace unit_TOpenGLControl_version_007
