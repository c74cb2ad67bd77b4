/*
 * Holds a picture's cells behind a shared, read-only source, in memory or elsewhere, so that
 * copies of a PictureCells share one source. Reads pass through one bounds check, and writing out
 * and comparing go in pieces of 64 KB to keep memory use small.
 */
#include "authoring/pictures/picture_cells.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace cellshow {
namespace {

constexpr size_t kPieceBytes = 1 << 16;

class MemoryCells final : public PictureCells::Source {
 public:
  explicit MemoryCells(Cells cells) : cells_(std::move(cells)) {}
  uint64_t size() const override { return cells_.size(); }
  void Read(uint64_t offset, std::span<uint8_t> out) const override {
    std::memcpy(out.data(), cells_.data() + offset, out.size());
  }

 private:
  Cells cells_;
};

}  // namespace

PictureCells::PictureCells(Cells cells) {
  // No cells means a null source, so all empty pictures share and have a null identity.
  if (!cells.empty()) source_ = std::make_shared<MemoryCells>(std::move(cells));
}

PictureCells::PictureCells(std::shared_ptr<const Source> source) {
  if (source != nullptr && source->size() > 0) source_ = std::move(source);
}

void PictureCells::Read(uint64_t offset, std::span<uint8_t> out) const {
  // Subtracting after the first test avoids offset + out.size(), which could overflow.
  if (offset > size() || out.size() > size() - offset) {
    throw std::out_of_range("PictureCells: a read outside the picture");
  }
  // An empty read stops here, as `source_` may be null.
  if (!out.empty()) source_->Read(offset, out);
}

Cells PictureCells::Load() const {
  Cells cells(static_cast<size_t>(size()));
  Read(0, cells);
  return cells;
}

void PictureCells::WriteTo(ByteSink& out) const {
  ForEachPiece(*this, kPieceBytes, [&out](std::span<const uint8_t> piece) { out.Write(piece); });
}

bool PictureCells::operator==(const PictureCells& other) const {
  if (Shares(other)) return true;
  if (size() != other.size()) return false;
  std::vector<uint8_t> mine(kPieceBytes);
  std::vector<uint8_t> theirs(kPieceBytes);
  for (uint64_t at = 0; at < size(); at += kPieceBytes) {
    // The last piece may be short: 70000 bytes are compared as 65536, then 4464.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(kPieceBytes, size() - at));
    Read(at, std::span(mine).first(count));
    other.Read(at, std::span(theirs).first(count));
    if (std::memcmp(mine.data(), theirs.data(), count) != 0) return false;
  }
  return true;
}

}  // namespace cellshow
