#pragma once
// The signals of the system that concern a player: which ones ask a
// program to end, and a thread's wait for signals that can be woken.

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <optional>
#include <span>

namespace cellshow {

// The signals whose default action ends the program without a core dump
// and that ask it to end: SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2,
// SIGALRM, SIGPIPE, SIGPROF, SIGVTALRM, SIGIO, and SIGPWR and SIGSTKFLT
// where the system has them. The real-time signals come apart
// (RealTimeSignals), as theirs is a range known only at run time.
std::span<const int> AskToEndSignals();

// The real-time signals, first to last; empty (first > last) where the
// system has none.
struct SignalRange {
  int first = 1;
  int last = 0;
};
SignalRange RealTimeSignals();

// A thread's wait for the signals of a set, which another thread can end.
// The signals must be blocked in every thread, so that only the wait takes
// them. `wake_signal` is one of the set: Wake sends it to the waiting
// thread, marked as the waker's own, so that a real one is still told.
class SignalWait {
 public:
  SignalWait(const sigset_t& set, int wake_signal) : set_(set), wake_signal_(wake_signal) {}

  // The next signal of the set; none once Wake has been called.
  std::optional<int> Next();
  // Ends the wait of `thread` (which runs Next) at its next signal.
  void Wake(pthread_t thread);

 private:
  sigset_t set_;
  int wake_signal_;
  std::atomic<bool> woken_ = false;
};

}  // namespace cellshow
