// The Win32 backend over the program's own Windows declarations; each call goes straight to the
// system through the SDK bridge. On Windows the last-error code is the system's too.
#include "platform/win32/win32_backend.h"

#include <cstddef>
#include <vector>

#include "platform/last_error_keeper.h"
#include "platform/win32/win32_sdk.h"
#include "platform/windows_api.h"

// The program's side of the bridge: its own declaration has the layout the SDK's has.
static_assert(sizeof(::PIXELFORMATDESCRIPTOR) == TV_PIXELFORMATDESCRIPTOR_SIZE);
// For each field that the SDK side lists with its offset, this asserts that the program's
// declaration has the field at that same offset. Together with the size check, this lets a
// descriptor cross the bridge unchanged. The field's name is the message when the check fails.
#define TV_CHECK_OWN_FIELD(field, offset) \
  static_assert(offsetof(::PIXELFORMATDESCRIPTOR, field) == (offset), #field);
TV_PIXELFORMATDESCRIPTOR_FIELDS(TV_CHECK_OWN_FIELD)
#undef TV_CHECK_OWN_FIELD

namespace platform::win32 {
namespace {

// The window procedures in use; a window carries the index + 1 of its own.
std::vector<WNDPROC>& Procedures() {
  // Built on first use. Entries are only ever appended, never removed, so a number handed to a
  // window keeps naming the same procedure for the life of the process.
  static std::vector<WNDPROC> procedures;
  return procedures;
}

// Returns the 1-based slot of proc and reuses the slot when proc is already listed, so 0 is left
// to mean no procedure. For example, procedure A first gives 1 (pushed), B then gives 2, and A
// again gives 1.
std::uintptr_t TargetOf(WNDPROC proc) {
  if (proc == nullptr) return 0;
  auto& procedures = Procedures();
  for (std::size_t index = 0; index < procedures.size(); ++index)
    if (procedures[index] == proc) return index + 1;
  procedures.push_back(proc);
  return procedures.size();
}

// The bridge calls this for a window's messages, passing the number the window carries. A zero
// number, or one beyond the list, answers 0 without calling any procedure.
std::intptr_t Forward(std::uintptr_t target, void* window, std::uint32_t message,
                      std::uintptr_t wParam, std::intptr_t lParam) {
  auto& procedures = Procedures();
  if (target == 0 || target > procedures.size()) return 0;
  WNDPROC proc = procedures[target - 1];
  return proc(static_cast<HWND>(window), message, wParam, lParam);
}

// The bridge takes untyped handles; this compiles only for handle types that are pointers.
template <class Handle>
void* Raw(Handle handle) {
  return static_cast<void*>(handle);
}

}  // namespace

Win32Backend::Win32Backend() {
  // First of all: from here on no library of the process, ours or one the system loads for a
  // driver, comes from the application or working folder.
  sdk::RestrictDllSearchToSystemFolder();
  // Registered in the constructor, so the dispatcher is in place before any window can be made and
  // receive a message.
  sdk::SetDispatcher(&Forward);
  // The handle behind the four WGL functions the control calls directly is taken now, from the
  // system folder, before anything else could map a library of that name.
  sdk::SystemOpenGlBound();
}

HMODULE Win32Backend::LoadLibraryW(LPCWSTR name) {
  // A null name is refused here, before the bridge sees it.
  if (name == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HMODULE>(sdk::LoadSystemLibrary(name));
}
BOOL Win32Backend::FreeLibrary(HMODULE module) {
  return sdk::ReleaseModule(Raw(module)) ? TRUE : FALSE;
}
FARPROC Win32Backend::GetProcAddress(HMODULE module, LPCSTR name) {
  return sdk::ExportAddress(Raw(module), name);
}
BOOL Win32Backend::QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return sdk::PerformanceFrequency(&frequency->QuadPart) ? TRUE : FALSE;
}
BOOL Win32Backend::QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (count == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return sdk::PerformanceCounter(&count->QuadPart) ? TRUE : FALSE;
}

// Only a null descriptor is refused here; every other refusal, and its last-error code, comes from
// the system.
int Win32Backend::ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
  if (pfd == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return sdk::ChoosePixelFormat(Raw(dc), pfd);
}
BOOL Win32Backend::SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) {
  if (pfd == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return sdk::SetPixelFormat(Raw(dc), format, pfd) ? TRUE : FALSE;
}
BOOL Win32Backend::SwapBuffers(HDC dc) {
  return sdk::SwapBuffers(Raw(dc)) ? TRUE : FALSE;
}

HGLRC Win32Backend::wglCreateContext(HDC dc) {
  return static_cast<HGLRC>(sdk::WglCreateContext(Raw(dc)));
}
BOOL Win32Backend::wglMakeCurrent(HDC dc, HGLRC rc) {
  return sdk::WglMakeCurrent(Raw(dc), Raw(rc)) ? TRUE : FALSE;
}
HGLRC Win32Backend::wglGetCurrentContext() {
  return static_cast<HGLRC>(sdk::WglGetCurrentContext());
}
HDC Win32Backend::wglGetCurrentDC() {
  return static_cast<HDC>(sdk::WglGetCurrentDC());
}
BOOL Win32Backend::wglDeleteContext(HGLRC rc) {
  return sdk::WglDeleteContext(Raw(rc)) ? TRUE : FALSE;
}
PROC Win32Backend::wglGetProcAddress(LPCSTR name) {
  return sdk::WglGetProcAddress(name);
}
BOOL Win32Backend::wglSwapIntervalEXT(int interval) {
  using Function = BOOL(WINAPI*)(int);
  // Looked up through the current context on every call. With no current context, or a driver
  // lacking the extension, the result is null and the call fails with ERROR_INVALID_FUNCTION.
  auto function = reinterpret_cast<Function>(sdk::WglGetProcAddress("wglSwapIntervalEXT"));
  if (function == nullptr) {
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  return function(interval);
}
int Win32Backend::wglGetSwapIntervalEXT() {
  using Function = int(WINAPI*)();
  auto function = reinterpret_cast<Function>(sdk::WglGetProcAddress("wglGetSwapIntervalEXT"));
  if (function == nullptr) {
    ::SetLastError(ERROR_INVALID_FUNCTION);
    // Failure returns 0, which is also a valid interval, so the return value alone cannot tell the
    // two apart.
    return 0;
  }
  return function();
}

HWND Win32Backend::CreateWindowEx(const WindowCreateParams& params) {
  sdk::WindowRequest request;
  request.classStyle = params.classStyle;
  request.style = params.style;
  request.exStyle = params.exStyle;
  request.x = params.x;
  request.y = params.y;
  // The requested width and height are the client area's, not the outer frame's.
  request.clientWidth = params.width;
  request.clientHeight = params.height;
  request.parent = Raw(params.parent);
  // Registers the procedure on first use, so the window carries its slot number and its messages
  // reach Forward.
  request.target = TargetOf(params.proc);
  request.caption = sdk::Utf16FromUtf8(params.caption);
  request.className = sdk::Utf16FromUtf8(params.className);
  return static_cast<HWND>(sdk::MakeWindow(request));
}
BOOL Win32Backend::DestroyWindow(HWND window) {
  return sdk::DestroyWindow(Raw(window)) ? TRUE : FALSE;
}
BOOL Win32Backend::ShowWindow(HWND window, int command) {
  return sdk::ShowWindow(Raw(window), command) ? TRUE : FALSE;
}
BOOL Win32Backend::SetWindowText(HWND window, const std::string& utf8) {
  return sdk::SetCaption(Raw(window), sdk::Utf16FromUtf8(utf8)) ? TRUE : FALSE;
}
BOOL Win32Backend::GetClientRect(HWND window, RECT* rect) {
  if (rect == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::int32_t client[4];
  // On failure rect is left untouched. On success the four values are taken in RECT's order: left,
  // top, right, bottom.
  if (!sdk::GetClientRect(Raw(window), client)) return FALSE;
  *rect = RECT{client[0], client[1], client[2], client[3]};
  return TRUE;
}
BOOL Win32Backend::MoveWindow(HWND window, int x, int y, int width, int height) {
  return sdk::MoveWindow(Raw(window), x, y, width, height) ? TRUE : FALSE;
}
BOOL Win32Backend::SetWindowBounds(HWND window, const RECT& bounds) {
  // Edges become a position and a size: bounds {10, 20, 110, 70} give x 10, y 20, width 100 and
  // height 50.
  return sdk::SetWindowBounds(Raw(window), bounds.left, bounds.top, bounds.right - bounds.left,
                              bounds.bottom - bounds.top)
             ? TRUE
             : FALSE;
}
UINT Win32Backend::GetDisplayDpi(HWND window) {
  return sdk::DisplayDpi(Raw(window));
}
HDC Win32Backend::GetDC(HWND window) {
  return static_cast<HDC>(sdk::GetDC(Raw(window)));
}
int Win32Backend::ReleaseDC(HWND window, HDC dc) {
  return sdk::ReleaseDC(Raw(window), Raw(dc));
}
BOOL Win32Backend::RedrawWindow(HWND window) {
  return sdk::RedrawWindow(Raw(window)) ? TRUE : FALSE;
}
LRESULT Win32Backend::SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return sdk::Send(Raw(window), message, wParam, lParam);
}

BOOL Win32Backend::PeekMessage(MSG* msg) {
  sdk::Message taken;
  // A null msg is tested first, so no message is taken off the queue when there is nowhere to put
  // it.
  if (msg == nullptr || !sdk::Peek(&taken)) return FALSE;
  *msg = MSG{static_cast<HWND>(taken.window), taken.message, taken.wParam, taken.lParam, taken.time,
             POINT{taken.x, taken.y}};
  return TRUE;
}
BOOL Win32Backend::WaitMessage() {
  return sdk::WaitMessage() ? TRUE : FALSE;
}
LRESULT Win32Backend::DispatchMessage(const MSG* msg) {
  // A null msg dispatches nothing and answers 0.
  if (msg == nullptr) return 0;
  sdk::Message given{Raw(msg->hwnd), msg->message, msg->wParam, msg->lParam,
                     msg->time,      msg->pt.x,    msg->pt.y};
  return sdk::Dispatch(given);
}
void Win32Backend::PostQuitMessage(int exitCode) {
  sdk::PostQuitMessage(exitCode);
}

int Win32Backend::MessageBox(HWND owner, const std::string& text, const std::string& caption,
                             int /*x*/, int /*y*/) {
  // The system places the box; the caller's last-error code must outlive it.
  const LastErrorKeeper keeper;
  return sdk::ShowMessageBox(Raw(owner), sdk::Utf16FromUtf8(text), sdk::Utf16FromUtf8(caption));
}
void Win32Backend::GetScreenSize(int* width, int* height) {
  int screenWidth = 0;
  int screenHeight = 0;
  // Both sizes are fetched even when a pointer is null; each pointer that is not null receives its
  // value.
  sdk::ScreenSize(&screenWidth, &screenHeight);
  if (width != nullptr) *width = screenWidth;
  if (height != nullptr) *height = screenHeight;
}
void Win32Backend::GetWorkArea(RECT* area) {
  std::int32_t rect[4];
  sdk::WorkArea(rect);
  *area = RECT{rect[0], rect[1], rect[2], rect[3]};
}
RECT Win32Backend::FrameMargins(DWORD style, DWORD exStyle, UINT dpi) {
  std::int32_t margins[4];
  sdk::FrameMargins(style, exStyle, dpi, margins);
  return RECT{margins[0], margins[1], margins[2], margins[3]};
}
std::string Win32Backend::SystemErrorText(DWORD code) {
  // Looking the text up is not the caller's call: its last-error code must survive it.
  const LastErrorKeeper keeper;
  return sdk::Utf8FromUtf16(sdk::ErrorText(code));
}
void Win32Backend::ReportStartUpFailure(const std::string& line) {
  sdk::ShowMessageBox(nullptr, sdk::Utf16FromUtf8(line), u"Tallivox", true);
}

}  // namespace platform::win32

namespace platform {
Backend& DefaultBackend() {
  // Constructed on the first call, so the library-search restriction and the other constructor
  // steps run when the backend is first used.
  static win32::Win32Backend backend;
  return backend;
}
}  // namespace platform

// These are the global functions the rest of the program calls as ::GetLastError and
// ::SetLastError. Forwarding them to the bridge means the refusals set in this file and the codes
// the system sets are one and the same value.
DWORD GetLastError() {
  return platform::win32::sdk::LastError();
}
void SetLastError(DWORD code) {
  platform::win32::sdk::SetLastErrorCode(code);
}
