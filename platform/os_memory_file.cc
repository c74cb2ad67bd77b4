#include "platform/os_memory_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/os_calls.h"

#if CELLSHOW_LINUX_CALLS
#include <sys/mman.h>
#endif

namespace cellshow {
namespace {

#if !CELLSHOW_LINUX_CALLS
// The folder for temporary files: TMPDIR when set, else /tmp.
std::string TemporaryFolder() {
  const char* folder = getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}
#endif

}  // namespace

std::optional<MemoryFile> MemoryFile::Create([[maybe_unused]] const std::string& name) {
#if CELLSHOW_LINUX_CALLS
  const int fd = memfd_create(name.c_str(), MFD_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return MemoryFile(fd, "/proc/self/fd/" + std::to_string(fd));
#else
  // mkstemp makes the file new, for this user alone (mode 0600), so that
  // nobody can put another file in its place or read it. An unlinked file
  // could not be opened again with a position of its own, so it stays
  // until the holder goes.
  std::string path = TemporaryFolder() + "/cellshow-XXXXXX";
  std::vector<char> pattern(path.begin(), path.end());
  pattern.push_back('\0');
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return std::nullopt;
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    const int saved = errno;
    unlink(pattern.data());
    close(fd);
    errno = saved;
    return std::nullopt;
  }
  return MemoryFile(fd, std::string(pattern.data()));
#endif
}

MemoryFile::~MemoryFile() { Close(); }

MemoryFile::MemoryFile(MemoryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {
  other.path_.clear();
}

MemoryFile& MemoryFile::operator=(MemoryFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

void MemoryFile::Close() {
  if (fd_ < 0) return;
#if !CELLSHOW_LINUX_CALLS
  unlink(path_.c_str());
#endif
  close(fd_);
  fd_ = -1;
  path_.clear();
}

int MemoryFile::OpenAgain() const {
  const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? -errno : fd;
}

}  // namespace cellshow
