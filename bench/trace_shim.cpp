// LD_PRELOAD shim for the benchmark: records the CLOCK_MONOTONIC time of every buffer swap (GLX or
// EGL), of
// every image put to a drawable (XPutImage, XShmPutImage: how Mesa's software renderers present
// a frame, also where the swap itself cannot be hooked, as under Wine, whose X11 driver looks
// glXSwapBuffers up in libGL itself) and of every window-title change of the process it is
// loaded into, and writes them to the file named by TALLIVOX_BENCH_TRACE when the process exits
// ("%p" in the name becomes the process id, for a tree of processes that all load it). Calls are
// forwarded unchanged to the next definition (dlsym RTLD_NEXT).
//
// The hooks run on the measured frame loop, so they take no locks and allocate nothing: events
// go into fixed arrays, and events beyond their capacity are counted as dropped. The arrays are
// mapped and their pages touched when the shim loads, before the first frame, so recording costs
// no page fault inside a measured window; being resident, they count in the process's peak
// memory (1.5 MiB at the default). TALLIVOX_BENCH_TRACE_CAPACITY sets how many swaps and how many
// image puts they hold (default 65536 each: 13 s at 5000 frames a second).
//
// TALLIVOX_BENCH_UNPACED=1 makes the Wayland frame callbacks that the executable itself asks for
// (not its libraries' round trips) answer at once, when their listener is added: a program that
// paces its swaps on them then runs unpaced, as at swap interval 0, without a setting of its own.
// It still asks for a callback every frame, which costs it a request and the compositor's answer
// more than a loop that asks for none.
//
// TALLIVOX_BENCH_LAUNCH_NS, when set (by "bench_probe launch"), is the CLOCK_MONOTONIC time just
// before the program was executed; it is passed through to the trace so the time to the first
// swap can be measured from the launch.
//
// TALLIVOX_BENCH_MEASURE_SWAPS=FIRST:LAST marks the frames that the instruction count measures:
// right after swap FIRST returns the shim calls tallivox_bench_measure_begin, right after swap LAST
// tallivox_bench_measure_end, and then ends the process (status 0, trace written). Run under
// callgrind with --zero-before=tallivox_bench_measure_begin and
// --dump-before=tallivox_bench_measure_end, the dump holds the instructions of exactly those
// frames, whatever start-up cost before them. FIRST 0 begins at the process's start (no begin
// call): 0:1 measures the start-up up to and with the first swap.
//
// From swap FIRST on (FIRST > 0), CLOCK_MONOTONIC as the process reads it advances by 1 ms a swap
// instead of with the wall clock: under callgrind a frame takes a good part of a second of real
// time, and more on a busy machine, so once-a-second work (a caption's rate, a loop's printed
// rate) would fall into the measured frames as often as the machine is slow. On this clock both
// sides see the same 1000 frames a second, whatever the load. A frame that takes more than 5 s of
// real time lets the excess pass, so that a wait with a deadline inside a frame still ends.
#include <EGL/egl.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr std::size_t kDefaultCapacity = std::size_t{1} << 16;
constexpr std::size_t kMaxTitles = 4096;
constexpr std::size_t kTitleBytes = 120;

struct TitleEvent {
  std::int64_t time;
  unsigned long window;
  char how;  // N: _NET_WM_NAME property, W: WM_NAME property, S: XStoreName, M: XSetWMName,
             // P: X*SetWMProperties
  char text[kTitleBytes];
};

// Set once by Load(), before any frame; 0 until then (events before it count as dropped).
std::size_t g_capacity = 0;
std::int64_t* g_swaps = nullptr;
std::atomic<std::size_t> g_swap_count{0};
TitleEvent g_titles[kMaxTitles];
std::atomic<std::size_t> g_title_count{0};

struct PutEvent {
  std::int64_t time;
  unsigned long drawable;
};
PutEvent* g_puts = nullptr;
std::atomic<std::size_t> g_put_count{0};

char g_path[4096];
std::int64_t g_launch_ns = -1;
std::int64_t g_load_ns = 0;

// Depth of title setters on this thread: a setter that calls another hooked setter inside
// libX11 is recorded once, at the outermost call.
__attribute__((tls_model("initial-exec"))) thread_local int t_title_depth = 0;

template <typename F>
F Next(const char* name, std::atomic<F>* cache) {
  F f = cache->load(std::memory_order_relaxed);
  if (f == nullptr) {
    f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    cache->store(f, std::memory_order_relaxed);
  }
  return f;
}

using ClockGettimeFn = int (*)(clockid_t, timespec*);
std::atomic<ClockGettimeFn> g_next_clock_gettime{nullptr};

int RealClock(clockid_t clock, timespec* ts) {
  return Next("clock_gettime", &g_next_clock_gettime)(clock, ts);
}

std::int64_t ToNs(const timespec& ts) {
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The trace's times are the wall clock's, never the measured frames' clock below.
std::int64_t NowNs() {
  timespec ts{};
  RealClock(CLOCK_MONOTONIC, &ts);
  return ToNs(ts);
}

// The measured frames' clock: its time at the last swap (-1: the real clock is read) and the
// real time of that swap.
constexpr std::int64_t kVirtualFrameNs = 1000000;
constexpr std::int64_t kStallNs = 5000000000;
std::atomic<std::int64_t> g_virtual_ns{-1};
std::atomic<std::int64_t> g_virtual_swap_real_ns{0};

// Real time beyond kStallNs since the last swap: what the measured frames' clock lets pass.
std::int64_t Stalled(std::int64_t real) {
  const std::int64_t since = real - g_virtual_swap_real_ns.load(std::memory_order_relaxed);
  return since > kStallNs ? since - kStallNs : 0;
}

// At each swap from FIRST on: the clock moves on by one frame (and any stall).
void AdvanceVirtualClock() {
  const std::int64_t real = NowNs();
  const std::int64_t before = g_virtual_ns.load(std::memory_order_relaxed);
  g_virtual_ns.store(before < 0 ? real : before + kVirtualFrameNs + Stalled(real),
                     std::memory_order_relaxed);
  g_virtual_swap_real_ns.store(real, std::memory_order_relaxed);
}

// The swaps of one thread's frame loop are counted; LAST is 0 when nothing is measured.
std::size_t g_measure_first = 0;
std::size_t g_measure_last = 0;

// Swaps recorded so far, this one included.
std::size_t RecordSwap() {
  const std::int64_t now = NowNs();
  const std::size_t i = g_swap_count.fetch_add(1, std::memory_order_relaxed);
  if (i < g_capacity) g_swaps[i] = now;
  return i + 1;
}

// "FIRST:LAST" with 0 <= FIRST < LAST.
bool ParseMeasuredSwaps(const char* text, std::size_t* first, std::size_t* last) {
  unsigned long long a = 0, b = 0;
  char tail = 0;
  if (std::sscanf(text, "%llu:%llu%c", &a, &b, &tail) != 2 || b <= a) return false;
  *first = static_cast<std::size_t>(a);
  *last = static_cast<std::size_t>(b);
  return true;
}

void RecordPut(Drawable drawable) {
  const std::int64_t now = NowNs();
  const std::size_t i = g_put_count.fetch_add(1, std::memory_order_relaxed);
  if (i < g_capacity) g_puts[i] = {now, drawable};
}

// Copies `pattern` to `out` with each "%p" replaced by the process id.
void ExpandPath(const char* pattern, char* out, std::size_t size) {
  std::size_t n = 0;
  for (const char* c = pattern; *c != '\0' && n + 1 < size; ++c) {
    if (c[0] == '%' && c[1] == 'p') {
      const int written = std::snprintf(out + n, size - n, "%ld", static_cast<long>(getpid()));
      if (written < 0 || static_cast<std::size_t>(written) >= size - n) break;
      n += static_cast<std::size_t>(written);
      ++c;
    } else {
      out[n++] = *c;
    }
  }
  out[n] = '\0';
}

void RecordTitle(char how, Window window, const char* text, std::size_t length) {
  if (t_title_depth > 0) return;
  const std::int64_t now = NowNs();
  const std::size_t i = g_title_count.fetch_add(1, std::memory_order_relaxed);
  if (i >= kMaxTitles) return;
  TitleEvent& event = g_titles[i];
  event.time = now;
  event.how = how;
  event.window = window;
  if (text == nullptr) length = 0;
  if (length >= kTitleBytes) length = kTitleBytes - 1;
  if (length > 0) std::memcpy(event.text, text, length);
  event.text[length] = '\0';
}

// RAII guard for the setters that may reach XChangeProperty inside libX11.
struct TitleScope {
  TitleScope() { ++t_title_depth; }
  ~TitleScope() { --t_title_depth; }
  TitleScope(const TitleScope&) = delete;
  TitleScope& operator=(const TitleScope&) = delete;
};

// _NET_WM_NAME per display; a process has one or two displays at most.
struct NetWmName {
  Display* display;
  Atom atom;
};
NetWmName g_net_wm_name[8];
std::atomic<std::size_t> g_net_wm_name_count{0};

Atom NetWmNameAtom(Display* display) {
  const std::size_t n = g_net_wm_name_count.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < n && i < 8; ++i) {
    if (g_net_wm_name[i].display == display) return g_net_wm_name[i].atom;
  }
  // Once per display; Xlib answers from its own cache when the program interned it already.
  const Atom atom = XInternAtom(display, "_NET_WM_NAME", False);
  if (n < 8) {
    g_net_wm_name[n] = {display, atom};
    g_net_wm_name_count.store(n + 1, std::memory_order_release);
  }
  return atom;
}

void RecordTextProperty(char how, Window window, const XTextProperty* property) {
  if (property == nullptr || property->value == nullptr || property->format != 8) {
    RecordTitle(how, window, nullptr, 0);
    return;
  }
  RecordTitle(how, window, reinterpret_cast<const char*>(property->value), property->nitems);
}

void WriteTrace() {
  if (g_path[0] == '\0') return;
  std::FILE* out = std::fopen(g_path, "w");
  if (out == nullptr) {
    std::fprintf(stderr, "trace shim: cannot write %s\n", g_path);
    return;
  }
  const std::size_t swaps = g_swap_count.load();
  const std::size_t titles = g_title_count.load();
  const std::size_t kept_swaps = swaps < g_capacity ? swaps : g_capacity;
  const std::size_t kept_titles = titles < kMaxTitles ? titles : kMaxTitles;
  std::fprintf(out, "launch_ns %lld\nload_ns %lld\nexit_ns %lld\n",
               static_cast<long long>(g_launch_ns), static_cast<long long>(g_load_ns),
               static_cast<long long>(NowNs()));
  std::fprintf(out, "swaps %zu dropped %zu\n", kept_swaps, swaps - kept_swaps);
  for (std::size_t i = 0; i < kept_swaps; ++i) {
    std::fprintf(out, "s %lld\n", static_cast<long long>(g_swaps[i]));
  }
  std::fprintf(out, "titles %zu dropped %zu\n", kept_titles, titles - kept_titles);
  for (std::size_t i = 0; i < kept_titles; ++i) {
    TitleEvent& event = g_titles[i];
    for (char* c = event.text; *c != '\0'; ++c) {
      if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) *c = '?';
    }
    std::fprintf(out, "t %lld %c 0x%lx %s\n", static_cast<long long>(event.time), event.how,
                 event.window, event.text);
  }
  const std::size_t puts = g_put_count.load();
  const std::size_t kept_puts = puts < g_capacity ? puts : g_capacity;
  std::fprintf(out, "puts %zu dropped %zu\n", kept_puts, puts - kept_puts);
  for (std::size_t i = 0; i < kept_puts; ++i) {
    std::fprintf(out, "p %lld 0x%lx\n", static_cast<long long>(g_puts[i].time), g_puts[i].drawable);
  }
  std::fclose(out);
}

// Maps `bytes` with every page already present (written, so no copy-on-write fault either).
void* MapTouched(std::size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  const long page = sysconf(_SC_PAGESIZE);
  for (std::size_t offset = 0; offset < bytes; offset += static_cast<std::size_t>(page)) {
    static_cast<volatile char*>(memory)[offset] = 0;
  }
  return memory;
}

void MapBuffers() {
  std::size_t capacity = kDefaultCapacity;
  if (const char* text = std::getenv("TALLIVOX_BENCH_TRACE_CAPACITY")) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end != text && *end == '\0' && value > 0 && value <= (1ULL << 26)) {
      capacity = static_cast<std::size_t>(value);
    }
  }
  g_swaps = static_cast<std::int64_t*>(MapTouched(capacity * sizeof *g_swaps));
  g_puts = static_cast<PutEvent*>(MapTouched(capacity * sizeof *g_puts));
  // Without both, nothing is recorded and every event counts as dropped.
  if (g_swaps != nullptr && g_puts != nullptr) g_capacity = capacity;
}

// TALLIVOX_BENCH_UNPACED: the executable's own frame callbacks answer at once.
bool g_unpaced = false;

// The address ranges of the executable's loaded segments (the first object dl_iterate_phdr
// reports), to tell its own listeners from its libraries'.
struct Range {
  std::uintptr_t begin, end;
};
Range g_program[16];
std::size_t g_program_ranges = 0;

int NoteProgram(dl_phdr_info* info, std::size_t, void*) {
  for (int i = 0; i < info->dlpi_phnum && g_program_ranges < 16; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD) continue;
    const std::uintptr_t begin = info->dlpi_addr + header.p_vaddr;
    g_program[g_program_ranges++] = {begin, begin + header.p_memsz};
  }
  return 1;  // the first object is the executable: stop there
}

bool InProgram(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (std::size_t i = 0; i < g_program_ranges; ++i) {
    if (at >= g_program[i].begin && at < g_program[i].end) return true;
  }
  return false;
}

__attribute__((constructor)) void Load() {
  g_load_ns = NowNs();
  MapBuffers();
  // The title records are static and small; touch them too.
  for (std::size_t offset = 0; offset < sizeof g_titles; offset += 4096) {
    reinterpret_cast<volatile char*>(g_titles)[offset] = 0;
  }
  if (const char* path = std::getenv("TALLIVOX_BENCH_TRACE")) {
    ExpandPath(path, g_path, sizeof g_path);
  }
  if (const char* launch = std::getenv("TALLIVOX_BENCH_LAUNCH_NS")) {
    char* end = nullptr;
    const long long value = std::strtoll(launch, &end, 10);
    if (end != launch && *end == '\0') g_launch_ns = value;
  }
  if (const char* unpaced = std::getenv("TALLIVOX_BENCH_UNPACED")) {
    g_unpaced = std::strcmp(unpaced, "1") == 0;
    if (g_unpaced) dl_iterate_phdr(NoteProgram, nullptr);
  }
  if (const char* measure = std::getenv("TALLIVOX_BENCH_MEASURE_SWAPS")) {
    if (!ParseMeasuredSwaps(measure, &g_measure_first, &g_measure_last)) {
      std::fprintf(stderr,
                   "trace shim: TALLIVOX_BENCH_MEASURE_SWAPS must be FIRST:LAST with "
                   "0 <= FIRST < LAST\n");
      std::_Exit(2);
    }
  }
}

__attribute__((destructor)) void Unload() {
  WriteTrace();
}

using SwapBuffersFn = void (*)(Display*, GLXDrawable);
using PutImageFn = int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int,
                           unsigned int);
using ShmPutImageFn = Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int,
                               unsigned int, Bool);
using GetProcFn = void (*(*)(const GLubyte*))();
using ChangePropertyFn = int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
using StoreNameFn = int (*)(Display*, Window, const char*);
using SetWMNameFn = void (*)(Display*, Window, XTextProperty*);
using SetPropsFn = void (*)(Display*, Window, XTextProperty*, XTextProperty*, char**, int,
                            XSizeHints*, XWMHints*, XClassHint*);
using SetStringPropsFn = void (*)(Display*, Window, const char*, const char*, char**, int,
                                  XSizeHints*, XWMHints*, XClassHint*);

using EglSwapBuffersFn = EGLBoolean (*)(EGLDisplay, EGLSurface);
struct libdecor_frame;
using SetFrameTitleFn = void (*)(libdecor_frame*, const char*);
struct wl_proxy;
using AddListenerFn = int (*)(wl_proxy*, void (**)(), void*);
using ProxyClassFn = const char* (*)(wl_proxy*);
using CallbackDoneFn = void (*)(void*, wl_proxy*, std::uint32_t);

std::atomic<SwapBuffersFn> g_next_swap{nullptr};
std::atomic<EglSwapBuffersFn> g_next_egl_swap{nullptr};
std::atomic<SetFrameTitleFn> g_next_set_frame_title{nullptr};
std::atomic<AddListenerFn> g_next_add_listener{nullptr};
std::atomic<ProxyClassFn> g_proxy_class{nullptr};
std::atomic<PutImageFn> g_next_put_image{nullptr};
std::atomic<ShmPutImageFn> g_next_shm_put_image{nullptr};
std::atomic<GetProcFn> g_next_get_proc{nullptr};
std::atomic<GetProcFn> g_next_get_proc_arb{nullptr};
std::atomic<ChangePropertyFn> g_next_change_property{nullptr};
std::atomic<StoreNameFn> g_next_store_name{nullptr};
std::atomic<SetWMNameFn> g_next_set_wm_name{nullptr};
std::atomic<SetPropsFn> g_next_set_props{nullptr};
std::atomic<SetStringPropsFn> g_next_utf8_props{nullptr};
std::atomic<SetStringPropsFn> g_next_mb_props{nullptr};

bool IsSwapBuffers(const GLubyte* name) {
  return name != nullptr && std::strcmp(reinterpret_cast<const char*>(name), "glXSwapBuffers") == 0;
}

}  // namespace

extern "C" {

// The markers that callgrind is told about. noipa keeps each a real call of its own name (no
// inlining, and no folding of the two into one). Clang has no noipa (it warns of an unknown
// attribute); noinline is enough there, as Clang neither merges nor clones functions by default.
#if defined(__clang__)
#define TV_MARKER __attribute__((noinline))
#else
#define TV_MARKER __attribute__((noipa))
#endif
TV_MARKER void tallivox_bench_measure_begin() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
}
TV_MARKER void tallivox_bench_measure_end() {
  std::atomic_signal_fence(std::memory_order_acq_rel);
}

int clock_gettime(clockid_t clock, timespec* ts) {
  const int result = RealClock(clock, ts);
  const std::int64_t virtual_ns = g_virtual_ns.load(std::memory_order_relaxed);
  if (result != 0 || clock != CLOCK_MONOTONIC || virtual_ns < 0) return result;
  const std::int64_t now = virtual_ns + Stalled(ToNs(*ts));
  ts->tv_sec = static_cast<time_t>(now / 1000000000);
  ts->tv_nsec = static_cast<long>(now % 1000000000);
  return 0;
}

}  // extern "C"

namespace {

// After swap number `swap` returned: the measured frames' markers and clock.
void AfterSwap(std::size_t swap) {
  if (g_measure_last == 0) return;
  if (g_measure_first > 0 && swap >= g_measure_first) AdvanceVirtualClock();
  if (swap == g_measure_first) tallivox_bench_measure_begin();
  if (swap == g_measure_last) {
    tallivox_bench_measure_end();
    WriteTrace();
    std::_Exit(0);
  }
}

}  // namespace

extern "C" {

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  const std::size_t swap = RecordSwap();
  Next("glXSwapBuffers", &g_next_swap)(display, drawable);
  AfterSwap(swap);
}

EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
  const std::size_t swap = RecordSwap();
  const EGLBoolean done = Next("eglSwapBuffers", &g_next_egl_swap)(display, surface);
  AfterSwap(swap);
  return done;
}

// The Wayland caption: the title of the program's frame.
void libdecor_frame_set_title(libdecor_frame* frame, const char* title) {
  RecordTitle('D', reinterpret_cast<unsigned long>(frame), title,
              title != nullptr ? std::strlen(title) : 0);
  Next("libdecor_frame_set_title", &g_next_set_frame_title)(frame, title);
}

int wl_proxy_add_listener(wl_proxy* proxy, void (**implementation)(), void* data) {
  const int result =
      Next("wl_proxy_add_listener", &g_next_add_listener)(proxy, implementation, data);
  if (!g_unpaced || result != 0 || implementation == nullptr || !InProgram(implementation)) {
    return result;
  }
  // Only this library calls it, so it is loaded: the default search finds it.
  ProxyClassFn proxy_class = g_proxy_class.load(std::memory_order_relaxed);
  if (proxy_class == nullptr) {
    proxy_class = reinterpret_cast<ProxyClassFn>(dlsym(RTLD_DEFAULT, "wl_proxy_get_class"));
    g_proxy_class.store(proxy_class, std::memory_order_relaxed);
  }
  if (proxy_class != nullptr && std::strcmp(proxy_class(proxy), "wl_callback") == 0) {
    reinterpret_cast<CallbackDoneFn>(implementation[0])(data, proxy, 0);
  }
  return result;
}

int XPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int src_x, int src_y,
              int dest_x, int dest_y, unsigned int width, unsigned int height) {
  RecordPut(drawable);
  return Next("XPutImage", &g_next_put_image)(display, drawable, gc, image, src_x, src_y, dest_x,
                                              dest_y, width, height);
}

// From libXext (MIT-SHM); declared here, the shim needs no Xext headers.
Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int src_x, int src_y,
                  int dest_x, int dest_y, unsigned int width, unsigned int height,
                  Bool send_event) {
  RecordPut(drawable);
  return Next("XShmPutImage", &g_next_shm_put_image)(display, drawable, gc, image, src_x, src_y,
                                                     dest_x, dest_y, width, height, send_event);
}

// A program that looks the swap up at run time gets the recording one too.
__GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
  if (IsSwapBuffers(name)) return reinterpret_cast<__GLXextFuncPtr>(&glXSwapBuffers);
  return Next("glXGetProcAddressARB", &g_next_get_proc_arb)(name);
}

__GLXextFuncPtr glXGetProcAddress(const GLubyte* name) {
  if (IsSwapBuffers(name)) return reinterpret_cast<__GLXextFuncPtr>(&glXSwapBuffers);
  return Next("glXGetProcAddress", &g_next_get_proc)(name);
}

int XChangeProperty(Display* display, Window window, Atom property, Atom type, int format, int mode,
                    const unsigned char* data, int elements) {
  if (t_title_depth == 0 && format == 8 && mode == PropModeReplace) {
    if (property == XA_WM_NAME) {
      RecordTitle('W', window, reinterpret_cast<const char*>(data), elements > 0 ? elements : 0);
    } else if (property == NetWmNameAtom(display)) {
      RecordTitle('N', window, reinterpret_cast<const char*>(data), elements > 0 ? elements : 0);
    }
  }
  return Next("XChangeProperty", &g_next_change_property)(display, window, property, type, format,
                                                          mode, data, elements);
}

int XStoreName(Display* display, Window window, const char* name) {
  RecordTitle('S', window, name, name != nullptr ? std::strlen(name) : 0);
  TitleScope scope;
  return Next("XStoreName", &g_next_store_name)(display, window, name);
}

void XSetWMName(Display* display, Window window, XTextProperty* name) {
  RecordTextProperty('M', window, name);
  TitleScope scope;
  Next("XSetWMName", &g_next_set_wm_name)(display, window, name);
}

void XSetWMProperties(Display* display, Window window, XTextProperty* window_name,
                      XTextProperty* icon_name, char** argv, int argc, XSizeHints* normal_hints,
                      XWMHints* wm_hints, XClassHint* class_hints) {
  if (window_name != nullptr) RecordTextProperty('P', window, window_name);
  TitleScope scope;
  Next("XSetWMProperties", &g_next_set_props)(display, window, window_name, icon_name, argv, argc,
                                              normal_hints, wm_hints, class_hints);
}

void Xutf8SetWMProperties(Display* display, Window window, const char* window_name,
                          const char* icon_name, char** argv, int argc, XSizeHints* normal_hints,
                          XWMHints* wm_hints, XClassHint* class_hints) {
  if (window_name != nullptr) RecordTitle('P', window, window_name, std::strlen(window_name));
  TitleScope scope;
  Next("Xutf8SetWMProperties", &g_next_utf8_props)(display, window, window_name, icon_name, argv,
                                                   argc, normal_hints, wm_hints, class_hints);
}

void XmbSetWMProperties(Display* display, Window window, const char* window_name,
                        const char* icon_name, char** argv, int argc, XSizeHints* normal_hints,
                        XWMHints* wm_hints, XClassHint* class_hints) {
  if (window_name != nullptr) RecordTitle('P', window, window_name, std::strlen(window_name));
  TitleScope scope;
  Next("XmbSetWMProperties", &g_next_mb_props)(display, window, window_name, icon_name, argv, argc,
                                               normal_hints, wm_hints, class_hints);
}

}  // extern "C"
