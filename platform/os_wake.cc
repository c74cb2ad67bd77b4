/*
 * Gives a waiting thread a descriptor that another can make readable. Notify writes to it and it
 * stays readable until Drain empties it, so several notifications before a drain count as one
 * wake. With the Linux calls one eventfd is both ends; elsewhere OpenPipe supplies two. The object
 * owns its descriptors, and a moved-from one holds -1 for both.
 */
#include "platform/os_wake.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/os_calls.h"

#if CELLSHOW_LINUX_CALLS
#include <sys/eventfd.h>
#endif

namespace cellshow {

std::optional<PipeEnds> OpenPipe() {
  int fds[2] = {-1, -1};
#if CELLSHOW_LINUX_CALLS
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return std::nullopt;
#else
  if (pipe(fds) != 0) return std::nullopt;
  for (const int fd : fds) {
    const int flags = fcntl(fd, F_GETFL);
    // Without O_NONBLOCK the last read in Drain would block on the emptied pipe, and Notify on a
    // full one.
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || flags < 0 ||
        fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
      // close may change errno, from which Open builds its message.
      const int saved = errno;
      close(fds[0]);
      close(fds[1]);
      errno = saved;
      return std::nullopt;
    }
  }
#endif
  return PipeEnds{fds[0], fds[1]};
}

std::optional<WakeDescriptor> WakeDescriptor::Open(std::string* error) {
#if CELLSHOW_LINUX_CALLS
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) {
    *error = std::string("cannot make an event descriptor: ") + std::strerror(errno);
    return std::nullopt;
  }
  return WakeDescriptor(fd, fd);
#else
  const std::optional<PipeEnds> ends = OpenPipe();
  if (!ends) {
    *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return std::nullopt;
  }
  return WakeDescriptor(ends->read_fd, ends->write_fd);
#endif
}

WakeDescriptor::~WakeDescriptor() { Close(); }

WakeDescriptor::WakeDescriptor(WakeDescriptor&& other) noexcept
    : read_fd_(std::exchange(other.read_fd_, -1)), write_fd_(std::exchange(other.write_fd_, -1)) {}

WakeDescriptor& WakeDescriptor::operator=(WakeDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    read_fd_ = std::exchange(other.read_fd_, -1);
    write_fd_ = std::exchange(other.write_fd_, -1);
  }
  return *this;
}

void WakeDescriptor::Close() {
  // An eventfd sits in both fields; a second close could hit a descriptor newly opened under the
  // same number.
  if (write_fd_ >= 0 && write_fd_ != read_fd_) close(write_fd_);
  if (read_fd_ >= 0) close(read_fd_);
  read_fd_ = -1;
  write_fd_ = -1;
}

void WakeDescriptor::Notify() const {
  // A full pipe or counter is already readable: a write that does not go in
  // loses nothing.
#if CELLSHOW_LINUX_CALLS
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(write_fd_, &one, sizeof one);
#else
  const char one = 1;
  [[maybe_unused]] const ssize_t written = write(write_fd_, &one, sizeof one);
#endif
}

void WakeDescriptor::Drain() const {
  // Eight bytes at least, as an eventfd's read needs.
  uint64_t buffer[8];
  // An eventfd's first read resets its count and the next one fails, ending the loop. A pipe
  // yields up to 64 bytes a turn: 100 notifications take reads of 64 and 36.
  while (read(read_fd_, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace cellshow
