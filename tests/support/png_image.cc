/*
 * Decodes a PNG file through libpng into rows of 8-bit RGB. The PngRows constructor opens the
 * file, reads its header and sets up the conversions; from then on each Next call decodes one more
 * row into a single reused buffer. ReadPng is built on top and copies each row into a Picture
 * before the next call overwrites it.
 */
#include "tests/support/png_image.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace cellshow::testing {
namespace {

// libpng does not allow its error handler to return, so the exception leaves the libpng call in
// place of a jump.
[[noreturn]] void PngFailed(png_structp, png_const_charp message) {
  throw std::runtime_error(message);
}

}  // namespace

struct PngRows::Reader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<uint8_t> row;

  // Runs too when the PngRows constructor throws half way, since reader_ is complete by then;
  // hence the null checks.
  ~Reader() {
    if (png != nullptr) png_destroy_read_struct(&png, &info, nullptr);
    if (file != nullptr) std::fclose(file);
  }
};

PngRows::PngRows(const std::filesystem::path& path) : reader_(std::make_unique<Reader>()) {
  reader_->file = std::fopen(path.c_str(), "rb");
  if (reader_->file == nullptr) throw std::runtime_error("cannot open " + path.string());
  reader_->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, nullptr);
  reader_->info = png_create_info_struct(reader_->png);
  png_structp png = reader_->png;
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_init_io(png, reader_->file);
  png_read_info(png, reader_->info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  // Has to follow the conversions, so that the row size checked below is that of the converted
  // rows.
  png_read_update_info(png, reader_->info);
  width_ = static_cast<int>(png_get_image_width(png, reader_->info));
  height_ = static_cast<int>(png_get_image_height(png, reader_->info));
  if (png_get_rowbytes(png, reader_->info) != static_cast<size_t>(width_) * 3) {
    throw std::runtime_error(path.string() + ": unexpected row size");
  }
  reader_->row.resize(static_cast<size_t>(width_) * 3);
}

PngRows::~PngRows() = default;

std::span<const uint8_t> PngRows::Next() {
  png_read_row(reader_->png, reader_->row.data(), nullptr);
  return reader_->row;
}

pixels::Picture ReadPng(const std::filesystem::path& path) {
  PngRows rows(path);
  pixels::Picture picture;
  picture.Resize(rows.width(), rows.height(), pixels::PixelFormat::kRgb24);
  for (int y = 0; y < picture.height; ++y) {
    const std::span<const uint8_t> row = rows.Next();
    std::copy(row.begin(), row.end(), picture.Row(y));
  }
  return picture;
}

}  // namespace cellshow::testing
