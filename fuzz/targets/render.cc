// cellshow render's writers on any cells: ANSI art read back by our importer
// gives the same cells (but for the bytes ANSI cannot carry) and the same
// mode; HTML and PNG are written whole. (The screen picture itself takes any
// bytes by construction, and a table test holds the kept picture to the
// drawn one.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "authoring/base/byte_sink.h"
#include "authoring/pictures/picture.h"
#include "authoring/render/render.h"
#include "fuzz/targets/targets.h"

namespace cellshow::fuzz {
namespace {

constexpr size_t kMaxRows = 8;

bool CarriedByAnsi(uint8_t byte) {
  return byte != 0x08 && byte != 0x09 && byte != 0x0A && byte != 0x0D && byte != 0x1A &&
         byte != 0x1B;
}

}  // namespace

void RenderTarget(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const uint8_t flags = data[0];
  const size_t rows = std::min((size - 1) / kRowBytes, kMaxRows);
  if (rows == 0) return;
  const std::vector<uint8_t> cells(data + 1, data + 1 + rows * kRowBytes);
  RenderStyle style;
  style.bright_background = (flags & 1) != 0;
  style.blink_shown = (flags & 2) != 0;
  style.font_width = (flags & 4) != 0 ? pixels::FontWidth::kEight : pixels::FontWidth::kNine;
  style.aspect = (flags & 8) != 0;
  style.scale = 1 + (flags >> 7);
  style.html_font = (flags & 16) != 0 ? HtmlFont::kMonospace : HtmlFont::kVga;

  RenderSubject ansi_subject;
  ansi_subject.rows = std::make_unique<MemoryRows>(cells);
  MemorySink ansi;
  RenderStyle ansi_style = style;
  ansi_style.scale = 1;
  ansi_style.aspect = false;
  RenderAnsi(ansi_subject, ansi_style, ansi);
  PictureOptions options;
  options.encoding = TextEncoding::kCp437;
  const DecodedPicture back = DecodeAnsiPicture(ansi.bytes, options);
  std::vector<uint8_t> want = cells;
  for (size_t i = 0; i < want.size(); i += 2) {
    if (!CarriedByAnsi(want[i])) want[i] = 0x20;
  }
  if (back.cells != want || back.ice_colors != style.bright_background) std::abort();

  RenderSubject html_subject;
  html_subject.rows = std::make_unique<MemoryRows>(cells);
  MemorySink html;
  RenderHtml(html_subject, style, html);
  const std::string_view text(reinterpret_cast<const char*>(html.bytes.data()), html.bytes.size());
  if (!text.ends_with("</pre>\n</body>\n</html>\n")) std::abort();

  // Pixels are costly under the fuzzer's instrumentation, and their path
  // does not depend on the bytes: one row of them.
  RenderSubject png_subject;
  png_subject.rows =
      std::make_unique<MemoryRows>(std::vector<uint8_t>(cells.begin(), cells.begin() + kRowBytes));
  MemorySink png;
  RenderPng(png_subject, style, png);
  if (png.bytes.size() < 8 || std::memcmp(png.bytes.data(), "\x89PNG", 4) != 0) std::abort();
}

}  // namespace cellshow::fuzz
