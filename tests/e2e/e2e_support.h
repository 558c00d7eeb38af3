// Shared by the end-to-end tests: the program started as a child process with its standard
// error kept, and a private Xvfb for a test that kills the server or needs other options.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A limit on how long the program may take; generous for the sanitizer build, whose shut-down
// also checks for leaks.
std::chrono::milliseconds Allowed(std::chrono::milliseconds limit);

// The built program, running until it ends or the object goes (then it is killed).
class Program {
 public:
  // The given NAME=value entries replace the inherited ones of the same name.
  explicit Program(std::vector<std::string> environment = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // The exit status once the program has ended within the time given.
  std::optional<int> WaitExit(std::chrono::milliseconds limit);
  bool Running();
  pid_t Pid() const { return pid_; }
  // What it wrote to standard error, once it has ended.
  std::string Stderr();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  int errPipe_[2] = {-1, -1};
};

// A private Xvfb with the screen given.
class PrivateDisplay {
 public:
  explicit PrivateDisplay(const std::string& screen, const std::vector<std::string>& options = {});
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  const std::string& Name() const { return name_; }  // empty when the server did not start
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace e2e
