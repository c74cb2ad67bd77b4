#pragma once
// SIGINT, SIGTERM and SIGHUP while a window plays: as in a terminal, each
// ends the run at the player's next wait with status 128 + the signal, so
// that files close and the window goes as on any other way out.
//
// A window has no terminal to restore from a signal handler, so nothing is
// done inside one: the three signals are blocked in every thread and taken
// by a thread of its own that waits for them. The signals are blocked from
// Start on, before the window's threads exist, so that none of them can take
// a signal by its default action; the destructor unblocks them again, and a
// signal that comes after that ends the process as it would have anyway.

#include <signal.h>

#include <functional>
#include <memory>
#include <thread>

#include "platform/os_signals.h"

namespace cellshow::window {

class StopSignals {
 public:
  // `on_signal` runs on the watching thread with the signal's number.
  explicit StopSignals(std::function<void(int)> on_signal);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  void Watch();

  std::function<void(int)> on_signal_;
  SignalWait wait_;
  sigset_t previous_mask_{};
  std::thread thread_;
};

}  // namespace cellshow::window
