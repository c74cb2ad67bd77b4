#include "authoring/render/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/base/tool_error.h"

namespace cellshow {
namespace {

// libpng reports errors by a long jump back to the call that failed; nothing
// with a destructor lies between the two. Writes never throw through libpng:
// a failed write is kept and raised once libpng has returned.
struct WriteTarget {
  ByteSink* file = nullptr;
  std::string failure;
};

void WriteData(png_structp png, png_bytep data, size_t length) {
  auto* target = static_cast<WriteTarget*>(png_get_io_ptr(png));
  if (!target->failure.empty()) return;
  try {
    target->file->Write(std::span<const uint8_t>(data, length));
  } catch (const std::exception& error) {
    target->failure = error.what();
  }
}

void FlushData(png_structp) {}

void Warn(png_structp, png_const_charp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

struct PngWriter::Library {
  png_structp png = nullptr;
  png_infop info = nullptr;
  WriteTarget target;

  ~Library() { png_destroy_write_struct(&png, &info); }

  void RaiseWriteFailure() const {
    if (!target.failure.empty()) throw ToolError(target.failure);
  }
};

namespace {

bool StartImage(png_structp png, png_infop info, int width, int height,
                const std::vector<png_color>& palette) {
  if (setjmp(png_jmpbuf(png))) return false;
  const bool indexed = !palette.empty();
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               indexed ? 4 : 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (indexed) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  // Rows of palette indices repeat whole glyph rows a few rows up: left
  // unfiltered, zlib's default level finds them (the Sub filter hides them
  // and makes the file half as large again). RGB rows of a stretched picture
  // blend colours: there the Sub filter and a quick level do best for the
  // time. The levels were chosen on a 10,000-row page (bench/render_bench).
  png_set_filter(png, PNG_FILTER_TYPE_BASE, indexed ? PNG_FILTER_NONE : PNG_FILTER_SUB);
  png_set_compression_level(png, indexed ? 6 : 3);
  png_write_info(png, info);
  return true;
}

bool PutRow(png_structp png, const uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, row);
  return true;
}

bool EndImage(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, info);
  return true;
}

}  // namespace

PngWriter::PngWriter(ByteSink& out, int width, int height, const std::vector<Rgb>& palette)
    : png_(std::make_unique<Library>()), width_(width), height_(height),
      indexed_(!palette.empty()) {
  if (palette.size() > 16) throw std::logic_error("PngWriter: a palette of more than 16 colours");
  if (width < 1 || height < 1 || width > kMaxPngSide / 3) {
    throw ToolError("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels cannot be written as PNG");
  }
  png_->target.file = &out;
  png_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
  if (png_->png != nullptr) png_->info = png_create_info_struct(png_->png);
  if (png_->png == nullptr || png_->info == nullptr) throw std::bad_alloc();
  png_set_write_fn(png_->png, &png_->target, WriteData, FlushData);
  // Tall pages are the point: lift libpng's default limit on the height.
  png_set_user_limits(png_->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  std::vector<png_color> entries;
  for (const Rgb& c : palette) entries.push_back(png_color{c.red, c.green, c.blue});
  if (!StartImage(png_->png, png_->info, width, height, entries)) {
    throw ToolError("cannot start the PNG");
  }
  png_->RaiseWriteFailure();
}

PngWriter::~PngWriter() = default;

size_t PngWriter::RowBytes() const {
  return indexed_ ? (static_cast<size_t>(width_) + 1) / 2 : static_cast<size_t>(width_) * 3;
}

void PngWriter::WriteRow(std::span<const uint8_t> row) {
  if (row.size() != RowBytes() || rows_written_ >= height_) {
    throw std::logic_error("PngWriter: a row of the wrong size, or one too many");
  }
  ++rows_written_;
  if (!PutRow(png_->png, row.data())) throw ToolError("cannot write the PNG");
  png_->RaiseWriteFailure();
}

void PngWriter::Finish() {
  if (rows_written_ != height_) throw std::logic_error("PngWriter: rows missing at the end");
  if (!EndImage(png_->png, png_->info)) throw ToolError("cannot finish the PNG");
  png_->RaiseWriteFailure();
}

}  // namespace cellshow
