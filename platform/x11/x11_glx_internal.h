// Private to the X11 backend's kernel and WGL/GDI-over-GLX files: small pure helpers (kept here so
// tests can drive them with tables).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/windows_types.h"
#include "platform/x11/x11_backend.h"

namespace platform::x11 {

// TrappedXError's answer when the connection to the server has been lost.
constexpr int kXConnectionLost = -1;

// Drops what the WGL code keeps for a device context whose window is going away.
void ForgetDeviceContext(HDC dc);

// The Windows last-error code that stands for an X error code (or kXConnectionLost) raised by a
// GLX or Xlib call; glxErrorBase is the GLX extension's first error code on this display.
DWORD WindowsErrorForXError(int xError, int glxErrorBase);

// True when `name` is one of the space-separated words of `list` (nullptr counts as empty).
bool HasWord(const char* list, std::string_view name);

// The registry's features that provide a GL command (space-separated GL_VERSION_x_y and extension
// names), or nullptr for a name that is no GL command.
const char* FeaturesOfGlCommand(const char* name);
// The OpenGL 1.0 and 1.1 commands: those that the system's "opengl32.dll" exports itself.
bool IsOpenGl11Command(const char* name);
std::vector<std::string> OpenGl11Commands();

// "4.5 (Compatibility Profile) Mesa 22.3.6" -> 4, 5. False for text without a leading version.
bool ParseGlVersion(const char* text, int* major, int* minor);

// What one context offers: its version and its advertised extensions.
struct ContextCapabilities {
  int major = 0;
  int minor = 0;
  // Space-separated, as the driver lists them: a name is searched in it only when the version
  // does not answer, a few times in a context's life, which costs less than building a set of
  // several hundred names for each context.
  std::string extensions;

  // True when one of the features (as FeaturesOfGlCommand gives them) is met by this context;
  // the ARB_imaging commands count as part of every version from 1.2 on.
  bool Provides(const char* features) const;
};

// What ChoosePixelFormat weighs of one pixel format (colour bits without alpha, as Windows counts).
struct FormatTraits {
  bool doubleBuffer = false;
  bool stereo = false;
  int colorBits = 0;
  int alphaBits = 0;
  int depthBits = 0;
  int stencilBits = 0;
  int accumBits = 0;
  int auxBuffers = 0;
  int sampleBuffers = 0;
  bool caveat = false;  // slow or non-conformant
};

// Whether a format can answer the descriptor at all: double buffering and stereo as asked, enough
// colour bits.
bool FormatFits(const FormatTraits& format, const PIXELFORMATDESCRIPTOR& pfd);

// The best of the formats (all RGBA window formats for OpenGL) for a valid descriptor: the 1-based
// index, or 0 when none fits. Double buffering and stereo must be as asked (unless "don't care"),
// colour bits at least as asked; depth, stencil, alpha, accumulation and aux buffers as close to
// the request as there is, less being worse than more.
int ChooseFormat(const std::vector<FormatTraits>& formats, const PIXELFORMATDESCRIPTOR& pfd);

// One trait (or group of fields) of FormatTraits, for reading them one at a time.
enum class FormatTrait {
  kDoubleBuffer,
  kStereo,
  kColor,
  kAlpha,
  kDepth,
  kStencil,
  kAccum,
  kAux,
  kSampleBuffers,
  kCaveat
};
// Fills one trait of format `index` (0-based) into `traits`.
using FormatTraitReader =
    std::function<void(std::size_t index, FormatTrait trait, FormatTraits* traits)>;

// ChooseFormat's answer over `count` formats, reading only the traits that decide it: the
// criteria are weighed one at a time, each over the formats still tied for best, and whether a
// format fits is read only for those that would otherwise lead. For a driver whose every read is
// a search of its configs.
int ChooseFormatReading(std::size_t count, const FormatTraitReader& read,
                        const PIXELFORMATDESCRIPTOR& pfd);

// The GLX config ids of a screen's pixel formats, in format-number order. GLX's own chooser
// filters them unless `enumerateAll`, which reads every config of the screen instead (the
// fallback, and what a test compares the chooser's answer with).
std::vector<int> PixelFormatConfigIds(_XDisplay* display, int screen, bool enumerateAll);

// How wglSwapIntervalEXT reaches the driver, chosen from the GLX extension string that the
// server and driver advertise together (glXQueryExtensionsString).
enum class SwapControl { kNone, kExt, kMesa, kSgi };
SwapControl ChooseSwapControl(const char* glxExtensions);

}  // namespace platform::x11
