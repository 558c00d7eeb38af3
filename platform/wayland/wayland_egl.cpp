// WGL and the GDI pixel-format and swap calls over EGL on the compositor's display, with Windows'
// contracts: handles that are checked, failures reported through the last-error code.
//
// Vertical sync is paced here, not by EGL: EGL's own interval-1 wait has no timeout and never
// ends while the surface is not shown (hidden, minimised, on another workspace), since the
// compositor then sends no frame callback. So EGL's interval is 0 on every surface, and a swap at
// interval 1 first waits for a frame callback of our own, on a private queue, for at most
// kFrameWaitMs: the program's loop keeps stepping at 20 frames a second while nothing is shown.
// Intervals above 1 pace as 1: the compositor answers one frame callback per commit, so waiting
// for more than one refresh would need commits of frames never drawn (Mesa's Wayland EGL caps
// the interval at 1 too).
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/wayland/wayland_internal.h"
#include "platform/wgl_checks.h"
#include "platform/wgl_contexts.h"
#include "platform/windows_api.h"
#include "platform/x11/x11_glx_internal.h"

namespace platform::wayland {
namespace {

constexpr int kFrameWaitMs = 50;

// GL's own constants and entry points that reading a context's capabilities needs; the system GL
// headers stay out of the program.
constexpr unsigned kGlVersion = 0x1F02;
constexpr unsigned kGlExtensions = 0x1F03;
constexpr unsigned kGlNumExtensions = 0x821D;
using GetStringProc = const unsigned char* (*)(unsigned);
using GetStringiProc = const unsigned char* (*)(unsigned, unsigned);
using GetIntegervProc = void (*)(unsigned, int*);

struct Context {
  EGLContext egl = EGL_NO_CONTEXT;
  EGLConfig config = nullptr;
  bool current = false;  // current in some thread
  std::thread::id thread;
  bool capabilitiesKnown = false;
  x11::ContextCapabilities capabilities;
};

// Everything below is guarded by gMutex (contexts may be used from any thread, as on Windows);
// a swap's wait for the compositor is made without it.
std::mutex gMutex;
EGLDisplay gEgl = EGL_NO_DISPLAY;
bool gEglTried = false;
std::vector<EGLConfig> gFormats;
wgl::ContextTable<Context> gContexts;

int Attribute(EGLConfig config, EGLint name) {
  EGLint value = 0;
  eglGetConfigAttrib(gEgl, config, name, &value);
  return value;
}

// The pixel formats: RGB configs that make window surfaces for desktop OpenGL, by config id, so
// that a format number names the same config on every call.
std::vector<EGLConfig> WindowConfigs() {
  EGLint count = 0;
  eglGetConfigs(gEgl, nullptr, 0, &count);
  std::vector<EGLConfig> all(static_cast<std::size_t>(std::max(count, 0)));
  eglGetConfigs(gEgl, all.data(), count, &count);
  all.resize(static_cast<std::size_t>(std::max(count, 0)));
  std::vector<EGLConfig> formats;
  for (EGLConfig config : all) {
    if ((Attribute(config, EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) != 0 &&
        (Attribute(config, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) != 0 &&
        Attribute(config, EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER) {
      formats.push_back(config);
    }
  }
  std::stable_sort(formats.begin(), formats.end(), [](EGLConfig a, EGLConfig b) {
    return Attribute(a, EGL_CONFIG_ID) < Attribute(b, EGL_CONFIG_ID);
  });
  return formats;
}

// The EGL display of the compositor's connection, initialised once; EGL_NO_DISPLAY without one.
EGLDisplay Egl() {
  wl_display* display = Connection();
  if (display == nullptr) return EGL_NO_DISPLAY;
  if (!gEglTried) {
    gEglTried = true;
    EGLDisplay egl = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display, nullptr);
    if (egl != EGL_NO_DISPLAY && eglInitialize(egl, nullptr, nullptr) == EGL_TRUE) {
      gEgl = egl;
      gFormats = WindowConfigs();
    }
  }
  return gEgl;
}

DWORD WindowsErrorForEglError(EGLint error) {
  switch (error) {
    case EGL_SUCCESS:
      return ERROR_INVALID_OPERATION;
    case EGL_BAD_ALLOC:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EGL_BAD_MATCH:
    case EGL_BAD_CONFIG:
      return ERROR_INVALID_PIXEL_FORMAT;
    case EGL_BAD_CONTEXT:
      return ERROR_INVALID_HANDLE;
    case EGL_BAD_SURFACE:
    case EGL_BAD_NATIVE_WINDOW:
      return ERROR_INVALID_WINDOW_HANDLE;
    case EGL_BAD_ACCESS:  // current in another thread
      return ERROR_BUSY;
    case EGL_BAD_PARAMETER:
    case EGL_BAD_ATTRIBUTE:
      return ERROR_INVALID_PARAMETER;
    case EGL_CONTEXT_LOST:
    case EGL_NOT_INITIALIZED:
    case EGL_BAD_DISPLAY:
      return ERROR_DC_NOT_FOUND;
    default:
      return ERROR_INVALID_OPERATION;
  }
}

void FailWithEglError() {
  ::SetLastError(WindowsErrorForEglError(eglGetError()));
}

// The live device context with the EGL display, or nullptr with the last-error code set.
DeviceContext* UsableDeviceContext(HDC dc) {
  DeviceContext* context = LiveDeviceContext(dc);
  if (context == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Without the connection the device context is gone, as X11's is without its display. With it
  // but without an EGL display (no driver), there is simply no pixel format, as on an X display
  // without GLX: the calls then fail with ERROR_INVALID_PIXEL_FORMAT, so the reports read the same.
  if (Connection() == nullptr) {
    ::SetLastError(ERROR_DC_NOT_FOUND);
    return nullptr;
  }
  if (!gEglTried) Egl();
  return context;
}

EGLConfig FormatConfig(const DeviceContext& dc) {
  if (dc.pixelFormat < 1 || dc.pixelFormat > static_cast<int>(gFormats.size())) return nullptr;
  return gFormats[static_cast<std::size_t>(dc.pixelFormat - 1)];
}

Context* FindContext(HGLRC rc) {
  return gContexts.Find(rc);
}

void ReleaseCurrent() {
  const bool hadContext = gContexts.ReleaseCurrent();
  if (hadContext && gEgl != EGL_NO_DISPLAY) {
    eglMakeCurrent(gEgl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
}

template <class Function>
Function EglFunction(const char* name) {
  return reinterpret_cast<Function>(eglGetProcAddress(name));
}

void LoadCapabilities(Context& context) {
  x11::ContextCapabilities& caps = context.capabilities;
  auto getString = EglFunction<GetStringProc>("glGetString");
  if (getString == nullptr) return;
  x11::ParseGlVersion(reinterpret_cast<const char*>(getString(kGlVersion)), &caps.major,
                      &caps.minor);
  caps.extensions.clear();
  if (const unsigned char* list = getString(kGlExtensions)) {
    caps.extensions = reinterpret_cast<const char*>(list);
  } else if (caps.major >= 3) {
    auto getStringi = EglFunction<GetStringiProc>("glGetStringi");
    auto getIntegerv = EglFunction<GetIntegervProc>("glGetIntegerv");
    int count = 0;
    if (getIntegerv != nullptr) getIntegerv(kGlNumExtensions, &count);
    for (int i = 0; getStringi != nullptr && i < count; ++i) {
      if (const unsigned char* name = getStringi(kGlExtensions, static_cast<unsigned>(i))) {
        caps.extensions.append(" ").append(reinterpret_cast<const char*>(name));
      }
    }
  }
  context.capabilitiesKnown = true;
}

void OnFrameDone(void* data, wl_callback* callback, std::uint32_t) {
  auto* dc = static_cast<DeviceContext*>(data);
  wl_callback_destroy(callback);
  if (dc->frame == callback) dc->frame = nullptr;
}
const wl_callback_listener kFrameListener = {OnFrameDone};

}  // namespace

void ForgetDeviceContext(DeviceContext& dc) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gContexts.CurrentDC() != nullptr && LiveDeviceContext(gContexts.CurrentDC()) == &dc)
    ReleaseCurrent();
  if (dc.frame != nullptr) wl_callback_destroy(dc.frame);
  dc.frame = nullptr;
  if (dc.frameSurface != nullptr) wl_proxy_wrapper_destroy(dc.frameSurface);
  dc.frameSurface = nullptr;
  if (dc.frameQueue != nullptr) wl_event_queue_destroy(dc.frameQueue);
  dc.frameQueue = nullptr;
  if (dc.eglSurface != nullptr && gEgl != EGL_NO_DISPLAY) eglDestroySurface(gEgl, dc.eglSurface);
  dc.eglSurface = nullptr;
  if (dc.eglWindow != nullptr) wl_egl_window_destroy(static_cast<wl_egl_window*>(dc.eglWindow));
  dc.eglWindow = nullptr;
}

void ResizeDeviceContext(DeviceContext& dc) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (dc.eglWindow != nullptr) {
    wl_egl_window_resize(static_cast<wl_egl_window*>(dc.eglWindow), std::max(dc.width, 1),
                         std::max(dc.height, 1), 0, 0);
  }
}

int WaylandBackend::ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (UsableDeviceContext(dc) == nullptr) return 0;
  if (!wgl::CheckDescriptor(pfd)) return 0;
  // EGL window surfaces are always double-buffered and never stereo. Without alpha asked for,
  // only configs without alpha are weighed where any fits: the compositor would blend a
  // window's alpha with what lies beneath (the surfaces are marked opaque too).
  std::vector<x11::FormatTraits> traits;
  std::vector<int> numbers;
  for (int pass = 0; pass < 2 && numbers.empty(); ++pass) {
    traits.clear();
    for (std::size_t i = 0; i < gFormats.size(); ++i) {
      const EGLConfig config = gFormats[i];
      x11::FormatTraits format;
      format.doubleBuffer = true;
      format.stereo = false;
      format.colorBits = Attribute(config, EGL_RED_SIZE) + Attribute(config, EGL_GREEN_SIZE) +
                         Attribute(config, EGL_BLUE_SIZE);
      format.alphaBits = Attribute(config, EGL_ALPHA_SIZE);
      format.depthBits = Attribute(config, EGL_DEPTH_SIZE);
      format.stencilBits = Attribute(config, EGL_STENCIL_SIZE);
      format.sampleBuffers = Attribute(config, EGL_SAMPLE_BUFFERS);
      format.caveat = Attribute(config, EGL_CONFIG_CAVEAT) != EGL_NONE;
      const bool light = pass == 1 || pfd->cAlphaBits != 0 || format.alphaBits == 0;
      if (!light || !x11::FormatFits(format, *pfd)) continue;
      traits.push_back(format);
      numbers.push_back(static_cast<int>(i) + 1);
    }
  }
  const int best = x11::ChooseFormat(traits, *pfd);
  if (best == 0) {
    ::SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return 0;
  }
  return numbers[static_cast<std::size_t>(best - 1)];
}

BOOL WaylandBackend::SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
  std::lock_guard<std::mutex> lock(gMutex);
  DeviceContext* context = UsableDeviceContext(dc);
  if (context == nullptr) return FALSE;
  if (!wgl::CheckFormatToSet(format, static_cast<int>(gFormats.size()), context->pixelFormat)) {
    return FALSE;
  }
  if (context->pixelFormat == format) return TRUE;
  auto* window = wl_egl_window_create(context->surface, std::max(context->width, 1),
                                      std::max(context->height, 1));
  if (window == nullptr) {
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  EGLSurface surface = eglCreatePlatformWindowSurface(
      gEgl, gFormats[static_cast<std::size_t>(format - 1)], window, nullptr);
  if (surface == EGL_NO_SURFACE) {
    FailWithEglError();
    wl_egl_window_destroy(window);
    return FALSE;
  }
  wl_display* display = Connection();
  context->eglWindow = window;
  context->eglSurface = surface;
  context->frameQueue = wl_display_create_queue(display);
  context->frameSurface = static_cast<wl_surface*>(wl_proxy_create_wrapper(context->surface));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(context->frameSurface), context->frameQueue);
  context->pixelFormat = format;
  return TRUE;
}

BOOL WaylandBackend::SwapBuffers(HDC dc) {
  DeviceContext* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    context = UsableDeviceContext(dc);
    if (context == nullptr) return FALSE;
    if (context->pixelFormat == 0 || context->eglSurface == nullptr) {
      ::SetLastError(ERROR_INVALID_PIXEL_FORMAT);
      return FALSE;
    }
  }
  if (context->swapInterval > 0 && context->frame != nullptr) {
    DispatchQueueUntil(
        context->frameQueue, [context] { return context->frame == nullptr; }, kFrameWaitMs);
  }
  // A callback that did not come in time would answer for a later frame: a fresh one is asked.
  if (context->frame != nullptr) {
    wl_callback_destroy(context->frame);
    context->frame = nullptr;
  }
  if (context->swapInterval > 0 && context->frameSurface != nullptr) {
    context->frame = wl_surface_frame(context->frameSurface);
    wl_callback_add_listener(context->frame, &kFrameListener, context);
  }
  if (eglSwapBuffers(gEgl, context->eglSurface) != EGL_TRUE) {
    FailWithEglError();
    return FALSE;
  }
  return TRUE;
}

HGLRC WaylandBackend::wglCreateContext(HDC dc) {
  std::lock_guard<std::mutex> lock(gMutex);
  DeviceContext* target = UsableDeviceContext(dc);
  if (target == nullptr) return nullptr;
  EGLConfig config = FormatConfig(*target);
  if (config == nullptr) {
    ::SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return nullptr;
  }
  // Desktop OpenGL with the compatibility profile: the binding's chain loads 1.0 to 3.0.
  eglBindAPI(EGL_OPENGL_API);
  const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  EGLContext egl = eglCreateContext(gEgl, config, EGL_NO_CONTEXT, attributes);
  if (egl == EGL_NO_CONTEXT) {
    FailWithEglError();
    return nullptr;
  }
  auto context = std::make_unique<Context>();
  context->egl = egl;
  context->config = config;
  return gContexts.Add(std::move(context));
}

BOOL WaylandBackend::wglMakeCurrent(HDC dc, HGLRC rc) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto fail = [](DWORD error) {
    ReleaseCurrent();
    ::SetLastError(error);
    return FALSE;
  };
  if (rc == nullptr) {
    ReleaseCurrent();
    return TRUE;
  }
  Context* context = FindContext(rc);
  DeviceContext* target = LiveDeviceContext(dc);
  if (context == nullptr || target == nullptr) return fail(ERROR_INVALID_HANDLE);
  if (Egl() == EGL_NO_DISPLAY) {
    // After a lost connection the pair already current stays so: the program's shut-down can
    // still run its last handlers with its context.
    if (ConnectionLost() && rc == gContexts.CurrentContext() && dc == gContexts.CurrentDC())
      return TRUE;
    return fail(ERROR_DC_NOT_FOUND);
  }
  if (wgl::CurrentInAnotherThread(*context)) return fail(ERROR_BUSY);
  if (FormatConfig(*target) != context->config || target->eglSurface == nullptr) {
    return fail(ERROR_INVALID_PIXEL_FORMAT);
  }
  eglBindAPI(EGL_OPENGL_API);
  if (eglMakeCurrent(gEgl, target->eglSurface, target->eglSurface, context->egl) != EGL_TRUE) {
    return fail(WindowsErrorForEglError(eglGetError()));
  }
  gContexts.SetCurrent(dc, rc, *context);
  // EGL's interval applies to the surface now current: 0, our pacing does the waiting.
  if (!target->eglIntervalZero) target->eglIntervalZero = eglSwapInterval(gEgl, 0) == EGL_TRUE;
  if (!context->capabilitiesKnown) LoadCapabilities(*context);
  return TRUE;
}

HGLRC WaylandBackend::wglGetCurrentContext() {
  return gContexts.CurrentContext();
}

HDC WaylandBackend::wglGetCurrentDC() {
  return gContexts.CurrentDC();
}

BOOL WaylandBackend::wglDeleteContext(HGLRC rc) {
  std::lock_guard<std::mutex> lock(gMutex);
  Context* context = FindContext(rc);
  if (!wgl::CheckContextToDelete(context)) return FALSE;
  if (gContexts.CurrentContext() == rc) ReleaseCurrent();
  if (gEgl != EGL_NO_DISPLAY) eglDestroyContext(gEgl, context->egl);
  gContexts.Erase(rc);
  return TRUE;
}

PROC WaylandBackend::wglGetProcAddress(LPCSTR name) {
  if (!wgl::CheckProcName(name)) return nullptr;
  std::lock_guard<std::mutex> lock(gMutex);
  Context* context = gContexts.Current();
  if (!wgl::CheckCurrentContext(context)) return nullptr;
  if (PROC own = wgl::SwapControlProc(name)) return own;
  return wgl::DriverProc(context->capabilities.Provides(x11::FeaturesOfGlCommand(name)),
                         [name] { return EglFunction<PROC>(name); });
}

BOOL WaylandBackend::wglSwapIntervalEXT(int interval) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!wgl::CheckCurrentContext(gContexts.Current()) || !wgl::CheckSwapInterval(interval)) {
    return FALSE;
  }
  DeviceContext* target = UsableDeviceContext(gContexts.CurrentDC());
  if (target == nullptr) return FALSE;
  // Our own pacing: setting the interval the surface already has costs nothing.
  target->swapInterval = interval;
  return TRUE;
}

int WaylandBackend::wglGetSwapIntervalEXT() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!wgl::CheckCurrentContext(gContexts.Current())) return 0;
  DeviceContext* target = LiveDeviceContext(gContexts.CurrentDC());
  return target != nullptr ? target->swapInterval : 0;
}

}  // namespace platform::wayland
