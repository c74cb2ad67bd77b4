#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "platform/file_layer.h"

namespace cellshow {
namespace {

int64_t ResultOrErrno(int64_t result) { return result < 0 ? -errno : result; }

// openat(), tried again when a signal interrupts it; the descriptor or
// -errno.
int RetriedOpen(int dir_fd, const std::string& path, int flags, mode_t mode) {
  for (;;) {
    const int fd = ::openat(dir_fd, path.c_str(), flags, mode);
    if (fd >= 0) return fd;
    if (errno != EINTR) return -errno;
  }
}

class Posix final : public FileSystem {
 public:
  int OpenRead(const std::string& path) override { return OpenRegularFileAt(AT_FDCWD, path); }
  int CreateNew(const std::string& path) override { return CreateNewFileAt(AT_FDCWD, path); }
  int64_t Read(int fd, void* buffer, size_t count) override {
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // A regular file may still return short reads on signals; keep going
    // until the end of the file or an error.
    while (done < count) {
      const ssize_t n = ::read(fd, out + done, count - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return -errno;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
  }
  int64_t Write(int fd, const void* buffer, size_t count) override {
    size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
      const ssize_t n = ::write(fd, in + done, count - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return done > 0 ? static_cast<int64_t>(done) : -errno;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
  }
  int64_t Seek(int fd, int64_t offset) override {
    return ResultOrErrno(::lseek(fd, offset, SEEK_SET));
  }
  int64_t Size(int fd) override {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -errno;
    return st.st_size;
  }
  int64_t Tell(int fd) override { return ResultOrErrno(::lseek(fd, 0, SEEK_CUR)); }
  int Close(int fd) override { return ::close(fd) == 0 ? 0 : -errno; }
  bool DirectoryExists(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  std::string CurrentDirectory() override {
    std::vector<char> buffer(PATH_MAX);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
    return buffer.data();
  }
};

}  // namespace

int OpenRegularFileAt(int dir_fd, const std::string& path) {
  // Non-blocking, so that a FIFO or a device cannot hold the open; then
  // anything but a regular file is refused before it is read.
  const int fd = RetriedOpen(dir_fd, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return fd;
  struct stat st {};
  int refusal = 0;
  if (::fstat(fd, &st) != 0) {
    refusal = errno;
  } else if (S_ISDIR(st.st_mode)) {
    refusal = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    refusal = ENXIO;
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) refusal = errno;
  }
  if (refusal != 0) {
    ::close(fd);
    return -refusal;
  }
  return fd;
}

int CreateNewFileAt(int dir_fd, const std::string& path) {
  // O_EXCL: whatever is there already, a link to the data file included,
  // stays untouched.
  return RetriedOpen(dir_fd, path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

FileSystem& PosixFileSystem() {
  // Stateless: one instance serves every player in the process.
  static Posix posix;
  return posix;
}

}  // namespace cellshow
