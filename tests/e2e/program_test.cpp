// The real executable on the test's Xvfb: its caption, what its window shows, resizing, mouse
// input and closing. The test watches it through an X connection of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Xlib's macros (None, Bool, Status) would break the headers above, so it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "x_client.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kCaption = "Tallivox (by Orvendel) version 0.03";
const std::string kRatePrefix = "Tallivox (by Orvendel) version 0.03. FPS: ";

// The ten digit patterns, as the window must show them.
const std::array<std::array<const char*, 11>, 10> kPatterns = {{
    {"  OOOOOOOO  ", " O       OO ", " O      O O ", " O     O  O ", " O    O   O ", " O   O    O ",
     " O  O     O ", " O O      O ", " OO       O ", " O        O ", "  OOOOOOOO  "},
    {"     OO     ", "   OO O     ", " OO   O     ", "      O     ", "      O     ", "      O     ",
     "      O     ", "      O     ", "      O     ", "      O     ", " OOOOOOOOOO "},
    {"    OOOOOO  ", "  OO      O ", " O         O", "           O", "          O ", "        OO  ",
     "      OO    ", "    OO      ", "  OO        ", " O          ", " OOOOOOOOOOO"},
    {"  OOOOOOOO  ", " O        O ", "           O", "           O", "          O ", "    OOOOOO  ",
     "          O ", "           O", "           O", " O        O ", "  OOOOOOOO  "},
    {" O        O ", " O        O ", " O        O ", " O        O ", " O        O ", " OOOOOOOOOOO",
     "          O ", "          O ", "          O ", "          O ", "          O "},
    {" OOOOOOOOOO ", " O          ", " O          ", " O          ", " O          ", " OOOOOOOOOO ",
     "           O", "           O", "           O", "           O", " OOOOOOOOOO "},
    {"      OOOOO ", "    OO      ", "  OO        ", " O          ", " O          ", " OOOOOOOOO  ",
     " O        O ", " O        O ", " O        O ", " O        O ", "  OOOOOOOO  "},
    {" OOOOOOOOOOO", "          O ", "         O  ", "        O   ", "       O    ", "      O     ",
     "     O      ", "    O       ", "   O        ", "  O         ", " O          "},
    {"  OOOOOOOO  ", " O        O ", " O        O ", " O        O ", " O        O ", "  OOOOOOOO  ",
     " O        O ", " O        O ", " O        O ", " O        O ", "  OOOOOOOO  "},
    {"  OOOOOOOO  ", " O        O ", " O        O ", " O        O ", " O        O ", "  OOOOOOOO  ",
     "          O ", "          O ", "          O ", "          O ", "  OOOOOOOO  "},
}};

// A limit on how long the program may take; generous for the sanitizer build, whose shut-down
// also checks for leaks.
std::chrono::milliseconds Allowed(std::chrono::milliseconds limit) {
  return limit * (std::getenv("ASAN_OPTIONS") != nullptr ? 10 : 1);
}

class Program {
 public:
  explicit Program(std::vector<std::string> environment = {}) {
    // The given NAME=value entries replace the inherited ones of the same name.
    std::vector<std::string> env = environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string inherited = *entry;
      const std::string key = inherited.substr(0, inherited.find('=') + 1);
      bool replaced = false;
      for (const auto& extra : environment) replaced = replaced || extra.rfind(key, 0) == 0;
      if (!replaced) env.push_back(inherited);
    }
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = TALLIVOX_BINARY;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    pipe(errPipe_);
    posix_spawn_file_actions_adddup2(&actions, errPipe_[1], 2);
    posix_spawn_file_actions_addclose(&actions, errPipe_[0]);
    EXPECT_EQ(posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(errPipe_[1]);
  }
  ~Program() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(errPipe_[0]);
  }
  // The exit status once the program has ended within the time given.
  std::optional<int> WaitExit(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!status_ && Clock::now() < end) {
      int raw = 0;
      if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        break;
      }
      std::this_thread::sleep_for(5ms);
    }
    return status_;
  }
  bool Running() {
    WaitExit(0ms);
    return !status_;
  }
  std::string Stderr() {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(errPipe_[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
    return text;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  int errPipe_[2] = {-1, -1};
};

// A private Xvfb with the screen given, for a test that kills the server or needs another depth.
class PrivateDisplay {
 public:
  explicit PrivateDisplay(const std::string& screen, const std::vector<std::string>& options = {}) {
    int ready[2];
    if (pipe(ready) != 0) return;
    const std::string fd = std::to_string(ready[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd,          "-screen",
                                     "0",    screen,       "-nolisten", "tcp"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    // Xvfb writes its display number and a newline, in two writes, once it takes connections;
    // the pipe stays open until both have arrived, or the second write would end the server.
    std::string number;
    const auto end = Clock::now() + 20s;
    while (pid_ > 0 && number.find('\n') == std::string::npos && Clock::now() < end) {
      pollfd wait{ready[0], POLLIN, 0};
      char got[16];
      ssize_t size = 0;
      if (poll(&wait, 1, 100) == 1 && (size = read(ready[0], got, sizeof got)) <= 0) break;
      number.append(got, static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
    }
    // Appended rather than ":" + text: GCC 12 at -O3 mistakes the insert at the front of a
    // temporary string for an overlapping memcpy (-Wrestrict, a known false positive).
    if (const auto newline = number.find('\n'); newline != std::string::npos) {
      name_ = ":";
      name_.append(number, 0, newline);
    }
    close(ready[0]);
  }
  ~PrivateDisplay() { Kill(); }
  const std::string& Name() const { return name_; }  // empty when the server did not start
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

bool Viewable(Display* on, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(on, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Windows seen while a search walks the tree may go at any moment (a window manager's own, a
// message box); only errors outside a search are failures.
bool gSearching = false;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A window that goes away while it is read is a test failure, not the end of the run.
    XSetErrorHandler([](Display*, XErrorEvent* error) {
      if (gSearching) return 0;
      ADD_FAILURE() << "X error " << static_cast<int>(error->error_code) << " on request "
                    << static_cast<int>(error->request_code);
      return 0;
    });
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "the test needs an X display";
  }
  void TearDown() override {
    if (display != nullptr) XCloseDisplay(display);
  }

  std::string Title(Window window) { return x_client::Title(display, window); }

  // The first window that `match` accepts, once there is one, on the test's display or another.
  static Window WaitForWindow(Display* on, const std::function<bool(Window)>& match,
                              std::chrono::milliseconds limit = 5000ms) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      gSearching = true;
      XSync(on, False);
      const Window found = x_client::FindWindow(on, match);
      XSync(on, False);
      gSearching = false;
      if (found != 0) return found;
      std::this_thread::sleep_for(10ms);
    }
    return 0;
  }

  // The program's top-level window, titled as the program, once it is viewable.
  Window FindWindow(std::chrono::milliseconds limit = 5000ms) {
    return WaitForWindow(
        display,
        [&](Window each) {
          return x_client::Title(display, each).rfind(kCaption, 0) == 0 && Viewable(display, each);
        },
        limit);
  }

  // Polls the title until it satisfies the predicate.
  template <class Predicate>
  std::string WaitForTitle(Window window, std::chrono::milliseconds limit, Predicate predicate) {
    const auto end = Clock::now() + limit;
    std::string title;
    while (Clock::now() < end) {
      title = Title(window);
      if (predicate(title)) return title;
      std::this_thread::sleep_for(5ms);
    }
    return title;
  }

  XWindowAttributes Attributes(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return attributes;
  }

  void SendClose(Window window) { x_client::SendCloseRequest(display, window); }

  // Reads the block digits in the window's image and checks that nothing else is drawn: every
  // pixel is black or white, every 16-px cell is uniform and matches a digit's pattern, and all
  // pixels outside the digits are black. Returns the digits of the boxes that fit whole.
  std::string ReadDigits(Window window) {
    XWindowAttributes attributes = Attributes(window);
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    EXPECT_NE(image, nullptr);
    if (image == nullptr) return "";
    const int width = attributes.width, height = attributes.height;
    auto white = [&](int x, int y) {
      unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
      EXPECT_TRUE(pixel == 0 || pixel == 0xFFFFFF) << "pixel " << x << "," << y << " " << pixel;
      return pixel == 0xFFFFFF;
    };
    std::string digits;
    bool ended = false;
    for (int box = 0; 10 + 192 * box < width; ++box) {
      const int left = 10 + 192 * box;
      std::array<std::array<bool, 12>, 11> cells{};
      bool any = false;
      for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 12; ++c) {
          const int x0 = left + 16 * c, y0 = 10 + 16 * r;
          if (x0 >= width || y0 >= height) continue;
          const bool on = white(x0, y0);
          for (int y = y0; y < std::min(y0 + 16, height); ++y)
            for (int x = x0; x < std::min(x0 + 16, width); ++x)
              if (white(x, y) != on) {
                ADD_FAILURE() << "cell " << r << "," << c << " of box " << box << " not uniform";
                XDestroyImage(image);
                return digits;
              }
          cells[r][c] = on;
          any = any || on;
        }
      if (!any) {
        ended = true;
        continue;
      }
      EXPECT_FALSE(ended) << "a digit after an empty box";
      int match = -1;
      for (int d = 0; d < 10 && match < 0; ++d) {
        bool same = true;
        for (int r = 0; r < 11 && same; ++r)
          for (int c = 0; c < 12 && same; ++c)
            if (left + 16 * c < width && 10 + 16 * r < height)
              same = cells[r][c] == (kPatterns[d][r][c] == 'O');
        if (same) match = d;
      }
      EXPECT_GE(match, 0) << "box " << box << " is no digit";
      // A box cut by the window's edge matches several digits; only whole ones are read.
      const bool whole = left + 192 <= width;
      if (match >= 0 && whole) digits += static_cast<char>('0' + match);
    }
    // Outside the row of boxes everything is black.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if ((y < 10 || y >= 186 || x < 10) && white(x, y)) {
          ADD_FAILURE() << "white pixel outside the digits at " << x << "," << y;
          XDestroyImage(image);
          return digits;
        }
    XDestroyImage(image);
    return digits;
  }

  // The OpenGL control: the top-level window's only child, once it is viewable.
  Window ControlOf(Window top) {
    const auto end = Clock::now() + 5000ms;
    while (Clock::now() < end) {
      Window root, parent, *children = nullptr;
      unsigned count = 0;
      Window child = 0;
      if (XQueryTree(display, top, &root, &parent, &children, &count) && count > 0)
        child = children[0];
      if (children != nullptr) XFree(children);
      if (child != 0 && Attributes(child).map_state == IsViewable) return child;
      std::this_thread::sleep_for(10ms);
    }
    return 0;
  }

  static bool IsRateCaption(const std::string& title) {
    if (title.rfind(kRatePrefix, 0) != 0 || title.size() == kRatePrefix.size()) return false;
    for (char c : title.substr(kRatePrefix.size()))
      if (c < '0' || c > '9') return false;
    return true;
  }

  Display* display = nullptr;
};

TEST_F(ProgramTest, CaptionStartsAsTheResourceCaptionThenShowsTheRate) {
  const auto started = Clock::now();
  Program program;
  Window window = FindWindow();
  ASSERT_NE(window, 0u);
  const auto shown = Clock::now();
  // The first interval begins before the window exists; unless showing it took most of a
  // second (a slow sanitizer build), the window still carries the resource caption.
  const std::string first = Title(window);
  if (shown - started < 800ms) {
    EXPECT_EQ(first, kCaption);
  } else {
    EXPECT_TRUE(first == kCaption || IsRateCaption(first)) << first;
  }
  const std::string rate = WaitForTitle(window, 2500ms, IsRateCaption);
  EXPECT_TRUE(IsRateCaption(rate)) << rate;
  EXPECT_LT(Clock::now() - shown, 2500ms);
  EXPECT_GT(std::stoi(rate.substr(kRatePrefix.size())), 0);
  XWindowAttributes attributes = Attributes(window);
  EXPECT_EQ(attributes.width, 604);
  EXPECT_EQ(attributes.height, 422);
  SendClose(window);
  EXPECT_EQ(program.WaitExit(5000ms), std::optional<int>(0));
}

TEST_F(ProgramTest, WindowShowsOnlyTheFrameNumberInBlockDigits) {
  Program program;
  Window window = FindWindow();
  ASSERT_NE(window, 0u);
  Window control = ControlOf(window);
  ASSERT_NE(control, 0u);
  std::this_thread::sleep_for(200ms);
  const std::string early = ReadDigits(control);
  EXPECT_FALSE(early.empty());
  std::this_thread::sleep_for(300ms);
  const std::string later = ReadDigits(control);
  EXPECT_FALSE(later.empty());
  // The number keeps counting.
  EXPECT_NE(early, later);
  SendClose(window);
  EXPECT_EQ(program.WaitExit(5000ms), std::optional<int>(0));
}

TEST_F(ProgramTest, ResizingKeepsTheDigitsAndTheCaptionUpdating) {
  Program program;
  Window window = FindWindow();
  ASSERT_NE(window, 0u);
  WaitForTitle(window, 2500ms, IsRateCaption);
  XResizeWindow(display, window, 1500, 700);
  XFlush(display);
  Window control = ControlOf(window);
  const auto end = Clock::now() + 3000ms;
  while (Clock::now() < end && Attributes(control).width != 1500) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(Attributes(control).width, 1500);
  EXPECT_EQ(Attributes(control).height, 700);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(ReadDigits(control).empty());
  // The caption is rewritten after the resize too.
  const std::string before = Title(window);
  const std::string after = WaitForTitle(window, 3000ms, [&](const std::string& title) {
    return IsRateCaption(title) && title != before;
  });
  EXPECT_NE(after, before);
  SendClose(window);
  EXPECT_EQ(program.WaitExit(5000ms), std::optional<int>(0));
}

TEST_F(ProgramTest, MousePressesAndMotionDisturbNothing) {
  Program program;
  Window window = FindWindow();
  ASSERT_NE(window, 0u);
  Window control = ControlOf(window);
  ASSERT_NE(control, 0u);
  for (unsigned button : {Button1, Button3, Button2}) {
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent event{};
      event.xbutton.type = type;
      event.xbutton.window = control;
      event.xbutton.root = DefaultRootWindow(display);
      event.xbutton.x = 100;
      event.xbutton.y = 50;
      event.xbutton.button = button;
      event.xbutton.same_screen = True;
      event.xbutton.state = ShiftMask;
      XSendEvent(display, control, True, ButtonPressMask | ButtonReleaseMask, &event);
    }
    XEvent motion{};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.window = control;
    motion.xmotion.x = 200;
    motion.xmotion.y = 100;
    motion.xmotion.same_screen = True;
    XSendEvent(display, control, True, PointerMotionMask, &motion);
  }
  XFlush(display);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(program.Running());
  EXPECT_FALSE(ReadDigits(control).empty());
  const std::string rate = WaitForTitle(window, 2500ms, IsRateCaption);
  EXPECT_TRUE(IsRateCaption(rate)) << rate;
  SendClose(window);
  EXPECT_EQ(program.WaitExit(5000ms), std::optional<int>(0));
}

TEST_F(ProgramTest, CloseRequestEndsItWithStatusZeroWithinASecond) {
  Program program;
  Window window = FindWindow();
  ASSERT_NE(window, 0u);
  std::this_thread::sleep_for(300ms);
  SendClose(window);
  EXPECT_EQ(program.WaitExit(Allowed(1000ms)), std::optional<int>(0));
  EXPECT_EQ(program.Stderr(), "");
}

TEST_F(ProgramTest, WithoutADisplayItSaysSoAndFails) {
  Program program({"DISPLAY=:999999"});
  const std::optional<int> status = program.WaitExit(5000ms);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  const std::string error = program.Stderr();
  EXPECT_NE(error.find("tallivox: "), std::string::npos) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

// A display without GLX offers no pixel format, so the program shows the two-box report while it
// makes its window. (A screen of depth 16 no longer does: the composite extension's 32-bit visual
// has a format with the 24 colour bits asked for.)
const std::vector<std::string> kWithoutGlx = {"-extension", "GLX"};

bool IsMessageBox(Display* on, Window window) {
  XClassHint hint{};
  if (XGetClassHint(on, window, &hint) == 0) return false;
  const bool box = hint.res_class != nullptr && std::string(hint.res_class) == "tallivox-message";
  XFree(hint.res_name);
  XFree(hint.res_class);
  return box && Viewable(on, window);
}

TEST_F(ProgramTest, LosingTheDisplayEndsItWithOneLineAndAFailureStatus) {
  struct Case {
    const char* name;
    bool messageBoxUp;  // the server goes while the first box of the report is up
  } cases[] = {
      {"while drawing", false},
      {"while a message box is up", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateDisplay server("1024x768x24", c.messageBoxUp ? kWithoutGlx : std::vector<std::string>{});
    ASSERT_FALSE(server.Name().empty()) << "no private Xvfb";
    Program program({"DISPLAY=" + server.Name()});
    Display* watcher = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(watcher, nullptr) << server.Name();
    const Window seen = WaitForWindow(watcher, [&](Window each) {
      return c.messageBoxUp ? IsMessageBox(watcher, each)
                            : IsRateCaption(x_client::Title(watcher, each));
    });
    XCloseDisplay(watcher);  // before the server goes, or Xlib would end the test
    ASSERT_NE(seen, 0u);

    server.Kill();
    const std::optional<int> status = program.WaitExit(Allowed(1000ms));
    ASSERT_TRUE(status.has_value()) << "still running a second after the display went";
    EXPECT_NE(*status, 0);
    EXPECT_LT(*status, 128) << "ended by a signal";
    const std::string error = program.Stderr();
    EXPECT_EQ(error.rfind("tallivox: ", 0), 0u) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  }
}

TEST_F(ProgramTest, CloseRequestDuringTheTwoBoxReportIsRefusedNotKeptForLater) {
  PrivateDisplay server("1024x768x24", kWithoutGlx);
  ASSERT_FALSE(server.Name().empty()) << "no private Xvfb";
  Program program({"DISPLAY=" + server.Name()});
  Display* on = XOpenDisplay(server.Name().c_str());
  ASSERT_NE(on, nullptr);
  auto isMain = [&](Window each) { return x_client::Title(on, each).rfind(kCaption, 0) == 0; };

  const Window first = WaitForWindow(on, [&](Window each) { return IsMessageBox(on, each); });
  ASSERT_NE(first, 0u);
  const Window main = WaitForWindow(on, isMain);
  ASSERT_NE(main, 0u);
  // Refused while the box is up: the program must not end once the boxes are gone.
  x_client::SendCloseRequest(on, main);
  x_client::SendCloseRequest(on, first);
  const Window second =
      WaitForWindow(on, [&](Window each) { return each != first && IsMessageBox(on, each); });
  ASSERT_NE(second, 0u) << "no second box";
  x_client::SendCloseRequest(on, second);

  EXPECT_NE(WaitForWindow(on, [&](Window each) { return isMain(each) && Viewable(on, each); }), 0u);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(program.Running()) << "the close request sent during the first box was kept";
  // A close request now is honoured.
  x_client::SendCloseRequest(on, main);
  EXPECT_EQ(program.WaitExit(Allowed(1000ms)), std::optional<int>(0));
  XCloseDisplay(on);
}

}  // namespace
