#include "frontends/terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "frontends/terminal/control_sequences.h"
#include "platform/os_signals.h"
#include "platform/os_wake.h"

namespace cellshow::terminal {
namespace {

// What the handler of each signal does.
enum class Role : uint8_t {
  kNone,      // not handled here
  kEnd,       // noted: the run ends on its ordinary way out
  kCore,      // restore in the handler, then the default action
  kCrash,     // the same, installed over any handler found in place
  kStop,      // SIGTSTP: noted, the front end stops
  kContinue,  // SIGCONT: noted, the front end takes the terminal again
  kResize,    // SIGWINCH: noted, a full redraw
};

constexpr std::array<int, 5> kCoreSignals = {SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What a handler may touch: flags, and plain data written before the
// handlers go in. The one piece of process-wide state of the front end,
// because a signal handler can reach nothing else.
struct HandlerState {
  volatile sig_atomic_t installed = 0;
  volatile sig_atomic_t end_signal = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t stop_requested = 0;
  volatile sig_atomic_t continued = 0;
  // Set only after the emergency's plain fields are written, and taken by
  // exchange, so that a handler that sees it set sees those fields whole.
  std::atomic<bool> emergency_armed = false;
  int wake_read_fd = -1;
  int wake_write_fd = -1;
  SignalWatch::Emergency emergency{};
  char emergency_bytes[kMaxEmergencyBytes]{};
  size_t emergency_length = 0;
  Role roles[NSIG]{};
  struct sigaction previous[NSIG]{};
};

static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may touch only lock-free atomics");

HandlerState g_state;

void Wake() {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(g_state.wake_write_fd, &byte, 1);
  errno = saved_errno;
}

// Never waits: a terminal that does not take the bytes at once has what it
// holds of earlier output dropped, and gets one more try with room.
void EmergencyRestore() {
  if (!g_state.emergency_armed.exchange(false, std::memory_order_acquire)) return;
  const int saved_errno = errno;
  const SignalWatch::Emergency& e = g_state.emergency;
  const auto length = static_cast<ssize_t>(g_state.emergency_length);
  if (write(e.write_fd, g_state.emergency_bytes, g_state.emergency_length) != length) {
    tcflush(e.write_fd, TCOFLUSH);
    [[maybe_unused]] const ssize_t ignored =
        write(e.write_fd, g_state.emergency_bytes, g_state.emergency_length);
  }
  tcsetattr(e.mode_fd, TCSANOW, &e.mode);
  if (e.write_flags >= 0) fcntl(e.write_fd, F_SETFL, e.write_flags);
  errno = saved_errno;
}

// The default action, delivered as the handler returns (the signal is
// blocked while its handler runs).
void TakeDefaultAction(int signo) {
  signal(signo, SIG_DFL);
  raise(signo);
}

void OnEndSignal(int signo) {
  if (g_state.end_signal == 0) {
    g_state.end_signal = signo;
    Wake();
    return;
  }
  // Asked again while the first request is still on its way: end now.
  EmergencyRestore();
  TakeDefaultAction(signo);
}

void OnCoreSignal(int signo) {
  EmergencyRestore();
  TakeDefaultAction(signo);
}

void OnStop(int /*signo*/) {
  g_state.stop_requested = 1;
  Wake();
}

void OnContinue(int /*signo*/) {
  g_state.continued = 1;
  Wake();
}

void OnResize(int /*signo*/) {
  g_state.resized = 1;
  Wake();
}

// The signals, each with its role and the handler for it.
struct Assignment {
  int signo;
  Role role;
};

template <size_t N>
void AddAll(Assignment* out, size_t& count, const std::array<int, N>& signals, Role role) {
  for (const int signo : signals) out[count++] = {signo, role};
}

size_t Assignments(Assignment* out) {
  size_t count = 0;
  for (const int signo : AskToEndSignals()) out[count++] = {signo, Role::kEnd};
  AddAll(out, count, kCoreSignals, Role::kCore);
  AddAll(out, count, kCrashSignals, Role::kCrash);
  out[count++] = {SIGTSTP, Role::kStop};
  out[count++] = {SIGCONT, Role::kContinue};
  out[count++] = {SIGWINCH, Role::kResize};
  const SignalRange real_time = RealTimeSignals();
  for (int signo = real_time.first; signo <= real_time.last; ++signo) {
    out[count++] = {signo, Role::kEnd};
  }
  return count;
}

bool Install(int signo, Role role) {
  struct sigaction found {};
  if (sigaction(signo, nullptr, &found) != 0) return false;
  // An ignored signal stays ignored and a handler found in place stays,
  // except for a crash: the terminal comes first.
  const bool default_found = (found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_DFL;
  if (role != Role::kCrash && role != Role::kContinue && role != Role::kResize && !default_found) {
    return true;
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK;
  switch (role) {
    case Role::kEnd:
      // No SA_RESTART: a blocked call returns so the front end sees it.
      action.sa_handler = OnEndSignal;
      break;
    case Role::kCore:
      action.sa_handler = OnCoreSignal;
      break;
    case Role::kCrash:
      action.sa_handler = OnCoreSignal;
      break;
    case Role::kStop:
      action.sa_handler = OnStop;
      break;
    case Role::kContinue:
      action.sa_handler = OnContinue;
      action.sa_flags |= SA_RESTART;
      break;
    case Role::kResize:
      action.sa_handler = OnResize;
      action.sa_flags |= SA_RESTART;
      break;
    case Role::kNone:
      return true;
  }
  g_state.previous[signo] = found;
  if (sigaction(signo, &action, nullptr) != 0) return false;
  g_state.roles[signo] = role;
  return true;
}

bool MakePipe(std::string* error) {
  const std::optional<PipeEnds> ends = OpenPipe();
  if (!ends) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  g_state.wake_read_fd = ends->read_fd;
  g_state.wake_write_fd = ends->write_fd;
  return true;
}

void ClosePipe() {
  if (g_state.wake_read_fd >= 0) close(g_state.wake_read_fd);
  if (g_state.wake_write_fd >= 0) close(g_state.wake_write_fd);
  g_state.wake_read_fd = -1;
  g_state.wake_write_fd = -1;
}

void RestoreHandlers() {
  for (int signo = 1; signo < NSIG; ++signo) {
    if (g_state.roles[signo] == Role::kNone) continue;
    sigaction(signo, &g_state.previous[signo], nullptr);
    g_state.roles[signo] = Role::kNone;
  }
}

}  // namespace

std::unique_ptr<SignalWatch> SignalWatch::Install(std::string* error) {
  if (g_state.installed != 0) {
    *error = "the terminal is already in use by this program";
    return nullptr;
  }
  // Its stack first, so that no handler is in place without it.
  std::unique_ptr<SignalWatch> watch(new SignalWatch());
  if (!MakePipe(error)) return nullptr;
  g_state.end_signal = 0;
  g_state.resized = 0;
  g_state.stop_requested = 0;
  g_state.continued = 0;
  g_state.emergency_armed.store(false);
  Assignment assignments[NSIG + 8];
  const size_t count = Assignments(assignments);
  bool ok = true;
  for (size_t i = 0; i < count; ++i) {
    ok = cellshow::terminal::Install(assignments[i].signo, assignments[i].role) && ok;
  }
  if (!ok) {
    *error = std::string("cannot install signal handlers: ") + std::strerror(errno);
    RestoreHandlers();
    ClosePipe();
    return nullptr;
  }
  g_state.installed = 1;
  return watch;
}

SignalWatch::~SignalWatch() {
  RestoreHandlers();
  g_state.emergency_armed.store(false);
  g_state.installed = 0;
  ClosePipe();
}

int SignalWatch::wake_fd() const { return g_state.wake_read_fd; }

void SignalWatch::Drain() const {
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

namespace {

bool TakeFlag(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

}  // namespace

bool SignalWatch::TakeResize() { return TakeFlag(g_state.resized); }
bool SignalWatch::TakeStopRequest() { return TakeFlag(g_state.stop_requested); }
bool SignalWatch::TakeContinued() { return TakeFlag(g_state.continued); }

void SignalWatch::StopNow() {
  struct sigaction stop_default {};
  stop_default.sa_handler = SIG_DFL;
  sigemptyset(&stop_default.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop_default, &ours);
  sigset_t just_stop;
  sigemptyset(&just_stop);
  sigaddset(&just_stop, SIGTSTP);
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &just_stop, &before);
  raise(SIGTSTP);  // stopped here until continued
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
}

void SignalWatch::ArmEmergencyRestore(const Emergency& emergency, std::string_view bytes) {
  // Disarmed while the fields change: the fence keeps the compiler from
  // moving their writes above the disarming, where a handler could read
  // them half written.
  g_state.emergency_armed.store(false, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_state.emergency = emergency;
  g_state.emergency_length = std::min(bytes.size(), sizeof g_state.emergency_bytes);
  std::memcpy(g_state.emergency_bytes, bytes.data(), g_state.emergency_length);
  g_state.emergency_armed.store(true, std::memory_order_release);
}

void SignalWatch::DisarmEmergencyRestore() { g_state.emergency_armed.store(false); }

}  // namespace cellshow::terminal
