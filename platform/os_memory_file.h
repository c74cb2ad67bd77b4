#pragma once
// A file that lives only while its holder does, for bytes that must be
// opened as a file but were never written anywhere (a presentation packed
// for playing): memfd_create on Linux, elsewhere a temporary file of its
// own, made where no other user can open it and removed with its holder.

#include <optional>
#include <string>

namespace cellshow {

class MemoryFile {
 public:
  // An empty file; none, with errno, when it cannot be made. `name` is
  // what the system shows of it.
  static std::optional<MemoryFile> Create(const std::string& name);
  ~MemoryFile();
  MemoryFile(MemoryFile&& other) noexcept;
  MemoryFile& operator=(MemoryFile&& other) noexcept;
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Open for reading and writing.
  int fd() const { return fd_; }
  // A descriptor of its own on the same bytes, read only, with a position
  // of its own; -errno on failure.
  int OpenAgain() const;

 private:
  MemoryFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  void Close();

  int fd_ = -1;
  // What OpenAgain opens: /proc/self/fd/N on Linux, the temporary file
  // elsewhere (removed when the holder goes).
  std::string path_;
};

}  // namespace cellshow
