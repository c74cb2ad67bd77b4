// Started without a terminal (input from /dev/null, output into a pipe, no
// controlling terminal at all), the player says so in one line on standard
// error and ends with a non-zero status, writing nothing else.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/player_fixture.h"

extern char** environ;

namespace cellshow::e2e {
namespace {

struct Captured {
  bool ended = false;
  int wait_status = 0;
  std::string out;
  std::string err;
};

// Runs `program` in a session of its own with the given standard input; reads
// both outputs to their end; kills it at the deadline.
Captured RunDetached(const std::string& program, const std::string& cwd, const char* input) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A new session has no controlling terminal: /dev/tty cannot be opened either.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<std::string> env = TerminalEnvironment(true);
  std::vector<char*> env_c;
  for (auto& e : env) env_c.push_back(e.data());
  env_c.push_back(nullptr);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, env_c.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  Captured captured;
  if (spawned != 0) {
    ADD_FAILURE() << "posix_spawn: " << spawned;
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return captured;
  }
  const auto deadline = std::chrono::steady_clock::now() + kDefaultWait;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  while (open_count > 0 && std::chrono::steady_clock::now() < deadline) {
    if (::poll(fds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? captured.out : captured.err).append(buffer, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &captured.wait_status, WNOHANG) == pid) {
      captured.ended = true;
      return captured;
    }
    ::usleep(5000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &captured.wait_status, 0);
  return captured;
}

TEST(NoTerminalTest, SaysSoInOneLineAndFails) {
  // A well-formed presentation: only the missing terminal can stop it.
  ShowDir show(IntroOnlyShow(BlankCells(kScreenRows, 0x07), 1, 0));
  for (const char* input : {"/dev/null", "SHOW.DAT"}) {
    SCOPED_TRACE(std::string("standard input from ") + input);
    const Captured run = RunDetached(show.program.string(), show.dir.path().string(), input);
    ASSERT_TRUE(run.ended) << "still running at the deadline";
    ASSERT_TRUE(WIFEXITED(run.wait_status)) << "ended by a signal";
    EXPECT_NE(WEXITSTATUS(run.wait_status), 0);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "escape codes on a pipe: " << run.err;
    EXPECT_NE(run.err.find("terminal"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace cellshow::e2e
