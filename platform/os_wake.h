#pragma once
// Descriptors that wake a thread sleeping in WaitForDescriptors
// (platform/os_wait.h): a pipe, and a wake-up descriptor.

#include <optional>
#include <string>

namespace cellshow {

// A pipe whose two ends are close-on-exec and never block; none, with
// errno, when it cannot be made.
struct PipeEnds {
  int read_fd = -1;
  int write_fd = -1;
};
std::optional<PipeEnds> OpenPipe();

// Readable from Notify until Drain: an eventfd on Linux, a pipe elsewhere.
// Notify may be called from any thread.
class WakeDescriptor {
 public:
  // None, with the reason, when the system has no descriptor to spare.
  static std::optional<WakeDescriptor> Open(std::string* error);
  ~WakeDescriptor();
  WakeDescriptor(WakeDescriptor&& other) noexcept;
  WakeDescriptor& operator=(WakeDescriptor&& other) noexcept;
  WakeDescriptor(const WakeDescriptor&) = delete;
  WakeDescriptor& operator=(const WakeDescriptor&) = delete;

  // What to wait on for readability.
  int fd() const { return read_fd_; }
  void Notify() const;
  // Takes every notification that came, so that the descriptor is quiet.
  void Drain() const;

 private:
  WakeDescriptor(int read_fd, int write_fd) : read_fd_(read_fd), write_fd_(write_fd) {}
  void Close();

  int read_fd_ = -1;
  int write_fd_ = -1;  // the same as read_fd_ for an eventfd
};

}  // namespace cellshow
