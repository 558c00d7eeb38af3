// What the X11 and Wayland backends keep alike about their windows, over each one's own window
// record: the table that finds a record by its handle, the calls that deliver messages to a
// window's procedure, the order in which a window and its children hear of their destruction, and
// the messages posted to the program with the rules of WM_QUIT. The record is the backend's
// (X window or surface, and the rest); it has at least handle, parent, proc, destroying and hdc.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/window_thread.h"
#include "platform/windows_api.h"
#include "platform/windows_types.h"

namespace platform {

// The messages posted to the program, oldest first, and the WM_QUIT that a lost connection to the
// window system brings. PostQuitMessage's WM_QUIT is posted like any other message.
class PostedMessages {
 public:
  void Post(const MSG& msg) { messages_.push_back(msg); }
  bool Empty() const { return messages_.empty(); }

  // Removes and returns the oldest; false when there is none.
  bool Take(MSG* msg) {
    if (messages_.empty()) return false;
    *msg = messages_.front();
    messages_.pop_front();
    return true;
  }

  // The latest posted message, nullptr when there is none (a move folds into the one before it).
  MSG* Latest() { return messages_.empty() ? nullptr : &messages_.back(); }

  // A destroyed window's messages go with it.
  void Forget(const std::vector<HWND>& windows) {
    std::erase_if(messages_, [&](const MSG& msg) {
      return std::find(windows.begin(), windows.end(), msg.hwnd) != windows.end();
    });
  }

  // A lost connection ends the program's loop the way the end of a session does: with one
  // WM_QUIT, whose code 1 says that the program did not end by choice, after what was posted.
  bool LostConnectionQuitPending(bool connectionLost) const {
    return connectionLost && !lostConnectionQuitTaken_;
  }
  bool TakeLostConnectionQuit(bool connectionLost, MSG* msg, DWORD time, POINT point) {
    if (!LostConnectionQuitPending(connectionLost)) return false;
    lostConnectionQuitTaken_ = true;
    *msg = MSG{nullptr, WM_QUIT, 1, 0, time, point};
    return true;
  }

  // Something for PeekMessage to take: WaitMessage returns at once.
  bool Waiting(bool connectionLost) const {
    return !messages_.empty() || LostConnectionQuitPending(connectionLost);
  }

  // A WM_QUIT is on its way to the program's loop: a modal box then closes at once, unseen.
  bool QuitQueued(bool connectionLost) const {
    return LostConnectionQuitPending(connectionLost) ||
           std::any_of(messages_.begin(), messages_.end(),
                       [](const MSG& msg) { return msg.message == WM_QUIT; });
  }

 private:
  std::deque<MSG> messages_;
  bool lostConnectionQuitTaken_ = false;
};

template <class Record>
class WindowTable {
 public:
  std::map<HWND, std::unique_ptr<Record>> windows;  // ordered by creation
  // Handles are opaque numbers never reused, so a stale one is reported as invalid instead of
  // reaching freed memory.
  std::uintptr_t nextHandle = 0x10000;
  PostedMessages posted;

  HWND NewHandle() {
    const HWND handle = reinterpret_cast<HWND>(nextHandle);
    nextHandle += 0x10;
    return handle;
  }

  // The record of a handle, nullptr for an unknown one; only on the user-interface thread.
  Record* Lookup(HWND window) {
    owner_.Check();
    auto found = windows.find(window);
    return found != windows.end() ? found->second.get() : nullptr;
  }

  // Lookup for a public call: an unknown handle sets the Windows error code.
  Record* Find(HWND window) {
    Record* record = Lookup(window);
    if (record == nullptr) ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return record;
  }

  // Calls the window's procedure; 0 for an unknown window or one without a procedure.
  LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Record* record = Lookup(window);
    if (record == nullptr || record->proc == nullptr) return 0;
    const HWND parent = record->parent;
    const LRESULT result = record->proc(window, message, wParam, lParam);
    // A wheel that the window did not take goes on to its parent, as Windows' default handling
    // does.
    if (message == WM_MOUSEWHEEL && result != 0 && parent != nullptr)
      return Deliver(parent, message, wParam, lParam);
    return result;
  }

  // The paint that Windows' BeginPaint would start: erase with the window's DC, then paint.
  LRESULT Paint(HWND window) {
    Record* record = Lookup(window);
    return record != nullptr ? Paint(window, *record) : 0;
  }

  std::vector<HWND> ChildrenOf(HWND window) const {
    std::vector<HWND> children;
    for (const auto& [handle, record] : windows)
      if (record->parent == window) children.push_back(handle);
    return children;
  }

  // WM_DESTROY to the window, then to its children, depth-first, all while every one of them
  // still exists.
  void SendDestroy(HWND window) {
    Record* record = Lookup(window);
    if (record == nullptr || record->destroying) return;
    record->destroying = true;
    Deliver(window, WM_DESTROY, 0, 0);
    for (HWND child : ChildrenOf(window)) SendDestroy(child);
  }

  // The window and its descendants, parents before their children.
  void CollectSubtree(HWND window, std::vector<HWND>* out) const {
    out->push_back(window);
    for (HWND child : ChildrenOf(window)) CollectSubtree(child, out);
  }

  // DestroyWindow: WM_DESTROY to the window and then to each of its children, parents first,
  // while all of them still exist; then release(subtree) frees what the backend holds for the
  // window and its descendants (the window first in the list), and their records and posted
  // messages go. Later calls on any of those handles fail as invalid.
  template <class Release>
  BOOL Destroy(HWND window, Release release) {
    Record* record = Find(window);
    if (record == nullptr) return FALSE;
    // Called again from a WM_DESTROY handler: the destruction under way finishes the job.
    if (record->destroying) return TRUE;
    SendDestroy(window);
    // A handler may have destroyed it completely meanwhile.
    if (Lookup(window) == nullptr) return TRUE;
    std::vector<HWND> subtree;
    CollectSubtree(window, &subtree);
    release(subtree);
    for (HWND handle : subtree) windows.erase(handle);
    posted.Forget(subtree);
    return TRUE;
  }

  // The public calls that are the same over every record. Every window owns its DC (as with
  // CS_OWNDC), so releasing is only a check that the pair belongs together.
  HDC GetDC(HWND window) {
    Record* record = Find(window);
    return record != nullptr ? record->hdc : nullptr;
  }
  int ReleaseDC(HWND window, HDC dc) {
    Record* record = Lookup(window);
    return record != nullptr && dc != nullptr && record->hdc == dc ? 1 : 0;
  }
  BOOL RedrawWindow(HWND window) {
    Record* record = Find(window);
    if (record == nullptr) return FALSE;
    Paint(window, *record);
    return TRUE;
  }
  LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Find(window) == nullptr) return 0;
    return Deliver(window, message, wParam, lParam);
  }
  LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == nullptr) return 0;
    Record* record = Find(msg->hwnd);
    if (record == nullptr) return 0;
    if (msg->message == WM_PAINT) return Paint(msg->hwnd, *record);
    return Deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  }

 private:
  // The paint, for a record just looked up (once a frame: no second lookup). The erase handler
  // may destroy the window, so the paint looks it up again.
  LRESULT Paint(HWND window, const Record& record) {
    if (record.proc != nullptr)
      record.proc(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(record.hdc), 0);
    return Deliver(window, WM_PAINT, 0, 0);
  }

  WindowThread owner_;
};

}  // namespace platform
