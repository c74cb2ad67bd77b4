#include "platform/os_wait.h"

#include <sys/select.h>
#include <time.h>

#include <cerrno>
#include <climits>

#include "platform/host_time.h"
#include "platform/os_calls.h"

namespace cellshow {
namespace {

timespec ToTimespec(uint64_t ns) {
  return {static_cast<time_t>(ns / kNanosecondsPerSecond),
          static_cast<long>(ns % kNanosecondsPerSecond)};
}

#if !CELLSHOW_LINUX_CALLS
// poll counts in milliseconds: rounded up, so that a wait never ends before
// its time and a caller that waits again for the rest does not spin.
int ToMilliseconds(std::optional<uint64_t> timeout_ns) {
  if (!timeout_ns) return -1;
  const uint64_t ms = (*timeout_ns + 999'999) / 1'000'000;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// With a mask, the change of mask and the wait must be one step, or a
// signal that comes between them would be missed until the wait ends:
// pselect takes both at once.
int WaitWithMask(std::span<pollfd> fds, std::optional<uint64_t> timeout_ns, const sigset_t& mask) {
  fd_set readable;
  fd_set writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  int highest = -1;
  for (const pollfd& fd : fds) {
    if (fd.fd < 0) continue;
    if (fd.fd >= FD_SETSIZE) {
      errno = EINVAL;
      return -1;
    }
    if ((fd.events & POLLIN) != 0) FD_SET(fd.fd, &readable);
    if ((fd.events & POLLOUT) != 0) FD_SET(fd.fd, &writable);
    if (fd.fd > highest) highest = fd.fd;
  }
  timespec timeout{};
  if (timeout_ns) timeout = ToTimespec(*timeout_ns);
  // A descriptor that hung up is readable to select: the read that follows
  // tells the hang-up, as POLLHUP would have.
  const int result =
      pselect(highest + 1, &readable, &writable, nullptr, timeout_ns ? &timeout : nullptr, &mask);
  if (result <= 0) return result;
  int ready = 0;
  for (pollfd& fd : fds) {
    fd.revents = 0;
    if (fd.fd < 0) continue;
    if (FD_ISSET(fd.fd, &readable)) fd.revents |= POLLIN;
    if (FD_ISSET(fd.fd, &writable)) fd.revents |= POLLOUT;
    if (fd.revents != 0) ++ready;
  }
  return ready;
}
#endif

}  // namespace

int WaitForDescriptors(std::span<pollfd> fds, std::optional<uint64_t> timeout_ns,
                       const sigset_t* mask) {
#if CELLSHOW_LINUX_CALLS
  timespec timeout{};
  if (timeout_ns) timeout = ToTimespec(*timeout_ns);
  return ppoll(fds.data(), fds.size(), timeout_ns ? &timeout : nullptr, mask);
#else
  if (mask != nullptr) return WaitWithMask(fds, timeout_ns, *mask);
  return poll(fds.data(), static_cast<nfds_t>(fds.size()), ToMilliseconds(timeout_ns));
#endif
}

}  // namespace cellshow
