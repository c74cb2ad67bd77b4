#pragma once
// Waiting on descriptors until a time has passed, as ppoll does: the one
// wait of every front end's sleep.

#include <poll.h>
#include <signal.h>

#include <cstdint>
#include <optional>
#include <span>

namespace cellshow {

// Waits until one of `fds` is ready, `timeout_ns` has passed (none: no
// limit) or a signal is handled, with the signal mask `mask` in place for
// the wait alone when it is given. Returns how many are ready (their
// revents set), 0 when the time ran out, -1 with errno otherwise (EINTR
// after a handled signal).
int WaitForDescriptors(std::span<pollfd> fds, std::optional<uint64_t> timeout_ns,
                       const sigset_t* mask = nullptr);

}  // namespace cellshow
