// The modal message box, drawn with core X fonts.
//
// The box is modal for the whole program, as Windows disables the owner: while it is up, the
// program's other windows take no input (it is dropped, not kept for later), still repaint when
// exposed, and keep their other events queued, in order, for the program's message loop.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/last_error_keeper.h"
#include "platform/windows_api.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_messagebox_layout.h"
#include "platform/x11/x11_window_internal.h"

namespace platform::x11 {

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned lead = bytes[i];
    std::size_t extra = 0;
    char32_t code = lead;
    char32_t minimum = 0;
    if (lead >= 0xF0 && lead < 0xF8) {
      extra = 3;
      code = lead & 0x07;
      minimum = 0x10000;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      extra = 2;
      code = lead & 0x0F;
      minimum = 0x800;
    } else if (lead >= 0xC0 && lead < 0xE0) {
      extra = 1;
      code = lead & 0x1F;
      minimum = 0x80;
    } else if (lead >= 0x80) {
      out.push_back(U'\uFFFD');  // a stray continuation byte or an invalid lead
      ++i;
      continue;
    }
    std::size_t taken = 1;
    while (taken <= extra && i + taken < size && (bytes[i + taken] & 0xC0) == 0x80) {
      code = (code << 6) | (bytes[i + taken] & 0x3F);
      ++taken;
    }
    const bool complete = taken == extra + 1;
    if (!complete || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      out.push_back(U'\uFFFD');
    } else {
      out.push_back(code);
    }
    i += taken;
  }
  return out;
}

MessageBoxLayout LayoutMessageBox(const std::u32string& text,
                                  const std::function<int(const std::u32string&)>& textWidth,
                                  int lineHeight, int maxTextWidth) {
  MessageBoxLayout layout;
  auto fits = [&](const std::u32string& line) { return textWidth(line) <= maxTextWidth; };
  auto wrapParagraph = [&](const std::u32string& paragraph) {
    std::u32string line;
    std::size_t start = 0;
    while (start <= paragraph.size()) {
      std::size_t end = paragraph.find(U' ', start);
      if (end == std::u32string::npos) end = paragraph.size();
      std::u32string word = paragraph.substr(start, end - start);
      start = end + 1;
      std::u32string joined = line;
      if (!joined.empty()) joined += U' ';
      joined += word;
      if (fits(joined)) {
        line = std::move(joined);
        continue;
      }
      if (!line.empty()) layout.lines.push_back(line);
      line.clear();
      // A word wider than a line is cut between characters.
      for (char32_t c : word) {
        if (!line.empty() && !fits(line + c)) {
          layout.lines.push_back(line);
          line.clear();
        }
        line += c;
      }
    }
    layout.lines.push_back(line);
  };

  std::u32string paragraph;
  for (char32_t c : text) {
    if (c == U'\n') {
      wrapParagraph(paragraph);
      paragraph.clear();
    } else if (c == U'\t') {
      paragraph += U' ';
    } else if (c >= 0x20 && c != 0x7F) {
      paragraph += c;
    }
  }
  wrapParagraph(paragraph);

  int widest = 0;
  for (const auto& line : layout.lines) widest = std::max(widest, textWidth(line));
  layout.lineHeight = lineHeight;
  layout.textLeft = kMessageBoxMargin;
  layout.textTop = kMessageBoxMargin;
  layout.width = std::max({widest + 2 * kMessageBoxMargin,
                           kMessageBoxButtonWidth + 2 * kMessageBoxMargin, kMessageBoxMinWidth});
  layout.height = kMessageBoxMargin + static_cast<int>(layout.lines.size()) * lineHeight +
                  kMessageBoxMargin + kMessageBoxButtonHeight + kMessageBoxMargin / 2;
  return layout;
}

RECT MessageBoxButtonRect(int boxWidth, int boxHeight) {
  const int left = (boxWidth - kMessageBoxButtonWidth) / 2;
  const int top = boxHeight - kMessageBoxMargin / 2 - kMessageBoxButtonHeight;
  return RECT{left, top, left + kMessageBoxButtonWidth, top + kMessageBoxButtonHeight};
}

namespace {

// A Unicode font first; "fixed" (Latin-1) is always there.
XFontStruct* LoadBoxFont(Display* display) {
  for (const char* name :
       {"-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso10646-1", "fixed"}) {
    if (XFontStruct* font = XLoadQueryFont(display, name)) return font;
  }
  return nullptr;
}

std::vector<XChar2b> Glyphs(const XFontStruct* font, const std::u32string& text) {
  const unsigned maxRow = font->max_byte1;
  std::vector<XChar2b> glyphs;
  glyphs.reserve(text.size());
  for (char32_t c : text) {
    if (c > 0xFFFF || (c >> 8) > maxRow) c = U'?';
    glyphs.push_back(
        XChar2b{static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c & 0xFF)});
  }
  return glyphs;
}

int TextWidth(XFontStruct* font, const std::u32string& text) {
  std::vector<XChar2b> glyphs = Glyphs(font, text);
  return XTextWidth16(font, glyphs.data(), static_cast<int>(glyphs.size()));
}

unsigned long Colour(Display* display, int screen, unsigned short r, unsigned short g,
                     unsigned short b, unsigned long fallback) {
  XColor colour{};
  colour.red = r;
  colour.green = g;
  colour.blue = b;
  colour.flags = DoRed | DoGreen | DoBlue;
  if (XAllocColor(display, DefaultColormap(display, screen), &colour) == 0) return fallback;
  return colour.pixel;
}

struct Box {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  XFontStruct* font = nullptr;
  MessageBoxLayout layout;
  RECT button{};
  unsigned long face = 0;
  unsigned long ink = 0;
  unsigned long light = 0;
  unsigned long shadow = 0;
  bool buttonDown = false;  // the left button went down over OK
};

void Draw(Box& box) {
  Display* display = box.display;
  XSetForeground(display, box.gc, box.face);
  XFillRectangle(display, box.window, box.gc, 0, 0, static_cast<unsigned>(box.layout.width),
                 static_cast<unsigned>(box.layout.height));
  XSetForeground(display, box.gc, box.ink);
  int baseline = box.layout.textTop + box.font->ascent;
  for (const auto& line : box.layout.lines) {
    std::vector<XChar2b> glyphs = Glyphs(box.font, line);
    XDrawString16(display, box.window, box.gc, box.layout.textLeft, baseline, glyphs.data(),
                  static_cast<int>(glyphs.size()));
    baseline += box.layout.lineHeight;
  }

  const RECT& b = box.button;
  const int w = b.right - b.left - 1;
  const int h = b.bottom - b.top - 1;
  XSetForeground(display, box.gc, box.buttonDown ? box.shadow : box.light);
  XDrawLine(display, box.window, box.gc, b.left, b.top, b.left + w, b.top);
  XDrawLine(display, box.window, box.gc, b.left, b.top, b.left, b.top + h);
  XSetForeground(display, box.gc, box.buttonDown ? box.light : box.shadow);
  XDrawLine(display, box.window, box.gc, b.left + w, b.top, b.left + w, b.top + h);
  XDrawLine(display, box.window, box.gc, b.left, b.top + h, b.left + w, b.top + h);
  XSetForeground(display, box.gc, box.ink);
  XDrawRectangle(display, box.window, box.gc, b.left - 1, b.top - 1, static_cast<unsigned>(w + 2),
                 static_cast<unsigned>(h + 2));
  const std::u32string ok = U"OK";
  std::vector<XChar2b> glyphs = Glyphs(box.font, ok);
  const int textX = b.left + (w + 1 - TextWidth(box.font, ok)) / 2;
  const int textY = b.top + (h + 1 + box.font->ascent - box.font->descent) / 2;
  XDrawString16(display, box.window, box.gc, textX, textY, glyphs.data(),
                static_cast<int>(glyphs.size()));
  XFlush(display);
}

bool InButton(const Box& box, int x, int y) {
  return x >= box.button.left && x < box.button.right && y >= box.button.top &&
         y < box.button.bottom;
}

Bool ForBox(Display*, XEvent* event, XPointer argument) {
  return event->xany.window == *reinterpret_cast<Window*>(argument) ? 1 : 0;
}

Bool AnyEvent(Display*, XEvent*, XPointer) {
  return 1;
}

// Handles one event of the box; true when the box is dismissed.
bool Handle(Box& box, XEvent& event) {
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) Draw(box);
      return false;
    case KeyPress: {
      const KeySym key = XLookupKeysym(&event.xkey, 0);
      return key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space ||
             key == XK_KP_Space;
    }
    case ButtonPress:
      if (event.xbutton.button == Button1 && InButton(box, event.xbutton.x, event.xbutton.y)) {
        box.buttonDown = true;
        Draw(box);
      }
      return false;
    case ButtonRelease: {
      if (event.xbutton.button != Button1 || !box.buttonDown) return false;
      box.buttonDown = false;
      Draw(box);
      return InButton(box, event.xbutton.x, event.xbutton.y);
    }
    case ClientMessage: {
      const WindowAtoms& atoms = AtomsOf(box.display);
      return event.xclient.message_type == atoms.wmProtocols && event.xclient.format == 32 &&
             static_cast<Atom>(event.xclient.data.l[0]) == atoms.wmDeleteWindow;
    }
    case DestroyNotify:
      return true;  // someone else closed it
    default:
      return false;
  }
}

struct MapWaitForBox {
  Window window;
};

Bool IsBoxMapped(Display*, XEvent* event, XPointer argument) {
  return event->type == MapNotify &&
                 event->xmap.window == reinterpret_cast<MapWaitForBox*>(argument)->window
             ? 1
             : 0;
}

void WriteToStandardError(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

// The rectangle of a top-level X window on the root window.
RECT RootRectangle(Display* display, Window window) {
  RECT rect{};
  TrapXErrors([&] {
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0;
    int y = 0;
    if (XGetWindowAttributes(display, window, &attributes) != 0 &&
        XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child) != 0) {
      rect = RECT{x, y, x + attributes.width, y + attributes.height};
    }
  });
  return rect;
}

// The box's window with everything a window manager reads of it, unmapped; 0 when the server
// refuses it. The place is the program's choice (PPosition), not the user's, as the form's is.
Window MakeBoxWindow(Box& box, Window owner, const std::string& caption, int x, int y) {
  Display* display = box.display;
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = box.face;
  attributes.event_mask =
      ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
  Window window = 0;
  const int error = TrapXErrors([&] {
    window = XCreateWindow(display, RootWindow(display, screen), x, y,
                           static_cast<unsigned>(box.layout.width),
                           static_cast<unsigned>(box.layout.height), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  });
  if (error != 0 || window == 0) return 0;

  const WindowAtoms& atoms = AtomsOf(display);
  SetNativeTitle(display, window, caption);
  Atom deleteWindow = atoms.wmDeleteWindow;
  XSetWMProtocols(display, window, &deleteWindow, 1);
  Atom dialog = atoms.netWmWindowTypeDialog;
  XChangeProperty(display, window, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dialog), 1);
  if (owner != 0) {
    // Kept above its owner, which a window manager then does not focus instead of the box.
    XSetTransientForHint(display, window, owner);
    Atom modal = atoms.netWmStateModal;
    XChangeProperty(display, window, atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&modal), 1);
  }
  // A fixed size, at the position given.
  XSizeHints hints{};
  hints.flags = PPosition | PMinSize | PMaxSize;
  hints.x = x;
  hints.y = y;
  hints.min_width = hints.max_width = box.layout.width;
  hints.min_height = hints.max_height = box.layout.height;
  XSetWMNormalHints(display, window, &hints);
  XClassHint classHint{};
  char name[] = "tallivox-message";
  classHint.res_name = name;
  classHint.res_class = name;
  XSetClassHint(display, window, &classHint);
  box.gc = XCreateGC(display, window, 0, nullptr);
  XSetFont(display, box.gc, box.font->fid);
  box.window = window;
  return window;
}

// Keys must reach the box wherever the pointer is.
void FocusBox(const Box& box) {
  TrapXErrors([&] { XSetInputFocus(box.display, box.window, RevertToParent, CurrentTime); });
}

// Shows the box and runs its modal loop until it is dismissed (true) or the connection is lost
// (false).
bool RunModalLoop(Box& box, bool* destroyed) {
  Display* display = box.display;
  XMapRaised(display, box.window);
  XFlush(display);
  MapWaitForBox mapWait{box.window};
  XEvent mapped;
  if (WaitForMatchingEvent(display, &mapped, &IsBoxMapped, reinterpret_cast<XPointer>(&mapWait),
                           2000)) {
    FocusBox(box);
  }
  for (;;) {
    XEvent event;
    if (!WaitForMatchingEvent(display, &event, &AnyEvent, nullptr, 1000)) {
      // A lost connection ends the box: nobody can answer it any more.
      if (Connection() == nullptr) return false;
      continue;
    }
    if (event.xany.window != box.window) {
      // A click on another of the program's windows leaves the keys with the box.
      if (HandleEventUnderModalBox(display, event)) FocusBox(box);
      continue;
    }
    *destroyed = event.type == DestroyNotify;
    if (Handle(box, event)) return true;
  }
}

// Takes the box down and gives the focus back where it was, if that window still exists.
void TearDown(Box& box, bool destroyed, Window focusBefore, int revertBefore) {
  Display* display = box.display;
  XFreeGC(display, box.gc);
  XFreeFont(display, box.font);
  if (!destroyed) TrapXErrors([&] { XDestroyWindow(display, box.window); });
  if (focusBefore != 0) {
    TrapXErrors([&] { XSetInputFocus(display, focusBefore, revertBefore, CurrentTime); });
  }
  // Leftovers of the box are of no use to anyone.
  XEvent leftover;
  while (XCheckIfEvent(display, &leftover, &ForBox, reinterpret_cast<XPointer>(&box.window))) {
  }
  XFlush(display);
}

}  // namespace

int X11Backend::MessageBox(HWND owner, const std::string& text, const std::string& caption, int x,
                           int y) {
  LastErrorKeeper keeper;
  // Nobody can see a box once the display is gone; the program is told so by its loop.
  if (ConnectionLost()) return IDOK;
  Display* display = Connection();
  if (display != nullptr) TakeCaptureForBox(display);
  // As Windows' modal loops do, a queued WM_QUIT ends the box before it is shown, and stays
  // queued for the loop outside.
  if (QuitQueued()) return 0;
  XFontStruct* font = display != nullptr ? LoadBoxFont(display) : nullptr;
  if (font == nullptr) {
    WriteToStandardError(caption, text);
    return IDOK;
  }

  // Only a window on the screen owns a box: one that is hidden (a form still being made) would
  // take the box out of sight with it. The box stands on its owner's monitor, or the primary one.
  const Window ownerWindow = ShownTopLevelNativeWindow(owner);
  const RECT ownerRect = ownerWindow != 0 ? RootRectangle(display, ownerWindow) : RECT{};
  const RECT area = MonitorWorkArea(display, ownerWindow != 0 ? &ownerRect : nullptr);
  const int areaWidth = area.right - area.left;
  const int areaHeight = area.bottom - area.top;

  const int screen = DefaultScreen(display);
  Box box;
  box.display = display;
  box.font = font;
  const int maxTextWidth = std::clamp(areaWidth / 2, 200, 640);
  box.layout = LayoutMessageBox(
      DecodeUtf8(text), [&](const std::u32string& line) { return TextWidth(font, line); },
      font->ascent + font->descent + 2, maxTextWidth);
  box.button = MessageBoxButtonRect(box.layout.width, box.layout.height);
  if (x == -1 && y == -1) {
    x = area.left + (areaWidth - box.layout.width) / 2;
    y = area.top + (areaHeight - box.layout.height) / 2;
  }
  box.face = Colour(display, screen, 0xF0F0, 0xF0F0, 0xF0F0, WhitePixel(display, screen));
  box.ink = BlackPixel(display, screen);
  box.light = WhitePixel(display, screen);
  box.shadow = Colour(display, screen, 0xA0A0, 0xA0A0, 0xA0A0, BlackPixel(display, screen));

  if (MakeBoxWindow(box, ownerWindow, caption, x, y) == 0) {
    XFreeFont(display, font);
    WriteToStandardError(caption, text);
    return IDOK;
  }
  Window focusBefore = 0;
  int revertBefore = 0;
  XGetInputFocus(display, &focusBefore, &revertBefore);
  bool destroyed = false;
  if (!RunModalLoop(box, &destroyed)) {
    XFreeFont(display, font);  // frees our copy; the server side went with the connection
    return IDOK;
  }
  if (Connection() == nullptr) {
    XFreeFont(display, font);
    return IDOK;
  }
  TearDown(box, destroyed, focusBefore, revertBefore);
  return IDOK;
}

}  // namespace platform::x11
