#pragma once
// Files the tools open that must be regular files. They refuse at once, with
// a sentence, what they cannot use: a directory, a FIFO or a device (reading
// a FIFO would wait for a writer forever).

#include <filesystem>

namespace cellshow {

// An open file descriptor, closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// Opens `path` for reading. Throws ToolError at once, without waiting, for a
// missing or unreadable file, a directory, and anything not a regular file.
UniqueFd OpenRegularFile(const std::filesystem::path& path);

// The same test, for a file that is opened later by other means.
void RequireRegularFile(const std::filesystem::path& path);

}  // namespace cellshow
