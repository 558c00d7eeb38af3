/*
 * Acts toward the X server as another client would, such as a window manager. SendCloseRequest
 * asks a window to close. FindViewableWindow looks for a viewable top-level window by its
 * _NET_WM_NAME, which the file-local Title reads. WaitForViewableWindow repeats that search every
 * 20 ms until a window turns up or 15 seconds have passed.
 */
#include "x_client.h"

#include <chrono>
#include <thread>

namespace x_client {

void SendCloseRequest(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  // The second slot carries the request's timestamp, and CurrentTime stands in for a real one.
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask and propagation off, the event goes to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

namespace {

std::string Title(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                         False, XInternAtom(display, "UTF8_STRING", False), &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr)
    title.assign(reinterpret_cast<const char*>(data), items);
  // Freed whenever the server handed data back, whether or not the call returned Success.
  if (data != nullptr) XFree(data);
  return title;
}

}  // namespace

Window FindViewableWindow(Display* display, const std::string& title) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  // Only the root's direct children are searched, and the search stops at the first one that has
  // the title and is viewable.
  for (unsigned i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes{};
    if (Title(display, children[i]) == title &&
        XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable)
      found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

Window WaitForViewableWindow(Display* display, const std::string& title) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  for (;;) {
    const Window found = FindViewableWindow(display, title);
    // The search runs before the deadline is checked, so a window found right at the deadline is
    // still returned; a timeout returns 0.
    if (found != 0 || std::chrono::steady_clock::now() >= deadline) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace x_client
