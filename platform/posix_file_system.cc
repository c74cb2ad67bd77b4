#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_layer.h"

namespace cellshow {
namespace {

int64_t ResultOrErrno(int64_t result) { return result < 0 ? -errno : result; }

class Posix final : public FileSystem {
 public:
  int OpenRead(const std::string& path) override {
    return static_cast<int>(ResultOrErrno(::open(path.c_str(), O_RDONLY | O_CLOEXEC)));
  }
  int CreateTruncate(const std::string& path) override {
    return static_cast<int>(ResultOrErrno(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)));
  }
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
};

}  // namespace

FileSystem& PosixFileSystem() {
  // Stateless: one instance serves every player in the process.
  static Posix posix;
  return posix;
}

}  // namespace cellshow
