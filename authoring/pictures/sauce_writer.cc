/*
 * Builds the 128-byte record in memory, each field at the offset where SplitSauceBinary looks for
 * it. The array starts zeroed, so bytes that no field covers stay zero.
 */
#include "authoring/pictures/sauce_writer.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace cellshow {
namespace {

// Text fields are padded with spaces; the font name with zero bytes.
void PutText(std::array<uint8_t, kSauceBytes>& out, size_t at, size_t width,
             const std::string& text, uint8_t pad) {
  // Longer text is cut at `width`, so a field never spills into the next one.
  for (size_t i = 0; i < width; ++i) {
    out[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : pad;
  }
}

void PutU16(std::array<uint8_t, kSauceBytes>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::array<uint8_t, kSauceBytes> EncodeSauce(const SauceFields& fields) {
  std::array<uint8_t, kSauceBytes> out{};
  std::memcpy(out.data(), "SAUCE00", 7);
  PutText(out, 7, 35, fields.title, ' ');
  PutText(out, 42, 20, fields.author, ' ');
  PutText(out, 62, 20, fields.group, ' ');
  PutText(out, 82, 8, fields.date, ' ');
  // Low byte first: a size of 0x00012345 is stored as 45 23 01 00.
  for (size_t i = 0; i < 4; ++i) out[90 + i] = static_cast<uint8_t>(fields.file_size >> (8 * i));
  out[94] = fields.record.data_type;
  out[95] = fields.record.file_type;
  PutU16(out, 96, fields.record.width);
  PutU16(out, 98, fields.record.height);
  // The record's own comment_lines is ignored, so one read from a file with comments doesn't
  // announce a block here.
  out[104] = 0;  // no comment block
  out[105] = fields.record.flags;
  PutText(out, 106, 22, fields.record.font, 0);
  return out;
}

std::string SauceDateToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  // Eight digits, which fill the date field exactly.
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

}  // namespace cellshow
