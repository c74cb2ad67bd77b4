#pragma once
// The player's files in a browser page: the data file held in memory, and
// every file the player writes (the exports of B and T) handed on whole when
// it is closed, for the page to offer as a download. The player's own file
// layer and export code run on top unchanged, so a download holds exactly
// the bytes and the name that the native player writes to disk.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/file_layer.h"
#include "platform/memory_file_system.h"

namespace cellshow::web {

class DownloadFileSystem final : public FileSystem {
 public:
  using Deliver = std::function<void(const std::string& name, const std::vector<uint8_t>& bytes)>;

  // An export is never larger than the data file it comes from, which has
  // 32-bit offsets; the page's memory is the bound that matters.
  static constexpr size_t kFileCap = size_t{1} << 30;

  explicit DownloadFileSystem(Deliver deliver) : deliver_(std::move(deliver)) {
    files_.set_file_cap(kFileCap);
  }

  // The data file (or any file the player reads), under the name it opens.
  void Put(const std::string& name, std::vector<uint8_t> bytes) { files_.Put(name, std::move(bytes)); }

  [[nodiscard]] int OpenRead(const std::string& path) override { return files_.OpenRead(path); }
  [[nodiscard]] int CreateNew(const std::string& path) override;
  [[nodiscard]] int64_t Read(int fd, void* buffer, size_t count) override { return files_.Read(fd, buffer, count); }
  [[nodiscard]] int64_t Write(int fd, const void* buffer, size_t count) override {
    return files_.Write(fd, buffer, count);
  }
  [[nodiscard]] int64_t Seek(int fd, int64_t offset) override { return files_.Seek(fd, offset); }
  [[nodiscard]] int64_t Size(int fd) override { return files_.Size(fd); }
  [[nodiscard]] int64_t Tell(int fd) override { return files_.Tell(fd); }
  [[nodiscard]] int Close(int fd) override;
  [[nodiscard]] bool DirectoryExists(const std::string& path) override { return files_.DirectoryExists(path); }

 private:
  MemoryFileSystem files_;
  Deliver deliver_;
  // The files being written, by descriptor.
  std::map<int, std::string> names_;
};

}  // namespace cellshow::web
