// What an X11 desktop reads from a top-level window besides its title and class: whose window it
// is, the protocols it answers (the ping among them, answered while the program takes its
// messages), the input hint, the window type, the program's icon, and a position marked as the
// program's choice. Seen from a second connection, as a window manager sees it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/x11_backend.h"
// Xlib (Xatom, Xutil too) after GoogleTest: its macros (None) would break its declarations.
#include "harness/x_client.h"
#include "platform/x11/x11_window_internal.h"
#include "waiting.h"
#include "watchdog.h"

namespace {

const int kXThreads = XInitThreads();

LRESULT Quiet(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_ERASEBKGND ? 1 : 0;
}

// A format-32 property as the numbers Xlib hands out (longs); empty when it is missing.
std::vector<long> Cardinals(Display* display, Window window, const char* name, Atom* type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<long> items;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1L << 20, False,
                         AnyPropertyType, &actualType, &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* values = reinterpret_cast<const long*>(data);
    items.assign(values, values + count);
  }
  if (data != nullptr) XFree(data);
  if (type != nullptr) *type = actualType;
  return items;
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned long> rgb;  // 0xRRGGBB, row by row
};

// Decodes PNG files (8-bit RGB or RGBA, any filter) with Python's zlib, in one run: the installed
// icons are PNG files, and the test reads them as any other program would. A file that cannot be
// read comes back 0 x 0.
std::vector<Image> ReadPngs(const std::vector<std::string>& paths) {
  static const char kDecoder[] = R"(
import struct, sys, zlib
def decode(path):
  data = open(path, 'rb').read()
  assert data[:8] == b'\x89PNG\r\n\x1a\n'
  at, idat = 8, b''
  while at < len(data):
      length, kind = struct.unpack('>I4s', data[at:at + 8])
      body = data[at + 8:at + 8 + length]
      at += 12 + length
      if kind == b'IHDR':
          width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
          assert depth == 8 and colour in (2, 6) and interlace == 0
      elif kind == b'IDAT':
          idat += body
  raw = zlib.decompress(idat)
  step = 3 if colour == 2 else 4
  stride = width * step
  rows, previous, at = [], bytearray(stride), 0
  for _ in range(height):
      kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
      at += 1 + stride
      for i in range(stride):
          a = line[i - step] if i >= step else 0
          b = previous[i]
          c = previous[i - step] if i >= step else 0
          if kind == 1: line[i] = (line[i] + a) & 255
          elif kind == 2: line[i] = (line[i] + b) & 255
          elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
          elif kind == 4:
              p = a + b - c
              pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
              line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
      rows.append(line)
      previous = line
  return width, height, [line[i:i + 3] for line in rows for i in range(0, stride, step)]
for path in sys.argv[1:]:
  try:
    width, height, pixels = decode(path)
  except Exception:
    width, height, pixels = 0, 0, []
  print(width, height, ' '.join('%02x%02x%02x' % tuple(pixel) for pixel in pixels))
)";
  std::string command = std::string(PYTHON3) + " -c \"$TV_PNG_DECODER\"";
  for (const std::string& path : paths) command += " '" + path + "'";
  setenv("TV_PNG_DECODER", kDecoder, 1);
  std::vector<Image> images(paths.size());
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return images;
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    text.append(buffer, got);
  pclose(pipe);
  std::istringstream in(text);
  for (Image& image : images) {
    in >> image.width >> image.height;
    std::string pixel;
    for (int count = 0; count < image.width * image.height && in >> pixel; ++count)
      image.rgb.push_back(std::stoul(pixel, nullptr, 16));
  }
  return images;
}

class DesktopProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    other_ = XOpenDisplay(nullptr);
    ASSERT_NE(other_, nullptr);
  }
  void TearDown() override {
    for (HWND window : created_) backend_.DestroyWindow(window);
    MSG msg{};
    while (backend_.PeekMessage(&msg)) backend_.DispatchMessage(&msg);
    if (other_ != nullptr) XCloseDisplay(other_);
  }

  HWND Create(int x, int y, int width, int height, HWND parent = nullptr) {
    platform::WindowCreateParams params;
    params.style = parent != nullptr ? WS_CHILD | WS_VISIBLE : 0;
    params.x = x;
    params.y = y;
    params.width = width;
    params.height = height;
    params.parent = parent;
    params.proc = &Quiet;
    params.caption = "desktop test";
    params.className = "TDesktopTest";
    HWND window = backend_.CreateWindowEx(params);
    if (window != nullptr) created_.push_back(window);
    return window;
  }

  // The X window of a window made here (a child's own, not its top level's).
  Window Native(HWND window) {
    return platform::x11::LiveDeviceContext(backend_.GetDC(window))->window;
  }

  Atom AtomNamed(const char* name) { return XInternAtom(other_, name, False); }

  platform::x11::X11Backend backend_;
  Display* other_ = nullptr;
  std::vector<HWND> created_;
};

TEST_F(DesktopProperties, ATopLevelWindowSaysWhoseItIsWhatItIsAndThatItsPlaceIsTheProgramsChoice) {
  HWND window = Create(70, 80, 320, 240);
  ASSERT_NE(window, nullptr);
  const Window native = Native(window);
  // Read from another connection: only once the server has done all that the creation asked
  // (the server may take a client's requests a few at a time, between another's).
  XSync(platform::x11::Connection(), False);

  Atom type = 0;
  EXPECT_EQ(Cardinals(other_, native, "_NET_WM_PID", &type), std::vector<long>{getpid()});
  EXPECT_EQ(type, XA_CARDINAL);

  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  XTextProperty machine{};
  ASSERT_TRUE(XGetWMClientMachine(other_, native, &machine));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(machine.value), machine.nitems),
            std::string(host));
  XFree(machine.value);

  Atom* protocols = nullptr;
  int count = 0;
  ASSERT_TRUE(XGetWMProtocols(other_, native, &protocols, &count));
  const std::vector<Atom> list(protocols, protocols + count);
  XFree(protocols);
  EXPECT_EQ(list, (std::vector<Atom>{AtomNamed("WM_DELETE_WINDOW"), AtomNamed("_NET_WM_PING")}));

  XWMHints* hints = XGetWMHints(other_, native);
  ASSERT_NE(hints, nullptr) << "no WM_HINTS";
  EXPECT_TRUE(hints->flags & InputHint);
  EXPECT_TRUE(hints->input) << "the window takes the keyboard focus";
  XFree(hints);

  EXPECT_EQ(Cardinals(other_, native, "_NET_WM_WINDOW_TYPE", &type),
            std::vector<long>{static_cast<long>(AtomNamed("_NET_WM_WINDOW_TYPE_NORMAL"))});
  EXPECT_EQ(type, XA_ATOM);

  // The form chose its place and size (its resource, centred by the framework): the program's
  // choice (P...), which a window manager may adjust, not the user's (US...), which it may not.
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "after MoveWindow" : "at creation");
    if (moved) {
      ASSERT_TRUE(backend_.MoveWindow(window, 90, 100, 300, 200));
      XSync(platform::x11::Connection(), False);
    }
    XSizeHints size{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(other_, native, &size, &supplied));
    EXPECT_TRUE(size.flags & PPosition);
    EXPECT_TRUE(size.flags & PSize);
    EXPECT_FALSE(size.flags & USPosition);
    EXPECT_FALSE(size.flags & USSize);
    EXPECT_EQ(size.x, moved ? 90 : 70);
    EXPECT_EQ(size.y, moved ? 100 : 80);
  }

  // A child is part of its top-level window: none of this is its own, not even after its text
  // changes.
  HWND child = Create(0, 0, 10, 10, window);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(backend_.SetWindowText(child, "child text"));
  XSync(platform::x11::Connection(), False);
  for (const char* name :
       {"_NET_WM_PID", "WM_CLIENT_MACHINE", "_NET_WM_ICON", "_NET_WM_WINDOW_TYPE", "WM_HINTS",
        "WM_NAME", "_NET_WM_NAME", "WM_CLASS", "WM_PROTOCOLS", "WM_NORMAL_HINTS"}) {
    x_client::Property(other_, Native(child), AtomNamed(name), &type);
    EXPECT_EQ(type, 0u) << name;
  }
}

// The icon is the program's: each size equals the installed icon of that size, pixel for pixel.
TEST_F(DesktopProperties, TheIconIsTheInstalledIconAtTheSizesOfTheWindowsClassIcons) {
  HWND window = Create(0, 0, 200, 100);
  ASSERT_NE(window, nullptr);
  Atom type = 0;
  const std::vector<long> icon = Cardinals(other_, Native(window), "_NET_WM_ICON", &type);
  EXPECT_EQ(type, XA_CARDINAL);
  ASSERT_FALSE(icon.empty()) << "no _NET_WM_ICON";

  // Width, height, pixels; one entry after the other.
  std::vector<std::size_t> starts;
  std::vector<std::string> installedPaths;
  std::size_t at = 0;
  while (at + 2 <= icon.size()) {
    const long width = icon[at];
    ASSERT_EQ(width, icon[at + 1]) << "square icons only";
    ASSERT_LE(at + 2 + static_cast<std::size_t>(width * width), icon.size()) << "truncated";
    starts.push_back(at);
    installedPaths.push_back(std::string(TALLIVOX_ICON_DIR) + "/tallivox-" + std::to_string(width) +
                             ".png");
    at += 2 + static_cast<std::size_t>(width * width);
  }
  const std::vector<Image> installed = ReadPngs(installedPaths);
  std::string listed;
  for (std::size_t entry = 0; entry < starts.size(); ++entry) {
    const long width = icon[starts[entry]];
    listed += (listed.empty() ? "" : ",") + std::to_string(width);
    SCOPED_TRACE("size " + std::to_string(width));
    const Image& png = installed[entry];
    ASSERT_EQ(png.width, width) << "no installed icon of this size";
    ASSERT_EQ(png.height, width);
    ASSERT_EQ(png.rgb.size(), static_cast<std::size_t>(width * width));
    int differing = 0;
    for (std::size_t pixel = 0; pixel < png.rgb.size(); ++pixel) {
      const auto argb = static_cast<unsigned long>(icon[starts[entry] + 2 + pixel]) & 0xFFFFFFFFul;
      if (argb != (0xFF000000ul | png.rgb[pixel])) ++differing;
    }
    EXPECT_EQ(differing, 0) << "pixels that differ from the installed icon";
  }
  EXPECT_EQ(at, icon.size());
  EXPECT_EQ(listed, TALLIVOX_X11_ICON_SIZES);
}

// A window manager pings the window and waits for the reply on the root window; the program
// answers from its message step, also while a modal box is up, and the ping is no message of
// the program's.
TEST_F(DesktopProperties, APingIsAnsweredOnTheRootWindowFromTheMessageStep) {
  HWND window = Create(0, 0, 200, 100);
  ASSERT_NE(window, nullptr);
  backend_.ShowWindow(window, SW_SHOW);
  const Window native = Native(window);
  const Window root = DefaultRootWindow(other_);
  XSelectInput(other_, root, SubstructureNotifyMask);
  XSync(other_, False);

  const Atom protocols = AtomNamed("WM_PROTOCOLS");
  const Atom ping = AtomNamed("_NET_WM_PING");
  // The ping as a window manager sends it, from the connection given (the box's helper has its
  // own).
  auto sendPing = [&](Display* from, long stamp) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = native;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(native);
    XSendEvent(from, native, False, NoEventMask, &event);
    XSync(from, False);
  };
  // The reply: the same message, sent to the root window.
  auto replied = [&](long stamp) {
    XEvent event;
    while (XCheckTypedWindowEvent(other_, root, ClientMessage, &event)) {
      const XClientMessageEvent& reply = event.xclient;
      if (reply.message_type == protocols && reply.format == 32 &&
          static_cast<Atom>(reply.data.l[0]) == ping && reply.data.l[1] == stamp &&
          static_cast<Window>(reply.data.l[2]) == native)
        return true;
    }
    return false;
  };

  const long stamp = 424242;
  sendPing(other_, stamp);
  std::vector<UINT> messages;
  const bool answered = test_support::WaitUntil(
      [&] {
        MSG msg{};
        while (backend_.PeekMessage(&msg)) {
          messages.push_back(msg.message);
          backend_.DispatchMessage(&msg);
        }
        return replied(stamp);
      },
      std::chrono::seconds(10));
  EXPECT_TRUE(answered) << "no reply to the ping on the root window";
  for (UINT message : messages) EXPECT_NE(message, WM_CLOSE);

  // While a box is up the program waits in the box's loop, which answers too. The helper pings
  // once it sees the box, then closes it; should it miss the box (or find no display), the
  // watchdog closes it, so a failure does not hang the test.
  bool boxSeen = false;
  bool answeredUnderBox = false;
  std::thread helper([&] {
    Display* own = XOpenDisplay(nullptr);
    if (own == nullptr) return;
    const Window ownRoot = DefaultRootWindow(own);
    XSelectInput(own, ownRoot, SubstructureNotifyMask);
    const Window box = x_client::WaitForViewableWindow(own, "Ping box");
    boxSeen = box != 0;
    if (boxSeen) {
      sendPing(own, stamp + 1);
      answeredUnderBox = test_support::WaitUntil(
          [&] {
            XEvent reply;
            while (XCheckTypedWindowEvent(own, ownRoot, ClientMessage, &reply))
              if (static_cast<Atom>(reply.xclient.data.l[0]) == ping &&
                  reply.xclient.data.l[1] == stamp + 1)
                return true;
            return false;
          },
          std::chrono::seconds(10));
      x_client::SendCloseRequest(own, box);
    }
    XCloseDisplay(own);
  });
  test_support::Watchdog watchdog("the box \"Ping box\" to be pinged and closed",
                                  std::chrono::seconds(30), &x_client::CloseProgramMessageBox);
  backend_.MessageBox(window, "Pinged while up.", "Ping box", -1, -1);
  helper.join();
  watchdog.Stop();
  EXPECT_TRUE(boxSeen) << "the box never appeared";
  EXPECT_TRUE(answeredUnderBox) << "no reply to the ping while the box was up";
}

}  // namespace
