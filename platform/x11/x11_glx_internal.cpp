#include "platform/x11/x11_glx_internal.h"

#include <X11/X.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::x11 {
namespace {

namespace registry {
#include "platform/x11/gl_command_features.inc"
}  // namespace registry
using registry::kGlCommandFeatures;

// GLX's error codes, as offsets from the extension's error base (GLX protocol).
constexpr int kGlxBadContext = 0;
constexpr int kGlxBadContextState = 1;
constexpr int kGlxBadDrawable = 2;
constexpr int kGlxBadContextTag = 4;
constexpr int kGlxBadCurrentWindow = 5;
constexpr int kGlxBadFBConfig = 9;
constexpr int kGlxBadCurrentDrawable = 11;
constexpr int kGlxBadWindow = 12;
constexpr int kGlxErrorCount = 14;

// Calls a function for every word of a space-separated list until it returns true.
template <class F>
bool AnyWord(const char* list, F&& predicate) {
  if (list == nullptr) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    const auto start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const auto end = std::min(rest.find(' '), rest.size());
    if (predicate(rest.substr(0, end))) return true;
    rest.remove_prefix(end);
  }
  return false;
}

// "GL_VERSION_2_1" -> 2, 1.
bool ParseVersionFeature(std::string_view feature, int* major, int* minor) {
  constexpr std::string_view kPrefix = "GL_VERSION_";
  if (feature.substr(0, kPrefix.size()) != kPrefix) return false;
  feature.remove_prefix(kPrefix.size());
  if (feature.size() != 3 || feature[1] != '_') return false;
  if (feature[0] < '0' || feature[0] > '9' || feature[2] < '0' || feature[2] > '9') return false;
  *major = feature[0] - '0';
  *minor = feature[2] - '0';
  return true;
}

}  // namespace

DWORD WindowsErrorForXError(int xError, int glxErrorBase) {
  if (xError == 0) return ERROR_SUCCESS;
  if (xError == kXConnectionLost) return ERROR_DC_NOT_FOUND;
  if (glxErrorBase > 0 && xError >= glxErrorBase && xError < glxErrorBase + kGlxErrorCount) {
    switch (xError - glxErrorBase) {
      case kGlxBadContext:
      case kGlxBadContextState:
      case kGlxBadContextTag:
        return ERROR_INVALID_HANDLE;
      case kGlxBadDrawable:
      case kGlxBadCurrentWindow:
      case kGlxBadCurrentDrawable:
      case kGlxBadWindow:
        return ERROR_INVALID_WINDOW_HANDLE;
      case kGlxBadFBConfig:
        return ERROR_INVALID_PIXEL_FORMAT;
      default:
        return ERROR_INVALID_OPERATION;
    }
  }
  switch (xError) {
    case BadAlloc:
      return ERROR_NOT_ENOUGH_MEMORY;
    case BadWindow:
    case BadDrawable:
      return ERROR_INVALID_WINDOW_HANDLE;
    case BadMatch:  // a context and a drawable of different formats
      return ERROR_INVALID_PIXEL_FORMAT;
    case BadValue:
      return ERROR_INVALID_PARAMETER;
    case BadAccess:  // the context is current in another thread
      return ERROR_BUSY;
    default:
      return ERROR_INVALID_OPERATION;
  }
}

bool HasWord(const char* list, std::string_view name) {
  return AnyWord(list, [name](std::string_view word) { return word == name; });
}

const char* FeaturesOfGlCommand(const char* name) {
  if (name == nullptr) return nullptr;
  const auto* begin = std::begin(kGlCommandFeatures);
  const auto* end = std::end(kGlCommandFeatures);
  const auto* found = std::lower_bound(begin, end, name, [](const auto& entry, const char* key) {
    return std::strcmp(entry.name, key) < 0;
  });
  if (found == end || std::strcmp(found->name, name) != 0) return nullptr;
  return found->features;
}

bool IsOpenGl11Command(const char* name) {
  return AnyWord(FeaturesOfGlCommand(name), [](std::string_view feature) {
    return feature == "GL_VERSION_1_0" || feature == "GL_VERSION_1_1";
  });
}

std::vector<std::string> OpenGl11Commands() {
  std::vector<std::string> names;
  for (const auto& entry : kGlCommandFeatures) {
    if (IsOpenGl11Command(entry.name)) names.emplace_back(entry.name);
  }
  return names;
}

bool ParseGlVersion(const char* text, int* major, int* minor) {
  if (text == nullptr) return false;
  std::string_view rest(text);
  // OpenGL ES contexts put a prefix before the version.
  constexpr std::string_view kEsPrefix = "OpenGL ES ";
  if (rest.substr(0, kEsPrefix.size()) == kEsPrefix) rest.remove_prefix(kEsPrefix.size());
  auto readNumber = [&rest](int* value) {
    std::size_t digits = 0;
    int number = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 4) {
      number = number * 10 + (rest[digits] - '0');
      ++digits;
    }
    if (digits == 0) return false;
    rest.remove_prefix(digits);
    *value = number;
    return true;
  };
  int parsedMajor = 0;
  int parsedMinor = 0;
  if (!readNumber(&parsedMajor) || rest.empty() || rest.front() != '.') return false;
  rest.remove_prefix(1);
  if (!readNumber(&parsedMinor)) return false;
  *major = parsedMajor;
  *minor = parsedMinor;
  return true;
}

bool ContextCapabilities::Provides(const char* features) const {
  return AnyWord(features, [this](std::string_view feature) {
    int featureMajor = 0;
    int featureMinor = 0;
    if (ParseVersionFeature(feature, &featureMajor, &featureMinor)) {
      return major > featureMajor || (major == featureMajor && minor >= featureMinor);
    }
    // The imaging subset's commands are part of the 1.2 API: drivers hand them out with their
    // 1.2 entry points (Mesa's report GL_INVALID_OPERATION where the subset is absent), and the
    // extension string, not the entry points, says whether the subset is supported.
    if (feature == "GL_ARB_imaging" && (major > 1 || (major == 1 && minor >= 2))) return true;
    return HasWord(extensions.c_str(), feature);
  });
}

bool FormatFits(const FormatTraits& f, const PIXELFORMATDESCRIPTOR& pfd) {
  if ((pfd.dwFlags & PFD_DOUBLEBUFFER_DONTCARE) == 0 &&
      f.doubleBuffer != ((pfd.dwFlags & PFD_DOUBLEBUFFER) != 0)) {
    return false;
  }
  if ((pfd.dwFlags & PFD_STEREO_DONTCARE) == 0 && f.stereo != ((pfd.dwFlags & PFD_STEREO) != 0)) {
    return false;
  }
  return f.colorBits >= pfd.cColorBits;
}

namespace {

constexpr std::size_t kCriteria = 9;

bool DescriptorIsPossible(const PIXELFORMATDESCRIPTOR& pfd) {
  // None of our formats draws to bitmaps or through GDI, or uses a colour index.
  return pfd.iPixelType == PFD_TYPE_RGBA &&
         (pfd.dwFlags & (PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI)) == 0;
}

// How far a fitting format is from the request, criterion by criterion, most important first.
std::array<int, kCriteria> Score(const FormatTraits& f, const PIXELFORMATDESCRIPTOR& pfd) {
  auto distance = [](int have, int asked) {
    return have >= asked ? have - asked : 2 * (asked - have) + 256;
  };
  return {
      f.caveat ? 1 : 0,
      f.sampleBuffers,  // Windows never answers with a multisampled format here
      (pfd.dwFlags & PFD_DEPTH_DONTCARE) != 0 ? 0 : distance(f.depthBits, pfd.cDepthBits),
      distance(f.stencilBits, pfd.cStencilBits),
      f.colorBits - pfd.cColorBits,
      distance(f.alphaBits, pfd.cAlphaBits),
      distance(f.accumBits, pfd.cAccumBits),
      distance(f.auxBuffers, pfd.cAuxBuffers),
      f.stereo ? 1 : 0,
  };
}

// The trait each criterion of Score weighs.
constexpr std::array<FormatTrait, kCriteria> kCriterionTraits = {
    FormatTrait::kCaveat,  FormatTrait::kSampleBuffers, FormatTrait::kDepth,
    FormatTrait::kStencil, FormatTrait::kColor,         FormatTrait::kAlpha,
    FormatTrait::kAccum,   FormatTrait::kAux,           FormatTrait::kStereo};

}  // namespace

int ChooseFormat(const std::vector<FormatTraits>& formats, const PIXELFORMATDESCRIPTOR& pfd) {
  if (!DescriptorIsPossible(pfd)) return 0;
  int best = 0;
  std::array<int, kCriteria> bestScore{};
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (!FormatFits(formats[i], pfd)) continue;
    const std::array<int, kCriteria> score = Score(formats[i], pfd);
    if (best == 0 || score < bestScore) {
      best = static_cast<int>(i) + 1;
      bestScore = score;
    }
  }
  return best;
}

int ChooseFormatReading(std::size_t count, const FormatTraitReader& read,
                        const PIXELFORMATDESCRIPTOR& pfd) {
  if (!DescriptorIsPossible(pfd)) return 0;
  struct Known {
    FormatTraits traits;
    unsigned read = 0;  // bit per FormatTrait
    int fits = -1;      // unknown, no, yes
  };
  std::vector<Known> known(count);
  auto have = [&](std::size_t i, FormatTrait trait) {
    const unsigned bit = 1u << static_cast<unsigned>(trait);
    if ((known[i].read & bit) == 0) {
      read(i, trait, &known[i].traits);
      known[i].read |= bit;
    }
    return &known[i].traits;
  };
  auto fits = [&](std::size_t i) {
    if (known[i].fits < 0) {
      have(i, FormatTrait::kDoubleBuffer);
      have(i, FormatTrait::kStereo);
      known[i].fits = FormatFits(*have(i, FormatTrait::kColor), pfd) ? 1 : 0;
    }
    return known[i].fits == 1;
  };

  // The formats tied for best so far, in index order; not all of them need fit.
  std::vector<std::size_t> tied(count);
  for (std::size_t i = 0; i < count; ++i) tied[i] = i;
  for (std::size_t criterion = 0; criterion < kCriteria; ++criterion) {
    std::vector<std::pair<int, std::size_t>> values;
    values.reserve(tied.size());
    for (std::size_t i : tied) {
      values.emplace_back(Score(*have(i, kCriterionTraits[criterion]), pfd)[criterion], i);
    }
    std::stable_sort(values.begin(), values.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The best value that a fitting format has: a value that no fitting format has drops out.
    std::vector<std::size_t> next;
    for (std::size_t start = 0; start < values.size() && next.empty();) {
      std::size_t end = start;
      while (end < values.size() && values[end].first == values[start].first) ++end;
      bool anyFits = false;
      for (std::size_t k = start; k < end && !anyFits; ++k) anyFits = fits(values[k].second);
      if (anyFits) {
        for (std::size_t k = start; k < end; ++k) next.push_back(values[k].second);
      }
      start = end;
    }
    if (next.empty()) return 0;
    std::sort(next.begin(), next.end());
    tied = std::move(next);
  }
  for (std::size_t i : tied) {
    if (fits(i)) return static_cast<int>(i) + 1;
  }
  return 0;
}

SwapControl ChooseSwapControl(const char* glxExtensions) {
  // The per-drawable EXT form first: it is the one WGL_EXT_swap_control mirrors.
  if (HasWord(glxExtensions, "GLX_EXT_swap_control")) return SwapControl::kExt;
  if (HasWord(glxExtensions, "GLX_MESA_swap_control")) return SwapControl::kMesa;
  if (HasWord(glxExtensions, "GLX_SGI_swap_control")) return SwapControl::kSgi;
  return SwapControl::kNone;
}

}  // namespace platform::x11
