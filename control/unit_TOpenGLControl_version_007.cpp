#include "control/unit_TOpenGLControl_version_007.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "glapi/binding_chain.h"
#include "glapi/unit_opengl_api_100_types_version_011.h"
#include "platform/windows_api.h"
#include "vcl/dialogs.h"
#include "vcl/form_resource.h"

namespace {

using Core = TOpenGLAPIWindowsCore;
using GL = TOpenGLAPIVersion110;
using Extensions = TOpenGLAPIWindowsExtensions;

constexpr int kDefaultPlacement = -1;

}  // namespace

TOpenGLControl::TOpenGLControl(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle.Include(csOpaque);
  mOptionOpenGLVersion = GL_VERSION_110;
}

TOpenGLControl::~TOpenGLControl() = default;

void TOpenGLControl::PublishProperties(TPublisher& Publisher) {
  TCustomControl::PublishProperties(Publisher);
  std::vector<std::pair<std::string, TOpenGLVersion>> Versions;
  Versions.reserve(kOpenGLVersionCount);
  for (std::size_t Version = 0; Version < kOpenGLVersionCount; ++Version)
    Versions.emplace_back(kOpenGLVersionNames[Version], static_cast<TOpenGLVersion>(Version));
  Publisher.Enumeration<TOpenGLVersion>(
      "OptionOpenGLVersion", Versions,
      [this](TOpenGLVersion Value) { mOptionOpenGLVersion = Value; });
  Publisher.Boolean("OptionDoubleBufferEnabled",
                    [this](bool Value) { mOptionDoubleBufferEnabled = Value; });
  Publisher.Boolean("OptionVerticalSyncEnabled",
                    [this](bool Value) { mOptionVerticalSyncEnabled = Value; });
  Publisher.Event("OnCreate", mOnCreate);
  Publisher.Event("OnResizeViewport", mOnResizeViewport);
  Publisher.Event("OnDraw", mOnDraw);
  Publisher.Event("OnDestroy", mOnDestroy);
}

void TOpenGLControl::Loaded() {
  TCustomControl::Loaded();
  mOpenGLSupported = false;
  if (!TOpenGLAPILibrary::mLibraryLoaded) return;
  TOpenGLVersion Highest = HighestAvailableOpenGLVersion();
  switch (mOptionOpenGLVersion) {
    case GL_VERSION_NONE:
      ShowMessagePos("No OpenGLVersion available !", kDefaultPlacement, kDefaultPlacement);
      return;
    case GL_VERSION_100:
      if (mOptionOpenGLVersion <= Highest && TOpenGLAPIVersion100::Initialize())
        mOpenGLSupported = true;
      return;
    default:
      if (mOptionOpenGLVersion <= Highest && TOpenGLAPIVersion110::Initialize())
        mOpenGLSupported = true;
      return;
  }
}

void TOpenGLControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // One private device context per window, so every Canvas.Handle is the DC whose pixel
  // format was set at creation.
  Params.WindowClassStyle = (Params.WindowClassStyle | CS_OWNDC) & ~CS_PARENTDC;
  Params.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

void TOpenGLControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CREATE:
      WMCreate(Message);
      break;
    case WM_DESTROY:
      WMDestroy(Message);
      break;
    case WM_SIZE:
      WMSize(Message);
      break;
    case WM_ERASEBKGND:
      WMEraseBkgnd(Message);
      break;
    default:
      TCustomControl::Dispatch(Message);
      break;
  }
}

void TOpenGLControl::ReportError(const char* Text) {
  ShowMessagePos(Text, kDefaultPlacement, kDefaultPlacement);
  // The box keeps the last-error code, so this is still the failed call's.
  ShowMessagePos("GetLastError: " + std::to_string(GetLastError()), kDefaultPlacement,
                 kDefaultPlacement);
}

void TOpenGLControl::FillPixelFormatDescriptor() {
  PIXELFORMATDESCRIPTOR& Pfd = mPixelFormatDescriptor;
  Pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  Pfd.nVersion = 1;
  // Double buffering is always asked for; the option only picks the buffer drawn into.
  Pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  Pfd.iPixelType = PFD_TYPE_RGBA;
  Pfd.cColorBits = 24;
  Pfd.cRedBits = 0;
  Pfd.cRedShift = 0;
  Pfd.cGreenBits = 0;
  Pfd.cGreenShift = 0;
  Pfd.cBlueBits = 0;
  Pfd.cBlueShift = 0;
  Pfd.cAlphaBits = 0;
  Pfd.cAlphaShift = 0;
  Pfd.cAccumBits = 0;
  Pfd.cAccumRedBits = 0;
  Pfd.cAccumGreenBits = 0;
  Pfd.cAccumBlueBits = 0;
  Pfd.cAccumAlphaBits = 0;
  Pfd.cDepthBits = 0;
  Pfd.cStencilBits = 0;
  Pfd.cAuxBuffers = 0;
  Pfd.iLayerType = PFD_MAIN_PLANE;
  Pfd.bReserved = 0;
  Pfd.dwLayerMask = 0;
  Pfd.dwVisibleMask = 0;
  Pfd.dwDamageMask = 0;
}

void TOpenGLControl::WMCreate(TMessage&) {
  if (Canvas().Handle() == nullptr) {
    ReportError("GetDC(mWindow.Handle) failed.");
    return;
  }
  FillPixelFormatDescriptor();
  mPixelFormatNumber = ChoosePixelFormat(Canvas().Handle(), &mPixelFormatDescriptor);
  if (mPixelFormatNumber == 0) {
    ReportError("ChoosePixelFormat failed.");
    return;
  }
  if (!SetPixelFormat(Canvas().Handle(), mPixelFormatNumber, &mPixelFormatDescriptor)) {
    ReportError("SetPixelFormat failed.");
    return;
  }
  // Only a version initialization loads the binding's WGL core. Without it (no library, a
  // version that Loaded refused, or Loaded never ran) there is nothing to create a context
  // with: the window stays without one, which keeps the paint cycle off.
  if (Core::wglCreateContext == nullptr || Core::wglMakeCurrent == nullptr) {
    mRenderingContext = nullptr;
    return;
  }
  mRenderingContext = Core::wglCreateContext(Canvas().Handle());
  if (mRenderingContext == nullptr) {
    ReportError("mOpenGLAPI.wglCreateContext( mDeviceContext ) failed.");
    return;
  }
  if (!Core::wglMakeCurrent(Canvas().Handle(), mRenderingContext)) {
    ReportError("mOpenGLAPI.wglMakeCurrent( mDeviceContext, mRenderingContext ) failed.");
    return;
  }
  SetUpVersionAndSwapInterval();
  if (mOnCreate) mOnCreate(this);
}

void TOpenGLControl::SetUpVersionAndSwapInterval() {
  // A version that fails to load leaves the 1.0 and 1.1 entry points, all that the paint
  // cycle needs; the results are not used.
  // Only the classes resolved through the driver wait for the context; 1.0 and 1.1 came at
  // loading.
  for (const ChainClass& Class : kBindingChain)
    if (Class.resolver == ChainResolver::kDriver && Class.version == mOptionOpenGLVersion)
      Class.Initialize();
  if (Extensions::Initialize()) mOpenGLWindowsExtensionsSupported = true;
  ApplySwapInterval();
}

void TOpenGLControl::ApplySwapInterval() {
  if (!mOpenGLWindowsExtensionsSupported) return;
  // The flag never goes back to False, but a later initialization under another context may
  // have failed and left the variable nil.
  if (Extensions::wglSwapIntervalEXT == nullptr) return;
  Extensions::wglSwapIntervalEXT(mOptionVerticalSyncEnabled ? 1 : 0);
}

void TOpenGLControl::Paint() {
  // Without a context (creation failed before one existed, or it was deleted) OnCreate never
  // came for this window, so the owner's drawing state may not exist: nothing is painted.
  if (!mOpenGLSupported || mRenderingContext == nullptr) return;
  if (::wglGetCurrentContext() != mRenderingContext || ::wglGetCurrentDC() != Canvas().Handle()) {
    if (!::wglMakeCurrent(Canvas().Handle(), mRenderingContext)) return;
  }
  GL::glDrawBuffer(mOptionDoubleBufferEnabled ? GL_BACK : GL_FRONT);
  if (mResizeViewportNeeded) {
    int Width = ClientWidth();
    int Height = ClientHeight();
    GL::glViewport(0, 0, Width, Height);
    // With GL_VERSION_100 the 1.1 set arrives only through a completed window creation; until
    // then the projection is left as it is rather than called through nil.
    if (GL::glMatrixMode != nullptr && GL::glLoadIdentity != nullptr && GL::glOrtho != nullptr) {
      GL::glMatrixMode(GL_PROJECTION);
      GL::glLoadIdentity();
      GL::glOrtho(0.0, static_cast<double>(Width), static_cast<double>(Height), 0.0, -1.0, 1.0);
      GL::glMatrixMode(GL_MODELVIEW);
      GL::glLoadIdentity();
    }
    if (mOnResizeViewport) mOnResizeViewport(this);
    mResizeViewportNeeded = false;
  }
  if (mOnDraw) {
    mOnDraw(this);
  } else {
    GL::glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    GL::glClear(GL_COLOR_BUFFER_BIT);
  }
  GL::glFlush();
  ApplySwapInterval();
  SwapBuffers(Canvas().Handle());
}

void TOpenGLControl::WMSize(TMessage&) {
  mResizeViewportNeeded = true;
}

void TOpenGLControl::WMEraseBkgnd(TMessage& Message) {
  Message.Result = 1;
}

void TOpenGLControl::WMDestroy(TMessage&) {
  if (mRenderingContext == nullptr) return;
  // The device context current at this moment, not the canvas's.
  if (::wglMakeCurrent(::wglGetCurrentDC(), mRenderingContext)) {
    if (mOnDestroy) mOnDestroy(this);
  }
  if (::wglGetCurrentContext() != nullptr) {
    if (!::wglMakeCurrent(nullptr, nullptr)) {
      ReportError("mOpenGLAPI.wglMakeCurrent( nil, nil ) failed.");
      return;
    }
  }
  if (!::wglDeleteContext(mRenderingContext)) {
    ReportError("mOpenGLAPI.wglDeleteContext( mRenderingContext ) failed.");
    return;
  }
  // A later paint or destruction must never use the deleted handle.
  mRenderingContext = nullptr;
}

namespace unit_TOpenGLControl_version_007 {

void Initialization() {
  RegisterClass<TOpenGLControl>("TOpenGLControl");
}

void Finalization() {}

}  // namespace unit_TOpenGLControl_version_007
