#pragma once
// A stack of its own for the signal handlers of the calling thread. A crash
// by stack overflow leaves no room on the thread's own stack for a handler,
// and the kernel then kills the process without running it: the terminal
// would stay raw with its cursor hidden. Handlers installed with SA_ONSTACK
// run here instead.

#include <signal.h>

#include <cstddef>
#include <memory>

namespace cellshow::terminal {

class SignalStack {
 public:
  // Sets the stack up for this thread; without it (the call failed) the
  // handlers run on the thread's own stack, as they would anyway.
  SignalStack();
  // Puts back the stack that was there before, if ours is still in place.
  ~SignalStack();
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

  bool active() const { return active_; }

 private:
  std::unique_ptr<std::byte[]> memory_;
  size_t size_ = 0;
  stack_t previous_{};
  bool active_ = false;
};

}  // namespace cellshow::terminal
