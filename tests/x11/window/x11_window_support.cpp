// The X11 window tests' shared helpers (see the header).
#include "x11_window_support.h"

#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "harness/x_client.h"

namespace x11_window_test {

namespace {
// The message-box tests look at the server from a helper thread with a connection of its own.
const int kXThreads = XInitThreads();

// Seconds that PumpUntil gives the window pump as its deadline, so no single wait can last longer
// than this.
constexpr double kDeadlineSeconds = 15;

// NoteError sets this and WindowExists clears it just before its probe, so it reflects only errors
// raised between WindowExists's two syncs.
bool gErrorSeen = false;
// Installed only for the probe in WindowExists. Replacing Xlib's default handler keeps a BadWindow
// error from ending the process, and Xlib ignores the returned value.
int NoteError(Display*, XErrorEvent*) {
  gErrorSeen = true;
  return 0;
}
}  // namespace

// SetUp and TearDown both clear this, so a callback set by one test never runs for another test's
// messages.
std::function<void(HWND, UINT, WPARAM, LPARAM)> gOnMessage;

// A function-local static, built on first use and emptied by SetUp at the start of each test.
std::vector<Delivered>& Deliveries() {
  static std::vector<Delivered> deliveries;
  return deliveries;
}

// The message is recorded before gOnMessage runs, so a check inside the callback already finds it
// at the end of Deliveries(). WM_ERASEBKGND gets 1, which reports the background as erased; every
// other message gets 0.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Deliveries().push_back(Delivered{window, message, wParam, lParam});
  if (gOnMessage) gOnMessage(window, message, wParam, lParam);
  return message == WM_ERASEBKGND ? 1 : 0;
}

bool WindowExists(Display* display, Window window) {
  // This first sync flushes earlier requests and lets their errors reach the handler installed
  // before, so they cannot set gErrorSeen for this probe.
  XSync(display, False);
  gErrorSeen = false;
  auto previous = XSetErrorHandler(&NoteError);
  XWindowAttributes attributes;
  // The result is not used: a missing window shows up only as an error event passed to NoteError.
  XGetWindowAttributes(display, window, &attributes);
  // The second sync waits for the reply or error, so NoteError has already run before the previous
  // handler is restored.
  XSync(display, False);
  XSetErrorHandler(previous);
  return !gErrorSeen;
}

void X11WindowTest::SetUp() {
  // XInitThreads returns zero when Xlib could not set up thread support, which the helper-thread
  // tests need.
  ASSERT_NE(kXThreads, 0);
  ASSERT_NE(platform::x11::Connection(), nullptr) << "no X display";
  // A connection separate from the backend's, so the test sees the server as another client would.
  other_ = XOpenDisplay(nullptr);
  ASSERT_NE(other_, nullptr);
  Deliveries().clear();
  gOnMessage = nullptr;
}

void X11WindowTest::TearDown() {
  gOnMessage = nullptr;
  // An assertion in SetUp can stop it before other_ is opened, so other_ may still be null here.
  if (other_ != nullptr) XCloseDisplay(other_);
}

HWND X11WindowTest::Create(int x, int y, int width, int height, HWND parent, DWORD style,
                           const std::string& caption, const std::string& className) {
  platform::WindowCreateParams params =
      test_support::TestWindows::Params(x, y, width, height, parent, &RecordingProc);
  // ORed in, so the caller's bits are added to the style that Params chose.
  params.style |= style;
  params.caption = caption;
  params.className = className;
  HWND window = windows_.Make(params);
  // EXPECT rather than ASSERT, so the test goes on and the caller receives nullptr.
  EXPECT_NE(window, nullptr) << "CreateWindowEx failed, error " << ::GetLastError();
  SyncServer();
  return window;
}

void X11WindowTest::SyncServer() {
  XSync(platform::x11::Connection(), False);
}

Window X11WindowTest::Native(HWND window) {
  platform::x11::DeviceContext* dc = platform::x11::LiveDeviceContext(backend_.GetDC(window));
  EXPECT_NE(dc, nullptr);
  // Returns 0 when no device context is registered for the window.
  return dc != nullptr ? dc->window : 0;
}

bool X11WindowTest::PumpUntil(const std::function<bool(const std::vector<MSG>&)>& done) {
  // received_ keeps what earlier calls collected; a caller that wants a fresh batch clears it
  // first, as PumpPastMarker does.
  return windows_.PumpUntil([&] { return done(received_); }, kDeadlineSeconds,
                            [&](const MSG& msg) { received_.push_back(msg); });
}

void X11WindowTest::SendCloseRequest(Window window) {
  x_client::SendCloseRequest(other_, window);
}

std::vector<MSG> X11WindowTest::PumpPastMarker(HWND marker) {
  SendCloseRequest(Native(marker));
  received_.clear();
  EXPECT_TRUE(PumpUntil([&](const std::vector<MSG>& got) {
    for (const MSG& msg : got)
      if (msg.hwnd == marker && msg.message == WM_CLOSE) return true;
    return false;
  }));
  return received_;
}

// Keeps the matching messages in their original order; an empty input or no match gives an empty
// vector.
std::vector<MSG> Only(const std::vector<MSG>& messages, UINT message) {
  std::vector<MSG> found;
  for (const MSG& msg : messages)
    if (msg.message == message) found.push_back(msg);
  return found;
}

SplitScreen::SplitScreen(std::vector<Part> parts) : parts_(std::move(parts)) {
  bool first = true;
  // Once one xrandr call fails, the && skips the calls for the remaining parts, and Ready() stays
  // false.
  for (const Part& part : parts_) {
    const RECT& b = part.bounds;
    // xrandr's w/mmw x h/mmh + x + y form with a fixed physical size; bounds {0,0,640,480} give
    // "640/300x480/200+0+0".
    const std::string geometry = std::to_string(b.right - b.left) + "/300x" +
                                 std::to_string(b.bottom - b.top) + "/200+" +
                                 std::to_string(b.left) + "+" + std::to_string(b.top);
    // The first takes Xvfb's one output ("screen"), whose automatic monitor it replaces.
    ready_ = ready_ && RunProgram({"xrandr", "--setmonitor", (part.primary ? "*" : "") + part.name,
                                   geometry, first ? "screen" : "none"}) == 0;
    first = false;
  }
}

SplitScreen::~SplitScreen() {
  // Each name is deleted, including parts whose --setmonitor failed or was skipped; exit codes are
  // ignored.
  for (const Part& part : parts_) RunProgram({"xrandr", "--delmonitor", part.name});
}

Window MakePanel(Display* display, const RECT& bounds, const std::vector<long>& strut) {
  const Window root = DefaultRootWindow(display);
  // Zero border width, border pixel and background pixel.
  const Window panel = XCreateSimpleWindow(
      display, root, bounds.left, bounds.top, static_cast<unsigned>(bounds.right - bounds.left),
      static_cast<unsigned>(bounds.bottom - bounds.top), 0, 0, 0);
  const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
  // For format 32, Xlib takes the data as an array of long, so the Atom and the vector<long> are
  // passed as they are.
  XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
  XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(strut.data()),
                  static_cast<int>(strut.size()));
  XMapWindow(display, panel);
  XSync(display, False);
  // Viewable once the server (or a window manager) has mapped it.
  for (int tries = 0; tries < 200; ++tries) {
    // Polls up to 200 times, 10 ms apart (about two seconds); the panel is returned even if it
    // never becomes viewable.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, panel, &attributes) != 0 &&
        attributes.map_state == IsViewable)
      break;
    usleep(10000);
  }
  return panel;
}

}  // namespace x11_window_test
