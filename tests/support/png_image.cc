#include "tests/support/png_image.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace cellshow::testing {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void PngFailed(png_structp, png_const_charp message) {
  throw std::runtime_error(message);
}

}  // namespace

pixels::Picture ReadPng(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw std::runtime_error("cannot open " + path.string());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, nullptr);
  png_infop info = png_create_info_struct(png);
  struct Cleanup {
    png_structp* png;
    png_infop* info;
    ~Cleanup() { png_destroy_read_struct(png, info, nullptr); }
  } cleanup{&png, &info};
  png_init_io(png, file.get());
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  pixels::Picture picture;
  picture.Resize(static_cast<int>(png_get_image_width(png, info)),
                 static_cast<int>(png_get_image_height(png, info)), pixels::PixelFormat::kRgb24);
  if (png_get_rowbytes(png, info) != picture.Stride()) {
    throw std::runtime_error(path.string() + ": unexpected row size");
  }
  std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) rows[static_cast<size_t>(y)] = picture.Row(y);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  return picture;
}

}  // namespace cellshow::testing
