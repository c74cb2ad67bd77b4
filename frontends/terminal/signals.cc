#include "frontends/terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "frontends/terminal/control_sequences.h"

namespace cellshow::terminal {
namespace {

constexpr std::array<int, 3> kEndSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What a handler may touch: flags, and plain data written before the
// handlers go in. The one piece of process-wide state of the front end,
// because a signal handler can reach nothing else.
struct HandlerState {
  volatile sig_atomic_t installed = 0;
  volatile sig_atomic_t end_signal = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t emergency_armed = 0;
  int wake_read_fd = -1;
  int wake_write_fd = -1;
  int emergency_fd = -1;
  termios emergency_mode{};
  char emergency_bytes[kMaxEmergencyBytes]{};
  size_t emergency_length = 0;
  struct sigaction previous_end[kEndSignals.size()]{};
  struct sigaction previous_crash[kCrashSignals.size()]{};
  struct sigaction previous_winch{};
};

HandlerState g_state;

void Wake() {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(g_state.wake_write_fd, &byte, 1);
  errno = saved_errno;
}

void EmergencyRestore() {
  if (g_state.emergency_armed == 0) return;
  g_state.emergency_armed = 0;
  const int saved_errno = errno;
  [[maybe_unused]] const ssize_t ignored =
      write(g_state.emergency_fd, g_state.emergency_bytes, g_state.emergency_length);
  tcsetattr(g_state.emergency_fd, TCSANOW, &g_state.emergency_mode);
  errno = saved_errno;
}

void OnEndSignal(int signo) {
  if (g_state.end_signal == 0) {
    g_state.end_signal = signo;
    Wake();
    return;
  }
  // Asked again while the first request is still on its way: end now.
  EmergencyRestore();
  signal(signo, SIG_DFL);
  raise(signo);
}

void OnResize(int /*signo*/) {
  g_state.resized = 1;
  Wake();
}

// Installed with SA_RESETHAND, so the action is the default one again by
// now: the signal raised here is delivered as the handler returns.
void OnCrash(int signo) {
  EmergencyRestore();
  raise(signo);
}

bool InstallHandler(int signo, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return sigaction(signo, &action, previous) == 0;
}

bool MakePipe(std::string* error) {
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  g_state.wake_read_fd = fds[0];
  g_state.wake_write_fd = fds[1];
  return true;
}

void ClosePipe() {
  if (g_state.wake_read_fd >= 0) close(g_state.wake_read_fd);
  if (g_state.wake_write_fd >= 0) close(g_state.wake_write_fd);
  g_state.wake_read_fd = -1;
  g_state.wake_write_fd = -1;
}

void RestoreHandlers() {
  for (size_t i = 0; i < kEndSignals.size(); ++i) {
    sigaction(kEndSignals[i], &g_state.previous_end[i], nullptr);
  }
  for (size_t i = 0; i < kCrashSignals.size(); ++i) {
    sigaction(kCrashSignals[i], &g_state.previous_crash[i], nullptr);
  }
  sigaction(SIGWINCH, &g_state.previous_winch, nullptr);
}

}  // namespace

std::unique_ptr<SignalWatch> SignalWatch::Install(std::string* error) {
  if (g_state.installed != 0) {
    *error = "the terminal is already in use by this program";
    return nullptr;
  }
  if (!MakePipe(error)) return nullptr;
  g_state.end_signal = 0;
  g_state.resized = 0;
  g_state.emergency_armed = 0;
  bool ok = true;
  // No SA_RESTART: a blocked call returns so the front end sees the signal.
  for (size_t i = 0; i < kEndSignals.size(); ++i) {
    ok = InstallHandler(kEndSignals[i], OnEndSignal, 0, &g_state.previous_end[i]) && ok;
  }
  for (size_t i = 0; i < kCrashSignals.size(); ++i) {
    ok = InstallHandler(kCrashSignals[i], OnCrash, SA_RESETHAND, &g_state.previous_crash[i]) && ok;
  }
  ok = InstallHandler(SIGWINCH, OnResize, SA_RESTART, &g_state.previous_winch) && ok;
  if (!ok) {
    *error = std::string("cannot install signal handlers: ") + std::strerror(errno);
    RestoreHandlers();
    ClosePipe();
    return nullptr;
  }
  g_state.installed = 1;
  return std::unique_ptr<SignalWatch>(new SignalWatch());
}

SignalWatch::~SignalWatch() {
  RestoreHandlers();
  g_state.emergency_armed = 0;
  g_state.installed = 0;
  ClosePipe();
}

int SignalWatch::wake_fd() const { return g_state.wake_read_fd; }

void SignalWatch::Drain() {
  char buffer[64];
  while (read(g_state.wake_read_fd, buffer, sizeof buffer) > 0) {
  }
}

int SignalWatch::TakeEndSignal() {
  if (end_reported_ || g_state.end_signal == 0) return 0;
  end_reported_ = true;
  return g_state.end_signal;
}

bool SignalWatch::EndSignalPending() const { return g_state.end_signal != 0; }

bool SignalWatch::TakeResize() {
  if (g_state.resized == 0) return false;
  g_state.resized = 0;
  return true;
}

void SignalWatch::ArmEmergencyRestore(int fd, const termios& mode, std::string_view bytes) {
  g_state.emergency_armed = 0;
  g_state.emergency_fd = fd;
  g_state.emergency_mode = mode;
  g_state.emergency_length = std::min(bytes.size(), sizeof g_state.emergency_bytes);
  std::memcpy(g_state.emergency_bytes, bytes.data(), g_state.emergency_length);
  g_state.emergency_armed = 1;
}

void SignalWatch::DisarmEmergencyRestore() { g_state.emergency_armed = 0; }

}  // namespace cellshow::terminal
