// The pure decisions behind the WGL layer: swap-control choice, version parsing, whether a context
// provides a command, pixel-format choice and the mapping of X errors.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/x11_glx_internal.h"

namespace platform::x11 {
namespace {

// Each row pairs an extensions string with the expected choice. The rows fix a precedence that
// ignores where a word sits in the string: EXT beats MESA beats SGI, so "SGI MESA EXT" gives kExt
// and "MESA SGI" gives kMesa. Matching is by whole space-separated word, so
// "GLX_EXT_swap_control_tear" alone gives kNone, while surrounding spaces are tolerated. A null or
// empty string gives kNone.
TEST(SwapControlChoice, FollowsTheAdvertisedExtensions) {
  struct Case {
    const char* extensions;
    SwapControl expected;
  };
  const Case cases[] = {
      {nullptr, SwapControl::kNone},
      {"", SwapControl::kNone},
      // What Xvfb with Mesa advertises: no swap control at all.
      {"GLX_ARB_create_context GLX_EXT_visual_info GLX_MESA_query_renderer "
       "GLX_SGI_make_current_read",
       SwapControl::kNone},
      {"GLX_SGI_swap_control", SwapControl::kSgi},
      {"GLX_MESA_swap_control GLX_SGI_swap_control", SwapControl::kMesa},
      {"GLX_SGI_swap_control GLX_MESA_swap_control GLX_EXT_swap_control", SwapControl::kExt},
      {"GLX_EXT_swap_control_tear GLX_SGI_swap_control", SwapControl::kSgi},
      // Whole words only: a longer name that starts like one does not count.
      {"GLX_EXT_swap_control_tear", SwapControl::kNone},
      {"GLX_MESA_swap_controlX XGLX_EXT_swap_control", SwapControl::kNone},
      {"  GLX_EXT_swap_control  ", SwapControl::kExt},
  };
  // A null char* must not be streamed into the failure message, so "(null)" is printed in its
  // place.
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseSwapControl(c.extensions), c.expected)
        << (c.extensions != nullptr ? c.extensions : "(null)");
  }
}

// A version is a major number, a dot and a minor number, read after an optional "OpenGL ES "
// prefix. Anything after the minor is ignored, so "2.1.2 NVIDIA 304" reads 2.1, and "4.10" reads
// minor 10, not 1. A text without both numbers around a dot, such as "4.", ".5" or "Mesa 22.3",
// fails.
TEST(GlVersionParsing, ReadsMajorAndMinor) {
  struct Case {
    const char* text;
    bool ok;
    int major;
    int minor;
  };
  const Case cases[] = {
      {"4.5 (Compatibility Profile) Mesa 22.3.6", true, 4, 5},
      {"3.0 Mesa 10.0", true, 3, 0},
      {"1.1", true, 1, 1},
      {"2.1.2 NVIDIA 304", true, 2, 1},
      {"4.10 vendor", true, 4, 10},
      {"OpenGL ES 3.2 Mesa 22.3.6", true, 3, 2},
      {"", false, -1, -1},
      {nullptr, false, -1, -1},
      {"Mesa 22.3", false, -1, -1},
      {"4", false, -1, -1},
      {"4.", false, -1, -1},
      {".5", false, -1, -1},
  };
  for (const Case& c : cases) {
    // Both outputs start at -1 and the failing rows expect -1, so a failed parse must leave both
    // untouched.
    int major = -1;
    int minor = -1;
    EXPECT_EQ(ParseGlVersion(c.text, &major, &minor), c.ok) << (c.text ? c.text : "(null)");
    EXPECT_EQ(major, c.major) << (c.text ? c.text : "(null)");
    EXPECT_EQ(minor, c.minor) << (c.text ? c.text : "(null)");
  }
}

TEST(ContextProvides, ByVersionOrByAdvertisedExtension) {
  ContextCapabilities gl21;
  gl21.major = 2;
  gl21.minor = 1;
  // A space-separated list, matched by whole word: "GL_EXT_direct_state_access_plus" does not
  // match.
  gl21.extensions = "GL_ARB_vertex_array_object GL_EXT_direct_state_access";
  ContextCapabilities gl45;
  gl45.major = 4;
  gl45.minor = 5;
  struct Case {
    const char* features;
    bool by21;
    bool by45;
  };
  const Case cases[] = {
      {"GL_VERSION_1_0", true, true},
      {"GL_VERSION_2_1", true, true},
      {"GL_VERSION_3_0 GL_ARB_vertex_array_object", true, true},
      {"GL_VERSION_3_0 GL_ARB_framebuffer_object", false, true},
      {"GL_VERSION_4_3 GL_ARB_clear_buffer_object", false, true},
      {"GL_VERSION_4_6", false, false},
      {"GL_EXT_direct_state_access GL_NV_path_rendering", true, false},
      {"GL_EXT_direct_state_access_plus", false, false},
      {"", false, false},
      {nullptr, false, false},  // a name that is no GL command
  };
  for (const Case& c : cases) {
    const char* shown = c.features != nullptr ? c.features : "(null)";
    EXPECT_EQ(gl21.Provides(c.features), c.by21) << shown;
    EXPECT_EQ(gl45.Provides(c.features), c.by45) << shown;
  }
}

// GL_ARB_imaging is provided by version alone from 1.2 on. At 1.1 it is provided only when
// advertised.
TEST(ContextProvides, TheImagingSubsetFromVersion12On) {
  struct Case {
    int major;
    int minor;
    bool advertised;
    bool provided;
  };
  const Case cases[] = {
      {1, 1, false, false}, {1, 1, true, true},  {1, 2, false, true},
      {2, 0, false, true},  {4, 5, false, true},
  };
  for (const Case& c : cases) {
    ContextCapabilities caps;
    caps.major = c.major;
    caps.minor = c.minor;
    // Extensions are set only for the advertised rows, so the 1.1 rows differ by this alone.
    if (c.advertised) caps.extensions = "GL_ARB_imaging";
    EXPECT_EQ(caps.Provides("GL_ARB_imaging"), c.provided)
        << c.major << "." << c.minor << (c.advertised ? " with" : " without") << " the extension";
    // Only the imaging subset is tied to a version this way.
    EXPECT_EQ(caps.Provides("GL_ARB_clear_buffer_object"), false);
  }
}

// The registry's 1.1 list holds 336 names, exactly those of the 1.0 and 1.1 blocks. Later GL
// commands, wgl names, unknown names, an empty name and null are all outside it.
TEST(GlCommandRegistry, OpenGl11IsExactlyTheVersion10And11Blocks) {
  const std::vector<std::string> names = OpenGl11Commands();
  EXPECT_EQ(names.size(), 336u);
  struct Case {
    const char* name;
    bool in11;
  };
  const Case cases[] = {
      {"glAccum", true},
      {"glClear", true},
      {"glBindTexture", true},
      {"glVertex2f", true},
      {"glTexImage3D", false},
      {"glCreateShader", false},
      {"glGenBuffers", false},
      {"glClearBufferData", false},
      {"wglCreateContext", false},
      {"glNoSuchCommand", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsOpenGl11Command(c.name), c.in11) << (c.name != nullptr ? c.name : "(null)");
  }
  // An unknown command has no features string at all, rather than an empty one.
  EXPECT_EQ(FeaturesOfGlCommand("glNoSuchCommand"), nullptr);
  ASSERT_NE(FeaturesOfGlCommand("glCreateShader"), nullptr);
  EXPECT_TRUE(HasWord(FeaturesOfGlCommand("glCreateShader"), "GL_VERSION_2_0"));
}

// Every descriptor asks for window drawing, OpenGL and RGBA. The flags argument adds to those, and
// the bit counts are narrowed to BYTE as the structure stores them.
PIXELFORMATDESCRIPTOR Descriptor(DWORD flags, int color, int depth = 0, int stencil = 0) {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | flags;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = static_cast<BYTE>(color);
  pfd.cDepthBits = static_cast<BYTE>(depth);
  pfd.cStencilBits = static_cast<BYTE>(stencil);
  return pfd;
}

// ChooseFormat returns the 1-based position of the chosen format, as the numbered comments below
// count, and 0 when none fits.
TEST(PixelFormatChoice, PicksTheClosestFormatThatFits) {
  auto format = [](bool doubleBuffer, int color, int depth, int stencil) {
    FormatTraits f;
    f.doubleBuffer = doubleBuffer;
    f.colorBits = color;
    f.alphaBits = 8;
    f.depthBits = depth;
    f.stencilBits = stencil;
    return f;
  };
  // Exact on colour with no depth, yet it must lose to format 3 on the control's request because
  // it is multisampled.
  FormatTraits multisampled = format(true, 24, 0, 0);
  multisampled.sampleBuffers = 1;
  // It has the same traits as format 5 but carries a caveat. No case here picks either one over
  // the other.
  FormatTraits slow = format(true, 24, 16, 0);
  slow.caveat = true;
  const std::vector<FormatTraits> formats = {
      format(true, 24, 24, 8),   // 1
      format(false, 24, 24, 8),  // 2
      format(true, 30, 0, 0),    // 3
      multisampled,              // 4
      format(true, 24, 16, 0),   // 5
      slow,                      // 6
      format(true, 16, 0, 0),    // 7
  };
  struct Case {
    const char* what;
    PIXELFORMATDESCRIPTOR pfd;
    int expected;
  };
  // None of the formats below is colour-index, so this request must find nothing.
  PIXELFORMATDESCRIPTOR colorIndex = Descriptor(PFD_DOUBLEBUFFER, 8);
  colorIndex.iPixelType = PFD_TYPE_COLORINDEX;
  // For the control's request, format 3 wins even with 30 colour bits: 1 and 5 carry depth that
  // was not asked for, and 4 is multisampled. Asking for depth 32 gets format 1, the deepest
  // available. Asking for 32 colour bits gets 0, because no format has more than 30.
  const Case cases[] = {
      // The control's request: double buffered, 24 colour bits, no depth: the format without depth
      // wins over the closer colour depth, and a multisampled one is never preferred.
      {"control's request", Descriptor(PFD_DOUBLEBUFFER, 24), 3},
      {"single buffered", Descriptor(0, 24), 2},
      {"depth 24 stencil 8", Descriptor(PFD_DOUBLEBUFFER, 24, 24, 8), 1},
      {"depth 16", Descriptor(PFD_DOUBLEBUFFER, 24, 16), 5},
      {"depth 32: more than any has", Descriptor(PFD_DOUBLEBUFFER, 24, 32), 1},
      {"16 colour bits, no depth", Descriptor(PFD_DOUBLEBUFFER, 16), 7},
      {"depth don't care", Descriptor(PFD_DOUBLEBUFFER | PFD_DEPTH_DONTCARE, 24, 24, 8), 1},
      {"double buffering don't care", Descriptor(PFD_DOUBLEBUFFER_DONTCARE, 24, 24, 8), 1},
      {"too many colour bits", Descriptor(PFD_DOUBLEBUFFER, 32), 0},
      {"stereo", Descriptor(PFD_DOUBLEBUFFER | PFD_STEREO, 24), 0},
      {"GDI", Descriptor(PFD_DOUBLEBUFFER | PFD_SUPPORT_GDI, 24), 0},
      {"bitmap", Descriptor(PFD_DOUBLEBUFFER | PFD_DRAW_TO_BITMAP, 24), 0},
      {"colour index", colorIndex, 0},
  };
  // The reading form must answer as the one that sees every trait, whatever it leaves unread.
  auto reader = [](const std::vector<FormatTraits>& all) {
    // This reader ignores the trait asked for and copies every trait of the format. The returned
    // lambda refers to the vector, which must outlive the call; at the empty case below, the
    // temporary lasts to the end of that statement.
    return
        [&all](std::size_t index, FormatTrait, FormatTraits* traits) { *traits = all.at(index); };
  };
  // Both chooser forms must agree on every case.
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseFormat(formats, c.pfd), c.expected) << c.what;
    EXPECT_EQ(ChooseFormatReading(formats.size(), reader(formats), c.pfd), c.expected) << c.what;
  }
  // An empty list chooses nothing.
  EXPECT_EQ(ChooseFormat({}, Descriptor(PFD_DOUBLEBUFFER, 24)), 0);
  EXPECT_EQ(ChooseFormatReading(0, reader({}), Descriptor(PFD_DOUBLEBUFFER, 24)), 0);
}

// Trace of the first pair, double buffered, 24 bits, depth 16: format 1 has too few colour bits, 2
// is single buffered and 3 is slow. Format 4 fits exactly and ties with 6, and 4 wins because it
// comes first.
TEST(PixelFormatChoice, ReadingOnlyWhatDecidesSkipsLeadersThatDoNotFit) {
  // The formats that lead on each criterion do not fit (too few colour bits, wrong buffering), and
  // among equals the first that fits wins; a reader that fills only the trait asked for shows
  // that nothing unread is weighed.
  auto format = [](bool doubleBuffer, int color, int depth, bool caveat) {
    FormatTraits f;
    f.doubleBuffer = doubleBuffer;
    f.colorBits = color;
    f.depthBits = depth;
    f.caveat = caveat;
    return f;
  };
  const std::vector<FormatTraits> formats = {
      format(true, 16, 0, false),   // 1: best on every criterion, too few colour bits
      format(false, 24, 0, false),  // 2: single buffered
      format(true, 24, 24, true),   // 3: slow
      format(true, 24, 16, false),  // 4
      format(true, 24, 24, false),  // 5
      format(true, 24, 16, false),  // 6: as good as 4
  };
  // Counts reads across one ChooseFormatReading call and is reset before each.
  std::size_t reads = 0;
  // It fills only the trait asked for, so any field it leaves unset still holds its default. A
  // chooser that weighed an unread trait would then see a wrong value.
  auto readOne = [&](std::size_t index, FormatTrait trait, FormatTraits* traits) {
    ++reads;
    const FormatTraits& f = formats.at(index);
    switch (trait) {
      case FormatTrait::kDoubleBuffer:
        traits->doubleBuffer = f.doubleBuffer;
        break;
      case FormatTrait::kStereo:
        traits->stereo = f.stereo;
        break;
      case FormatTrait::kColor:
        traits->colorBits = f.colorBits;
        break;
      case FormatTrait::kAlpha:
        traits->alphaBits = f.alphaBits;
        break;
      case FormatTrait::kDepth:
        traits->depthBits = f.depthBits;
        break;
      case FormatTrait::kStencil:
        traits->stencilBits = f.stencilBits;
        break;
      case FormatTrait::kAccum:
        traits->accumBits = f.accumBits;
        break;
      case FormatTrait::kAux:
        traits->auxBuffers = f.auxBuffers;
        break;
      case FormatTrait::kSampleBuffers:
        traits->sampleBuffers = f.sampleBuffers;
        break;
      case FormatTrait::kCaveat:
        traits->caveat = f.caveat;
        break;
    }
  };
  // The expected results, in order: depth 16 gives 4, depth 24 gives 5 because 3 is slow, 16
  // colour bits give 1, and a single-buffered request gives 2.
  for (const auto& [pfd, expected] :
       {std::pair{Descriptor(PFD_DOUBLEBUFFER, 24, 16), 4},
        std::pair{Descriptor(PFD_DOUBLEBUFFER, 24, 24), 5},
        std::pair{Descriptor(PFD_DOUBLEBUFFER, 16, 0), 1}, std::pair{Descriptor(0, 24, 0), 2}}) {
    // int{} prints the depth as a number instead of as a BYTE character.
    SCOPED_TRACE(testing::Message() << "depth " << int{pfd.cDepthBits});
    EXPECT_EQ(ChooseFormat(formats, pfd), expected);
    reads = 0;
    EXPECT_EQ(ChooseFormatReading(formats.size(), readOne, pfd), expected);
    // The enum read above has ten traits, so six formats times ten, or 60 reads, would mean
    // reading everything. The bound requires fewer.
    EXPECT_LT(reads, formats.size() * 10) << "not every trait of every format";
  }
}

// Core X errors map by their fixed codes. GLX errors are numbered from the base passed in (150
// here), so the GLX rows depend on that base. Codes with no mapping, such as BadRequest or one
// past GLX's errors, give ERROR_INVALID_OPERATION.
TEST(XErrorMapping, GivesWindowsCodes) {
  constexpr int kGlxBase = 150;
  struct Case {
    int xError;
    DWORD expected;
  };
  const Case cases[] = {
      {0, ERROR_SUCCESS},
      {kXConnectionLost, ERROR_DC_NOT_FOUND},
      {2 /* BadValue */, ERROR_INVALID_PARAMETER},
      {3 /* BadWindow */, ERROR_INVALID_WINDOW_HANDLE},
      {8 /* BadMatch */, ERROR_INVALID_PIXEL_FORMAT},
      {9 /* BadDrawable */, ERROR_INVALID_WINDOW_HANDLE},
      {10 /* BadAccess */, ERROR_BUSY},
      {11 /* BadAlloc */, ERROR_NOT_ENOUGH_MEMORY},
      {kGlxBase + 0 /* GLXBadContext */, ERROR_INVALID_HANDLE},
      {kGlxBase + 2 /* GLXBadDrawable */, ERROR_INVALID_WINDOW_HANDLE},
      {kGlxBase + 9 /* GLXBadFBConfig */, ERROR_INVALID_PIXEL_FORMAT},
      {kGlxBase + 12 /* GLXBadWindow */, ERROR_INVALID_WINDOW_HANDLE},
      {kGlxBase + 6 /* GLXBadRenderRequest */, ERROR_INVALID_OPERATION},
      {kGlxBase + 14 /* past GLX's errors */, ERROR_INVALID_OPERATION},
      {1 /* BadRequest */, ERROR_INVALID_OPERATION},
  };
  for (const Case& c : cases) {
    // The base is given as an argument, so the same numbers must map according to it.
    EXPECT_EQ(WindowsErrorForXError(c.xError, kGlxBase), c.expected) << c.xError;
  }
}

}  // namespace
}  // namespace platform::x11
