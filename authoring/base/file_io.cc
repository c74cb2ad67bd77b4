/*
 * Reads regular files whole, as a stream or by offset, and writes files through a temporary or
 * directly. The replacing writes share one path: the target is checked, a temporary is made beside
 * it, WriteAll fills it, and PutInPlace sets its mode, syncs, closes and renames it. Until that
 * rename the old file keeps its content, and an exception on the way lets the temporary's
 * destructor remove the new one. NewFile skips all this and needs a name not yet in use. Both
 * piecewise writers hold bytes back in a buffer, so NewFile needs its Close and StreamedFile its
 * Commit to finish.
 */
#include "authoring/base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "authoring/base/regular_file.h"
#include "authoring/base/tool_error.h"
#include "platform/printable_text.h"

namespace cellshow {
namespace {

std::string Reason(int error) { return std::strerror(error); }

// Closes a descriptor and removes the temporary file it belongs to unless
// the write got as far as the rename.
class TemporaryFile {
 public:
  // mkstemp fills in the X's of the pattern in place, so path_ is taken from it only afterwards.
  // The name begins with the target's own path, which keeps the temporary in the same folder:
  // rename cannot cross file systems.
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
    // After the rename path_ no longer names this file, so the unlink is skipped.
    if (!kept_) ::unlink(path_.c_str());
  }
  // A copy would close the same descriptor and unlink the same path a second time.
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  void CloseChecked(const std::filesystem::path& target) {
    const int fd = fd_;
    // Given up before the close, so that the destructor does not close the same number again after
    // a throw; by then it could belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) throw ToolError("cannot write " + Quoted(target) + ": " + Reason(errno));
  }
  void Keep() { kept_ = true; }

 private:
  int fd_ = -1;
  std::string path_;
  bool kept_ = false;
};

// umask has no form that only reads: setting a mask returns the old one, so zero is set and the
// old mask put back at once.
mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

std::string Quoted(const std::filesystem::path& path) { return QuotedText(path.string()); }

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path, uint64_t max_bytes) {
  const UniqueFd file = OpenRegularFile(path);
  const int fd = file.get();
  struct stat info {};
  // The size comes from the open descriptor, not the path, so it belongs to the file read below
  // even if the name is given to another one meanwhile.
  if (::fstat(fd, &info) != 0) throw ToolError("cannot read " + Quoted(path) + ": " + Reason(errno));
  // Tested before the vector is sized, so a file over the limit costs no memory. Exactly max_bytes
  // passes.
  if (static_cast<uint64_t>(info.st_size) > max_bytes) {
    throw ToolError(Quoted(path) + " is too large (" + std::to_string(info.st_size) +
                    " bytes; at most " + std::to_string(max_bytes) + " are accepted)");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    // read may give fewer bytes than asked, so each turn asks for the rest. The vector's size
    // bounds the loop: bytes appended to the file after the fstat are not read.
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

// Repeats write until the whole span is taken, since one call may take only part: if 60000 of
// 100000 bytes go first, the next call starts at byte 60000 with 40000 left. An empty span makes
// no call, so flushing an empty buffer costs nothing.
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
  NewFile file(path);
  file.Write(bytes);
  // Needed on success too: the destructor drops what is still in the buffer, which for a small
  // file is all of it.
  file.Close();
}

namespace {

constexpr size_t kNewFileBufferBytes = 1 << 16;

}  // namespace

// O_EXCL makes the open fail when the name exists, even as a link, so nothing is overwritten. The
// kernel takes the umask off 0666 itself here.
NewFile::NewFile(const std::filesystem::path& path)
    : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) {
  if (fd_ < 0) throw ToolError("cannot create " + Quoted(path) + ": " + Reason(errno));
  buffer_.reserve(kNewFileBufferBytes);
}

NewFile::~NewFile() {
  if (fd_ >= 0) ::close(fd_);
}

void NewFile::Write(std::span<const uint8_t> bytes) {
  // Counts bytes as they are accepted, so size() includes those still in the buffer.
  size_ += bytes.size();
  // Emptying the buffer first keeps the bytes in order and the buffer within its reserve: with
  // 60000 bytes held, 10000 more would make 70000, over 65536, so the 60000 go out and the 10000
  // are held.
  if (buffer_.size() + bytes.size() > kNewFileBufferBytes) {
    WriteAll(fd_, path_, buffer_);
    buffer_.clear();
  }
  // A piece this large goes straight to the file. The buffer is empty by now: with even one byte
  // in it, the sum above was over the limit.
  if (bytes.size() >= kNewFileBufferBytes) {
    WriteAll(fd_, path_, bytes);
  } else {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  }
}

// To be called once, after the last Write; the descriptor is gone afterwards. It is given up
// before the close, so the destructor will not close it again if this throws.
void NewFile::Close() {
  WriteAll(fd_, path_, buffer_);
  buffer_.clear();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw ToolError("cannot write " + Quoted(path_) + ": " + Reason(errno));
}

namespace {

constexpr size_t kStreamReadBytes = 1 << 16;

}  // namespace

FileStreamBuffer::FileStreamBuffer(const std::filesystem::path& path, uint64_t max_bytes)
    : path_(path), fd_(OpenRegularFile(path)) {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) {
    throw ToolError("cannot read " + Quoted(path) + ": " + Reason(errno));
  }
  size_ = static_cast<uint64_t>(info.st_size);
  if (size_ > max_bytes) {
    throw ToolError(Quoted(path) + " is too large (" + std::to_string(size_) +
                    " bytes; at most " + std::to_string(max_bytes) + " are accepted)");
  }
  buffer_.resize(kStreamReadBytes);
  // An empty get area, so the first read goes to underflow, which finds nothing to skip and starts
  // at offset 0.
  setg(buffer_.data(), buffer_.data(), buffer_.data());
}

FileStreamBuffer::int_type FileStreamBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // Moves past the buffer just used up: after a first full one of 65536 bytes, the next pread
  // starts at 65536. At the end of the file the area is left empty, so a repeated call adds 0 and
  // asks at the same place again.
  buffer_start_ += static_cast<uint64_t>(egptr() - eback());
  ssize_t got = 0;
  do {
    got = ::pread(fd_.get(), buffer_.data(), buffer_.size(), static_cast<off_t>(buffer_start_));
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw ToolError("cannot read " + Quoted(path_) + ": " + Reason(errno));
  setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
  return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

FileStreamBuffer::pos_type FileStreamBuffer::seekoff(off_type offset, std::ios_base::seekdir from,
                                                     std::ios_base::openmode which) {
  if ((which & std::ios_base::in) == 0) return pos_type(off_type(-1));
  // The reader's place in the file, not the end of what was fetched: with the buffer starting at
  // 65536 and 100 bytes consumed it is 65636, and a seek of -200 from there gives 65436.
  const auto here = static_cast<off_type>(buffer_start_ + static_cast<uint64_t>(gptr() - eback()));
  off_type target = offset;
  if (from == std::ios_base::cur) target += here;
  if (from == std::ios_base::end) target += static_cast<off_type>(size_);
  // Only a target before the start is refused. One past the end is accepted, and the next
  // underflow then reads 0 bytes and reports the end.
  if (target < 0) return pos_type(off_type(-1));
  // The next read starts there.
  buffer_start_ = static_cast<uint64_t>(target);
  // Emptying the area makes underflow add 0 to buffer_start_, so it reads at the target exactly.
  // This also happens when a caller merely asks for the position.
  setg(buffer_.data(), buffer_.data(), buffer_.data());
  return pos_type(target);
}

FileStreamBuffer::pos_type FileStreamBuffer::seekpos(pos_type position,
                                                     std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path)
    : path_(path), fd_(OpenRegularFile(path)) {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) {
    throw ToolError("cannot read " + Quoted(path) + ": " + Reason(errno));
  }
  size_ = static_cast<uint64_t>(info.st_size);
}

// pread takes its offset as an argument and leaves the descriptor's own position alone, so reads
// of different ranges do not disturb each other. `out` is filled completely or the call throws.
void ReadOnlyFile::Read(uint64_t offset, std::span<uint8_t> out) const {
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd_.get(), out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ToolError("cannot read " + Quoted(path_) + ": " + Reason(errno));
    if (got == 0) throw ToolError("cannot read " + Quoted(path_) + ": it shrank while it was read");
    done += static_cast<size_t>(got);
  }
}

void RequireReplaceable(const std::filesystem::path& path) {
  struct stat info {};
  // stat follows links, so the tests below see the file at the end of one.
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
    // A rename needs write permission on the folder alone, so without this refusal a read-only
    // file would be replaced.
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
  // A path that does not exist counts as no link and is returned as given.
  if (!std::filesystem::is_symlink(path, error)) return path;
  std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
  if (error) throw ToolError("cannot follow the link " + Quoted(path) + ": " + error.message());
  return target;
}

// Gives the file its permissions, puts it on disk and in place of `path`.
void PutInPlace(TemporaryFile& temp, const std::filesystem::path& path, FileMode mode) {
  // mkstemp makes the file private to its owner, so the usual mode is worked out here: with a
  // umask of 022, data gets 0644 and an executable 0755.
  const mode_t wanted = (mode == FileMode::kExecutable ? 0777 : 0666) & ~CurrentUmask();
  if (::fchmod(temp.fd(), wanted) != 0) {
    throw ToolError("cannot set the permissions of " + Quoted(path) + ": " + Reason(errno));
  }
  // Must come before the rename: otherwise a crash could leave the new name in place without its
  // content.
  if (::fsync(temp.fd()) != 0) throw ToolError("cannot write " + Quoted(path) + ": " + Reason(errno));
  temp.CloseChecked(path);
  if (::rename(temp.path().c_str(), path.c_str()) != 0) {
    throw ToolError("cannot write " + Quoted(path) + ": " + Reason(errno));
  }
  temp.Keep();
}

}  // namespace

namespace {

// The new file is made beside `path` under a name of its own (created with
// O_EXCL, so nothing planted at that name is followed) and renamed over it.
void WriteThroughTemporary(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                           FileMode mode) {
  TemporaryFile temp(path);
  WriteAll(temp.fd(), path, bytes);
  PutInPlace(temp, path, mode);
}

// lstat describes the link itself, where stat would describe what it leads to. A missing path
// gives false.
bool IsSymbolicLink(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& given, const std::vector<uint8_t>& bytes,
                         FileMode mode) {
  // Resolved first, so that the check, the temporary and the rename all concern the real file and
  // its folder.
  const std::filesystem::path path = WriteTarget(given);
  RequireReplaceable(path);
  WriteThroughTemporary(path, bytes, mode);
}

void WriteFileInFolder(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                       FileMode mode) {
  // A link there was not made by this command: the rename replaces the link
  // itself, and whatever it leads to is neither read nor written.
  if (!IsSymbolicLink(path)) RequireReplaceable(path);
  WriteThroughTemporary(path, bytes, mode);
}

namespace {

constexpr size_t kStreamBufferBytes = 1 << 16;

}  // namespace

// Keeps TemporaryFile, which is local to this source file, out of the header.
struct StreamedFile::Temporary {
  explicit Temporary(const std::filesystem::path& path) : file(path) {}
  TemporaryFile file;
};

StreamedFile::StreamedFile(const std::filesystem::path& path) : path_(WriteTarget(path)) {
  RequireReplaceable(path_);
  temp_ = std::make_unique<Temporary>(path_);
  buffer_.reserve(kStreamBufferBytes);
}

// Defined here because unique_ptr needs the complete Temporary to destroy it; that removes the
// file unless it was committed.
StreamedFile::~StreamedFile() = default;

void StreamedFile::Write(std::span<const uint8_t> bytes) {
  size_ += bytes.size();
  // The same rule as in NewFile::Write: a large piece finds the buffer already emptied, so order
  // is kept.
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

// Ends the writing: PutInPlace closes the descriptor, so no Write or second Commit may follow.
void StreamedFile::Commit() {
  Flush();
  PutInPlace(temp_->file, path_, FileMode::kData);
}

}  // namespace cellshow
