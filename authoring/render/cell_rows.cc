/*
 * Hands out whole rows of text cells by row number, from memory or from a byte range of a file.
 * Both Read methods check the requested rows first and throw std::out_of_range for a wrong
 * request; trouble with the file itself becomes a ToolError.
 */
#include "authoring/render/cell_rows.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"

namespace cellshow {

MemoryRows::MemoryRows(std::vector<uint8_t> cells) : cells_(std::move(cells)) {
  // Rounds down to whole rows: 330 bytes keep 320, two rows.
  cells_.resize(cells_.size() / kRowBytes * kRowBytes);
}

void MemoryRows::Read(int64_t first, int64_t count, uint8_t* out) {
  if (first < 0 || count < 0 || first + count > Count()) {
    throw std::out_of_range("MemoryRows: rows outside the picture");
  }
  std::memcpy(out, cells_.data() + first * kRowBytes, static_cast<size_t>(count) * kRowBytes);
}

FileRows::FileRows(const std::filesystem::path& path, int64_t start, int64_t rows)
    : path_(path), start_(start), rows_(rows) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw ToolError("cannot open " + Quoted(path) + ": " + std::strerror(errno));
}

FileRows::~FileRows() {
  if (fd_ >= 0) ::close(fd_);
}

void FileRows::Read(int64_t first, int64_t count, uint8_t* out) {
  if (first < 0 || count < 0 || first + count > rows_) {
    throw std::out_of_range("FileRows: rows outside the page");
  }
  size_t wanted = static_cast<size_t>(count) * kRowBytes;
  // With a start of 486, row 2 begins at 486 + 320 = 806.
  off_t at = static_cast<off_t>(start_ + first * kRowBytes);
  while (wanted > 0) {
    const ssize_t got = ::pread(fd_, out, wanted, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ToolError("cannot read " + Quoted(path_) + ": " + std::strerror(errno));
    // Zero bytes means the end of the file; without the throw the loop would never finish.
    if (got == 0) throw ToolError(Quoted(path_) + " ended before the page did (it shrank?)");
    out += got;
    at += got;
    wanted -= static_cast<size_t>(got);
  }
}

}  // namespace cellshow
