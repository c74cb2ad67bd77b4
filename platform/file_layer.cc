/*
 * Runs record and text files over the FileSystem calls and turns their negative errno values into
 * player codes. Every public operation sets io_result_ afresh, so a result must be taken before
 * the next operation replaces it. Operations on an open file go through CheckOpen first, and OS
 * failures end in Fail. Record reads go straight to the OS or, while read-ahead is on, through a
 * buffer in the File that keeps its own position. Text output gathers in the TextFile's buffer and
 * reaches the disk through Flush and Write.
 */
#include "platform/file_layer.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace cellshow {
namespace {

// Works on the text of the path alone: "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".",
// so a relative name is judged by the current directory.
std::string ParentDirectory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A name the OS can take: not empty and without a NUL byte (which would cut
// the path short and open some other file).
bool UsableName(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos;
}

}  // namespace

// Takes the errno as a positive number, so callers negate what the FileSystem returned. Direction
// matters for EIO alone, and the path for ENOENT alone.
IoCode ErrorCodeForErrno(int error, IoDirection direction, FileSystem& fs,
                          const std::string& path) {
  switch (error) {
    case ENOENT:
      // The OS reports a missing file and a missing directory alike, so the parent is looked up to
      // tell code 2 from code 3.
      return fs.DirectoryExists(ParentDirectory(path)) ? IoCode::kFileNotFound
                                                        : IoCode::kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return IoCode::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return IoCode::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENXIO:
    case ETXTBSY:
    case EEXIST:
      return IoCode::kAccessDenied;
    case EBADF:
      return IoCode::kInvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return IoCode::kDiskWrite;
    case EIO:
      if (direction == IoDirection::kRead) return IoCode::kDiskRead;
      if (direction == IoDirection::kWrite) return IoCode::kDiskWrite;
      return IoCode::kHardwareFailure;
    default:
      return IoCode::kHardwareFailure;
  }
}

File::~File() { Release(); }

// The members' default values leave fd_ at -1 here, so the Release inside the assignment finds
// nothing to close.
File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Release();
    fs_ = other.fs_;
    // The source gives up its descriptor, so that only one of the two objects closes it.
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    read_ahead_ = std::exchange(other.read_ahead_, false);
    ahead_ = std::move(other.ahead_);
    ahead_start_ = other.ahead_start_;
    position_ = other.position_;
  }
  return *this;
}

// Leaves io_result_ alone and may be called on a file that is already closed. Read-ahead goes off
// too, so a File opened again starts unbuffered.
void File::Release() {
  if (fd_ >= 0 && fs_ != nullptr) fs_->Close(fd_);
  fd_ = -1;
  read_ahead_ = false;
  ahead_.clear();
}

void FileLayer::Fail(int error, IoDirection direction, const std::string& path) {
  io_result_ = ErrorCodeForErrno(error, direction, *fs_, path);
}

bool FileLayer::CheckOpen(const File& file) {
  if (file.IsOpen()) return true;
  io_result_ = IoCode::kFileNotOpened;
  return false;
}

// Whatever the File held before is closed first. The name is stored before the open is tried, so
// name() tells which file was asked for even after a failure.
void FileLayer::OpenExisting(File& file, std::string_view name) {
  io_result_ = IoCode::kOk;
  file.Release();
  file.name_.assign(name);
  file.fs_ = fs_;
  if (!UsableName(name)) {
    io_result_ = IoCode::kFileNotFound;
    return;
  }
  const int fd = fs_->OpenRead(file.name_);
  if (fd < 0) return Fail(-fd, IoDirection::kOpen, file.name_);
  file.fd_ = fd;
}

void FileLayer::Create(File& file, std::string_view name) {
  io_result_ = IoCode::kOk;
  file.Release();
  file.name_.assign(name);
  file.fs_ = fs_;
  if (!UsableName(name)) {
    io_result_ = IoCode::kPathNotFound;
    return;
  }
  const int fd = fs_->CreateNew(file.name_);
  // Caught before Fail, which would turn EEXIST into kAccessDenied and hide from the caller that
  // another name may work.
  if (fd == -EEXIST) {
    io_result_ = IoCode::kFileExists;
    return;
  }
  if (fd < 0) return Fail(-fd, IoDirection::kOpen, file.name_);
  file.fd_ = fd;
}

void FileLayer::Close(File& file) {
  io_result_ = IoCode::kOk;
  if (!CheckOpen(file)) return;
  const int result = fs_->Close(file.fd_);
  // Cleared even when the close failed, so that Release does not close the same number again, when
  // it may belong to another file.
  file.fd_ = -1;
  if (result < 0) Fail(-result, IoDirection::kWrite, file.name_);
}

void FileLayer::Seek(File& file, int64_t position) {
  io_result_ = IoCode::kOk;
  if (!CheckOpen(file)) return;
  if (position < 0) {
    // Nothing lies before the first byte: a range that starts there is read
    // outside the file, as one that runs past its end is.
    io_result_ = IoCode::kDiskRead;
    return;
  }
  // With read-ahead on, no OS call is made: the new position is only noted, and the next read
  // decides whether the buffer covers it.
  if (file.read_ahead_) {
    file.position_ = position;
    return;
  }
  const int64_t result = fs_->Seek(file.fd_, position);
  if (result < 0) Fail(static_cast<int>(-result), IoDirection::kRead, file.name_);
}

void FileLayer::SetReadAhead(File& file, bool on) {
  io_result_ = IoCode::kOk;
  if (!CheckOpen(file) || file.read_ahead_ == on) return;
  if (on) {
    // The File's own position takes over from the OS's, so reading goes on where it was.
    const int64_t position = fs_->Tell(file.fd_);
    if (position < 0) return Fail(static_cast<int>(-position), IoDirection::kOther, file.name_);
    file.position_ = position;
  } else {
    // Refills have moved the OS's position past what the user has read, so it is put back to the
    // user's place.
    const int64_t result = fs_->Seek(file.fd_, file.position_);
    if (result < 0) Fail(static_cast<int>(-result), IoDirection::kRead, file.name_);
  }
  file.read_ahead_ = on;
  file.ahead_.clear();
  file.ahead_start_ = file.position_;
}

// Serves a request from the buffer only if it lies wholly inside. With 65536 bytes buffered from
// 0, a read of 10 at 65530 would end at 65540, so the buffer is refilled from 65530 and the last 6
// bytes are read again.
uint32_t FileLayer::ReadAhead(File& file, uint8_t* buffer, uint32_t count) {
  constexpr size_t kAheadBytes = 64 * 1024;
  const int64_t end = file.ahead_start_ + static_cast<int64_t>(file.ahead_.size());
  if (file.position_ < file.ahead_start_ || file.position_ + count > end) {
    // Refill from the user's position: at least the whole request.
    file.ahead_.resize(std::max<size_t>(kAheadBytes, count));
    file.ahead_start_ = file.position_;
    int64_t got = fs_->Seek(file.fd_, file.position_);
    if (got >= 0) got = fs_->Read(file.fd_, file.ahead_.data(), file.ahead_.size());
    if (got < 0) {
      // The buffer was already resized for the read, so it must be emptied or its filler would
      // pass for file data. The position stays put, and a repeated read asks for the same bytes.
      file.ahead_.clear();
      Fail(static_cast<int>(-got), IoDirection::kRead, file.name_);
      return 0;
    }
    file.ahead_.resize(static_cast<size_t>(got));
  }
  const int64_t offset = file.position_ - file.ahead_start_;
  const auto available = static_cast<uint32_t>(
      std::min<int64_t>(count, static_cast<int64_t>(file.ahead_.size()) - offset));
  std::copy_n(file.ahead_.begin() + offset, available, buffer);
  file.position_ += available;
  // Happens when the refill brought less than was asked, as at the end of the file; the bytes that
  // did arrive are delivered and counted.
  if (available < count) io_result_ = IoCode::kDiskRead;
  return available;
}

uint32_t FileLayer::Read(File& file, uint8_t* buffer, uint32_t count) {
  io_result_ = IoCode::kOk;
  if (!CheckOpen(file)) return 0;
  if (count == 0) return 0;
  if (file.read_ahead_) return ReadAhead(file, buffer, count);
  const int64_t got = fs_->Read(file.fd_, buffer, count);
  if (got < 0) {
    Fail(static_cast<int>(-got), IoDirection::kRead, file.name_);
    return 0;
  }
  if (static_cast<uint64_t>(got) < count) io_result_ = IoCode::kDiskRead;
  return static_cast<uint32_t>(got);
}

void FileLayer::Write(File& file, const uint8_t* buffer, uint32_t count) {
  io_result_ = IoCode::kOk;
  if (!CheckOpen(file)) return;
  if (count == 0) return;
  const int64_t put = fs_->Write(file.fd_, buffer, count);
  if (put < 0) return Fail(static_cast<int>(-put), IoDirection::kWrite, file.name_);
  if (static_cast<uint64_t>(put) < count) io_result_ = IoCode::kDiskWrite;
}

int64_t FileLayer::Size(File& file) {
  io_result_ = IoCode::kOk;
  if (!CheckOpen(file)) return 0;
  const int64_t size = fs_->Size(file.fd_);
  if (size < 0) {
    Fail(static_cast<int>(-size), IoDirection::kOther, file.name_);
    return 0;
  }
  return size;
}

int64_t FileLayer::Position(File& file) {
  io_result_ = IoCode::kOk;
  if (!CheckOpen(file)) return 0;
  if (file.read_ahead_) return file.position_;
  const int64_t position = fs_->Tell(file.fd_);
  if (position < 0) {
    Fail(static_cast<int>(-position), IoDirection::kOther, file.name_);
    return 0;
  }
  return position;
}

void FileLayer::CreateText(TextFile& file, std::string_view name) {
  Create(file.file_, name);
  file.buffer_.clear();
  // Room for a full buffer is taken once, after the create has succeeded, so a failed create takes
  // none.
  if (io_result_ == IoCode::kOk) file.buffer_.reserve(TextFile::kBufferBytes);
}

void FileLayer::Flush(TextFile& file) {
  Write(file.file_, file.buffer_.data(), static_cast<uint32_t>(file.buffer_.size()));
  file.buffer_.clear();
}

// Fills the buffer and flushes it the moment it is full, so there is room at the start of each
// round. With 65000 bytes held, 1000 more split into 536 that complete and flush the buffer and
// 464 that stay in it.
void FileLayer::WriteText(TextFile& file, const uint8_t* bytes, size_t count) {
  io_result_ = IoCode::kOk;
  if (!CheckOpen(file.file_)) return;
  while (count > 0) {
    const size_t room = TextFile::kBufferBytes - file.buffer_.size();
    const size_t take = count < room ? count : room;
    file.buffer_.insert(file.buffer_.end(), bytes, bytes + take);
    bytes += take;
    count -= take;
    if (file.buffer_.size() == TextFile::kBufferBytes) {
      Flush(file);
      // Stops at the first failed flush; Flush has emptied the buffer by then, so those bytes are
      // not tried again.
      if (io_result_ != IoCode::kOk) return;
    }
  }
}

void FileLayer::FlushText(TextFile& file) {
  io_result_ = IoCode::kOk;
  if (!CheckOpen(file.file_)) return;
  Flush(file);
}

void FileLayer::CloseText(TextFile& file) {
  io_result_ = IoCode::kOk;
  if (!CheckOpen(file.file_)) return;
  Flush(file);
  // Close sets io_result_ afresh, so the flush's result has to be saved before it. The file is
  // closed even when the flush failed.
  const IoCode write_result = io_result_;
  Close(file.file_);
  // The write's failure is the one to report: it is what lost the text.
  if (write_result != IoCode::kOk) io_result_ = write_result;
}

}  // namespace cellshow
