// The modal message box on Wayland: a toplevel of its own with the owner's window as its parent
// (modal through xdg-dialog where the compositor offers it), framed by libdecor like the form so
// that its title shows on every desktop, the text and OK button drawn with cairo and pango (the
// desktop's fonts through fontconfig).
//
// The box is modal for the whole program, as Windows disables the owner: while it is up, input
// to the program's other windows is dropped; everything else the compositor sends (a close, a
// configure) stays queued for the program's loop, and its pings are answered.
#include <libdecor.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/last_error_keeper.h"
#include "platform/wayland/wayland_internal.h"
#include "platform/windows_api.h"
#include "platform/x11/x11_messagebox_layout.h"
#include "xdg-shell-client-protocol.h"
#ifdef TALLIVOX_HAVE_XDG_DIALOG
#include "xdg-dialog-v1-client-protocol.h"
#endif

// After our own declarations: GLib defines TRUE and FALSE as macros, which would break theirs.
#include <cairo.h>
#include <pango/pangocairo.h>

namespace platform::wayland {
namespace {

using x11::MessageBoxLayout;

constexpr const char* kFont = "Sans 10";
constexpr int kMapTimeoutMs = 2000;

std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Text measured and drawn with one pango layout, in logical units.
class Text {
 public:
  Text() {
    measure_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_ = cairo_create(measure_);
    layout_ = pango_cairo_create_layout(cairo_);
    PangoFontDescription* font = pango_font_description_from_string(kFont);
    pango_layout_set_font_description(layout_, font);
    pango_font_description_free(font);
  }
  ~Text() {
    g_object_unref(layout_);
    cairo_destroy(cairo_);
    cairo_surface_destroy(measure_);
  }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;

  int Width(const std::u32string& line) {
    int width = 0;
    int height = 0;
    Set(line);
    pango_layout_get_pixel_size(layout_, &width, &height);
    return width;
  }
  int LineHeight() {
    int width = 0;
    int height = 0;
    Set(U"Ag");
    pango_layout_get_pixel_size(layout_, &width, &height);
    return height;
  }
  void Draw(cairo_t* target, const std::u32string& line, double x, double y) {
    Set(line);
    pango_cairo_update_layout(target, layout_);
    cairo_move_to(target, x, y);
    pango_cairo_show_layout(target, layout_);
  }

 private:
  void Set(const std::u32string& line) {
    const std::string utf8 = EncodeUtf8(line);
    pango_layout_set_text(layout_, utf8.c_str(), static_cast<int>(utf8.size()));
  }
  cairo_surface_t* measure_ = nullptr;
  cairo_t* cairo_ = nullptr;
  PangoLayout* layout_ = nullptr;
};

struct Box {
  Text text;
  MessageBoxLayout layout;
  RECT button{};
  bool buttonDown = false;
  bool pointerInButton = false;
  int scale = 1;  // buffer pixels per logical unit
  wl_surface* surface = nullptr;
  libdecor_frame* frame = nullptr;
  wl_buffer* buffer = nullptr;
  bool configured = false;
  bool done = false;
};

void Draw(Box& box) {
  const int width = box.layout.width * box.scale;
  const int height = box.layout.height * box.scale;
  wl_buffer* buffer = ShmBuffer(width, height, [&](unsigned char* pixels, int stride) {
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width, height, stride);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, box.scale, box.scale);
    cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    double y = box.layout.textTop;
    for (const auto& line : box.layout.lines) {
      box.text.Draw(cr, line, box.layout.textLeft, y);
      y += box.layout.lineHeight;
    }
    const RECT& b = box.button;
    const double w = b.right - b.left;
    const double h = b.bottom - b.top;
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, box.buttonDown ? 0.8 : 0.98, box.buttonDown ? 0.8 : 0.98,
                         box.buttonDown ? 0.8 : 0.98);
    cairo_rectangle(cr, b.left, b.top, w, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, b.left + 0.5, b.top + 0.5, w - 1, h - 1);
    cairo_stroke(cr);
    const std::u32string ok = U"OK";
    const int textWidth = box.text.Width(ok);
    const int lineHeight = box.text.LineHeight();
    // On whole pixels, as the text lines are: a label half a pixel off is drawn blurred.
    box.text.Draw(cr, ok, std::floor(b.left + (w - textWidth) / 2),
                  std::floor(b.top + (h - lineHeight) / 2));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
  });
  if (buffer == nullptr) return;
  wl_surface_set_buffer_scale(box.surface, box.scale);
  wl_surface_attach(box.surface, buffer, 0, 0);
  wl_surface_damage_buffer(box.surface, 0, 0, width, height);
  wl_surface_commit(box.surface);
  if (box.buffer != nullptr) wl_buffer_destroy(box.buffer);
  box.buffer = buffer;
}

bool InButton(const Box& box, double x, double y) {
  return x >= box.button.left && x < box.button.right && y >= box.button.top &&
         y < box.button.bottom;
}

void OnInput(Box& box, const BoxInput& input) {
  switch (input.kind) {
    case BoxInput::kPress:
      if (InButton(box, input.x, input.y)) {
        box.buttonDown = true;
        Draw(box);
      }
      break;
    case BoxInput::kRelease:
      if (!box.buttonDown) break;
      box.buttonDown = false;
      Draw(box);
      if (InButton(box, input.x, input.y)) box.done = true;
      break;
    case BoxInput::kKey:
      if (input.keysym == XKB_KEY_Return || input.keysym == XKB_KEY_KP_Enter ||
          input.keysym == XKB_KEY_Escape || input.keysym == XKB_KEY_space ||
          input.keysym == XKB_KEY_KP_Space)
        box.done = true;
      break;
    case BoxInput::kMove:
    case BoxInput::kLeave:
      break;
  }
}

void OnConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  auto* box = static_cast<Box*>(data);
  // A fixed size, whatever the compositor suggests.
  libdecor_state* state = libdecor_state_new(box->layout.width, box->layout.height);
  libdecor_frame_commit(frame, state, configuration);
  libdecor_state_free(state);
  box->configured = true;
  Draw(*box);
}

void OnClose(libdecor_frame*, void* data) {
  static_cast<Box*>(data)->done = true;
}

void OnCommit(libdecor_frame*, void* data) {
  wl_surface_commit(static_cast<Box*>(data)->surface);
}

void OnDismissPopup(libdecor_frame*, const char*, void*) {}

libdecor_frame_interface FrameInterface() {
  libdecor_frame_interface interface {};
  interface.configure = OnConfigure;
  interface.close = OnClose;
  interface.commit = OnCommit;
  interface.dismiss_popup = OnDismissPopup;
  return interface;
}
libdecor_frame_interface kFrameInterface = FrameInterface();

void Print(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

}  // namespace

int WaylandBackend::MessageBox(HWND owner, const std::string& text, const std::string& caption, int,
                               int) {
  LastErrorKeeper keeper;
  // Nobody can see a box once the compositor is gone; the program is told so by its loop.
  if (ConnectionLost()) return IDOK;
  TakeCaptureForBox();
  // As Windows' modal loops do, a queued WM_QUIT ends the box before it is shown, and stays
  // queued for the loop outside.
  if (QuitQueued()) return 0;
  if (Connection() == nullptr || TheGlobals().decor == nullptr) {
    Print(caption, text);
    return IDOK;
  }
  Globals& g = TheGlobals();

  // The compositor places the box (x and y cannot be honoured on Wayland).
  Box box;
  // A box with no owner (a start-up failure's) is drawn at the display's scale, so that its text
  // is as sharp as the form's would be.
  const double scale =
      owner != nullptr ? ScaleOf(owner) : GetDisplayDpi(nullptr) / double{USER_DEFAULT_SCREEN_DPI};
  box.scale = std::max(1, static_cast<int>(std::ceil(scale)));
  int screenWidth = 0;
  GetScreenSize(&screenWidth, nullptr);
  const int maxTextWidth = std::clamp(screenWidth / (2 * box.scale), 200, 640);
  box.layout = x11::LayoutMessageBox(
      x11::DecodeUtf8(text), [&](const std::u32string& line) { return box.text.Width(line); },
      box.text.LineHeight() + 2, maxTextWidth);
  box.button = x11::MessageBoxButtonRect(box.layout.width, box.layout.height);

  box.surface = wl_compositor_create_surface(g.compositor);
  box.frame = libdecor_decorate(g.decor, box.surface, &kFrameInterface, &box);
  if (box.frame == nullptr) {
    wl_surface_destroy(box.surface);
    Print(caption, text);
    return IDOK;
  }
  libdecor_frame_set_title(box.frame, caption.c_str());
  libdecor_frame_set_app_id(box.frame, TALLIVOX_APP_ID);
  libdecor_frame_unset_capabilities(
      box.frame,
      static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN |
                                         LIBDECOR_ACTION_MINIMIZE));
  libdecor_frame_set_min_content_size(box.frame, box.layout.width, box.layout.height);
  libdecor_frame_set_max_content_size(box.frame, box.layout.width, box.layout.height);
  if (libdecor_frame* parent = FrameOf(owner)) libdecor_frame_set_parent(box.frame, parent);
  libdecor_frame_map(box.frame);
#ifdef TALLIVOX_HAVE_XDG_DIALOG
  xdg_dialog_v1* dialog = nullptr;
  if (g.dialog != nullptr && FrameOf(owner) != nullptr) {
    if (xdg_toplevel* toplevel = libdecor_frame_get_xdg_toplevel(box.frame)) {
      dialog = xdg_wm_dialog_v1_get_xdg_dialog(g.dialog, toplevel);
      xdg_dialog_v1_set_modal(dialog);
    }
  }
#endif
  SetModalSurface(box.surface, [&box](const BoxInput& input) { OnInput(box, input); });

  const auto shownBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMapTimeoutMs);
  while (!box.done) {
    if (!DispatchMainQueue(1000)) {
      // A lost connection ends the box: nobody can answer it any more.
      if (ConnectionLost()) break;
    }
    if (!box.configured && std::chrono::steady_clock::now() > shownBy) {
      // A compositor that never shows it: the text is not lost.
      Print(caption, text);
      break;
    }
  }

  SetModalSurface(nullptr, {});
  if (!ConnectionLost()) {
#ifdef TALLIVOX_HAVE_XDG_DIALOG
    if (dialog != nullptr) xdg_dialog_v1_destroy(dialog);
#endif
    libdecor_frame_unref(box.frame);
    wl_surface_destroy(box.surface);
    if (box.buffer != nullptr) wl_buffer_destroy(box.buffer);
    if (wl_display* display = Connection()) wl_display_flush(display);
  }
  return IDOK;
}

}  // namespace platform::wayland
