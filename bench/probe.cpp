// Small X client the benchmark uses to drive and observe the measured windows.
//
//   bench_probe launch PROGRAM [ARGS...]     execs PROGRAM with TALLIVOX_BENCH_LAUNCH_NS set to
//                                            the CLOCK_MONOTONIC time of the launch (same pid)
//   bench_probe find --pid PID | --name TEXT [--timeout S]
//                                            waits for a viewable top-level window of that
//                                            process (_NET_WM_PID) or whose title contains TEXT;
//                                            prints its id
//   bench_probe watch WINDOW SECONDS         prints "MONOTONIC_NS TITLE" for the title at start
//                                            and for every later change of it
//   bench_probe resize WINDOW WIDTH HEIGHT   moves the window to (0, 0) with that size, so all of
//                                            it is on screen, and waits until it has the size
//   bench_probe close WINDOW                 sends the WM_DELETE_WINDOW close request
//   bench_probe size WINDOW                  prints the window's size as WIDTHxHEIGHT
//   bench_probe read-number WINDOW           decodes the block-digit number drawn at (10, 10),
//                                            as far as whole digit boxes fit in the window
//   bench_probe set-title METHOD TEXT        sets TEXT as the title of a new window through
//                                            METHOD (netwm, wmname, store, wmname-text,
//                                            utf8props) and prints the title read back
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "harness/block_digits.h"
#include "harness/x_client.h"

namespace {

std::int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int Usage() {
  std::fprintf(stderr,
               "usage: bench_probe launch PROGRAM [ARGS...]\n"
               "       bench_probe find --pid PID | --name TEXT [--timeout SECONDS]\n"
               "       bench_probe watch WINDOW SECONDS\n"
               "       bench_probe resize WINDOW WIDTH HEIGHT\n"
               "       bench_probe close WINDOW\n"
               "       bench_probe size WINDOW\n"
               "       bench_probe read-number WINDOW\n"
               "       bench_probe set-title netwm|wmname|store|wmname-text|utf8props TEXT\n");
  return 2;
}

// Windows that vanish while we look at them are not an error here.
int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

bool ParseWindow(const char* text, Window* window) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 0);
  if (end == text || *end != '\0' || value == 0) return false;
  *window = value;
  return true;
}

long Pid(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
      data != nullptr && format == 32 && items == 1) {
    pid = *reinterpret_cast<long*>(data);
  }
  if (data != nullptr) XFree(data);
  return pid;
}

int Find(Display* display, int argc, char** argv) {
  long pid = -1;
  const char* name = nullptr;
  double timeout = 20.0;
  for (int i = 0; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--pid") == 0) {
      pid = std::strtol(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "--name") == 0) {
      name = argv[i + 1];
    } else if (std::strcmp(argv[i], "--timeout") == 0) {
      timeout = std::strtod(argv[i + 1], nullptr);
    } else {
      return Usage();
    }
  }
  if (argc % 2 != 0 || (pid <= 0) == (name == nullptr)) return Usage();
  const std::int64_t deadline = NowNs() + static_cast<std::int64_t>(timeout * 1e9);
  while (true) {
    const Window window = x_client::FindWindow(display, [&](Window each) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, each, &attributes) || attributes.map_state != IsViewable)
        return false;
      return pid > 0 ? Pid(display, each) == pid
                     : x_client::ShownTitle(display, each).find(name) != std::string::npos;
    });
    if (window != 0) {
      std::printf("0x%lx\n", window);
      return 0;
    }
    if (NowNs() >= deadline) break;
    usleep(5000);
  }
  std::fprintf(stderr, "bench_probe: no such window\n");
  return 1;
}

int Watch(Display* display, Window window, double seconds) {
  const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  XSelectInput(display, window, PropertyChangeMask | StructureNotifyMask);
  std::printf("%lld %s\n", static_cast<long long>(NowNs()),
              x_client::ShownTitle(display, window).c_str());
  std::fflush(stdout);
  const std::int64_t deadline = NowNs() + static_cast<std::int64_t>(seconds * 1e9);
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  while (true) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == DestroyNotify && event.xdestroywindow.window == window) return 1;
      if (event.type != PropertyNotify || event.xproperty.window != window) continue;
      const Atom atom = event.xproperty.atom;
      if (atom != net_wm_name && atom != XA_WM_NAME) continue;
      const std::int64_t seen = NowNs();
      // A program that sets both names changes the title once, not twice.
      std::string value;
      const bool is_net = atom == net_wm_name;
      if (!is_net && x_client::TextProperty(display, window, net_wm_name, &value)) continue;
      x_client::TextProperty(display, window, atom, &value);
      std::printf("%lld %s\n", static_cast<long long>(seen), value.c_str());
      std::fflush(stdout);
    }
    const std::int64_t left = deadline - NowNs();
    if (left <= 0) return 0;
    poll(&connection, 1, static_cast<int>(left / 1000000) + 1);
  }
}

int Resize(Display* display, Window window, int width, int height) {
  XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
  const std::int64_t deadline = NowNs() + 5000000000LL;
  while (NowNs() < deadline) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    if (attributes.width == width && attributes.height == height) return 0;
    usleep(5000);
  }
  std::fprintf(stderr, "bench_probe: the window kept its size\n");
  return 1;
}

// Samples the centre of each 16-pixel cell from (10, 10) on and matches every 12 x 11 box against
// the digit patterns. Prints the number, or "?" when a box matches no digit.
int ReadNumber(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 1;
  const int boxes = (attributes.width - 10) / harness::kAdvance;
  const int height = harness::kRows * harness::kCell;
  if (boxes <= 0 || attributes.height < 10 + height) return 1;
  XImage* image =
      XGetImage(display, window, 10, 10, static_cast<unsigned>(boxes * harness::kAdvance),
                static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return 1;
  std::string number;
  bool valid = true;
  for (int box = 0; box < boxes; ++box) {
    std::string cells;
    for (int r = 0; r < harness::kRows; ++r) {
      for (int c = 0; c < harness::kColumns; ++c) {
        const unsigned long pixel =
            XGetPixel(image, box * harness::kAdvance + c * harness::kCell + harness::kCell / 2,
                      r * harness::kCell + harness::kCell / 2);
        cells += (pixel & 0xffffff) == 0xffffff ? 'O' : ' ';
      }
    }
    if (cells.find('O') == std::string::npos) break;  // past the last digit
    int digit = -1;
    for (int d = 0; d < 10 && digit < 0; ++d) {
      std::string pattern;
      for (const char* const* row : digit_table::kPrintedDigits) pattern += row[d];
      if (pattern == cells) digit = d;
    }
    if (digit < 0) valid = false;
    number += digit < 0 ? '?' : static_cast<char>('0' + digit);
  }
  XDestroyImage(image);
  std::printf("%s\n", number.empty() ? "?" : number.c_str());
  return valid && !number.empty() ? 0 : 1;
}

int SetTitle(Display* display, const char* method, const char* text) {
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const int length = static_cast<int>(std::strlen(text));
  if (std::strcmp(method, "netwm") == 0) {
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace, bytes, length);
  } else if (std::strcmp(method, "wmname") == 0) {
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes, length);
  } else if (std::strcmp(method, "store") == 0) {
    XStoreName(display, window, text);
  } else if (std::strcmp(method, "wmname-text") == 0) {
    XTextProperty property{const_cast<unsigned char*>(bytes), XA_STRING, 8,
                           static_cast<unsigned long>(length)};
    XSetWMName(display, window, &property);
  } else if (std::strcmp(method, "utf8props") == 0) {
    Xutf8SetWMProperties(display, window, text, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  } else {
    return Usage();
  }
  XSync(display, False);
  std::printf("%s\n", x_client::ShownTitle(display, window).c_str());
  XDestroyWindow(display, window);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "launch") {
    if (argc < 3) return Usage();
    const std::string now = std::to_string(NowNs());
    setenv("TALLIVOX_BENCH_LAUNCH_NS", now.c_str(), 1);
    execvp(argv[2], argv + 2);
    std::perror("bench_probe: exec");
    return 127;
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "bench_probe: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreXErrors);
  Window window = 0;
  int status = 2;
  if (command == "find") {
    status = Find(display, argc - 2, argv + 2);
  } else if (command == "set-title" && argc == 4) {
    status = SetTitle(display, argv[2], argv[3]);
  } else if (argc >= 3 && ParseWindow(argv[2], &window)) {
    if (command == "watch" && argc == 4) {
      status = Watch(display, window, std::strtod(argv[3], nullptr));
    } else if (command == "resize" && argc == 5) {
      status = Resize(display, window, std::atoi(argv[3]), std::atoi(argv[4]));
    } else if (command == "close" && argc == 3) {
      x_client::SendCloseRequest(display, window);
      status = 0;
    } else if (command == "size" && argc == 3) {
      XWindowAttributes attributes;
      status = XGetWindowAttributes(display, window, &attributes) ? 0 : 1;
      if (status == 0) std::printf("%dx%d\n", attributes.width, attributes.height);
    } else if (command == "read-number" && argc == 3) {
      status = ReadNumber(display, window);
    } else {
      status = Usage();
    }
  } else {
    status = Usage();
  }
  XCloseDisplay(display);
  return status;
}
