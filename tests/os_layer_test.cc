// The operating system's layer, in whichever way this build compiles it:
// the Linux calls in the unit tests, the POSIX ways beside them in
// posix_fallback.* (built with CELLSHOW_FORCE_POSIX_FALLBACK).

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/os_calls.h"
#include "platform/os_memory_file.h"
#include "platform/os_program_path.h"
#include "platform/os_signals.h"
#include "platform/os_wait.h"
#include "platform/os_wake.h"

namespace cellshow {
namespace {

namespace fs = std::filesystem;

// Both ends of a pipe, closed at the end of a test.
struct TestPipe {
  TestPipe() {
    const std::optional<PipeEnds> opened = OpenPipe();
    EXPECT_TRUE(opened.has_value()) << std::strerror(errno);
    if (opened) ends = *opened;
  }
  ~TestPipe() {
    if (ends.read_fd >= 0) close(ends.read_fd);
    if (ends.write_fd >= 0) close(ends.write_fd);
  }
  PipeEnds ends;
};

int Ready(int fd, std::optional<uint64_t> timeout_ns = 0, const sigset_t* mask = nullptr) {
  pollfd wait{fd, POLLIN, 0};
  return WaitForDescriptors({&wait, 1}, timeout_ns, mask);
}

TEST(OsLayerTest, PipeEndsNeverBlockAndCloseOnExec) {
  TestPipe pipe;
  for (const int fd : {pipe.ends.read_fd, pipe.ends.write_fd}) {
    EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << fd;
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
  }
  char byte = 0;
  EXPECT_EQ(read(pipe.ends.read_fd, &byte, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
}

TEST(OsLayerTest, WaitTellsWhichDescriptorIsReady) {
  TestPipe quiet;
  TestPipe busy;
  ASSERT_EQ(write(busy.ends.write_fd, "x", 1), 1);
  std::array<pollfd, 2> fds = {pollfd{quiet.ends.read_fd, POLLIN, 0},
                               pollfd{busy.ends.read_fd, POLLIN, 0}};
  // No time limit: it returns because one is ready.
  EXPECT_EQ(WaitForDescriptors(fds, std::nullopt), 1);
  EXPECT_EQ(fds[0].revents & POLLIN, 0);
  EXPECT_NE(fds[1].revents & POLLIN, 0);
  EXPECT_EQ(Ready(quiet.ends.read_fd, 0), 0);
  EXPECT_EQ(Ready(quiet.ends.read_fd, 1'000'000), 0);  // a millisecond, then nothing
}

volatile sig_atomic_t g_handled = 0;
void NoteSignal(int) { g_handled = 1; }

// A signal blocked outside the wait and let in by the wait's mask ends it
// at once: the mask is in place for the wait alone.
TEST(OsLayerTest, WaitTakesSignalsItsMaskLetsIn) {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &before), 0);
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigset_t outside;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, &outside), 0);
  g_handled = 0;
  raise(SIGUSR1);
  EXPECT_EQ(g_handled, 0);  // blocked: pending
  sigset_t inside = outside;
  sigdelset(&inside, SIGUSR1);
  TestPipe quiet;
  // Were the mask not taken, this would wait its whole ten seconds and
  // return 0.
  const int result = Ready(quiet.ends.read_fd, 10'000'000'000, &inside);
  const int error = errno;
  EXPECT_EQ(result, -1);
  EXPECT_EQ(error, EINTR);
  EXPECT_EQ(g_handled, 1);
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, &outside, &after);
  EXPECT_EQ(sigismember(&after, SIGUSR1), 1);  // blocked again once the wait was over
  sigaction(SIGUSR1, &before, nullptr);
}

TEST(OsLayerTest, WakeDescriptorIsReadableFromNotifyUntilDrain) {
  std::string error;
  std::optional<WakeDescriptor> wake = WakeDescriptor::Open(&error);
  ASSERT_TRUE(wake.has_value()) << error;
  EXPECT_NE(fcntl(wake->fd(), F_GETFD) & FD_CLOEXEC, 0);
  // Which way this build took: an eventfd on Linux, a pipe elsewhere.
  struct stat info {};
  ASSERT_EQ(fstat(wake->fd(), &info), 0);
  EXPECT_EQ(S_ISFIFO(info.st_mode), CELLSHOW_LINUX_CALLS == 0);
  EXPECT_EQ(Ready(wake->fd()), 0);
  for (int i = 0; i < 1000; ++i) wake->Notify();
  EXPECT_EQ(Ready(wake->fd()), 1);
  wake->Drain();
  EXPECT_EQ(Ready(wake->fd()), 0);
  // A notify from another thread wakes a wait that has no time limit.
  std::thread notifier([&wake] { wake->Notify(); });
  EXPECT_EQ(Ready(wake->fd(), std::nullopt), 1);
  notifier.join();
  // Moved, it stays open in its new place.
  WakeDescriptor moved = std::move(*wake);
  wake.reset();
  moved.Notify();
  EXPECT_EQ(Ready(moved.fd()), 1);
}

TEST(OsLayerTest, AskToEndSignalsAreEachOnceAndNoneThatDumpsCore) {
  const std::span<const int> signals = AskToEndSignals();
  const std::set<int> distinct(signals.begin(), signals.end());
  EXPECT_EQ(distinct.size(), signals.size());
  for (const int wanted : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGPROF,
                           SIGVTALRM, SIGIO}) {
    EXPECT_EQ(distinct.count(wanted), 1u) << wanted;
  }
#if defined(SIGPWR)
  EXPECT_EQ(distinct.count(SIGPWR), 1u);
#endif
#if defined(SIGSTKFLT)
  EXPECT_EQ(distinct.count(SIGSTKFLT), 1u);
#endif
  for (const int core : {SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ, SIGSEGV, SIGBUS, SIGFPE,
                         SIGILL, SIGABRT, SIGTSTP, SIGCONT, SIGWINCH}) {
    EXPECT_EQ(distinct.count(core), 0u) << core;
  }
  const SignalRange real_time = RealTimeSignals();
  for (int signo = real_time.first; signo <= real_time.last; ++signo) {
    EXPECT_EQ(distinct.count(signo), 0u) << signo;
  }
#if defined(SIGRTMIN)
  EXPECT_EQ(real_time.first, SIGRTMIN);
  EXPECT_EQ(real_time.last, SIGRTMAX);
#endif
}

// A real signal of the set, the wake signal itself among them, is
// reported; Wake ends the wait.
TEST(OsLayerTest, SignalWaitReportsSignalsUntilWoken) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR2);
  sigaddset(&set, SIGHUP);
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &set, &before), 0);
  SignalWait wait(set, SIGHUP);
  std::vector<int> seen;
  std::promise<void> both_seen;
  std::future<void> seen_both = both_seen.get_future();
  std::thread watcher([&] {
    while (const std::optional<int> signo = wait.Next()) {
      seen.push_back(*signo);
      if (seen.size() == 2) both_seen.set_value();
    }
  });
  kill(getpid(), SIGUSR2);
  kill(getpid(), SIGHUP);
  // Both taken before the wake, which a SIGHUP still pending would swallow.
  seen_both.wait();
  wait.Wake(watcher.native_handle());
  watcher.join();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int>{std::min(SIGHUP, SIGUSR2), std::max(SIGHUP, SIGUSR2)}));
}

TEST(OsLayerTest, MemoryFileOpensAgainWithPositionsOfTheirOwnAndLeavesNothing) {
  const fs::path folder = fs::path(::testing::TempDir()) / "os_layer_memory_file";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const char* previous = getenv("TMPDIR");
  const std::string kept = previous != nullptr ? previous : "";
  setenv("TMPDIR", folder.c_str(), 1);
  {
    std::optional<MemoryFile> file = MemoryFile::Create("held");
    ASSERT_TRUE(file.has_value()) << std::strerror(errno);
    // In memory on Linux; elsewhere the one temporary file while it is held.
    const auto held = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    EXPECT_EQ(held, CELLSHOW_LINUX_CALLS ? 0 : 1);
    const std::string bytes = "0123456789";
    ASSERT_EQ(write(file->fd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const int first = file->OpenAgain();
    const int second = file->OpenAgain();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    char got[4] = {};
    ASSERT_EQ(read(first, got, 4), 4);
    EXPECT_EQ(std::string(got, 4), "0123");
    ASSERT_EQ(read(second, got, 2), 2);  // from the start, not where the first is
    EXPECT_EQ(std::string(got, 2), "01");
    ASSERT_EQ(read(first, got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "45");
    EXPECT_EQ(write(first, "x", 1), -1);  // read only
    EXPECT_NE(fcntl(first, F_GETFD) & FD_CLOEXEC, 0);
    close(first);
    close(second);
    MemoryFile moved = std::move(*file);
    file.reset();
    const int third = moved.OpenAgain();
    EXPECT_GE(third, 0);
    if (third >= 0) close(third);
  }
  if (previous != nullptr) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}

TEST(OsLayerTest, ProgramPathIsThisProgramsFile) {
  const std::optional<fs::path> self = ProgramFilePath();
#if CELLSHOW_LINUX_CALLS
  ASSERT_TRUE(self.has_value());
#endif
  if (!self) {
    // A system that tells nothing gives nothing to open either, which the
    // player reports as a missing file.
    EXPECT_EQ(ProgramFileToOpen(), "");
    return;
  }
  EXPECT_TRUE(self->is_absolute());
  EXPECT_TRUE(fs::is_regular_file(*self));
  EXPECT_TRUE(fs::equivalent(*self, ProgramFileToOpen()));
}

}  // namespace
}  // namespace cellshow
