#pragma once
// The cells of one picture in a presentation model. Every part that shows the
// same picture holds the same cells, once: a page that a thousand items show
// costs its bytes once, not a thousand times. The cells are held in memory (a
// picture read for a manifest) or stay where they are in a file (a range of a
// data file being unpacked), and are read a piece at a time when they are
// written out or compared.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "authoring/base/byte_sink.h"

namespace cellshow {

using Cells = std::vector<uint8_t>;

class PictureCells {
 public:
  // Where cells that are not held in memory come from.
  class Source {
   public:
    virtual ~Source() = default;
    virtual uint64_t size() const = 0;
    // Fills `out` with the bytes from `offset` on; offset + out.size() is
    // at most size(). Throws ToolError when they cannot be read.
    virtual void Read(uint64_t offset, std::span<uint8_t> out) const = 0;
  };

  PictureCells() = default;
  // A picture is its cells: the conversion is what callers mean.
  PictureCells(Cells cells);  // NOLINT(google-explicit-constructor)
  explicit PictureCells(std::shared_ptr<const Source> source);

  uint64_t size() const { return source_ == nullptr ? 0 : source_->size(); }
  bool empty() const { return size() == 0; }
  void Read(uint64_t offset, std::span<uint8_t> out) const;
  // Every cell, in memory.
  Cells Load() const;
  // Every cell to `out`, a piece at a time.
  void WriteTo(ByteSink& out) const;

  // Whether both hold the very same cells, not merely equal ones: a test
  // that reads nothing.
  bool Shares(const PictureCells& other) const { return source_ == other.source_; }
  // The same for every picture that shares these cells; null for no rows.
  const void* identity() const { return source_.get(); }

  // The same cells (compared a piece at a time).
  bool operator==(const PictureCells& other) const;

 private:
  std::shared_ptr<const Source> source_;  // null: no rows
};

// Reads `picture` in pieces of at most `piece_bytes`, in order.
template <typename Visit>
void ForEachPiece(const PictureCells& picture, size_t piece_bytes, Visit&& visit) {
  std::vector<uint8_t> piece;
  for (uint64_t at = 0; at < picture.size(); at += piece.size()) {
    piece.resize(static_cast<size_t>(std::min<uint64_t>(piece_bytes, picture.size() - at)));
    picture.Read(at, piece);
    visit(std::span<const uint8_t>(piece));
  }
}

}  // namespace cellshow
