/*
 * Opens files for reading and refuses whatever is not a regular file, with a ToolError that says
 * why. OpenRegularFile hands its descriptor to the caller in a UniqueFd, which has one owner at a
 * time and closes it on each way out, a throw included.
 */
#include "authoring/base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"

namespace cellshow {
namespace {

void RefuseNonRegular(const std::filesystem::path& path, mode_t mode) {
  if (S_ISDIR(mode)) throw ToolError(Quoted(path) + " is a directory, not a file");
  if (!S_ISREG(mode)) {
    throw ToolError(Quoted(path) + " is not a regular file (a FIFO, a device or a socket)");
  }
}

}  // namespace

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first, or it would leak; the test for self-assignment
    // keeps this from closing the one being moved.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

UniqueFd OpenRegularFile(const std::filesystem::path& path) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; the
  // flag is cleared once the file is known to be a regular one.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) throw ToolError("cannot open " + Quoted(path) + ": " + std::strerror(errno));
  struct stat info {};
  // Asks the open descriptor, so the answer is about the very file the caller will read.
  if (::fstat(fd.get(), &info) != 0) {
    throw ToolError("cannot read " + Quoted(path) + ": " + std::strerror(errno));
  }
  RefuseNonRegular(path, info.st_mode);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

void RequireRegularFile(const std::filesystem::path& path) {
  // stat opens nothing, so a FIFO cannot make this wait.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    throw ToolError("cannot open " + Quoted(path) + ": " + std::strerror(errno));
  }
  RefuseNonRegular(path, info.st_mode);
}

}  // namespace cellshow
