#pragma once
// The file layer: the player's files on top of POSIX. Every operation leaves an
// I/O result (0 for success, otherwise the player's error code), which the
// caller takes with TakeIoResult. Nothing here reports or stops; the guarded
// operations (files/) and the unguarded check (platform/fatal_stop.h) do.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cellshow {

// The player's error codes, as the OS errors map to them. The numbers are the
// ones the player has always shown and exited with.
enum class IoCode : uint8_t {
  kOk = 0,
  // ENOENT with an existing directory; an empty name.
  kFileNotFound = 2,
  // ENOENT with a missing directory, ENOTDIR, ENAMETOOLONG, ELOOP.
  kPathNotFound = 3,
  // EMFILE, ENFILE.
  kTooManyOpenFiles = 4,
  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY, EEXIST; a data file that is not
  // a regular file (a directory, a FIFO, a device).
  kAccessDenied = 5,
  // EBADF.
  kInvalidHandle = 6,
  // A file that exists, met where a new one was to be made. Never reported:
  // whoever creates files tries another name (DOS's own number for it).
  kFileExists = 80,
  // A read that got fewer bytes than asked, or that would start before the
  // first byte of the file; EIO on a read.
  kDiskRead = 100,
  // A write that wrote fewer; ENOSPC, EDQUOT, EFBIG; EIO on a write.
  kDiskWrite = 101,
  // An operation on a file that is not open.
  kFileNotOpened = 103,
  // Any other OS error.
  kHardwareFailure = 162,
};

// The code as the byte that is reported and becomes the exit status.
constexpr uint8_t Code(IoCode code) { return static_cast<uint8_t>(code); }

// The OS calls beneath the file layer. The real one is PosixFileSystem(); tests
// put a faulty one in its place to inject failures. Each call returns a
// negative errno on failure.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing regular file for reading, never waiting (a FIFO with
  // no writer would hold it for ever): anything else is refused, a
  // directory with -EISDIR, a FIFO, device or socket with -ENXIO.
  [[nodiscard]] virtual int OpenRead(const std::string& path) = 0;
  // Creates a new file for reading and writing; -EEXIST when anything
  // (a file, a link, a dangling link) is there already, which is left as
  // it is.
  [[nodiscard]] virtual int CreateNew(const std::string& path) = 0;
  [[nodiscard]] virtual int64_t Read(int fd, void* buffer, size_t count) = 0;
  [[nodiscard]] virtual int64_t Write(int fd, const void* buffer, size_t count) = 0;
  [[nodiscard]] virtual int64_t Seek(int fd, int64_t offset) = 0;
  [[nodiscard]] virtual int64_t Size(int fd) = 0;
  [[nodiscard]] virtual int64_t Tell(int fd) = 0;
  [[nodiscard]] virtual int Close(int fd) = 0;
  [[nodiscard]] virtual bool DirectoryExists(const std::string& path) = 0;
  // The directory relative names are looked up in, for messages; empty when
  // there is none to tell.
  virtual std::string CurrentDirectory() { return {}; }
};

FileSystem& PosixFileSystem();

// The real file system's two opens, with names looked up from the directory
// `dir_fd` (AT_FDCWD: the current one), for file systems that keep their
// files elsewhere: OpenRead's and CreateNew's rules; -errno on failure.
[[nodiscard]] int OpenRegularFileAt(int dir_fd, const std::string& path);
[[nodiscard]] int CreateNewFileAt(int dir_fd, const std::string& path);

enum class IoDirection { kOpen, kRead, kWrite, kOther };

// The player's error code for an OS error met while doing `direction` on `path`.
[[nodiscard]] IoCode ErrorCodeForErrno(int error, IoDirection direction, FileSystem& fs,
                          const std::string& path);

// An open record file (record size 1: positions and counts are bytes). Closes
// itself if still open when destroyed.
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

 private:
  friend class FileLayer;
  void Release();

  FileSystem* fs_ = nullptr;
  int fd_ = -1;
  std::string name_;
  // Read-ahead, while it is on: the bytes of the file from ahead_start_, and
  // the position the file is at as far as its user knows.
  bool read_ahead_ = false;
  std::vector<uint8_t> ahead_;
  int64_t ahead_start_ = 0;
  int64_t position_ = 0;
};

// A text file open for output, written through a buffer.
class TextFile {
 public:
  static constexpr size_t kBufferBytes = 64 * 1024;
  bool IsOpen() const { return file_.IsOpen(); }

 private:
  friend class FileLayer;
  File file_;
  std::vector<uint8_t> buffer_;
};

class FileLayer {
 public:
  explicit FileLayer(FileSystem& fs) : fs_(&fs) {}

  FileSystem& fs() { return *fs_; }

  // Returns the result of the last operation and clears it.
  [[nodiscard]] IoCode TakeIoResult() {
    const IoCode result = io_result_;
    io_result_ = IoCode::kOk;
    return result;
  }
  [[nodiscard]] IoCode PeekIoResult() const { return io_result_; }

  // Record files. A name is a byte string; one that is empty or holds a NUL
  // byte names no file.
  void OpenExisting(File& file, std::string_view name);
  // A new file; a name that exists leaves kFileExists and the file closed.
  void Create(File& file, std::string_view name);
  void Close(File& file);
  // A position before the file's first byte leaves 100, as a read past its
  // end does.
  void Seek(File& file, int64_t position);
  // Reads up to count bytes; fewer than count leaves 100.
  uint32_t Read(File& file, uint8_t* buffer, uint32_t count);
  // Writes count bytes; fewer leaves 101.
  void Write(File& file, const uint8_t* buffer, uint32_t count);
  [[nodiscard]] int64_t Size(File& file);
  [[nodiscard]] int64_t Position(File& file);

  // Many small reads in a row (the loader's thousands of records) go through
  // a read-ahead buffer while this is on, instead of a move and a read of the
  // OS each; every operation still leaves its result as before. Turning it
  // off drops the buffer and leaves the OS's position where the user's is.
  void SetReadAhead(File& file, bool on);

  // Text files: output goes through the file's buffer; a full buffer is
  // written out on the spot, the rest when the file is closed.
  void CreateText(TextFile& file, std::string_view name);
  void WriteText(TextFile& file, const uint8_t* bytes, size_t count);
  // Writes out what the buffer holds now, the file staying open: the text
  // that came before a stop still reaches the disk.
  void FlushText(TextFile& file);
  void CloseText(TextFile& file);

 private:
  bool CheckOpen(const File& file);
  uint32_t ReadAhead(File& file, uint8_t* buffer, uint32_t count);
  void Fail(int error, IoDirection direction, const std::string& path);
  void Flush(TextFile& file);

  FileSystem* fs_;
  IoCode io_result_ = IoCode::kOk;
};

}  // namespace cellshow
