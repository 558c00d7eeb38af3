// WGL and the GDI pixel-format and swap calls over GLX, with Windows' contracts: handles that are
// checked, failures reported through the last-error code, and X errors turned into failed calls.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/wgl_checks.h"
#include "platform/wgl_contexts.h"
#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_glx_internal.h"
#include "platform/x11/x11_window_internal.h"

namespace platform::x11 {
namespace {

struct Context {
  GLXContext glx = nullptr;
  GLXFBConfig config = nullptr;
  int screen = 0;
  bool current = false;  // current in some thread
  std::thread::id thread;
  bool capabilitiesKnown = false;
  ContextCapabilities capabilities;
};

// Everything below is guarded by gMutex. GLX calls are made with it held: they never call back
// into this file (the X error handler only records).
std::mutex gMutex;
std::map<int, std::vector<GLXFBConfig>> gFormats;  // by screen
wgl::ContextTable<Context> gContexts;
std::map<HDC, int> gSwapIntervals;           // the interval each device context's drawable has
std::map<int, SwapControl> gSwapMechanisms;  // by screen
int gGlxErrorBase = -1;

int GlxErrorBase(Display* display) {
  if (gGlxErrorBase < 0) {
    int errorBase = 0;
    int eventBase = 0;
    gGlxErrorBase = glXQueryExtension(display, &errorBase, &eventBase) ? errorBase : 0;
  }
  return gGlxErrorBase;
}

void FailWithXError(Display* display, int xError) {
  ::SetLastError(xError != 0 ? WindowsErrorForXError(xError, GlxErrorBase(display))
                             : ERROR_INVALID_OPERATION);
}

int ConfigAttribute(Display* display, GLXFBConfig config, int attribute) {
  int value = 0;
  glXGetFBConfigAttrib(display, config, attribute, &value);
  return value;
}

constexpr int kDontCare = static_cast<int>(GLX_DONT_CARE);  // an unsigned all-ones

// GLX chooser attributes of the configs that are pixel formats: RGBA configs that render to a
// window and have an X visual (SetPixelFormat gives the window the visual of the one chosen), in
// the main plane as on Windows, where overlay and underlay planes are layers of a format, not
// formats. Every other attribute is left open (the chooser's defaults would drop stereo and
// transparent configs) unless narrowed by the arguments.
std::vector<int> FormatAttributes(int doubleBuffer, int stereo, int minimumBufferSize,
                                  std::initializer_list<int> more = {}) {
  std::vector<int> attributes = {GLX_X_RENDERABLE,
                                 True,
                                 GLX_DRAWABLE_TYPE,
                                 GLX_WINDOW_BIT,
                                 GLX_RENDER_TYPE,
                                 GLX_RGBA_BIT,
                                 GLX_LEVEL,
                                 0,
                                 GLX_DOUBLEBUFFER,
                                 doubleBuffer,
                                 GLX_STEREO,
                                 stereo,
                                 GLX_BUFFER_SIZE,
                                 minimumBufferSize,
                                 GLX_TRANSPARENT_TYPE,
                                 kDontCare,
                                 GLX_X_VISUAL_TYPE,
                                 kDontCare};
  attributes.insert(attributes.end(), more);
  if (std::find(more.begin(), more.end(), GLX_CONFIG_CAVEAT) == more.end()) {
    attributes.insert(attributes.end(), {GLX_CONFIG_CAVEAT, kDontCare});
  }
  attributes.push_back(None);
  return attributes;
}

// A set of configs as a sorted vector: built once from the chooser's answer and then only
// searched, which costs a fraction of a node-based set's allocations.
using ConfigSet = std::vector<GLXFBConfig>;

bool Contains(const ConfigSet& set, GLXFBConfig config) {
  return std::binary_search(set.begin(), set.end(), config, std::less<>());
}

// The configs the chooser finds for `attributes`, or nullopt when it finds none.
std::optional<ConfigSet> ChosenConfigs(Display* display, int screen,
                                       const std::vector<int>& attributes) {
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes.data(), &count);
  std::optional<ConfigSet> chosen;
  if (configs != nullptr && count > 0) {
    chosen.emplace(configs, configs + count);
    std::sort(chosen->begin(), chosen->end(), std::less<>());
  }
  if (configs != nullptr) XFree(static_cast<void*>(configs));
  return chosen;
}

bool IsFormat(Display* display, GLXFBConfig config) {
  return ConfigAttribute(display, config, GLX_VISUAL_ID) != 0 &&
         ConfigAttribute(display, config, GLX_X_RENDERABLE) != 0 &&
         (ConfigAttribute(display, config, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) != 0 &&
         (ConfigAttribute(display, config, GLX_RENDER_TYPE) & GLX_RGBA_BIT) != 0 &&
         ConfigAttribute(display, config, GLX_LEVEL) == 0;
}

// The pixel formats of a screen, in the order glXGetFBConfigs lists the screen's configs (Mesa:
// the server's order, by config id). Keeping that order means a format number names the same
// config on every call, and ties in ChooseFormat fall the same way on every path.
// Which configs are formats: Mesa answers every attribute query by searching the screen's whole
// list of configs (hundreds under Xvfb), so reading each config's attributes is slow. One call of
// GLX's chooser answers it instead; with enumerateAll (and where the chooser finds nothing) each
// config's attributes are read.
std::vector<GLXFBConfig> WindowConfigs(Display* display, int screen, bool enumerateAll) {
  std::optional<ConfigSet> chosen;
  if (!enumerateAll) {
    chosen = ChosenConfigs(display, screen, FormatAttributes(kDontCare, kDontCare, 0));
  }
  std::vector<GLXFBConfig> formats;
  int count = 0;
  GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
  for (int i = 0; configs != nullptr && i < count; ++i) {
    if (chosen ? Contains(*chosen, configs[i]) : IsFormat(display, configs[i])) {
      formats.push_back(configs[i]);
    }
  }
  if (configs != nullptr) XFree(static_cast<void*>(configs));
  return formats;
}

const std::vector<GLXFBConfig>& FormatsOf(Display* display, const DeviceContext& dc) {
  auto found = gFormats.find(dc.screen);
  if (found != gFormats.end()) return found->second;
  return gFormats.emplace(dc.screen, WindowConfigs(display, dc.screen, false)).first->second;
}

GLXFBConfig FormatConfig(Display* display, const DeviceContext& dc) {
  const auto& formats = FormatsOf(display, dc);
  if (dc.pixelFormat < 1 || dc.pixelFormat > static_cast<int>(formats.size())) return nullptr;
  return formats[dc.pixelFormat - 1];
}

// Reads one trait of a config into `traits`.
void ReadTrait(Display* display, GLXFBConfig config, FormatTrait trait, FormatTraits* traits) {
  auto attribute = [&](int name) { return ConfigAttribute(display, config, name); };
  switch (trait) {
    case FormatTrait::kDoubleBuffer:
      traits->doubleBuffer = attribute(GLX_DOUBLEBUFFER) != 0;
      break;
    case FormatTrait::kStereo:
      traits->stereo = attribute(GLX_STEREO) != 0;
      break;
    case FormatTrait::kColor:
      traits->colorBits =
          attribute(GLX_RED_SIZE) + attribute(GLX_GREEN_SIZE) + attribute(GLX_BLUE_SIZE);
      break;
    case FormatTrait::kAlpha:
      traits->alphaBits = attribute(GLX_ALPHA_SIZE);
      break;
    case FormatTrait::kDepth:
      traits->depthBits = attribute(GLX_DEPTH_SIZE);
      break;
    case FormatTrait::kStencil:
      traits->stencilBits = attribute(GLX_STENCIL_SIZE);
      break;
    case FormatTrait::kAccum:
      traits->accumBits = attribute(GLX_ACCUM_RED_SIZE) + attribute(GLX_ACCUM_GREEN_SIZE) +
                          attribute(GLX_ACCUM_BLUE_SIZE) + attribute(GLX_ACCUM_ALPHA_SIZE);
      break;
    case FormatTrait::kAux:
      traits->auxBuffers = attribute(GLX_AUX_BUFFERS);
      break;
    case FormatTrait::kSampleBuffers:
      traits->sampleBuffers = attribute(GLX_SAMPLE_BUFFERS);
      break;
    case FormatTrait::kCaveat: {
      const int caveat = attribute(GLX_CONFIG_CAVEAT);
      traits->caveat = caveat != GLX_NONE && caveat != 0;
      break;
    }
  }
}

Context* FindContext(HGLRC rc) {
  return gContexts.Find(rc);
}

// Leaves no context current in this thread.
void ReleaseCurrent(Display* display) {
  const bool hadContext = gContexts.ReleaseCurrent();
  if (display != nullptr && hadContext) {
    TrapXErrors([display] { glXMakeCurrent(display, None, nullptr); });
  }
}

// GLX 1.4's own lookup: the ARB name is a wrapper around it.
template <class Function>
Function GlxFunction(const char* name) {
  return reinterpret_cast<Function>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

// Reads the version and extensions of the context current in this thread.
void LoadCapabilities(Context& context) {
  ContextCapabilities& caps = context.capabilities;
  ParseGlVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)), &caps.major, &caps.minor);
  caps.extensions.clear();
  if (const GLubyte* list = glGetString(GL_EXTENSIONS)) {
    caps.extensions = reinterpret_cast<const char*>(list);
  } else if (caps.major >= 3) {
    // Core contexts list their extensions one by one.
    auto getStringi = GlxFunction<PFNGLGETSTRINGIPROC>("glGetStringi");
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; getStringi != nullptr && i < count; ++i) {
      if (const GLubyte* name = getStringi(GL_EXTENSIONS, static_cast<GLuint>(i))) {
        caps.extensions.append(" ").append(reinterpret_cast<const char*>(name));
      }
    }
  }
  context.capabilitiesKnown = true;
}

SwapControl SwapMechanism(Display* display, int screen) {
  auto found = gSwapMechanisms.find(screen);
  if (found != gSwapMechanisms.end()) return found->second;
  const SwapControl mechanism = ChooseSwapControl(glXQueryExtensionsString(display, screen));
  gSwapMechanisms.emplace(screen, mechanism);
  return mechanism;
}

// The live device context and the display, or nullptr with the last-error code set.
DeviceContext* UsableDeviceContext(HDC dc, Display** display) {
  DeviceContext* context = LiveDeviceContext(dc);
  if (context == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  *display = Connection();
  if (*display == nullptr) {
    ::SetLastError(ERROR_DC_NOT_FOUND);
    return nullptr;
  }
  return context;
}

}  // namespace

std::vector<int> PixelFormatConfigIds(Display* display, int screen, bool enumerateAll) {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<int> ids;
  for (GLXFBConfig config : WindowConfigs(display, screen, enumerateAll))
    ids.push_back(ConfigAttribute(display, config, GLX_FBCONFIG_ID));
  return ids;
}

void ForgetDeviceContext(HDC dc) {
  std::lock_guard<std::mutex> lock(gMutex);
  gSwapIntervals.erase(dc);
}

int X11Backend::ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
  std::lock_guard<std::mutex> lock(gMutex);
  Display* display = nullptr;
  DeviceContext* context = UsableDeviceContext(dc, &display);
  if (context == nullptr) return 0;
  if (!wgl::CheckDescriptor(pfd)) return 0;
  // A format can fit only if it has the buffering and stereo asked for and at least the colour
  // bits asked for, so GLX's chooser is asked for those formats first instead of reading every
  // format. The best fit is then searched in three tiers, each stopping the search when it finds
  // one:
  //   1. fitting formats without a caveat and without multisampling (if any such format fits,
  //      the best fit is one of them);
  //   2. fitting formats without a caveat;
  //   3. all fitting formats.
  // Each tier goes through the formats in format order, so ties fall as they would over all
  // formats, and reads only the traits that decide; a trait the chooser already fixed for the
  // whole tier is filled in without reading it.
  const bool anyBuffering = (pfd->dwFlags & PFD_DOUBLEBUFFER_DONTCARE) != 0;
  const bool anyStereo = (pfd->dwFlags & PFD_STEREO_DONTCARE) != 0;
  const bool doubleBuffer = (pfd->dwFlags & PFD_DOUBLEBUFFER) != 0;
  const bool stereo = (pfd->dwFlags & PFD_STEREO) != 0;
  auto chosen = [&](std::initializer_list<int> more) {
    auto found = ChosenConfigs(
        display, context->screen,
        FormatAttributes(anyBuffering ? kDontCare : (doubleBuffer ? True : False),
                         anyStereo ? kDontCare : (stereo ? True : False), pfd->cColorBits, more));
    return found ? std::move(*found) : ConfigSet();
  };
  const ConfigSet plain = chosen({GLX_CONFIG_CAVEAT, GLX_NONE});
  const ConfigSet multisampled = chosen({GLX_SAMPLE_BUFFERS, 1});
  ConfigSet fitting;  // with a caveat too: asked only when needed
  const std::vector<GLXFBConfig>& formats = FormatsOf(display, *context);

  enum class Tier { kPlainSingleSampled, kPlain, kAll };
  for (Tier tier : {Tier::kPlainSingleSampled, Tier::kPlain, Tier::kAll}) {
    // Where the chooser finds nothing at all, every format is weighed, its traits read.
    if (tier == Tier::kAll) fitting = chosen({});
    const bool readAll = tier == Tier::kAll && fitting.empty();
    const ConfigSet& candidates = tier == Tier::kAll ? fitting : plain;
    std::vector<int> numbers;
    for (std::size_t i = 0; i < formats.size(); ++i) {
      const GLXFBConfig config = formats[i];
      if (!readAll && !Contains(candidates, config)) continue;
      if (tier == Tier::kPlainSingleSampled && Contains(multisampled, config)) continue;
      numbers.push_back(static_cast<int>(i) + 1);
    }
    const int best = ChooseFormatReading(
        numbers.size(),
        [&](std::size_t index, FormatTrait trait, FormatTraits* traits) {
          // What the chooser already answered for these formats is not read again.
          if (trait == FormatTrait::kDoubleBuffer && !anyBuffering && !readAll) {
            traits->doubleBuffer = doubleBuffer;
          } else if (trait == FormatTrait::kStereo && !anyStereo && !readAll) {
            traits->stereo = stereo;
          } else if (trait == FormatTrait::kCaveat && tier != Tier::kAll) {
            traits->caveat = false;
          } else if (trait == FormatTrait::kSampleBuffers && tier == Tier::kPlainSingleSampled) {
            traits->sampleBuffers = 0;
          } else {
            ReadTrait(display, formats[numbers[index] - 1], trait, traits);
          }
        },
        *pfd);
    if (best != 0) return numbers[best - 1];
  }
  ::SetLastError(ERROR_INVALID_PIXEL_FORMAT);
  return 0;
}

BOOL X11Backend::SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
  std::lock_guard<std::mutex> lock(gMutex);
  Display* display = nullptr;
  DeviceContext* context = UsableDeviceContext(dc, &display);
  if (context == nullptr) return FALSE;
  const int count = static_cast<int>(FormatsOf(display, *context).size());
  if (!wgl::CheckFormatToSet(format, count, context->pixelFormat)) return FALSE;
  if (context->pixelFormat == 0) {
    // The window takes the format's visual, as a Windows window takes its pixel format: before
    // it is shown, the usual case, nobody sees the exchange of native windows.
    GLXFBConfig config = FormatsOf(display, *context)[format - 1];
    if (static_cast<unsigned long>(ConfigAttribute(display, config, GLX_VISUAL_ID)) !=
        context->visualId) {
      XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
      const bool replaced = visual != nullptr && ReplaceNativeWindow(*context, *visual);
      if (visual != nullptr) XFree(visual);
      if (!replaced) {
        ::SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
      }
      gSwapIntervals.erase(dc);
    }
  }
  context->pixelFormat = format;
  return TRUE;
}

BOOL X11Backend::SwapBuffers(HDC dc) {
  Display* display = nullptr;
  DeviceContext* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    context = UsableDeviceContext(dc, &display);
    if (context == nullptr) return FALSE;
    if (context->pixelFormat == 0) {
      ::SetLastError(ERROR_INVALID_PIXEL_FORMAT);
      return FALSE;
    }
  }
  // Once per frame: no round trip to the server here, so an X error of the swap (a window that
  // has just gone) reaches the handler later and is dropped there instead of failing this call.
  glXSwapBuffers(display, context->window);
  return TRUE;
}

HGLRC X11Backend::wglCreateContext(HDC dc) {
  std::lock_guard<std::mutex> lock(gMutex);
  Display* display = nullptr;
  DeviceContext* target = UsableDeviceContext(dc, &display);
  if (target == nullptr) return nullptr;
  GLXFBConfig config = FormatConfig(display, *target);
  if (config == nullptr) {
    ::SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return nullptr;
  }
  GLXContext glx = nullptr;
  const int error = TrapXErrors(
      [&] { glx = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True); });
  if (glx == nullptr || error != 0) {
    if (glx != nullptr) TrapXErrors([&] { glXDestroyContext(display, glx); });
    FailWithXError(display, error);
    return nullptr;
  }
  auto context = std::make_unique<Context>();
  context->glx = glx;
  context->config = config;
  context->screen = target->screen;
  return gContexts.Add(std::move(context));
}

BOOL X11Backend::wglMakeCurrent(HDC dc, HGLRC rc) {
  std::lock_guard<std::mutex> lock(gMutex);
  Display* display = Connection();
  // As on Windows, a failed make-current leaves the thread without a current context.
  auto fail = [display](DWORD error) {
    ReleaseCurrent(display);
    ::SetLastError(error);
    return FALSE;
  };
  if (rc == nullptr) {
    // Releasing ignores the device context, as on Windows.
    ReleaseCurrent(display);
    return TRUE;
  }
  Context* context = FindContext(rc);
  DeviceContext* target = LiveDeviceContext(dc);
  if (context == nullptr || target == nullptr) return fail(ERROR_INVALID_HANDLE);
  if (display == nullptr) {
    // After a lost connection the pair already current stays so, which needs no server: the
    // program's shut-down can still run its last handlers with its context.
    if (ConnectionLost() && rc == gContexts.CurrentContext() && dc == gContexts.CurrentDC())
      return TRUE;
    return fail(ERROR_DC_NOT_FOUND);
  }
  if (wgl::CurrentInAnotherThread(*context)) return fail(ERROR_BUSY);
  // A context draws only to windows of the pixel format it was made for.
  if (target->screen != context->screen || FormatConfig(display, *target) != context->config) {
    return fail(ERROR_INVALID_PIXEL_FORMAT);
  }
  Bool made = False;
  const int error = TrapXErrors([&] {
    made = glXMakeCurrent(display, static_cast<GLXDrawable>(target->window), context->glx);
  });
  if (!made || error != 0) {
    return fail(error != 0 ? WindowsErrorForXError(error, GlxErrorBase(display))
                           : ERROR_INVALID_OPERATION);
  }
  gContexts.SetCurrent(dc, rc, *context);
  if (!context->capabilitiesKnown) LoadCapabilities(*context);
  return TRUE;
}

HGLRC X11Backend::wglGetCurrentContext() {
  return gContexts.CurrentContext();
}

HDC X11Backend::wglGetCurrentDC() {
  return gContexts.CurrentDC();
}

BOOL X11Backend::wglDeleteContext(HGLRC rc) {
  std::lock_guard<std::mutex> lock(gMutex);
  Context* context = FindContext(rc);
  if (!wgl::CheckContextToDelete(context)) return FALSE;
  Display* display = Connection();
  if (gContexts.CurrentContext() == rc) ReleaseCurrent(display);
  if (display != nullptr) {
    GLXContext glx = context->glx;
    TrapXErrors([&] { glXDestroyContext(display, glx); });
  }
  gContexts.Erase(rc);
  return TRUE;
}

PROC X11Backend::wglGetProcAddress(LPCSTR name) {
  if (!wgl::CheckProcName(name)) return nullptr;
  std::lock_guard<std::mutex> lock(gMutex);
  Context* context = gContexts.Current();
  if (!wgl::CheckCurrentContext(context)) return nullptr;
  if (PROC own = wgl::SwapControlProc(name)) return own;
  return wgl::DriverProc(context->capabilities.Provides(FeaturesOfGlCommand(name)),
                         [name] { return GlxFunction<PROC>(name); });
}

BOOL X11Backend::wglSwapIntervalEXT(int interval) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!wgl::CheckCurrentContext(gContexts.Current()) || !wgl::CheckSwapInterval(interval)) {
    return FALSE;
  }
  Display* display = nullptr;
  DeviceContext* target = UsableDeviceContext(gContexts.CurrentDC(), &display);
  if (target == nullptr) return FALSE;
  // The control applies its interval in every frame: the one the drawable already has costs
  // nothing, so only a change reaches the driver and waits for the server's verdict.
  auto known = gSwapIntervals.find(gContexts.CurrentDC());
  if (known != gSwapIntervals.end() && known->second == interval) return TRUE;
  int error = 0;
  bool applied = false;
  switch (SwapMechanism(display, target->screen)) {
    case SwapControl::kExt:
      if (auto swapInterval = GlxFunction<PFNGLXSWAPINTERVALEXTPROC>("glXSwapIntervalEXT")) {
        error = TrapXErrors([&] { swapInterval(display, target->window, interval); });
        applied = error == 0;
      }
      break;
    case SwapControl::kMesa:
      if (auto swapInterval = GlxFunction<PFNGLXSWAPINTERVALMESAPROC>("glXSwapIntervalMESA")) {
        int status = -1;
        error = TrapXErrors([&] { status = swapInterval(static_cast<unsigned>(interval)); });
        applied = status == 0 && error == 0;
      }
      break;
    case SwapControl::kSgi:
      // The SGI form cannot switch synchronisation off.
      if (interval == 0) break;
      if (auto swapInterval = GlxFunction<PFNGLXSWAPINTERVALSGIPROC>("glXSwapIntervalSGI")) {
        int status = -1;
        error = TrapXErrors([&] { status = swapInterval(interval); });
        applied = status == 0 && error == 0;
      }
      break;
    case SwapControl::kNone:
      break;
  }
  if (!applied) {
    if (error != 0) {
      FailWithXError(display, error);
    } else {
      ::SetLastError(ERROR_NOT_SUPPORTED);
    }
    return FALSE;
  }
  gSwapIntervals[gContexts.CurrentDC()] = interval;
  return TRUE;
}

int X11Backend::wglGetSwapIntervalEXT() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!wgl::CheckCurrentContext(gContexts.Current())) return 0;
  auto applied = gSwapIntervals.find(gContexts.CurrentDC());
  if (applied != gSwapIntervals.end()) return applied->second;
  Display* display = nullptr;
  DeviceContext* target = UsableDeviceContext(gContexts.CurrentDC(), &display);
  if (target == nullptr) return 0;
  // Nothing applied yet: what the driver does by default.
  switch (SwapMechanism(display, target->screen)) {
    case SwapControl::kExt: {
      unsigned int value = 0;
      TrapXErrors(
          [&] { glXQueryDrawable(display, target->window, GLX_SWAP_INTERVAL_EXT, &value); });
      return static_cast<int>(value);
    }
    case SwapControl::kMesa:
      if (auto getInterval = GlxFunction<PFNGLXGETSWAPINTERVALMESAPROC>("glXGetSwapIntervalMESA")) {
        return getInterval();
      }
      return 1;
    case SwapControl::kSgi:
      return 1;  // the SGI extension's documented default
    case SwapControl::kNone:
      break;
  }
  // Without any swap control, swaps do not wait for the vertical retrace.
  return 0;
}

}  // namespace platform::x11
