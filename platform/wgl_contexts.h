// The WGL context bookkeeping of the backends that implement WGL themselves (over GLX and over
// EGL): the contexts by handle, and the context and device context current in each thread, as
// wglGetCurrentContext and wglGetCurrentDC answer them. The Context is the backend's; it has at
// least `current` (current in some thread) and `thread` (that thread). The table is guarded by
// the backend's own lock; the current pair is the calling thread's own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "platform/windows_types.h"

namespace platform::wgl {

template <class Context>
class ContextTable {
 public:
  // A new handle for the context; handles are never reused, so a deleted one stays invalid.
  HGLRC Add(std::unique_ptr<Context> context) {
    next_ += 0x10;
    const HGLRC handle = reinterpret_cast<HGLRC>(next_);
    contexts_.emplace(handle, std::move(context));
    return handle;
  }
  void Erase(HGLRC rc) { contexts_.erase(rc); }

  // nullptr for an unknown handle.
  Context* Find(HGLRC rc) const {
    auto found = contexts_.find(rc);
    return found == contexts_.end() ? nullptr : found->second.get();
  }
  // The context current in this thread, nullptr for none.
  Context* Current() const { return Find(tContext); }

  static HGLRC CurrentContext() { return tContext; }
  static HDC CurrentDC() { return tDC; }

  // Leaves no context current in this thread; true when one was (the driver is then told).
  bool ReleaseCurrent() {
    const bool hadContext = tContext != nullptr;
    if (Context* previous = Find(tContext)) previous->current = false;
    tContext = nullptr;
    tDC = nullptr;
    return hadContext;
  }

  // The driver made rc current with dc in this thread: the one current before is no longer.
  void SetCurrent(HDC dc, HGLRC rc, Context& context) {
    if (tContext != rc) {
      if (Context* previous = Find(tContext)) previous->current = false;
    }
    context.current = true;
    context.thread = std::this_thread::get_id();
    tContext = rc;
    tDC = dc;
  }

 private:
  std::map<HGLRC, std::unique_ptr<Context>> contexts_;
  std::uintptr_t next_ = 0x20000;
  static inline thread_local HGLRC tContext = nullptr;
  static inline thread_local HDC tDC = nullptr;
};

}  // namespace platform::wgl
