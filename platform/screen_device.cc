/*
 * Identifies what a descriptor writes to by its fstat numbers, and compares two such identities.
 */
#include "platform/screen_device.h"

#include <sys/stat.h>

namespace cellshow {

std::optional<ScreenDevice> DeviceOf(int fd) {
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) return std::nullopt;
  ScreenDevice device;
  device.device = static_cast<uint64_t>(status.st_dev);
  device.inode = static_cast<uint64_t>(status.st_ino);
  if (S_ISCHR(status.st_mode)) device.special = static_cast<uint64_t>(status.st_rdev);
  return device;
}

bool SameDevice(const ScreenDevice& a, const ScreenDevice& b) {
  if (a.device == b.device && a.inode == b.inode) return true;
  // Zero is what anything but a character device carries, so two different plain files never match
  // here.
  return a.special != 0 && a.special == b.special;
}

}  // namespace cellshow
