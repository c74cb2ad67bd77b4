#pragma once
// Rows of text cells to render, read in order a few at a time: from memory (a
// picture file, a screen), or from a byte range of a data file, so that a page
// of any length is never held whole.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc_state.h"

namespace cellshow {

class CellRows {
 public:
  virtual ~CellRows() = default;
  virtual int64_t Count() const = 0;
  // Copies rows first to first + count - 1 (0-based) into `out`, 160 bytes a
  // row. Throws ToolError when they cannot be read.
  virtual void Read(int64_t first, int64_t count, uint8_t* out) = 0;
};

class MemoryRows final : public CellRows {
 public:
  explicit MemoryRows(std::vector<uint8_t> cells);  // whole rows
  int64_t Count() const override { return static_cast<int64_t>(cells_.size() / kRowBytes); }
  void Read(int64_t first, int64_t count, uint8_t* out) override;

 private:
  std::vector<uint8_t> cells_;
};

// The whole rows of bytes start to start + rows x 160 of a file.
class FileRows final : public CellRows {
 public:
  FileRows(const std::filesystem::path& path, int64_t start, int64_t rows);
  ~FileRows() override;
  FileRows(const FileRows&) = delete;
  FileRows& operator=(const FileRows&) = delete;

  int64_t Count() const override { return rows_; }
  void Read(int64_t first, int64_t count, uint8_t* out) override;

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  int64_t start_ = 0;
  int64_t rows_ = 0;
};

}  // namespace cellshow
