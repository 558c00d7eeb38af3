// Logs where the application loop takes, waits for and dispatches messages, so that the loop's
// rules can be seen on any backend.
#pragma once

#include <string>
#include <vector>

#include "forwarding_backend.h"

namespace contract {

class LoggingBackend : public ForwardingBackend {
 public:
  LoggingBackend(platform::Backend& inner, std::vector<std::string>& log)
      : ForwardingBackend(inner), log_(log) {}

  BOOL PeekMessage(MSG* msg) override {
    const BOOL got = inner_.PeekMessage(msg);
    if (got) log_.push_back(msg->message == WM_QUIT ? "take quit" : "take");
    return got;
  }
  BOOL WaitMessage() override {
    log_.push_back("wait");
    return inner_.WaitMessage();
  }
  LRESULT DispatchMessage(const MSG* msg) override {
    log_.push_back("dispatch");
    return inner_.DispatchMessage(msg);
  }

 private:
  std::vector<std::string>& log_;
};

}  // namespace contract
