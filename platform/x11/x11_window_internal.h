// Private to the X11 window and message-box code (and their tests): it includes Xlib, whose
// macros (None, True, False, Bool, Status, Success) must not leak into the rest of the program.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/x11/x11_backend.h"

namespace platform::x11 {

// Atoms the windows need, interned once per connection.
struct WindowAtoms {
  Atom wmProtocols = 0;
  Atom wmDeleteWindow = 0;
  Atom netWmName = 0;
  Atom utf8String = 0;
  Atom netWmWindowType = 0;
  Atom netWmWindowTypeDialog = 0;
};
const WindowAtoms& AtomsOf(Display* display);

// Sets a UTF-8 title as _NET_WM_NAME (UTF8_STRING) and as WM_NAME.
void SetNativeTitle(Display* display, Window window, const std::string& utf8);

// The X window of the top-level window that contains `window` (0 when the handle is unknown).
Window TopLevelNativeWindow(HWND window);

// Removes the first event that `match` accepts, waiting at most timeoutMs for it to arrive.
// Every other event stays queued, in order.
bool WaitForMatchingEvent(Display* display, XEvent* event,
                          Bool (*match)(Display*, XEvent*, XPointer), XPointer argument,
                          int timeoutMs);

// Gives a device context's window a new native window of another visual (that of the pixel
// format being set), with the same parent, geometry, properties, children and visibility; the
// handle and the device context stay, and the old native window is destroyed. False, with
// nothing changed, when the server refuses.
bool ReplaceNativeWindow(DeviceContext& dc, const XVisualInfo& visual);

// --- Message box layout, kept free of X so that the wrapping can be checked on its own.

struct MessageBoxLayout {
  std::vector<std::u32string> lines;  // the text, wrapped
  int width = 0;                      // of the whole box
  int height = 0;
  int textLeft = 0;
  int textTop = 0;  // top of the first line
  int lineHeight = 0;
};

constexpr int kMessageBoxMargin = 20;
constexpr int kMessageBoxButtonWidth = 80;
constexpr int kMessageBoxButtonHeight = 26;
constexpr int kMessageBoxMinWidth = 240;

// Decodes UTF-8; bytes that do not form a valid sequence become U+FFFD.
std::u32string DecodeUtf8(const std::string& text);

// Wraps the text (paragraphs split at '\n') at spaces so that no line is wider than
// maxTextWidth as measured by textWidth; a word wider than that is split between characters.
MessageBoxLayout LayoutMessageBox(const std::u32string& text,
                                  const std::function<int(const std::u32string&)>& textWidth,
                                  int lineHeight, int maxTextWidth);

// The OK button of a box of the given size.
RECT MessageBoxButtonRect(int boxWidth, int boxHeight);

}  // namespace platform::x11
