#include "frontends/terminal/signal_stack.h"

#include <algorithm>

namespace cellshow::terminal {
namespace {

// Room for the emergency restore (a few system calls) with a wide margin,
// and for what a sanitizer's runtime puts on top of a handler.
constexpr size_t kLeastBytes = 64 * 1024;

}  // namespace

SignalStack::SignalStack() : size_(std::max<size_t>(kLeastBytes, SIGSTKSZ)) {
  memory_ = std::make_unique<std::byte[]>(size_);
  stack_t ours{};
  ours.ss_sp = memory_.get();
  ours.ss_size = size_;
  ours.ss_flags = 0;
  active_ = sigaltstack(&ours, &previous_) == 0;
}

SignalStack::~SignalStack() {
  if (!active_) return;
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || current.ss_sp != memory_.get()) return;
  // The memory goes with this object, so the kernel must not keep it: the
  // stack found before, or none.
  if ((previous_.ss_flags & SS_DISABLE) != 0 || previous_.ss_sp == nullptr) {
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    sigaltstack(&none, nullptr);
  } else {
    stack_t before = previous_;
    before.ss_flags &= ~SS_ONSTACK;
    sigaltstack(&before, nullptr);
  }
}

}  // namespace cellshow::terminal
