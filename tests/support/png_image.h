#pragma once
// PNG files read back for comparison: whatever their colour type and depth
// (an independent renderer writes 4-bit palette images, a browser 8-bit RGBA),
// as 8-bit RGB; whole, or a row at a time for pictures too tall to hold.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "pixels/picture.h"

namespace cellshow::testing {

class PngRows {
 public:
  // Throws std::runtime_error when the file is missing or not a PNG.
  explicit PngRows(const std::filesystem::path& path);
  ~PngRows();
  PngRows(const PngRows&) = delete;
  PngRows& operator=(const PngRows&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // The next row, width x 3 bytes, valid until the next call.
  std::span<const uint8_t> Next();

 private:
  struct Reader;
  std::unique_ptr<Reader> reader_;
  int width_ = 0;
  int height_ = 0;
};

pixels::Picture ReadPng(const std::filesystem::path& path);

}  // namespace cellshow::testing
