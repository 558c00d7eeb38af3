// The window table that the window code and the message queue share: each window's record, the
// queue's state, and the calls that find a window and send it messages. Private to
// x11_window.cpp and x11_message_queue.cpp; like x11_window_internal.h, it includes Xlib.
#pragma once

#include <X11/Xlib.h>

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "platform/window_table.h"
#include "platform/windows_types.h"
#include "platform/x11/x11_backend.h"

namespace platform::x11 {

// X sizes are 16-bit and at least 1; a Windows client area may be empty.
constexpr int kMaxSize = 32767;

struct WindowRecord {
  HWND handle = nullptr;
  HWND parent = nullptr;
  Window native = 0;
  WNDPROC proc = nullptr;
  int width = 0;  // client size as the program sees it
  int height = 0;
  bool visible = false;
  bool destroying = false;
  DeviceContext dc;
  HDC hdc = nullptr;
};

struct State : WindowTable<WindowRecord> {
  std::unordered_map<Window, HWND> byNative;
  // Events that arrived while a modal box was up and wait for the program's loop, in order.
  std::deque<XEvent> deferred;
  POINT lastPoint{0, 0};  // pointer position and time of the latest pointer event
  DWORD lastTime = 0;
  // The window that took the press under way (X's implicit grab), as far as the program has
  // taken its messages.
  HWND capture = nullptr;
};

// The one state of the windows and the queue.
State& TheState();

// The record of a window handle, nullptr for an unknown one; only on the user-interface thread.
WindowRecord* Lookup(HWND window);

// Lookup for a public call: an unknown handle sets the Windows error code.
WindowRecord* Find(HWND window);

inline int ClampSize(int size) {
  return std::clamp(size, 0, kMaxSize);
}
inline unsigned NativeSize(int size) {
  return static_cast<unsigned>(std::max(size, 1));
}

// Calls the window's procedure; 0 for an unknown window or one without a procedure.
LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The paint that Windows' BeginPaint would start: erase with the window's DC, then paint.
LRESULT Paint(HWND window);

}  // namespace platform::x11
