#include "platform/fake/fake_backend.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows_api.h"

namespace platform {

namespace {

// The fake the GL recorders write to. It is set by the constructor and cleared by the destructor,
// so a GL call made while no fake exists is neither counted nor recorded.
FakeBackend* gActive = nullptr;

// Nine significant digits give every float back exactly.
std::string Num(double value) {
  // Integers print without a fraction, 640 as "640"; a float that is not exact prints its nearest
  // nine digits, 0.1f as "0.100000001".
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// At least four uppercase hex digits: 5 gives "0x0005", 0x4000 gives "0x4000"; larger values print
// more digits.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// GL calls of the program's drawing path: recorded with their arguments.
template <class Text>
void RecordGl(const Text& text) {
  // glCallCount grows even while recording is off. The text is built only when it will be kept, so
  // counting stays cheap.
  FakeBackend* fake = gActive;
  if (fake == nullptr) return;
  ++fake->glCallCount;
  if (fake->recording) fake->Record(text());
}

// WINAPI gives each recorder the calling convention of the GL entry point the program calls it
// through.
void WINAPI FakeDrawBuffer(unsigned mode) {
  RecordGl([&] { return "glDrawBuffer(" + Hex(mode) + ")"; });
}
void WINAPI FakeViewport(int x, int y, int w, int h) {
  RecordGl(
      [&] { return "glViewport(" + Num(x) + ", " + Num(y) + ", " + Num(w) + ", " + Num(h) + ")"; });
}
void WINAPI FakeMatrixMode(unsigned mode) {
  RecordGl([&] { return "glMatrixMode(" + Hex(mode) + ")"; });
}
void WINAPI FakeLoadIdentity() {
  RecordGl([] { return std::string("glLoadIdentity()"); });
}
void WINAPI FakeOrtho(double l, double r, double b, double t, double n, double f) {
  RecordGl([&] {
    return "glOrtho(" + Num(l) + ", " + Num(r) + ", " + Num(b) + ", " + Num(t) + ", " + Num(n) +
           ", " + Num(f) + ")";
  });
}
void WINAPI FakeClearColor(float r, float g, float b, float a) {
  RecordGl([&] {
    return "glClearColor(" + Num(r) + ", " + Num(g) + ", " + Num(b) + ", " + Num(a) + ")";
  });
}
void WINAPI FakeClear(unsigned mask) {
  RecordGl([&] { return "glClear(" + Hex(mask) + ")"; });
}
void WINAPI FakeFlush() {
  RecordGl([] { return std::string("glFlush()"); });
}
void WINAPI FakeBegin(unsigned mode) {
  // The mode is written in decimal, unlike the hex of the other enum arguments: 7 gives
  // "glBegin(7)".
  RecordGl([&] { return "glBegin(" + Num(mode) + ")"; });
}
void WINAPI FakeEnd() {
  RecordGl([] { return std::string("glEnd()"); });
}
void WINAPI FakeColor3f(float r, float g, float b) {
  RecordGl([&] { return "glColor3f(" + Num(r) + ", " + Num(g) + ", " + Num(b) + ")"; });
}
void WINAPI FakeVertex2f(float x, float y) {
  RecordGl([&] { return "glVertex2f(" + Num(x) + ", " + Num(y) + ")"; });
}
const unsigned char* WINAPI FakeGetString(unsigned name) {
  RecordGl([&] { return "glGetString(" + Hex(name) + ")"; });
  // Every name answers the same fixed string.
  return reinterpret_cast<const unsigned char*>("Fake");
}
// Stands for every other export; the program never calls those.
void WINAPI FakeUncalled() {}

// The table is built once, on first use. An unknown name yields FakeUncalled, not nullptr, so a
// lookup never fails here; absence is made by the callers through missingExports and
// missingDriverNames. The two swap-interval names map to the free functions of windows_api.h,
// which reach the current backend.
PROC RecorderFor(const std::string& name) {
  static const std::map<std::string, PROC> recorders = {
      {"glDrawBuffer", reinterpret_cast<PROC>(&FakeDrawBuffer)},
      {"glViewport", reinterpret_cast<PROC>(&FakeViewport)},
      {"glMatrixMode", reinterpret_cast<PROC>(&FakeMatrixMode)},
      {"glLoadIdentity", reinterpret_cast<PROC>(&FakeLoadIdentity)},
      {"glOrtho", reinterpret_cast<PROC>(&FakeOrtho)},
      {"glClearColor", reinterpret_cast<PROC>(&FakeClearColor)},
      {"glClear", reinterpret_cast<PROC>(&FakeClear)},
      {"glFlush", reinterpret_cast<PROC>(&FakeFlush)},
      {"glBegin", reinterpret_cast<PROC>(&FakeBegin)},
      {"glEnd", reinterpret_cast<PROC>(&FakeEnd)},
      {"glColor3f", reinterpret_cast<PROC>(&FakeColor3f)},
      {"glVertex2f", reinterpret_cast<PROC>(&FakeVertex2f)},
      {"glGetString", reinterpret_cast<PROC>(&FakeGetString)},
      {"wglSwapIntervalEXT", reinterpret_cast<PROC>(&::wglSwapIntervalEXT)},
      {"wglGetSwapIntervalEXT", reinterpret_cast<PROC>(&::wglGetSwapIntervalEXT)},
  };
  auto found = recorders.find(name);
  return found != recorders.end() ? found->second : reinterpret_cast<PROC>(&FakeUncalled);
}

// Keeps the low byte of each wide character, which is enough for ASCII names such as
// "opengl32.dll"; nullptr gives an empty string.
std::string Narrow(LPCWSTR name) {
  std::string text;
  for (; name != nullptr && *name != 0; ++name) text += static_cast<char>(*name);
  return text;
}

}  // namespace

// Before the body ends, both CurrentBackend() and the GL recorders already reach this object.
FakeBackend::FakeBackend() {
  gActive = this;
  SetBackend(this);
}

FakeBackend::~FakeBackend() {
  // The default backend comes back first, then the recorders stop writing here.
  SetBackend(nullptr);
  gActive = nullptr;
}

FakeBackend* FakeBackend::Active() {
  return gActive;
}

void FakeBackend::Record(std::string_view call) {
  if (recording) calls.emplace_back(call);
}

// rfind(prefix, 0) == 0 tests for a prefix, so an empty prefix matches every call.
std::vector<std::string> FakeBackend::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const auto& call : calls)
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  return found;
}

long FakeBackend::CountCalls(const std::string& prefix) const {
  long count = 0;
  for (const auto& call : calls)
    if (call.rfind(prefix, 0) == 0) ++count;
  return count;
}

// No handle check is made. A message for a window destroyed meanwhile stays queued and fails only
// at dispatch, through SendMessage's ERROR_INVALID_WINDOW_HANDLE.
void FakeBackend::PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  queue.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
}

// Adds x and y up the parent chain: a child at (10, 20) in a top-level window at (100, 50) has its
// client origin at (110, 70). An unknown handle gives (0, 0).
POINT FakeBackend::ClientOrigin(HWND window) const {
  POINT origin{0, 0};
  for (auto found = windows.find(window); found != windows.end();
       found = windows.find(found->second.parent)) {
    origin.x += found->second.x;
    origin.y += found->second.y;
    if (found->second.parent == nullptr) break;
  }
  return origin;
}

// A candidate is any window whose own and ancestors' visible flag or WS_VISIBLE is set and whose
// client rectangle holds the point. depth counts its parents, 0 for a top-level window and 1 for
// its child, and on equal depth the window met later in the iteration wins.
HWND FakeBackend::WindowAt(int screenX, int screenY) const {
  HWND best = nullptr;
  int bestDepth = -1;
  for (const auto& [handle, record] : windows) {
    int depth = 0;
    bool shown = true;
    for (auto at = windows.find(handle); at != windows.end() && shown;
         at = windows.find(at->second.parent), ++depth) {
      shown = at->second.visible || (at->second.style & WS_VISIBLE) != 0;
      if (at->second.parent == nullptr) break;
    }
    const POINT origin = ClientOrigin(handle);
    const bool inside = screenX >= origin.x && screenY >= origin.y &&
                        screenX < origin.x + record.width && screenY < origin.y + record.height;
    // Later windows lie above earlier ones, children above their parents.
    if (shown && inside && depth >= bestDepth) {
      best = handle;
      bestDepth = depth;
    }
  }
  return best;
}

// lParam carries client coordinates and pt the screen point. With the pointer at (110, 75) and the
// window's origin at (100, 50), lParam is MakeLParam(10, 25). wParam carries MK_LBUTTON while the
// left button is down.
void FakeBackend::QueuePointer(HWND window, UINT message) {
  const POINT origin = ClientOrigin(window);
  const WPARAM keys = leftDown_ ? MK_LBUTTON : 0;
  MSG msg{window, message, keys, MakeLParam(pointer_.x - origin.x, pointer_.y - origin.y),
          0,      pointer_};
  queue.push_back(msg);
}

// The leave is queued before the move and only while the window left still exists. While a live
// window holds the capture, it gets the move even when the pointer is over another window.
void FakeBackend::MovePointer(int screenX, int screenY) {
  pointer_ = POINT{screenX, screenY};
  const HWND under = WindowAt(screenX, screenY);
  if (hovered_ != nullptr && hovered_ != under && windows.count(hovered_) != 0)
    queue.push_back(MSG{hovered_, WM_MOUSELEAVE, 0, 0, 0, pointer_});
  hovered_ = under;
  const HWND target = capture_ != nullptr && windows.count(capture_) != 0 ? capture_ : under;
  if (target != nullptr) QueuePointer(target, WM_MOUSEMOVE);
}

// A repeated state is ignored. A press captures the window under the pointer, nullptr included. A
// release goes to the capturing window while it exists, else to the one under the pointer. Capture
// ends quietly, with no WM_CAPTURECHANGED.
void FakeBackend::LeftButton(bool down) {
  if (down == leftDown_) return;
  leftDown_ = down;
  const HWND under = WindowAt(pointer_.x, pointer_.y);
  if (down) {
    capture_ = under;
    if (under != nullptr) QueuePointer(under, WM_LBUTTONDOWN);
    return;
  }
  const HWND target = capture_ != nullptr && windows.count(capture_) != 0 ? capture_ : under;
  capture_ = nullptr;
  if (target != nullptr) QueuePointer(target, WM_LBUTTONUP);
}

HMODULE FakeBackend::LibraryHandle() const {
  // A fixed non-null value with no module behind it, compared by FreeLibrary and GetProcAddress.
  return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x7A110000));
}

HMODULE FakeBackend::LoadLibraryW(LPCWSTR name) {
  std::string narrow = Narrow(name);
  Record("LoadLibraryW(" + narrow + ")");
  // Only the exact lowercase name loads, and only while libraryPresent is set; each success counts
  // one reference.
  if (!libraryPresent || narrow != "opengl32.dll") {
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ++libraryRefs_;
  return LibraryHandle();
}

BOOL FakeBackend::FreeLibrary(HMODULE module) {
  Record("FreeLibrary");
  if (module != LibraryHandle() || libraryRefs_ == 0) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The injected failure comes after the handle check and leaves the reference count as it was.
  if (failFreeLibrary != 0) {
    ::SetLastError(failFreeLibrary);
    return FALSE;
  }
  --libraryRefs_;
  return TRUE;
}

FARPROC FakeBackend::GetProcAddress(HMODULE module, LPCSTR name) {
  std::string text = name != nullptr ? name : "";
  Record("GetProcAddress(" + text + ")");
  // The checks run in order: a valid, loaded handle, then names listed as missing, then the wgl
  // exports OpenGL32WglExport answers, then the recorder table. Past the first two, the answer is
  // never nullptr.
  if (module == nullptr || module != LibraryHandle() || libraryRefs_ == 0) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (missingExports.count(text) != 0) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (PROC wgl = OpenGL32WglExport(name)) return wgl;
  return RecorderFor(text);
}

// frequency and counter are plain fields the test sets; neither advances by itself.
BOOL FakeBackend::QueryPerformanceFrequency(LARGE_INTEGER* value) {
  value->QuadPart = frequency;
  return TRUE;
}

BOOL FakeBackend::QueryPerformanceCounter(LARGE_INTEGER* value) {
  value->QuadPart = counter;
  return TRUE;
}

int FakeBackend::ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
  Record("ChoosePixelFormat(flags=" + Hex(pfd != nullptr ? pfd->dwFlags : 0) + ")");
  if (failChoosePixelFormat != 0) {
    ::SetLastError(failChoosePixelFormat);
    return 0;
  }
  // Format 1 for any non-null device context.
  return dc != nullptr ? 1 : 0;
}

BOOL FakeBackend::SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
  Record("SetPixelFormat(" + std::to_string(format) + ")");
  if (failSetPixelFormat != 0) {
    ::SetLastError(failSetPixelFormat);
    return FALSE;
  }
  // A device context keeps the first format set on it. Setting it again to the same value
  // succeeds; a different one fails with ERROR_INVALID_PIXEL_FORMAT.
  auto found = pixelFormats_.find(dc);
  if (found != pixelFormats_.end() && found->second != format) {
    ::SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  pixelFormats_[dc] = format;
  return TRUE;
}

BOOL FakeBackend::SwapBuffers(HDC) {
  Record("SwapBuffers");
  return TRUE;
}

HGLRC FakeBackend::wglCreateContext(HDC) {
  Record("wglCreateContext");
  if (failCreateContext != 0) {
    ::SetLastError(failCreateContext);
    return nullptr;
  }
  // Contexts, windows and device contexts share one counter, so no two handles coincide.
  auto rc = reinterpret_cast<HGLRC>(nextHandle_++);
  contexts_.insert(rc);
  return rc;
}

BOOL FakeBackend::wglMakeCurrent(HDC dc, HGLRC rc) {
  // A null context is a release, recorded as "wglMakeCurrent(0, 0)". It has its own failure code,
  // failRelease, so a test can make only the release fail.
  if (rc == nullptr) {
    Record("wglMakeCurrent(0, 0)");
    if (failRelease != 0) {
      ::SetLastError(failRelease);
      return FALSE;
    }
    currentContext = nullptr;
    currentDC = nullptr;
    return TRUE;
  }
  Record("wglMakeCurrent");
  if (failMakeCurrent != 0) {
    ::SetLastError(failMakeCurrent);
    return FALSE;
  }
  if (contexts_.count(rc) == 0 || dc == nullptr) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  currentContext = rc;
  currentDC = dc;
  return TRUE;
}

HGLRC FakeBackend::wglGetCurrentContext() {
  Record("wglGetCurrentContext");
  return currentContext;
}

HDC FakeBackend::wglGetCurrentDC() {
  Record("wglGetCurrentDC");
  return currentDC;
}

BOOL FakeBackend::wglDeleteContext(HGLRC rc) {
  Record("wglDeleteContext");
  if (failDeleteContext != 0) {
    ::SetLastError(failDeleteContext);
    return FALSE;
  }
  if (contexts_.erase(rc) == 0) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Deleting the current context also leaves no context or device context current.
  if (currentContext == rc) {
    currentContext = nullptr;
    currentDC = nullptr;
  }
  return TRUE;
}

PROC FakeBackend::wglGetProcAddress(LPCSTR name) {
  std::string text = name != nullptr ? name : "";
  Record("wglGetProcAddress(" + text + ")");
  // Entry points are found only while a context is current, as with a real driver, or the lookup
  // fails with ERROR_PROC_NOT_FOUND.
  if (currentContext == nullptr || missingDriverNames.count(text) != 0) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return RecorderFor(text);
}

BOOL FakeBackend::wglSwapIntervalEXT(int interval) {
  if (recording) Record("wglSwapIntervalEXT(" + std::to_string(interval) + ")");
  if (!swapControl) {
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // The support check comes first, so without swapControl even a negative interval reports
  // ERROR_NOT_SUPPORTED.
  if (interval < 0) {
    ::SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  swapInterval = interval;
  return TRUE;
}

int FakeBackend::wglGetSwapIntervalEXT() {
  Record("wglGetSwapIntervalEXT");
  return swapInterval;
}

HWND FakeBackend::CreateWindowEx(const WindowCreateParams& params) {
  windowThread_.Check();
  Record("CreateWindowEx(" + params.className + ")");
  if (failCreateWindow != 0) {
    ::SetLastError(failCreateWindow);
    return nullptr;
  }
  if (params.parent != nullptr && windows.count(params.parent) == 0) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The window takes one counter value and its device context the next, both made before any
  // message is sent. The procedure gets WM_CREATE and then WM_SIZE, for top-level and child
  // windows alike. Its answers are ignored, so a procedure cannot make creation fail here.
  auto window = reinterpret_cast<HWND>(nextHandle_++);
  Window& record = windows[window];
  record.proc = params.proc;
  record.parent = params.parent;
  record.x = params.x;
  record.y = params.y;
  record.width = params.width;
  record.height = params.height;
  record.text = params.caption;
  record.classStyle = params.classStyle;
  record.style = params.style;
  record.dc = reinterpret_cast<HDC>(nextHandle_++);
  if (params.proc != nullptr) {
    params.proc(window, WM_CREATE, 0, 0);
    params.proc(window, WM_SIZE, 0, MakeLParam(params.width, params.height));
  }
  return window;
}

BOOL FakeBackend::DestroyWindow(HWND window) {
  windowThread_.Check();
  auto found = windows.find(window);
  if (found == windows.end()) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only live handles are recorded. A second DestroyWindow fails above and records nothing.
  Record("DestroyWindow");
  WNDPROC proc = found->second.proc;
  if (proc != nullptr) proc(window, WM_DESTROY, 0, 0);
  // Children are collected before the recursion, which erases from windows. Each window leaves the
  // table only after its own WM_DESTROY and its children's, so the whole subtree still answers
  // GetClientRect and GetDC while hearing WM_DESTROY, parents first.
  std::vector<HWND> children;
  for (const auto& [handle, record] : windows)
    if (record.parent == window) children.push_back(handle);
  for (HWND child : children) DestroyWindow(child);
  windows.erase(window);
  return TRUE;
}

BOOL FakeBackend::ShowWindow(HWND window, int command) {
  auto found = windows.find(window);
  if (found == windows.end()) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Returns the previous visibility. Any command but SW_HIDE shows the window, and no WM_SIZE is
  // sent here.
  BOOL wasVisible = found->second.visible ? TRUE : FALSE;
  found->second.visible = command != SW_HIDE;
  return wasVisible;
}

BOOL FakeBackend::SetWindowText(HWND window, const std::string& utf8) {
  auto found = windows.find(window);
  if (found == windows.end()) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  found->second.text = utf8;
  return TRUE;
}

BOOL FakeBackend::GetClientRect(HWND window, RECT* rect) {
  auto found = windows.find(window);
  if (found == windows.end()) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = RECT{0, 0, found->second.width, found->second.height};
  return TRUE;
}

BOOL FakeBackend::MoveWindow(HWND window, int x, int y, int width, int height) {
  auto found = windows.find(window);
  if (found == windows.end()) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A move that keeps the size, for example 200 by 100 moved to (5, 5) at 200 by 100, sends no
  // message.
  bool resized = found->second.width != width || found->second.height != height;
  found->second.x = x;
  found->second.y = y;
  found->second.width = width;
  found->second.height = height;
  if (resized && found->second.proc != nullptr)
    found->second.proc(window, WM_SIZE, 0, MakeLParam(width, height));
  return TRUE;
}

BOOL FakeBackend::SetWindowBounds(HWND window, const RECT& bounds) {
  Record("SetWindowBounds");
  // The fake's windows have no frame: the rectangle is the client area.
  return MoveWindow(window, bounds.left, bounds.top, bounds.right - bounds.left,
                    bounds.bottom - bounds.top);
}

UINT FakeBackend::GetDisplayDpi(HWND) {
  // Every window, and nullptr, answers the single dpi field.
  return dpi;
}

HDC FakeBackend::GetDC(HWND window) {
  // An injected failure is checked before the handle, so it applies to every call. The same device
  // context comes back each time, and only windows without CS_OWNDC count a loan in lentDcs.
  if (failGetDC != 0) {
    ::SetLastError(failGetDC);
    return nullptr;
  }
  auto found = windows.find(window);
  if (found == windows.end()) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if ((found->second.classStyle & CS_OWNDC) == 0) ++lentDcs[window];
  return found->second.dc;
}

int FakeBackend::ReleaseDC(HWND window, HDC dc) {
  auto found = windows.find(window);
  // A foreign device context or a dead window answers 0 without setting a last-error code. The
  // loan count never drops below zero.
  if (found == windows.end() || found->second.dc != dc) return 0;
  if ((found->second.classStyle & CS_OWNDC) == 0 && lentDcs[window] > 0) --lentDcs[window];
  return 1;
}

BOOL FakeBackend::RedrawWindow(HWND window) {
  auto found = windows.find(window);
  if (found == windows.end()) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // No procedure gives FALSE without a last-error code. Otherwise erase and paint both reach the
  // procedure, whether the window is shown or not, with the window's device context as
  // WM_ERASEBKGND's wParam.
  if (found->second.proc == nullptr) return FALSE;
  WNDPROC proc = found->second.proc;
  proc(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(found->second.dc), 0);
  proc(window, WM_PAINT, 0, 0);
  return TRUE;
}

LRESULT FakeBackend::SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  windowThread_.Check();
  auto found = windows.find(window);
  if (found == windows.end()) {
    ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (found->second.proc == nullptr) return 0;
  // The parent is read before the call, since the procedure may destroy the window. Forwarding
  // repeats up the chain until a procedure answers 0 or a top-level window is reached.
  const HWND parent = found->second.parent;
  const LRESULT result = found->second.proc(window, message, wParam, lParam);
  // A wheel the window did not take goes on to its parent.
  if (message == WM_MOUSEWHEEL && result != 0 && parent != nullptr)
    return SendMessage(parent, message, wParam, lParam);
  return result;
}

BOOL FakeBackend::PeekMessage(MSG* msg) {
  // First in, first out. An empty queue answers FALSE at once.
  if (queue.empty()) return FALSE;
  *msg = queue.front();
  queue.pop_front();
  return TRUE;
}

BOOL FakeBackend::WaitMessage() {
  // Returns at once: the fake has no other source of messages to wait for.
  return TRUE;
}

LRESULT FakeBackend::DispatchMessage(const MSG* msg) {
  // A queued paint takes the same erase-then-paint path as RedrawWindow; other messages go through
  // SendMessage, wheel forwarding included.
  if (msg->message == WM_PAINT) {
    RedrawWindow(msg->hwnd);
    return 0;
  }
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void FakeBackend::PostQuitMessage(int exitCode) {
  // WM_QUIT has no window, and the exit code rides in wParam.
  PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

// Simulates the system taking the capture. The loser hears WM_CAPTURECHANGED with lParam 0,
// meaning no window holds it now.
void FakeBackend::SystemTakesCapture() {
  if (capture_ == nullptr) return;
  const HWND lost = capture_;
  capture_ = nullptr;
  SendMessage(lost, WM_CAPTURECHANGED, 0, 0);
}

int FakeBackend::MessageBox(HWND owner, const std::string& text, const std::string&, int, int) {
  // Owned by the owner's top-level window only while every window up to it is shown.
  HWND ownedBy = nullptr;
  // A child of a shown top-level window is owned by that top-level window. If any window on the
  // way up is hidden, the box has no owner.
  for (auto at = windows.find(owner); at != windows.end(); at = windows.find(at->second.parent)) {
    if (!at->second.visible && (at->second.style & WS_VISIBLE) == 0) break;
    if (at->second.parent == nullptr) {
      ownedBy = at->first;
      break;
    }
  }
  // The box takes the pointer: a press under way loses its capture.
  if (capture_ != nullptr) {
    const HWND lost = capture_;
    capture_ = nullptr;
    SendMessage(lost, WM_CAPTURECHANGED, 0, 0);
  }
  // The WM_QUIT is only looked for, not removed, so it stays queued for the program's loop. The
  // capture is taken even then.
  const bool quitQueued = std::any_of(queue.begin(), queue.end(),
                                      [](const MSG& msg) { return msg.message == WM_QUIT; });
  if (quitQueued) {
    // Windows' modal loop takes the WM_QUIT, posts it again and ends: nobody sees the box.
    Record("MessageBox ended by WM_QUIT(" + text + ")");
    messageBoxesEndedByQuit.push_back(text);
    return 0;
  }
  Record("MessageBox(" + text + ")");
  messageBoxes.push_back(text);
  messageBoxOwners.push_back(ownedBy);
  // Keeps the caller's code as it stands, since the box itself makes no call that could change it.
  lastErrorAtMessageBox.push_back(::GetLastError());
  return IDOK;
}

void FakeBackend::GetScreenSize(int* width, int* height) {
  *width = screenWidth;
  *height = screenHeight;
}

void FakeBackend::GetWorkArea(RECT* area) {
  // workArea counts only with positive width and height; an empty rectangle falls back to the
  // whole screen.
  if (workArea.right > workArea.left && workArea.bottom > workArea.top) {
    *area = workArea;
  } else {
    *area = RECT{0, 0, screenWidth, screenHeight};
  }
}

RECT FakeBackend::FrameMargins(DWORD style, DWORD, UINT dpi) {
  // Windows gives every overlapped window a caption, asked for or not.
  if ((style & (WS_CHILD | WS_POPUP)) != 0) return RECT{0, 0, 0, 0};
  // MulDiv rounds: a 31-pixel caption at 144 dpi gives 31 × 144 / 96 = 46.5, which becomes 47.
  // exStyle plays no part.
  const auto Scale = [dpi](LONG width) {
    return static_cast<LONG>(MulDiv(width, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI));
  };
  return RECT{Scale(captionFrame.left), Scale(captionFrame.top), Scale(captionFrame.right),
              Scale(captionFrame.bottom)};
}

std::string FakeBackend::SystemErrorText(DWORD code) {
  // A code absent from errorTexts gives an empty string.
  auto found = errorTexts.find(code);
  return found != errorTexts.end() ? found->second : std::string();
}

}  // namespace platform
