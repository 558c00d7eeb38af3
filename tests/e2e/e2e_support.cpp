/*
 * Starts the built program with posix_spawn, with a merged environment and its standard error sent
 * to a pipe, and starts an Xvfb that picks its own display number. WaitExit polls the program and
 * caches its exit status in status_ once waitpid reaps it; Running calls it with no wait. The
 * destructor kills and reaps a child not yet seen to end. PrivateDisplay learns its name from the
 * number Xvfb writes to a pipe, and Kill or the destructor ends and reaps the server once.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "waiting.h"

extern char** environ;

namespace e2e {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::chrono::milliseconds Allowed(std::chrono::milliseconds limit) {
  // Multiplies the limit by 10 whenever ASAN_OPTIONS is set: for example, 500 ms becomes 5 s.
  return limit * (std::getenv("ASAN_OPTIONS") != nullptr ? 10 : 1);
}

Program::Program(std::vector<std::string> environment) {
  std::vector<std::string> env = environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string inherited = *entry;
    // The key keeps its '=', so "DISPLAY=" replaces the inherited DISPLAY entry but not one named
    // DISPLAY_X.
    const std::string key = inherited.substr(0, inherited.find('=') + 1);
    bool replaced = false;
    for (const auto& extra : environment) replaced = replaced || extra.rfind(key, 0) == 0;
    if (!replaced) env.push_back(inherited);
  }
  std::vector<char*> envp;
  // envp points into the strings of env, which must stay alive until posix_spawn returns.
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string path = TALLIVOX_BINARY;
  char* argv[] = {path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  pipe(errPipe_);
  // The child's standard error goes to the pipe's write end, and its copy of the read end is
  // closed.
  posix_spawn_file_actions_adddup2(&actions, errPipe_[1], 2);
  posix_spawn_file_actions_addclose(&actions, errPipe_[0]);
  EXPECT_EQ(posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end is closed, or Stderr's reads would never reach end of file.
  close(errPipe_[1]);
}

Program::~Program() {
  // Only a child not yet reaped is killed, so a pid that waitpid has already collected is never
  // signalled.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(errPipe_[0]);
}

std::optional<int> Program::WaitExit(std::chrono::milliseconds limit) {
  // Asked at least once, so that a zero limit still looks (Running).
  test_support::WaitUntil(
      [&] {
        int raw = 0;
        if (!status_ && waitpid(pid_, &raw, WNOHANG) == pid_)
          status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return status_.has_value();
      },
      limit, 5ms);
  return status_;
}

bool Program::Running() {
  WaitExit(0ms);
  return !status_;
}

std::string Program::Stderr() {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(errPipe_[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
  return text;
}

PrivateDisplay::PrivateDisplay(const std::string& screen, const std::vector<std::string>& options) {
  int ready[2];
  // When the pipe fails, pid_ stays -1 and the name stays empty.
  if (pipe(ready) != 0) return;
  const std::string fd = std::to_string(ready[1]);
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd,          "-screen",
                                   "0",    screen,       "-nolisten", "tcp"};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Xvfb's own output goes to /dev/null; only the display number comes through the ready pipe.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  // Xvfb writes its display number and a newline, in two writes, once it takes connections;
  // the pipe stays open until both have arrived, or the second write would end the server.
  std::string number;
  const auto end = Clock::now() + 20s;
  while (pid_ > 0 && number.find('\n') == std::string::npos && Clock::now() < end) {
    pollfd wait{ready[0], POLLIN, 0};
    char got[16];
    ssize_t size = 0;
    // Each round waits up to 100 ms; a read that gives end of file or an error ends the wait, as
    // does the 20 s limit.
    if (poll(&wait, 1, 100) == 1 && (size = read(ready[0], got, sizeof got)) <= 0) break;
    number.append(got, static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
  }
  // ":" and the number written into a string of the final size, not ":" + text or an append:
  // GCC 12 at -O3 takes the string's replace path for an overlapping memcpy there (-Wrestrict,
  // a known false positive).
  if (const auto newline = number.find('\n'); newline != std::string::npos) {
    // For "99\n" the newline is at 2, giving three ':' characters with "99" copied after the
    // first: ":99".
    std::string display(newline + 1, ':');
    std::copy(number.begin(), number.begin() + static_cast<std::ptrdiff_t>(newline),
              display.begin() + 1);
    name_ = std::move(display);
  }
  close(ready[0]);
}

PrivateDisplay::~PrivateDisplay() {
  Kill();
}

void PrivateDisplay::Kill() {
  // Does nothing for a server that never started or was already killed, so the destructor after an
  // explicit Kill is harmless.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace e2e
