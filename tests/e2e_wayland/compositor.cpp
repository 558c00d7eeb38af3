/*
 * Support for the Wayland end-to-end tests: it picks the compositor under test from the
 * environment, starts a private one through a script and reads back where it listens, and asks it
 * about windows through swaymsg, the registry or weston's protocol log. Screenshot turns grim's or
 * weston's capture into an RGB Image. FindDigits searches that Image for the program's block-digit
 * control and checks it with Read, and WaitForDigits repeats screenshot and search until a reading
 * is accepted. FindText draws a line with Pango as the message boxes do and looks for the exact
 * same pixels in a screenshot. VirtualKeyboard keeps a wtype keyboard on sway's seat so that
 * Type's key presses reach a client.
 */
#include "compositor.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/digit_table.h"

// After the standard headers: GLib defines TRUE and FALSE as macros.
#include <cairo.h>
#include <pango/pangocairo.h>

// Spawn passes this to posix_spawnp, so children get the test's own environment.
extern char** environ;

namespace wayland_e2e {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The comparison is exact and case-sensitive; an unset variable or any other name gives no
// compositor.
std::optional<Compositor> UnderTest() {
  const char* name = std::getenv("TALLIVOX_TEST_COMPOSITOR");
  if (name == nullptr) return std::nullopt;
  if (std::string(name) == "sway") return Compositor::kSway;
  if (std::string(name) == "weston") return Compositor::kWeston;
  return std::nullopt;
}

// Any value other than kSway gives "weston".
const char* Name(Compositor compositor) {
  return compositor == Compositor::kSway ? "sway" : "weston";
}

// Runs the command through the shell and reads its output to the end in 64 KiB chunks. status may
// be null. Otherwise it gets the exit code, or -1 when popen failed or the child did not exit
// normally, for example when a signal ended it.
std::string Output(const std::string& command, int* status) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr) *status = -1;
    return text;
  }
  std::array<char, 65536> buffer;
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    text.append(buffer.data(), got);
  const int raw = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return text;
}

// Each line from the script has nine tab-separated fields: pid, shell, app id, visible flag, x, y,
// width, height and title. Lines with fewer fields are skipped, and std::stoi throws on a field
// that is not a number.
std::vector<View> SwayViews() {
  const std::string lines =
      Output("swaymsg -r -t get_tree | " PYTHON3 " " TALLIVOX_SOURCE_DIR "/harness/sway_views.py");
  std::vector<View> views;
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0, tab;
    // Splitting stops after eight fields, so a title that holds tabs stays whole:
    // "1\tx\ta\t1\t0\t0\t9\t9\tA\tB" gives the title "A\tB".
    while ((tab = line.find('\t', start)) != std::string::npos && fields.size() < 8) {
      fields.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    fields.push_back(line.substr(start));
    if (fields.size() != 9) continue;
    View view;
    view.pid = static_cast<pid_t>(std::stol(fields[0]));
    view.shell = fields[1];
    view.appId = fields[2];
    view.visible = fields[3] == "1";
    view.x = std::stoi(fields[4]);
    view.y = std::stoi(fields[5]);
    view.width = std::stoi(fields[6]);
    view.height = std::stoi(fields[7]);
    view.title = fields[8];
    views.push_back(view);
  }
  return views;
}

// The tree is queried at least once even with a zero limit, and the last query can start just
// before the limit, so a wait may run past it by one query and a 50 ms sleep.
std::optional<View> WaitForSwayView(const std::function<bool(const View&)>& match,
                                    std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  do {
    for (const View& view : SwayViews())
      if (match(view)) return view;
    std::this_thread::sleep_for(50ms);
  } while (Clock::now() < end);
  return std::nullopt;
}

// Returns swaymsg's exit status; -q keeps its reply off the test's output.
int Sway(const std::string& command) {
  int status = 0;
  Output("swaymsg -q '" + command + "'", &status);
  return status;
}

// Opens a connection of its own to the display named in the environment. One roundtrip after
// getting the registry is enough, since the server announces every global in reply to that
// request. Gives nullopt when the connection or the roundtrip fails.
std::optional<bool> Offers(const std::string& interface) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return std::nullopt;
  struct Search {
    std::string wanted;
    bool found = false;
  } search{interface};
  static const wl_registry_listener kListener = {
      [](void* data, wl_registry*, std::uint32_t, const char* name, std::uint32_t) {
        auto* each = static_cast<Search*>(data);
        if (each->wanted == name) each->found = true;
      },
      [](void*, wl_registry*, std::uint32_t) {}};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, &search);
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return std::nullopt;
  return search.found;
}

namespace {

// A folder of the test's own, removed by its owner.
std::string MakeFolder() {
  // mkdtemp fills in the X's in place, which is why the writable buffer of the string is handed
  // over.
  std::string folder = (std::filesystem::temp_directory_path() / "tallivox-e2e.XXXXXX").string();
  return mkdtemp(folder.data()) != nullptr ? folder : std::string();
}

// The arguments are copied because argv needs non-const char*. A non-negative out becomes the
// child's stdout, while -1 leaves stdout inherited. Returns -1 when the spawn fails.
pid_t Spawn(const std::vector<std::string>& args, int out) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Reads a binary PPM (P6, maxval 255).
Image ReadPpm(const std::string& data) {
  Image image;
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> image.width >> image.height >> maxval;
  // Any header other than P6 with maxval 255, or a size that is not positive, gives an empty
  // Image.
  if (magic != "P6" || maxval != 255 || image.width <= 0 || image.height <= 0) return Image{};
  // Exactly one whitespace byte separates maxval from the pixels, so nothing more may be skipped
  // here.
  in.get();  // the one whitespace before the pixels
  const auto offset = static_cast<std::size_t>(in.tellg());
  const std::size_t size = static_cast<std::size_t>(image.width) * image.height * 3;
  // Truncated data gives an empty Image rather than a partial one.
  if (data.size() < offset + size) return Image{};
  image.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(offset),
                   data.begin() + static_cast<std::ptrdiff_t>(offset + size));
  return image;
}

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kRows = digit_table::kPrintedRows;
constexpr int kColumns = digit_table::kPrintedColumns;

// Reads the control at the given place, as the X11 end-to-end test does: every pixel black or
// white, every 16-pixel cell uniform and part of a digit's pattern, black outside the digits.
Reading Read(const Image& image, int x0, int y0, int width, int height) {
  Reading reading{x0, y0, width, height, "", ""};
  auto white = [&](int x, int y) { return image.At(x0 + x, y0 + y) == kWhite; };
  // Colours are checked over the whole region first, so a fault names the first odd pixel in row
  // order.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (const std::uint32_t pixel = image.At(x0 + x, y0 + y); pixel != 0 && pixel != kWhite) {
        reading.fault =
            "a pixel neither black nor white at " + std::to_string(x) + "," + std::to_string(y);
        return reading;
      }
  bool ended = false;
  // Boxes start every 192 pixels from x = 10, which is 12 columns of 16. At width 604 the boxes
  // start at 10, 202, 394 and 586. The last ends at 778, past the edge, so three digits are read.
  for (int box = 0; 10 + 192 * box < width; ++box) {
    const int left = 10 + 192 * box;
    std::array<std::array<bool, kColumns>, kRows> cells{};
    bool any = false;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        const int cx = left + 16 * c, cy = 10 + 16 * r;
        // Cells past the edge stay false, and the match below skips them too, so a cut box only
        // has to agree on what is visible.
        if (cx >= width || cy >= height) continue;
        const bool on = white(cx, cy);
        for (int y = cy; y < std::min(cy + 16, height); ++y)
          for (int x = cx; x < std::min(cx + 16, width); ++x)
            if (white(x, y) != on) {
              reading.fault = "cell " + std::to_string(r) + "," + std::to_string(c) + " of box " +
                              std::to_string(box) + " not uniform";
              return reading;
            }
        cells[r][c] = on;
        any = any || on;
      }
    // The first empty box ends the number; any lit box after it is a fault.
    if (!any) {
      ended = true;
      continue;
    }
    if (ended) {
      reading.fault = "a digit after an empty box";
      return reading;
    }
    int match = -1;
    for (int d = 0; d < 10 && match < 0; ++d) {
      bool same = true;
      for (int r = 0; r < kRows && same; ++r)
        for (int c = 0; c < kColumns && same; ++c)
          if (left + 16 * c < width && 10 + 16 * r < height)
            same = cells[r][c] == (digit_table::kPrintedDigits[r][d][c] == 'O');
      if (same) match = d;
    }
    if (match < 0) {
      reading.fault = "box " + std::to_string(box) + " is no digit";
      return reading;
    }
    // A cut box has to resemble a digit but adds nothing, since several digits can fit its visible
    // part.
    if (left + 192 <= width) reading.digits += static_cast<char>('0' + match);
  }
  // Only the left margin, the 10 rows above and everything from y = 186 down are checked. Any
  // white pixel there is a fault.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((y < 10 || y >= 186 || x < 10) && white(x, y)) {
        reading.fault =
            "a white pixel outside the digits at " + std::to_string(x) + "," + std::to_string(y);
        return reading;
      }
  return reading;
}

}  // namespace

// When the folder cannot be made, nothing is started. The loop waits up to 5 s for weston-debug to
// create its output file.
WestonTitles::WestonTitles() {
  folder_ = MakeFolder();
  if (folder_.empty()) return;
  // weston-debug writes the stream to the file it is given; started before the program is.
  pid_ = Spawn({"weston-debug", "-o", folder_ + "/proto", "proto"}, -1);
  const auto end = Clock::now() + 5s;
  while (pid_ > 0 && !std::filesystem::exists(folder_ + "/proto") && Clock::now() < end)
    std::this_thread::sleep_for(10ms);
  // The subscription is made once weston has answered; a short grace for it.
  std::this_thread::sleep_for(200ms);
}

// Stops the logger and reaps it before the folder and its log are removed.
WestonTitles::~WestonTitles() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

std::vector<std::string> WestonTitles::Requests(const std::string& request) const {
  std::vector<std::string> values;
  std::ifstream in(folder_ + "/proto");
  std::string line;
  const std::string marker = "." + request + "(\"";
  while (std::getline(in, line)) {
    const std::size_t at = line.find(marker);
    if (at == std::string::npos || line.find("xdg_toplevel@") == std::string::npos) continue;
    const std::size_t start = at + marker.size();
    const std::size_t stop = line.rfind("\")");
    if (stop != std::string::npos && stop >= start)
      values.push_back(line.substr(start, stop - start));
  }
  return values;
}

std::vector<std::string> WestonTitles::Titles() const {
  return Requests("set_title");
}
std::vector<std::string> WestonTitles::AppIds() const {
  return Requests("set_app_id");
}

Image Screenshot(Compositor compositor) {
  if (compositor == Compositor::kSway) return ReadPpm(Output("grim -t ppm -"));
  // weston's screenshooter writes a PNG into the folder it runs in. Its alpha is the clients' own
  // (an opaque surface's is copied, not set), so it is dropped, not blended.
  const std::string folder = MakeFolder();
  if (folder.empty()) return Image{};
  // The exit status is not checked: a failed capture or conversion gives no data, which ReadPpm
  // turns into an empty Image.
  const std::string data = Output("cd '" + folder +
                                  "' && weston-screenshooter >/dev/null 2>&1 && "
                                  "convert wayland-screenshot-*.png -alpha off ppm:-");
  std::filesystem::remove_all(folder);
  return ReadPpm(data);
}

// A candidate is a white pixel whose cell's opposite corner is white too and which has 10 black
// pixels above it. For a cell at (130, 60) taken as column 2, the control would start at (130 - 10
// - 32, 50) = (88, 50).
std::optional<Reading> FindDigits(const Image& image) {
  // A white cell with the control's black margin above it is in the first row of a digit; the
  // control begins 10 pixels above and 10 + 16 c pixels left of it, for one of the 12 columns.
  auto black = [&](int x, int y) { return image.At(x, y) == 0; };
  for (int y = 10; y + 16 <= image.height; ++y)
    for (int x = 10; x + 16 <= image.width; ++x) {
      if (image.At(x, y) != kWhite || image.At(x + 15, y + 15) != kWhite) continue;
      bool marginAbove = true;
      for (int above = y - 10; above < y && marginAbove; ++above) marginAbove = black(x, above);
      if (!marginAbove) continue;
      for (int c = 0; c < kColumns; ++c) {
        const int x0 = x - 10 - 16 * c, y0 = y - 10;
        if (x0 < 0 || !black(x0, y0)) continue;
        // The control's extent: its top row and left column are black to its edges.
        int width = 0, height = 0;
        while (x0 + width < image.width && black(x0 + width, y0)) ++width;
        while (y0 + height < image.height && black(x0, y0 + height)) ++height;
        // Smaller than one whole box plus margin (202) or the digit rows plus margin (186) cannot
        // hold a reading.
        if (width < 10 + 192 || height < 10 + 176) continue;
        Reading reading = Read(image, x0, y0, width, height);
        // The first placement that reads without fault and gives digits wins; other placements are
        // still tried after a fault.
        if (reading.fault.empty() && !reading.digits.empty()) return reading;
      }
    }
  return std::nullopt;
}

// Takes one screenshot per 50 ms. A reading that `wanted` rejects counts as none, so nullopt comes
// back once the limit passes.
std::optional<Reading> WaitForDigits(Compositor compositor, std::chrono::milliseconds limit,
                                     const std::function<bool(const Reading&)>& wanted) {
  const auto end = Clock::now() + limit;
  std::optional<Reading> reading;
  do {
    reading = FindDigits(Screenshot(compositor));
    if (reading && wanted(*reading)) return reading;
    std::this_thread::sleep_for(50ms);
  } while (Clock::now() < end);
  return std::nullopt;
}

namespace {

// A line drawn as the boxes draw it, with room around it, and the place of its ink (the pixels
// that are not the background).
struct Rendered {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  Area ink;
};

// The layout is measured on a 1 x 1 surface, then updated to the drawing context. The line is
// padded by 16 pixels on every side. Each pixel is kept as 0xRRGGBB: cairo's RGB24 is a
// native-endian 32-bit word whose top byte is unused. The ink is the box around the pixels that
// differ from the background.
Rendered Render(const std::string& text, std::uint32_t background) {
  constexpr int kPad = 16;
  Rendered line;
  // As the box: the layout made on a context of its own, then set to the target's.
  cairo_surface_t* measure = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* measuring = cairo_create(measure);
  PangoLayout* layout = pango_cairo_create_layout(measuring);
  PangoFontDescription* font = pango_font_description_from_string("Sans 10");
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  line.width = width + 2 * kPad;
  line.height = height + 2 * kPad;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, line.width, line.height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, ((background >> 16) & 0xFF) / 255.0, ((background >> 8) & 0xFF) / 255.0,
                       (background & 0xFF) / 255.0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  pango_cairo_update_layout(cr, layout);
  cairo_move_to(cr, kPad, kPad);
  pango_cairo_show_layout(cr, layout);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  int left = line.width, top = line.height, right = -1, bottom = -1;
  for (int y = 0; y < line.height; ++y)
    for (int x = 0; x < line.width; ++x) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
      pixel &= 0xFFFFFF;
      line.pixels.push_back(pixel);
      if (pixel == background) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  // When nothing is drawn, for example for empty text, ink keeps zero width, and FindText treats
  // that as not found.
  if (right >= 0) line.ink = Area{left, top, right - left + 1, bottom - top + 1};
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  g_object_unref(layout);
  cairo_destroy(measuring);
  cairo_surface_destroy(measure);
  return line;
}

}  // namespace

// A zero-width area means the whole image, and any other area is clipped to the image. The ink
// must match exactly, and so must a background border 8 pixels to each side and 3 above and below.
// With ink at (20, 17) in the rendered line, the window starts at (12, 14); a match with its
// corner at (100, 200) in the image returns (108, 203).
std::optional<Area> FindText(const Image& image, const std::string& text, std::uint32_t background,
                             Area area) {
  // Background for this far around the ink: another character on the line or a line close
  // above or below would be drawn there.
  constexpr int kAcross = 8, kAbove = 3;
  const Rendered line = Render(text, background);
  if (line.ink.width == 0 || image.rgb.empty()) return std::nullopt;
  if (area.width == 0) area = Area{0, 0, image.width, image.height};
  const int left = std::max(area.x, 0), top = std::max(area.y, 0);
  const int right = std::min(area.x + area.width, image.width);
  const int bottom = std::min(area.y + area.height, image.height);
  // The 16-pixel padding is wider than both borders, so the window always lies inside the rendered
  // line.
  const int spanX = line.ink.width + 2 * kAcross, spanY = line.ink.height + 2 * kAbove;
  const int fromX = line.ink.x - kAcross, fromY = line.ink.y - kAbove;
  auto rendered = [&](int x, int y) {
    return line.pixels[static_cast<std::size_t>(fromY + y) * line.width + (fromX + x)];
  };
  // The first pixel of ink, compared first.
  int firstX = 0;
  while (rendered(kAcross + firstX, kAbove) == background) ++firstX;
  // The top row of the ink holds at least one ink pixel, so the search above ends. Checking this
  // pixel first rejects most places cheaply.
  const std::uint32_t first = rendered(kAcross + firstX, kAbove);
  for (int y = top; y + spanY <= bottom; ++y)
    for (int x = left; x + spanX <= right; ++x) {
      if (image.At(x + kAcross + firstX, y + kAbove) != first) continue;
      bool same = true;
      for (int dy = 0; dy < spanY && same; ++dy)
        for (int dx = 0; dx < spanX && same; ++dx)
          same = image.At(x + dx, y + dy) == rendered(dx, dy);
      if (same) return Area{x + kAcross, y + kAbove, line.ink.width, line.ink.height};
    }
  return std::nullopt;
}

// wtype sleeping 600000 ms keeps its virtual keyboard on the seat. The constructor waits up to 5 s
// for sway to list an input of type keyboard; any such input ends the wait. On timeout the holder
// is killed and holder_ becomes -1.
VirtualKeyboard::VirtualKeyboard() {
  // Its keyboard stays on the seat while it sleeps.
  holder_ = Spawn({"wtype", "-s", "600000"}, -1);
  const auto end = Clock::now() + 5s;
  while (holder_ > 0 && Clock::now() < end) {
    if (Output("swaymsg -r -t get_inputs").find("\"keyboard\"") != std::string::npos) return;
    std::this_thread::sleep_for(50ms);
  }
  if (holder_ > 0) {
    kill(holder_, SIGTERM);
    waitpid(holder_, nullptr, 0);
  }
  holder_ = -1;
}

VirtualKeyboard::~VirtualKeyboard() {
  if (holder_ > 0) {
    kill(holder_, SIGTERM);
    waitpid(holder_, nullptr, 0);
  }
}

// Runs one wtype key press and waits for it. Returns its exit status, or -1 when it could not be
// started or did not exit normally.
int VirtualKeyboard::Type(const std::string& key) {
  const pid_t pid = Spawn({"wtype", "-k", key}, -1);
  int raw = 0;
  if (pid <= 0 || waitpid(pid, &raw, 0) != pid) return -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The parent closes its copy of the write end, so a read gets end of file once the script and its
// children have exited. Output is read for up to 30 s, with 100 ms polls, until a newline arrives.
PrivateCompositor::PrivateCompositor(Compositor compositor) {
  int out[2];
  if (pipe(out) != 0) return;
  // The command prints what reaches the compositor, then waits to be ended with it.
  scriptPid_ = Spawn(
      {TALLIVOX_SOURCE_DIR "/scripts/with_wayland.sh", "--compositor", Name(compositor), "sh", "-c",
       "echo \"$XDG_RUNTIME_DIR|$WAYLAND_DISPLAY|$TALLIVOX_TEST_COMPOSITOR_PID|"
       "${SWAYSOCK:-}|\"; exec sleep 600"},
      out[1]);
  close(out[1]);
  std::string line;
  const auto end = Clock::now() + 30s;
  while (scriptPid_ > 0 && line.find('\n') == std::string::npos && Clock::now() < end) {
    pollfd wait{out[0], POLLIN, 0};
    char got[512];
    ssize_t size = 0;
    // End of file or a read error ends the wait early.
    if (poll(&wait, 1, 100) == 1 && (size = read(out[0], got, sizeof got)) <= 0) break;
    if (size > 0) line.append(got, static_cast<std::size_t>(size));
  }
  close(out[0]);
  std::vector<std::string> fields;
  std::size_t start = 0, bar;
  // Each of the four values is followed by '|', and the newline after the last bar is no field.
  // For example "/r|wayland-1|4321||\n" gives ["/r", "wayland-1", "4321", ""]. A missing pid
  // leaves every member empty.
  while ((bar = line.find('|', start)) != std::string::npos) {
    fields.push_back(line.substr(start, bar - start));
    start = bar + 1;
  }
  if (fields.size() != 4 || fields[2].empty()) return;
  runtime_ = fields[0];
  display_ = fields[1];
  compositorPid_ = static_cast<pid_t>(std::stol(fields[2]));
  swaySocket_ = fields[3];
}

PrivateCompositor::~PrivateCompositor() {
  if (scriptPid_ > 0) {
    kill(scriptPid_, SIGTERM);
    waitpid(scriptPid_, nullptr, 0);
  }
}

// Only these two variables are passed, which is what a client needs to connect to this compositor.
std::vector<std::string> PrivateCompositor::Environment() const {
  return {"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=" + display_};
}

// Ends the compositor alone and at once, so its clients lose the display; the script keeps running
// until the destructor ends it.
void PrivateCompositor::Kill() {
  if (compositorPid_ > 0) kill(compositorPid_, SIGKILL);
}

}  // namespace wayland_e2e
