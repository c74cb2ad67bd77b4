/*
 * Asks the system where the running executable lies, in a way picked at compile time.
 * ProgramFilePath does the asking and reports failure as no value; ProgramFileToOpen builds on it,
 * except with the Linux calls, where it hands out the /proc link unresolved.
 */
#include "platform/os_program_path.h"

#include <system_error>

#include "platform/os_calls.h"

#if !CELLSHOW_LINUX_CALLS && (defined(__FreeBSD__) || defined(__NetBSD__))
#include <sys/sysctl.h>
#include <sys/types.h>
#elif !CELLSHOW_LINUX_CALLS && defined(__APPLE__)
#include <mach-o/dyld.h>

#include <cstdint>
#include <vector>
#endif

namespace cellshow {

std::optional<std::filesystem::path> ProgramFilePath() {
#if CELLSHOW_LINUX_CALLS
  std::error_code error;
  // Only the link's text is read: once the file has been removed, Linux ends it with " (deleted)".
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || self.empty()) return std::nullopt;
  return self;
#elif defined(__FreeBSD__) || defined(__NetBSD__)
#if defined(__FreeBSD__)
  int name[4] = {CTL_KERN, KERN_PROC, KERN_PROC_PATHNAME, -1};
#else
  int name[4] = {CTL_KERN, KERN_PROC_ARGS, -1, KERN_PROC_PATHNAME};
#endif
  char buffer[4096];
  size_t size = sizeof buffer;
  // The size that comes back counts the closing zero, so 1 means an empty path.
  if (sysctl(name, 4, buffer, &size, nullptr, 0) != 0 || size <= 1) return std::nullopt;
  return std::filesystem::path(std::string(buffer, size - 1));
#elif defined(__APPLE__)
  uint32_t size = 0;
  // Fails for want of room, but leaves the needed length in size.
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return std::nullopt;
  std::error_code error;
  std::filesystem::path self = std::filesystem::canonical(buffer.data(), error);
  if (error) return std::nullopt;
  return self;
#else
  // A system that tells no program its own file.
  return std::nullopt;
#endif
}

std::string ProgramFileToOpen() {
#if CELLSHOW_LINUX_CALLS
  return "/proc/self/exe";
#else
  const std::optional<std::filesystem::path> self = ProgramFilePath();
  return self ? self->string() : std::string();
#endif
}

}  // namespace cellshow
