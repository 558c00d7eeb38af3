// Private to the X11 window and message-box code (and their tests): it includes Xlib, whose
// macros (None, True, False, Bool, Status, Success) must not leak into the rest of the program.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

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
  Atom netWmWindowTypeNormal = 0;
  Atom netWmState = 0;
  Atom netWmStateModal = 0;
  Atom netWmPing = 0;
  Atom netWmPid = 0;
  Atom netWmIcon = 0;
};
const WindowAtoms& AtomsOf(Display* display);

// Sets a UTF-8 title as _NET_WM_NAME (UTF8_STRING) and as WM_NAME.
void SetNativeTitle(Display* display, Window window, const std::string& utf8);

// The X window of the top-level window that contains `window` (0 when the handle is unknown).
Window TopLevelNativeWindow(HWND window);

// The same, but 0 unless that top-level window is shown.
Window ShownTopLevelNativeWindow(HWND window);

// True while a WM_QUIT waits in the program's queue (a lost connection brings one too).
bool QuitQueued();

// A modal box takes the pointer: the server's grab of a press under way ends, and the window
// that took the press gets WM_CAPTURECHANGED.
void TakeCaptureForBox(Display* display);

// A window manager's _NET_WM_PING to one of the program's windows: answered on the root window at
// once, which tells the desktop that the program still takes its messages. False for any other
// event.
bool AnswerPing(Display* display, const XEvent& event);

// While a modal box is up, an event of another window: input for the program's windows is
// dropped, an exposure is painted at once, anything else waits for the program's loop. True for
// a dropped button press (the box then takes the keyboard focus back).
bool HandleEventUnderModalBox(Display* display, XEvent& event);

// Removes the first event that `match` accepts, waiting at most timeoutMs for it to arrive.
// Every other event stays queued, in order.
bool WaitForMatchingEvent(Display* display, XEvent* event,
                          Bool (*match)(Display*, XEvent*, XPointer), XPointer argument,
                          int timeoutMs);

// The work area (the monitor less the desktop's panels) of the monitor that the window's
// rectangle (root coordinates) is on, or of the primary monitor for nullptr.
RECT MonitorWorkArea(Display* display, const RECT* window);

// Gives a device context's window a new native window of another visual (that of the pixel
// format being set), with the same parent, geometry, properties, children and visibility; the
// handle and the device context stay, and the old native window is destroyed. False, with
// nothing changed, when the server refuses.
bool ReplaceNativeWindow(DeviceContext& dc, const XVisualInfo& visual);

}  // namespace platform::x11
