// The message queue over Xlib: X events turned into the Windows messages they stand for, the
// messages the program posts, waiting for either, dispatching them, and what becomes of events
// while a modal box is up. Like the windows, it runs on the one user-interface thread.
#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cerrno>
#include <deque>

#include "platform/windows_api.h"
#include "platform/windows_types.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_window_internal.h"
#include "platform/x11/x11_window_state.h"

namespace platform::x11 {

namespace {

WPARAM KeyStateFlags(unsigned state) {
  WPARAM flags = 0;
  if (state & ShiftMask) flags |= MK_SHIFT;
  if (state & ControlMask) flags |= MK_CONTROL;
  if (state & Button1Mask) flags |= MK_LBUTTON;
  if (state & Button2Mask) flags |= MK_MBUTTON;
  if (state & Button3Mask) flags |= MK_RBUTTON;
  return flags;
}

WPARAM ButtonFlag(unsigned button) {
  switch (button) {
    case Button1:
      return MK_LBUTTON;
    case Button2:
      return MK_MBUTTON;
    case Button3:
      return MK_RBUTTON;
    default:
      return 0;
  }
}

WPARAM VirtualKey(KeySym key) {
  if (key == XK_Return || key == XK_KP_Enter) return VK_RETURN;
  if (key == XK_Escape) return VK_ESCAPE;
  if (key == XK_space || key == XK_KP_Space) return VK_SPACE;
  if (key >= XK_a && key <= XK_z) return 'A' + (key - XK_a);
  if (key >= XK_A && key <= XK_Z) return 'A' + (key - XK_A);
  if (key >= XK_0 && key <= XK_9) return '0' + (key - XK_0);
  return 0;
}

// Another client's grab (a window manager's switcher, a screenshot tool) ends the press under
// way, as the system's Alt+Tab does on Windows: the window that had the press is told at once,
// and the server's implicit grab is let go, so the release goes where the pointer is.
void LoseCaptureToGrab(Display* display) {
  State& state = TheState();
  if (state.capture == nullptr) return;
  XUngrabPointer(display, CurrentTime);
  XFlush(display);
  const HWND lost = state.capture;
  state.capture = nullptr;
  Deliver(lost, WM_CAPTURECHANGED, 0, 0);
}

// Turns one X event into a message; false when it stands for none.
bool Translate(Display* display, XEvent& event, MSG* msg) {
  State& state = TheState();
  auto found = state.byNative.find(event.xany.window);
  if (found == state.byNative.end()) return false;
  HWND window = found->second;
  WindowRecord* record = Lookup(window);
  if (record == nullptr || record->destroying) return false;
  const Window native = record->native;

  *msg = MSG{window, WM_NULL, 0, 0, state.lastTime, state.lastPoint};
  auto pointer = [&](int x, int y, int rootX, int rootY, Time time) {
    state.lastPoint = POINT{rootX, rootY};
    state.lastTime = static_cast<DWORD>(time);
    msg->pt = state.lastPoint;
    msg->time = state.lastTime;
    msg->lParam = MakeLParam(x, y);
  };

  switch (event.type) {
    case Expose: {
      if (event.xexpose.count != 0) return false;
      // One paint covers every exposure of the window that is already queued.
      XEvent later;
      while (XCheckTypedWindowEvent(display, native, Expose, &later)) {
      }
      msg->message = WM_PAINT;
      return true;
    }
    case ConfigureNotify: {
      // Only the window manager or the user resize a top-level window behind our back;
      // children change size only through MoveWindow, which sends its own WM_SIZE.
      if (record->parent != nullptr) return false;
      XEvent later;
      while (XCheckTypedWindowEvent(display, native, ConfigureNotify, &later)) event = later;
      const int width = event.xconfigure.width;
      const int height = event.xconfigure.height;
      if (static_cast<unsigned>(width) == NativeSize(record->width) &&
          static_cast<unsigned>(height) == NativeSize(record->height))
        return false;
      record->width = ClampSize(width);
      record->height = ClampSize(height);
      msg->message = WM_SIZE;
      msg->lParam = MakeLParam(record->width, record->height);
      return true;
    }
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& button = event.xbutton;
      const bool press = event.type == ButtonPress;
      pointer(button.x, button.y, button.x_root, button.y_root, button.time);
      WPARAM flags = KeyStateFlags(button.state);
      if (button.button == Button4 || button.button == Button5) {
        if (!press) return false;
        // Like Windows, the wheel reports the pointer in screen coordinates.
        const int delta = button.button == Button4 ? 120 : -120;
        msg->message = WM_MOUSEWHEEL;
        msg->wParam = MakeWParam(static_cast<int>(flags), delta);
        msg->lParam = MakeLParam(button.x_root, button.y_root);
        return true;
      }
      const WPARAM flag = ButtonFlag(button.button);
      if (flag == 0) return false;
      // X reports the state before the event, Windows the state after it.
      msg->wParam = press ? (flags | flag) : (flags & ~flag);
      constexpr WPARAM kButtons = MK_LBUTTON | MK_MBUTTON | MK_RBUTTON;
      if (press && (flags & kButtons) == 0) state.capture = window;
      if (!press && (msg->wParam & kButtons) == 0) state.capture = nullptr;
      if (button.button == Button1) msg->message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      if (button.button == Button2) msg->message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      if (button.button == Button3) msg->message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      return true;
    }
    case MotionNotify: {
      // Moves already queued right behind this one fold into the latest, as on Windows.
      while (XEventsQueued(display, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(display, &next);
        if (next.type != MotionNotify || next.xmotion.window != native) break;
        XNextEvent(display, &event);
      }
      const XMotionEvent& motion = event.xmotion;
      pointer(motion.x, motion.y, motion.x_root, motion.y_root, motion.time);
      msg->message = WM_MOUSEMOVE;
      msg->wParam = KeyStateFlags(motion.state);
      return true;
    }
    case KeyPress: {
      const WPARAM key = VirtualKey(XLookupKeysym(&event.xkey, 0));
      if (key == 0) return false;
      msg->message = WM_KEYDOWN;
      msg->wParam = key;
      msg->lParam = 1;  // repeat count
      msg->time = static_cast<DWORD>(event.xkey.time);
      return true;
    }
    case FocusOut:
      if (event.xfocus.mode == NotifyGrab) LoseCaptureToGrab(display);
      return false;
    case LeaveNotify: {
      // Leaves caused by grabs are not the pointer leaving the window; another client's grab
      // takes the press, though.
      if (event.xcrossing.mode == NotifyGrab) LoseCaptureToGrab(display);
      if (event.xcrossing.mode != NotifyNormal) return false;
      msg->message = WM_MOUSELEAVE;
      msg->time = static_cast<DWORD>(event.xcrossing.time);
      return true;
    }
    case ClientMessage: {
      if (AnswerPing(display, event)) return false;
      const WindowAtoms& atoms = AtomsOf(display);
      const XClientMessageEvent& client = event.xclient;
      if (client.message_type != atoms.wmProtocols || client.format != 32 ||
          static_cast<Atom>(client.data.l[0]) != atoms.wmDeleteWindow)
        return false;
      msg->message = WM_CLOSE;
      return true;
    }
    default:
      return false;
  }
}

bool TakeLostConnectionQuit(MSG* msg) {
  State& state = TheState();
  return state.posted.TakeLostConnectionQuit(ConnectionLost(), msg, state.lastTime,
                                             state.lastPoint);
}

}  // namespace

bool QuitQueued() {
  return TheState().posted.QuitQueued(ConnectionLost());
}

void TakeCaptureForBox(Display* display) {
  State& state = TheState();
  // Ends the server's grab of a press (ours only); the pointer is the box's now.
  XUngrabPointer(display, CurrentTime);
  XFlush(display);
  const HWND lost = state.capture;
  state.capture = nullptr;
  if (lost != nullptr) Deliver(lost, WM_CAPTURECHANGED, 0, 0);
}

bool AnswerPing(Display* display, const XEvent& event) {
  const WindowAtoms& atoms = AtomsOf(display);
  const XClientMessageEvent& client = event.xclient;
  if (event.type != ClientMessage || client.message_type != atoms.wmProtocols ||
      client.format != 32 || static_cast<Atom>(client.data.l[0]) != atoms.netWmPing)
    return false;
  // Every window of ours is on the default screen.
  const Window root = DefaultRootWindow(display);
  XEvent reply = event;
  reply.xclient.window = root;
  XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
  XFlush(display);
  return true;
}

bool HandleEventUnderModalBox(Display* display, XEvent& event) {
  State& state = TheState();
  if (state.byNative.find(event.xany.window) == state.byNative.end()) return false;
  // The program still takes its messages while the box is up.
  if (AnswerPing(display, event)) return false;
  switch (event.type) {
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case KeyPress:
    case KeyRelease:
    case ClientMessage:
      // Input: dropped, as a disabled window takes none; the close request is refused too.
      return event.type == ButtonPress;
    case Expose: {
      MSG msg{};
      if (Translate(display, event, &msg)) Paint(msg.hwnd);
      return false;
    }
    default:
      state.deferred.push_back(event);
      return false;
  }
}

// --- Message queue.

BOOL X11Backend::PeekMessage(MSG* msg) {
  if (msg == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  State& state = TheState();
  if (state.posted.Take(msg)) return TRUE;
  Display* display = Connection();
  if (display == nullptr) return TakeLostConnectionQuit(msg) ? TRUE : FALSE;
  while (!state.deferred.empty()) {
    XEvent event = state.deferred.front();
    state.deferred.pop_front();
    if (Translate(display, event, msg)) return TRUE;
  }
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (Translate(display, event, msg)) return TRUE;
  }
  // Reading may have found the connection gone.
  return TakeLostConnectionQuit(msg) ? TRUE : FALSE;
}

BOOL X11Backend::WaitMessage() {
  State& state = TheState();
  if (state.posted.Waiting(ConnectionLost()) || !state.deferred.empty()) return TRUE;
  Display* display = Connection();
  if (display == nullptr) {
    // Nothing could ever arrive.
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  while (XEventsQueued(display, QueuedAfterFlush) == 0) {
    if (Connection() == nullptr) {
      if (state.posted.LostConnectionQuitPending(ConnectionLost())) return TRUE;
      ::SetLastError(ERROR_INVALID_HANDLE);  // the connection was lost
      return FALSE;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    if (poll(&fd, 1, -1) < 0) {
      if (errno == EINTR) continue;
      ::SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if ((fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (fd.revents & POLLIN) == 0) {
      ::SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  return TRUE;
}

LRESULT X11Backend::DispatchMessage(const MSG* msg) {
  return TheState().DispatchMessage(msg);
}

void X11Backend::PostQuitMessage(int exitCode) {
  State& state = TheState();
  state.posted.Post(
      MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, state.lastTime, state.lastPoint});
}

}  // namespace platform::x11
