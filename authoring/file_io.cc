#include "authoring/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "authoring/file_kind.h"
#include "authoring/tool_error.h"

namespace cellshow {
namespace {

std::string Reason(int error) { return std::strerror(error); }

// Closes a descriptor and removes the temporary file it belongs to unless
// the write got as far as the rename.
class TemporaryFile {
 public:
  // Made beside the target because rename works only within one file system. mkstemp writes the
  // name it chose over the Xs in `pattern`.
  explicit TemporaryFile(const std::filesystem::path& target) {
    std::string pattern = target.string() + ".tmp-XXXXXX";
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) {
      throw ToolError("cannot create a file beside " + Quoted(target) + ": " + Reason(errno));
    }
    path_ = pattern;
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  void CloseChecked(const std::filesystem::path& target) {
    // Given up before the close, so that the destructor does not close the same number again. The
    // result is checked because some file systems report a failed write only here.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw ToolError("cannot write " + Quoted(target) + ": " + Reason(errno));
  }
  void Keep() { kept_ = true; }

 private:
  int fd_ = -1;
  std::string path_;
  bool kept_ = false;
};

// The mask can be read only by setting one, so it is set to 0 and put straight back.
mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path, uint64_t max_bytes) {
  const UniqueFd file = OpenRegularFile(path);
  const int fd = file.get();
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw ToolError("cannot read " + Quoted(path) + ": " + Reason(errno));
  if (static_cast<uint64_t>(info.st_size) > max_bytes) {
    throw ToolError(Quoted(path) + " is too large (" + std::to_string(info.st_size) +
                    " bytes; at most " + std::to_string(max_bytes) + " are accepted)");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ToolError("cannot read " + Quoted(path) + ": " + Reason(errno));
    if (got == 0) break;  // the file shrank while we read it
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

namespace {

void WriteAll(int fd, const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) throw ToolError("cannot write " + Quoted(path) + ": " + Reason(errno));
    done += static_cast<size_t>(wrote);
  }
}

}  // namespace

void WriteNewFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw ToolError("cannot create " + Quoted(path) + ": " + Reason(errno));
  try {
    WriteAll(fd, path, bytes);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw ToolError("cannot write " + Quoted(path) + ": " + Reason(errno));
}

void RequireReplaceable(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return;  // a new file
  if (S_ISDIR(info.st_mode)) {
    throw ToolError(Quoted(path) + " is a directory; give the name of a file to write");
  }
  if (!S_ISREG(info.st_mode)) {
    throw ToolError(Quoted(path) + " is not a regular file (a FIFO, a device or a socket); "
                    "give the name of a file to write");
  }
  // Write permission, by the bits themselves too: the superuser passes every
  // access test, but a file made read-only is still not to be replaced.
  if (::access(path.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0) {
    throw ToolError(Quoted(path) + " is read-only; make it writable first, or write another file");
  }
}

namespace {

// The file a write replaces: `path` itself, or, when it is a symbolic link,
// the file the link leads to. A rename onto the link would put a new file in
// place of the link itself (and, for a link such as /dev/stdout, far from
// where the user meant).
std::filesystem::path WriteTarget(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
  if (error) throw ToolError("cannot follow the link " + Quoted(path) + ": " + error.message());
  return target;
}

// Gives the file its permissions, puts it on disk and in place of `path`.
void PutInPlace(TemporaryFile& temp, const std::filesystem::path& path, FileMode mode) {
  // mkstemp gives access to the owner alone, so the usual permissions are worked out here: with a
  // mask of 022, 0644 for data and 0755 for an executable.
  const mode_t wanted = (mode == FileMode::kExecutable ? 0777 : 0666) & ~CurrentUmask();
  if (::fchmod(temp.fd(), wanted) != 0) {
    throw ToolError("cannot set the permissions of " + Quoted(path) + ": " + Reason(errno));
  }
  // Put on disk before the rename, so that after a crash the target's name does not lead to
  // contents that never arrived.
  if (::fsync(temp.fd()) != 0) throw ToolError("cannot write " + Quoted(path) + ": " + Reason(errno));
  temp.CloseChecked(path);
  if (::rename(temp.path().c_str(), path.c_str()) != 0) {
    throw ToolError("cannot write " + Quoted(path) + ": " + Reason(errno));
  }
  // Only now is the temporary name gone; a failure before this leaves the destructor to remove the
  // file.
  temp.Keep();
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& given, const std::vector<uint8_t>& bytes,
                         FileMode mode) {
  // The link is followed first, so the checks, the temporary file and the rename all concern the
  // same file.
  const std::filesystem::path path = WriteTarget(given);
  RequireReplaceable(path);
  TemporaryFile temp(path);
  WriteAll(temp.fd(), path, bytes);
  PutInPlace(temp, path, mode);
}

namespace {

constexpr size_t kStreamBufferBytes = 1 << 16;

}  // namespace

struct StreamedFile::Temporary {
  explicit Temporary(const std::filesystem::path& path) : file(path) {}
  TemporaryFile file;
};

StreamedFile::StreamedFile(const std::filesystem::path& path) : path_(WriteTarget(path)) {
  RequireReplaceable(path_);
  temp_ = std::make_unique<Temporary>(path_);
  buffer_.reserve(kStreamBufferBytes);
}

// Defined here, where Temporary is complete, as unique_ptr needs to delete it. Without a completed
// Commit() this removes the temporary file and leaves the target alone.
StreamedFile::~StreamedFile() = default;

void StreamedFile::Write(std::span<const uint8_t> bytes) {
  size_ += bytes.size();
  if (buffer_.size() + bytes.size() > kStreamBufferBytes) Flush();
  if (bytes.size() >= kStreamBufferBytes) {
    WriteAll(temp_->file.fd(), path_, bytes);
    return;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void StreamedFile::Flush() {
  WriteAll(temp_->file.fd(), path_, buffer_);
  buffer_.clear();
}

// Must be the last call: it closes the descriptor, so nothing can be written afterwards.
void StreamedFile::Commit() {
  Flush();
  PutInPlace(temp_->file, path_, FileMode::kData);
}

}  // namespace cellshow
