#pragma once
// The real file system with faults injected at chosen calls: a disk that fills
// up, a directory that refuses new files, a data file cut short under the
// player, the open-files limit, size and position queries and closes that
// fail. It counts the closes of each file. The player runs unchanged on top
// of it.

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>

#include "platform/file_layer.h"

namespace cellshow::testing {

class FaultyFileSystem final : public FileSystem {
 public:
  // Writes fail with ENOSPC once this many bytes have been written in all.
  void FillDiskAfter(int64_t bytes) { disk_left_ = bytes; }
  // Creating any file fails with this error (EACCES, EMFILE, ...).
  void FailCreate(int error) { create_error_ = error; }
  // Opening for reading fails with this error.
  void FailOpen(int error) { open_error_ = error; }
  // Size queries, or position queries, fail with this error.
  void FailSize(int error) { size_error_ = error; }
  void FailTell(int error) { tell_error_ = error; }
  // Closing `path` fails with this error; the descriptor is gone all the
  // same, as with close(2).
  void FailClose(const std::string& path, int error) { close_errors_[path] = error; }
  // How often a file opened under `path` has been closed.
  int Closes(const std::string& path) const {
    const auto it = closes_.find(path);
    return it == closes_.end() ? 0 : it->second;
  }
  // Calls made so far.
  int reads() const { return reads_; }
  int writes() const { return writes_; }
  // After this many reads of `path`, the file ends at `length` bytes.
  void TruncateAfterReads(const std::string& path, int reads, int64_t length) {
    truncate_path_ = path;
    reads_before_truncate_ = reads;
    truncated_length_ = length;
  }

  [[nodiscard]] int OpenRead(const std::string& path) override {
    if (open_error_ != 0) return -open_error_;
    const int fd = real_.OpenRead(path);
    if (fd >= 0) paths_[fd] = path;
    return fd;
  }
  [[nodiscard]] int CreateNew(const std::string& path) override {
    if (create_error_ != 0) return -create_error_;
    const int fd = real_.CreateNew(path);
    if (fd >= 0) paths_[fd] = path;
    return fd;
  }
  [[nodiscard]] int64_t Read(int fd, void* buffer, size_t count) override {
    ++reads_;
    if (!truncate_path_.empty() && paths_[fd] == truncate_path_) {
      if (reads_before_truncate_-- <= 0) {
        const int64_t position = real_.Tell(fd);
        const int64_t left = truncated_length_ - position;
        if (left <= 0) return 0;
        if (static_cast<int64_t>(count) > left) count = static_cast<size_t>(left);
      }
    }
    return real_.Read(fd, buffer, count);
  }
  [[nodiscard]] int64_t Write(int fd, const void* buffer, size_t count) override {
    ++writes_;
    if (disk_left_ >= 0) {
      if (disk_left_ == 0) return -ENOSPC;
      if (static_cast<int64_t>(count) > disk_left_) count = static_cast<size_t>(disk_left_);
      disk_left_ -= static_cast<int64_t>(count);
    }
    return real_.Write(fd, buffer, count);
  }
  [[nodiscard]] int64_t Seek(int fd, int64_t offset) override { return real_.Seek(fd, offset); }
  [[nodiscard]] int64_t Size(int fd) override { return size_error_ != 0 ? -size_error_ : real_.Size(fd); }
  [[nodiscard]] int64_t Tell(int fd) override { return tell_error_ != 0 ? -tell_error_ : real_.Tell(fd); }
  [[nodiscard]] int Close(int fd) override {
    const std::string path = paths_[fd];
    paths_.erase(fd);
    ++closes_[path];
    const int result = real_.Close(fd);
    const auto error = close_errors_.find(path);
    return error != close_errors_.end() ? -error->second : result;
  }
  [[nodiscard]] bool DirectoryExists(const std::string& path) override { return real_.DirectoryExists(path); }
  std::string CurrentDirectory() override { return real_.CurrentDirectory(); }

 private:
  FileSystem& real_ = PosixFileSystem();
  std::map<int, std::string> paths_;
  int64_t disk_left_ = -1;
  int create_error_ = 0;
  int open_error_ = 0;
  int reads_ = 0;
  int writes_ = 0;
  int size_error_ = 0;
  int tell_error_ = 0;
  std::map<std::string, int> close_errors_;
  std::map<std::string, int> closes_;
  std::string truncate_path_;
  int reads_before_truncate_ = 0;
  int64_t truncated_length_ = 0;
};

}  // namespace cellshow::testing
