/*
 * Supplies what the windowing tests share: a window procedure that logs each message into one
 * static list and passes it to an optional hook, a pump that drains the backend's queue into
 * received_ until a predicate holds or fifteen seconds pass, and probes that read properties or
 * look for windows through the second connection. SetUp opens that connection and clears the log
 * and hook. TearDown destroys the test's windows and empties the queue, so nothing carries into
 * the next test.
 */
#include "windowing_support.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "x_client.h"

// Declared so posix_spawnp can hand the child this process's own environment.
extern char** environ;

namespace windowing_test {

namespace {
// The message-box tests look at the server from a helper thread with a connection of its own.
const int kXThreads = XInitThreads();

constexpr auto kDeadline = std::chrono::seconds(15);

bool gErrorSeen = false;
int NoteError(Display*, XErrorEvent*) {
  gErrorSeen = true;
  return 0;
}
}  // namespace

std::function<void(HWND, UINT, WPARAM, LPARAM)> gOnMessage;

std::vector<Delivered>& Deliveries() {
  static std::vector<Delivered> deliveries;
  return deliveries;
}

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Deliveries().push_back(Delivered{window, message, wParam, lParam});
  if (gOnMessage) gOnMessage(window, message, wParam, lParam);
  // Returning 1 for WM_ERASEBKGND reports the background as erased; every other message gets 0.
  return message == WM_ERASEBKGND ? 1 : 0;
}

int RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // posix_spawnp takes non-const pointers but does not write through them; args[0] doubles as the
  // file looked up on PATH.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  // A child ended by a signal, or a failed wait, counts as -1, the same as a program that never
  // ran.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string ReadProperty(Display* display, Window window, const char* name, Atom* type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string bytes;
  // The length is in 32-bit units, so at most 256 KiB is read and anything longer is cut off.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 65536, False,
                         AnyPropertyType, &actualType, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands out 32-bit items as longs.
    const std::size_t itemSize = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    bytes.assign(reinterpret_cast<char*>(data), count * itemSize);
    XFree(data);
  }
  // actualType stays 0 when the read fails.
  if (type != nullptr) *type = actualType;
  return bytes;
}

bool WindowExists(Display* display, Window window) {
  // This first sync lets errors from earlier requests reach the previous handler rather than being
  // counted here.
  XSync(display, False);
  gErrorSeen = false;
  auto previous = XSetErrorHandler(&NoteError);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  // Waits for the reply or error of the probe before the old handler returns.
  XSync(display, False);
  XSetErrorHandler(previous);
  return !gErrorSeen;
}

void X11Test::SetUp() {
  // XInitThreads returns zero on failure.
  ASSERT_NE(kXThreads, 0);
  ASSERT_NE(platform::x11::Connection(), nullptr) << "no X display";
  other_ = XOpenDisplay(nullptr);
  ASSERT_NE(other_, nullptr);
  Deliveries().clear();
  gOnMessage = nullptr;
}

void X11Test::TearDown() {
  // Cleared before destruction so a test's hook, which captures that test's locals, is not called
  // for the WM_DESTROY messages sent here.
  gOnMessage = nullptr;
  for (HWND window : created_) backend_.DestroyWindow(window);
  // Whatever is left in the queue belongs to this test only.
  MSG msg;
  while (backend_.PeekMessage(&msg)) {
  }
  if (other_ != nullptr) XCloseDisplay(other_);
}

HWND X11Test::Create(int x, int y, int width, int height, HWND parent, DWORD style,
                     const std::string& caption, const std::string& className) {
  platform::WindowCreateParams params;
  // CS_OWNDC gives each window one device context of its own, which GetDC then returns.
  params.classStyle = CS_OWNDC;
  params.style = style | (parent != nullptr ? WS_CHILD : 0);
  params.x = x;
  params.y = y;
  params.width = width;
  params.height = height;
  params.parent = parent;
  params.proc = &RecordingProc;
  params.caption = caption;
  params.className = className;
  HWND window = backend_.CreateWindowEx(params);
  EXPECT_NE(window, nullptr) << "CreateWindowEx failed, error " << ::GetLastError();
  if (window != nullptr) created_.push_back(window);
  // Lets the second connection see the new window as soon as Create returns.
  Settle();
  return window;
}

void X11Test::Settle() {
  XSync(platform::x11::Connection(), False);
}

Window X11Test::Native(HWND window) {
  platform::x11::DeviceContext* dc = platform::x11::LiveDeviceContext(backend_.GetDC(window));
  EXPECT_NE(dc, nullptr);
  // Gives 0 for a handle whose device context is no longer live.
  return dc != nullptr ? dc->window : 0;
}

bool X11Test::PumpUntil(const std::function<bool(const std::vector<MSG>&)>& done) {
  Display* display = platform::x11::Connection();
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  for (;;) {
    MSG msg;
    while (backend_.PeekMessage(&msg)) received_.push_back(msg);
    if (done(received_)) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Sleeps up to 20 ms on the backend's socket, so a new event wakes the loop; the result is
    // ignored because the queue is read again either way.
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 20);
  }
}

void X11Test::SendCloseRequest(Window window) {
  x_client::SendCloseRequest(other_, window);
}

std::vector<MSG> X11Test::PumpPastMarker(HWND marker) {
  SendCloseRequest(Native(marker));
  // Cleared after the request goes out, so only messages from this pump are returned; the request
  // itself is still waiting on the server.
  received_.clear();
  EXPECT_TRUE(PumpUntil([&](const std::vector<MSG>& got) {
    for (const MSG& msg : got)
      if (msg.hwnd == marker && msg.message == WM_CLOSE) return true;
    return false;
  }));
  return received_;
}

std::vector<MSG> Only(const std::vector<MSG>& messages, UINT message) {
  std::vector<MSG> found;
  for (const MSG& msg : messages)
    if (msg.message == message) found.push_back(msg);
  return found;
}

}  // namespace windowing_test
