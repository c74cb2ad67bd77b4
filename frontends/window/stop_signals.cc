/*
 * Blocks the stop signals in the constructing thread and passes each one taken to a callback on a
 * watching thread.
 */
#include "frontends/window/stop_signals.h"

namespace cellshow::window {
namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> on_signal)
    : on_signal_(std::move(on_signal)), wait_(StopSet(), SIGHUP) {
  const sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, &previous_mask_);
  // Started after the blocking, since a new thread inherits its creator's mask.
  thread_ = std::thread([this] { Watch(); });
}

StopSignals::~StopSignals() {
  wait_.Wake(thread_.native_handle());
  thread_.join();
  // The mask belongs to the calling thread, so destroy this on the thread that built it.
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

void StopSignals::Watch() {
  while (const std::optional<int> signo = wait_.Next()) on_signal_(*signo);
}

}  // namespace cellshow::window
