// The backend contract suite's view of one backend: a factory in a file of its own makes a fresh
// one for each test, with the few things that only the user or the window manager could do.
// Nothing here may include X11 or SDK headers, so that every backend's factory can use it.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace contract {

class BackendUnderTest {
 public:
  virtual ~BackendUnderTest() = default;

  virtual platform::Backend& Backend() = 0;
  // The user's close request for a top-level window, sent the way the window system sends it;
  // returns once the backend can take it from its queue.
  virtual void RequestClose(HWND window) = 0;
  // The user will dismiss the next message box with this caption: returns at once, before the
  // box exists. Should that fail, a watchdog closes the box after a while and Finish fails the
  // test: a lost box never blocks it. A box that never appears fails the test in Finish too.
  virtual void DismissNextBox(const std::string& caption) = 0;
  // After Finish: whether the box dismissed last was owned by this window, as the window system
  // tells it (nullptr: by none).
  virtual bool LastBoxOwnedBy(HWND window) const = 0;
  // False where the window system does not tell who owns a box (sway's IPC shows no parents).
  virtual bool TellsBoxOwner() const { return true; }
  // False where the test cannot stand in for the user at all: no pointer, no keys, no close
  // request (weston's headless output has no seat, and weston has no IPC). The cases that need
  // the user then skip; the rest still run.
  virtual bool ActsAsTheUser() const { return true; }
  // Asked on the test's thread, called from any other: makes the test thread's WaitMessage
  // return (with a message for `window` that stands for nothing), so that a loop that waits can
  // look at its watchdog. The fake's WaitMessage never waits.
  virtual std::function<void()> Waker(HWND window) {
    (void)window;
    return [] {};
  }
  // The user's mouse: the pointer to point (x, y) of the window's client area (a point outside
  // it too), and a press or release of the left button where the pointer is. Each returns once
  // the window system has the input; its messages may take a moment to reach the queue.
  virtual void MovePointer(HWND window, int x, int y) = 0;
  virtual void LeftButton(bool down) = 0;
  // In the middle of a press, the system takes the input for itself (Alt+Tab on Windows, another
  // client's grab on X11, another workspace on sway), and later gives it back; false where the
  // test cannot make it do so.
  virtual bool TakeInputElsewhere() { return false; }
  virtual void GiveInputBack() {}
  // Waits for whatever the calls above left running; a failure if a watchdog had to step in.
  virtual void Finish() {}
  // False where the system's message box is more lenient than Windows' and waits for the user
  // although a WM_QUIT is queued (Wine).
  virtual bool BoxEndsOnQueuedQuit() const { return true; }
  // False where the system answers DestroyWindow and ShowWindow on a destroyed window otherwise
  // than Windows, with another last-error code or none (Wine).
  virtual bool DeadHandleErrorsAsWindows() const { return true; }
};

struct Factory {
  std::string name;
  std::unique_ptr<BackendUnderTest> (*make)();
};
inline void PrintTo(const Factory& factory, std::ostream* out) {
  *out << factory.name;
}

// Every backend whose factory file is linked in, in registration order.
std::vector<Factory>& Factories();

// One of these at namespace scope in a factory file registers it.
struct Registration {
  Registration(const char* name, std::unique_ptr<BackendUnderTest> (*make)());
};

}  // namespace contract
