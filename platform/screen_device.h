#pragma once
// Which device a file descriptor writes to, so that a program can tell
// whether its standard error is the very terminal it drew on (a report
// already on that screen need not be written there twice) or somewhere
// else: a log file, a pipe, another terminal.

#include <cstdint>
#include <optional>

namespace cellshow {

struct ScreenDevice {
  uint64_t device = 0;  // the file system the node is on
  uint64_t inode = 0;
  // The device a character special file stands for (a terminal's), so that
  // two names of the same terminal are one; 0 for anything else.
  uint64_t special = 0;
};

// What `fd` writes to; none when it is not open.
std::optional<ScreenDevice> DeviceOf(int fd);

// Both name the same file or the same character device.
bool SameDevice(const ScreenDevice& a, const ScreenDevice& b);

}  // namespace cellshow
