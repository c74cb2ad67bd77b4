#include "frontends/window/stop_signals.h"

#include <pthread.h>
#include <unistd.h>

namespace cellshow::window {
namespace {

// The value that the destructor queues to the watcher to end it, told apart
// from a real signal by where it comes from.
constexpr int kStopWatching = 0x57D0;

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> on_signal) : on_signal_(std::move(on_signal)) {
  const sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, &previous_mask_);
  thread_ = std::thread([this] { Watch(); });
}

StopSignals::~StopSignals() {
  sigval value{};
  value.sival_int = kStopWatching;
  pthread_sigqueue(thread_.native_handle(), SIGHUP, value);
  thread_.join();
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

void StopSignals::Watch() {
  const sigset_t set = StopSet();
  for (;;) {
    siginfo_t info{};
    const int signo = sigwaitinfo(&set, &info);
    if (signo < 0) continue;  // interrupted
    if (info.si_code == SI_QUEUE && info.si_pid == getpid() &&
        info.si_value.sival_int == kStopWatching) {
      return;
    }
    on_signal_(signo);
  }
}

}  // namespace cellshow::window
