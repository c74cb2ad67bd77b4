#pragma once
// The files a presentation played by `cellshow play` sees: names relative to
// the folder of the data file (so that B and T write their exports beside
// it, as if the player had been started there), and optionally the data file
// itself held in memory (a manifest packed for playing, never written).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "authoring/base/regular_file.h"
#include "platform/file_layer.h"
#include "platform/os_memory_file.h"

namespace cellshow {

class PlayFileSystem final : public FileSystem {
 public:
  // Throws ToolError when `directory` cannot be opened.
  explicit PlayFileSystem(const std::filesystem::path& directory);

  // Serves `bytes` under `name` (read only) instead of any file of that name.
  void HoldInMemory(const std::string& name, const std::vector<uint8_t>& bytes);

  [[nodiscard]] int OpenRead(const std::string& path) override;
  [[nodiscard]] int CreateNew(const std::string& path) override;
  [[nodiscard]] int64_t Read(int fd, void* buffer, size_t count) override;
  [[nodiscard]] int64_t Write(int fd, const void* buffer, size_t count) override;
  [[nodiscard]] int64_t Seek(int fd, int64_t offset) override;
  [[nodiscard]] int64_t Size(int fd) override;
  [[nodiscard]] int64_t Tell(int fd) override;
  [[nodiscard]] int Close(int fd) override;
  [[nodiscard]] bool DirectoryExists(const std::string& path) override;
  std::string CurrentDirectory() override { return directory_path_; }

 private:
  UniqueFd directory_;
  std::string directory_path_;
  std::string memory_name_;
  std::optional<MemoryFile> memory_;  // holding the bytes
};

}  // namespace cellshow
