#include "platform/os_signals.h"

#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/os_calls.h"

namespace cellshow {
namespace {

constexpr auto kAskToEnd = std::to_array<int>({
    SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGPROF, SIGVTALRM, SIGIO,
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
});

#if CELLSHOW_LINUX_CALLS
// What Wake queues with its signal, told apart from a real one by where it
// comes from.
constexpr int kWakeValue = 0x57D0;
#endif

}  // namespace

std::span<const int> AskToEndSignals() { return kAskToEnd; }

SignalRange RealTimeSignals() {
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  return {SIGRTMIN, SIGRTMAX};
#else
  return {};
#endif
}

std::optional<int> SignalWait::Next() {
  for (;;) {
#if CELLSHOW_LINUX_CALLS
    siginfo_t info{};
    const int signo = sigwaitinfo(&set_, &info);
    if (signo < 0) continue;  // interrupted
    if (signo == wake_signal_ && info.si_code == SI_QUEUE && info.si_pid == getpid() &&
        info.si_value.sival_int == kWakeValue) {
      return std::nullopt;
    }
    return signo;
#else
    int signo = 0;
    if (sigwait(&set_, &signo) != 0) continue;
    // Without a value to carry, the flag tells the wake: a real signal that
    // comes with it is the end anyway.
    if (woken_.load()) return std::nullopt;
    return signo;
#endif
  }
}

void SignalWait::Wake(pthread_t thread) {
  woken_.store(true);
#if CELLSHOW_LINUX_CALLS
  sigval value{};
  value.sival_int = kWakeValue;
  pthread_sigqueue(thread, wake_signal_, value);
#else
  pthread_kill(thread, wake_signal_);
#endif
}

}  // namespace cellshow
