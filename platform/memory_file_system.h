#pragma once
// Files held in memory, for fuzzing and tests: the same calls as the real file
// system, with no disk underneath. Writes are capped, so no input can make a
// run use unbounded memory.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/file_layer.h"

namespace cellshow {

class MemoryFileSystem final : public FileSystem {
 public:
  static constexpr size_t kDefaultFileCap = 16 * 1024 * 1024;

  void Put(const std::string& path, std::vector<uint8_t> bytes) { files_[path] = std::move(bytes); }
  const std::vector<uint8_t>* Get(const std::string& path) const;
  void set_file_cap(size_t bytes) { file_cap_ = bytes; }

  [[nodiscard]] int OpenRead(const std::string& path) override;
  [[nodiscard]] int CreateNew(const std::string& path) override;
  [[nodiscard]] int64_t Read(int fd, void* buffer, size_t count) override;
  [[nodiscard]] int64_t Write(int fd, const void* buffer, size_t count) override;
  [[nodiscard]] int64_t Seek(int fd, int64_t offset) override;
  [[nodiscard]] int64_t Size(int fd) override;
  [[nodiscard]] int64_t Tell(int fd) override;
  [[nodiscard]] int Close(int fd) override;
  [[nodiscard]] bool DirectoryExists(const std::string& path) override;

 private:
  struct Open {
    std::string path;
    int64_t position = 0;
  };
  Open* Find(int fd);

  std::map<std::string, std::vector<uint8_t>> files_;
  std::map<int, Open> open_;
  int next_fd_ = 3;
  size_t file_cap_ = kDefaultFileCap;
};

}  // namespace cellshow
