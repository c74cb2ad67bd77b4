#pragma once
// Reads of a file on disk through one buffer: the records of a data file are
// small and come one after the other, so a read of a megabyte serves
// thousands of them. Reads that the buffer does not hold refill it from
// their own offset.

#include <cstdint>
#include <span>
#include <vector>

#include "authoring/base/file_io.h"

namespace cellshow {

class BufferedReader {
 public:
  explicit BufferedReader(const ReadOnlyFile& file) : file_(file) {}

  // Fills `out` from `offset`; the range must lie inside the file. Throws
  // ToolError when the file cannot be read or has shrunk.
  void Read(uint64_t offset, std::span<uint8_t> out);

 private:
  void Fill(uint64_t offset, size_t at_least);

  const ReadOnlyFile& file_;
  std::vector<uint8_t> buffer_;
  uint64_t start_ = 0;
};

}  // namespace cellshow
