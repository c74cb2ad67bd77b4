#pragma once
// The file layer: the player's files on top of POSIX. Every operation leaves an
// I/O result (0 for success, otherwise the player's error code), which the
// caller takes with TakeIoResult. Nothing here reports or stops; the guarded
// operations (files/) and the unguarded check (platform/fatal_stop.h) do.
//
// Error codes, as the OS errors map to them:
//   2 file not found          ENOENT with an existing directory, empty name
//   3 path not found          ENOENT with a missing directory, ENOTDIR,
//                             ENAMETOOLONG, ELOOP
//   4 too many open files     EMFILE, ENFILE
//   5 access denied           EACCES, EPERM, EROFS, EISDIR, ETXTBSY, EEXIST
//   6 invalid handle          EBADF
//  100 disk read error        a read that got fewer bytes than asked, EIO on read
//  101 disk write error       a write that wrote fewer, ENOSPC, EDQUOT, EFBIG,
//                             EIO on write
//  103 file not opened        an operation on a file that is not open
//  162 hardware failure       any other OS error

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cellshow {

// The OS calls beneath the file layer. The real one is PosixFileSystem(); tests
// put a faulty one in its place to inject failures. Each call returns a
// negative errno on failure.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int OpenRead(const std::string& path) = 0;
  virtual int CreateTruncate(const std::string& path) = 0;
  virtual int64_t Read(int fd, void* buffer, size_t count) = 0;
  virtual int64_t Write(int fd, const void* buffer, size_t count) = 0;
  virtual int64_t Seek(int fd, int64_t offset) = 0;
  virtual int64_t Size(int fd) = 0;
  virtual int64_t Tell(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual bool DirectoryExists(const std::string& path) = 0;
};

FileSystem& PosixFileSystem();

enum class IoDirection { kOpen, kRead, kWrite, kOther };

// The player's error code for an OS error met while doing `direction` on `path`.
uint8_t ErrorCodeForErrno(int error, IoDirection direction, FileSystem& fs,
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
  uint16_t TakeIoResult() {
    const uint16_t result = io_result_;
    io_result_ = 0;
    return result;
  }

  // Record files. A name is a byte string; one that is empty or holds a NUL
  // byte names no file.
  void OpenExisting(File& file, std::string_view name);
  void Create(File& file, std::string_view name);
  void Close(File& file);
  void Seek(File& file, int64_t position);
  // Reads up to count bytes; fewer than count leaves 100.
  uint32_t Read(File& file, uint8_t* buffer, uint32_t count);
  // Writes count bytes; fewer leaves 101.
  void Write(File& file, const uint8_t* buffer, uint32_t count);
  int64_t Size(File& file);
  int64_t Position(File& file);

  // Many small reads in a row (the loader's thousands of records) go through
  // a read-ahead buffer while this is on, instead of a move and a read of the
  // OS each; every operation still leaves its result as before. Turning it
  // off drops the buffer and leaves the OS's position where the user's is.
  void SetReadAhead(File& file, bool on);

  // Text files: output goes through the file's buffer; a full buffer is
  // written out on the spot, the rest when the file is closed.
  void CreateText(TextFile& file, std::string_view name);
  void WriteText(TextFile& file, const uint8_t* bytes, size_t count);
  void CloseText(TextFile& file);

 private:
  bool CheckOpen(const File& file);
  uint32_t ReadAhead(File& file, uint8_t* buffer, uint32_t count);
  void Fail(int error, IoDirection direction, const std::string& path);
  void Flush(TextFile& file);

  FileSystem* fs_;
  uint16_t io_result_ = 0;
};

}  // namespace cellshow
