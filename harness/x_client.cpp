// What a test or the benchmark asks of the X server as another client would.
#include "harness/x_client.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// POSIX requires this declaration by hand; RunProgram passes it to posix_spawnp so the child
// inherits this process's environment.
extern char** environ;

namespace x_client {
namespace {

// The children, and the parent in *up.
std::vector<Window> QueryTree(Display* display, Window parent, Window* up) {
  // If XQueryTree fails because the window is gone, these zeros stand: the child list stays empty
  // and *up gets 0, which Parent and OuterWindow read as no parent.
  Window root = 0, above = 0;
  Window* list = nullptr;
  unsigned count = 0;
  std::vector<Window> children;
  if (XQueryTree(display, parent, &root, &above, &list, &count) != 0) {
    children.assign(list, list + count);
    // The server returns a null list for a window without children, so only a real list is freed.
    if (list != nullptr) XFree(list);
  }
  if (up != nullptr) *up = above;
  return children;
}

// Depth-first and pre-order: each child is offered to match before its own subtree, so a hit
// inside an earlier sibling's subtree wins over a later sibling. Depth 3 from the root tests the
// root's children, grandchildren and great-grandchildren, then stops.
Window Search(Display* display, Window parent, const std::function<bool(Window)>& match,
              int depth) {
  for (Window child : QueryTree(display, parent, nullptr)) {
    if (match(child)) return child;
    if (depth > 1)
      if (Window found = Search(display, child, match, depth - 1)) return found;
  }
  return 0;
}

}  // namespace

std::vector<Window> Children(Display* display, Window parent) {
  return QueryTree(display, parent, nullptr);
}

Window Parent(Display* display, Window window) {
  Window parent = 0;
  QueryTree(display, window, &parent);
  return parent;
}

// Format 32 makes data.l travel as 32-bit items; with NoEventMask the server delivers the event to
// the client that created the window.
void SendCloseRequest(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  // Waits until the server has processed the send, so the caller can look for the effect right
  // away.
  XSync(display, False);
}

// Only clients that selected the chosen mask on this window receive the event; the caller has to
// flush before the program can see it.
void SendButtonEvent(Display* display, Window window, int type, unsigned button, int x, int y,
                     unsigned state) {
  XEvent event{};
  event.xbutton.type = type;
  event.xbutton.window = window;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.button = button;
  event.xbutton.state = state;
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.same_screen = True;
  XSendEvent(display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
             &event);
}

bool WindowManagerRunning(Display* display) {
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool running = false;
  if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                         &format, &items, &after, &data) == Success &&
      data != nullptr) {
    // The manager counts as running only when exactly one window is stored on the root.
    running = items == 1;
    XFree(data);
  }
  return running;
}

Window FindWindow(Display* display, const std::function<bool(Window)>& match) {
  // A frame holds the client at most two levels down (frame, then a container).
  return Search(display, DefaultRootWindow(display), match, 3);
}

// Asks for up to 1024 four-byte units, so a title longer than 4096 bytes comes back cut; a
// _NET_WM_NAME whose type is not UTF8_STRING yields an empty title.
std::string Title(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), items);
    XFree(data);
  }
  return title;
}

namespace {
// The property's items and their format (8, 16 or 32; 0 when the window has no such property).
std::string ReadProperty(Display* display, Window window, Atom property, Atom* type, int* format) {
  Atom actualType = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  *format = 0;
  std::string bytes;
  if (XGetWindowProperty(display, window, property, 0, 65536, False, AnyPropertyType, &actualType,
                         format, &count, &after, &data) == Success &&
      data != nullptr) {
    // Format-32 items arrive from Xlib as longs, so on a 64-bit build two items make 16 bytes;
    // formats 8 and 16 give 1 and 2 bytes per item.
    const std::size_t itemSize =
        *format == 32 ? sizeof(long) : static_cast<std::size_t>(*format / 8);
    bytes.assign(reinterpret_cast<const char*>(data), count * itemSize);
    XFree(data);
  }
  // Written even when the read fails: 0 here is how callers tell a missing property from an empty
  // one.
  if (type != nullptr) *type = actualType;
  return bytes;
}
}  // namespace

std::string Property(Display* display, Window window, Atom property, Atom* type) {
  int format = 0;
  return ReadProperty(display, window, property, type, &format);
}

bool TextProperty(Display* display, Window window, Atom property, std::string* value) {
  Atom type = 0;
  int format = 0;
  std::string bytes = ReadProperty(display, window, property, &type, &format);
  // Rejects both a missing property and one of 16- or 32-bit items, leaving *value unchanged.
  if (type == 0 || format != 8) return false;
  *value = std::move(bytes);
  return true;
}

std::string ShownTitle(Display* display, Window window) {
  std::string title;
  if (!TextProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), &title))
    TextProperty(display, window, XA_WM_NAME, &title);
  return title;
}

Window FindViewableWindow(Display* display, const std::string& title) {
  return FindWindow(display, [&](Window each) {
    XWindowAttributes attributes{};
    // Attributes are fetched only for windows whose title matches; Title reads only a UTF8_STRING
    // _NET_WM_NAME, so a window named through WM_NAME alone is never found.
    return Title(display, each) == title && XGetWindowAttributes(display, each, &attributes) &&
           attributes.map_state == IsViewable;
  });
}

Window WaitForViewableWindow(Display* display, const std::string& title) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  for (;;) {
    const Window found = FindViewableWindow(display, title);
    // A window found on the pass that crosses the deadline is still returned; otherwise 0 comes
    // back after about 15 seconds of 20-millisecond polls.
    if (found != 0 || std::chrono::steady_clock::now() >= deadline) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Window FindProgramMessageBox(Display* display) {
  return FindWindow(display, [&](Window each) {
    XClassHint hint{};
    if (XGetClassHint(display, each, &hint) == 0) return false;
    const bool box = hint.res_class != nullptr && std::string(hint.res_class) == "tallivox-message";
    // Xlib allocated the class strings, so they are freed before the answer is returned.
    XFree(hint.res_name);
    XFree(hint.res_class);
    XWindowAttributes attributes{};
    return box && XGetWindowAttributes(display, each, &attributes) != 0 &&
           attributes.map_state == IsViewable;
  });
}

void CloseProgramMessageBox() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  if (const Window box = FindProgramMessageBox(display)) SendCloseRequest(display, box);
  XCloseDisplay(display);
}

Window OuterWindow(Display* display, Window window) {
  const Window root = DefaultRootWindow(display);
  for (;;) {
    Window parent = 0;
    QueryTree(display, window, &parent);
    // Stops one step below the root; if a parent query fails and yields 0, the last window reached
    // is returned.
    if (parent == 0 || parent == root) return window;
    window = parent;
  }
}

void RootPosition(Display* display, Window window, int* x, int* y) {
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
}

int RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // posix_spawnp takes non-const pointers but does not change the strings; argv must not be empty,
  // since args[0] is the program searched on PATH.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  // A child ended by a signal, or a failed wait, also gives -1.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace x_client
