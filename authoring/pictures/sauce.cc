/*
 * Splits an art file into its picture bytes and the optional record at its end, and answers
 * questions about that record's font and width. SplitSauceBinary reads the record at fixed
 * offsets; SplitSauce runs it first, then cuts what remains at the first 1Ah. The data returned is
 * a view into the caller's bytes, which must outlive it, while the record is a copy.
 */
#include "authoring/pictures/sauce.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace cellshow {
namespace {

constexpr int kCommentLineBytes = 64;
constexpr int kCommentIdBytes = 5;
constexpr uint8_t kEndOfFile = 0x1A;

uint16_t ReadU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

}  // namespace

bool SauceRecord::SaysUtf8() const {
  // Hyphens and spaces go and letters are lowered before the search, so "UTF-8" and "Utf 8" both
  // match.
  std::string name;
  for (const char c : font) {
    if (c != '-' && c != ' ') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name.find("utf8") != std::string::npos;
}

int SauceRecord::Columns() const {
  constexpr uint8_t kCharacter = 1;
  constexpr uint8_t kXBin = 6;
  // Character file types that are not text mode: RIP (pixels), HTML, source.
  constexpr uint8_t kRip = 3;
  constexpr uint8_t kHtml = 6;
  constexpr uint8_t kSource = 7;
  // A byte of 80 gives 160 columns; the most it can give is 510.
  if (IsBinaryText()) return file_type * 2;
  if (data_type == kXBin) return width;
  if (data_type == kCharacter && file_type != kRip && file_type != kHtml && file_type != kSource) {
    return width;
  }
  return 0;
}

SauceSplit SplitSauceBinary(std::span<const uint8_t> file) {
  SauceSplit split{file, std::nullopt};
  if (file.size() >= static_cast<size_t>(kSauceBytes)) {
    const uint8_t* record = file.data() + file.size() - kSauceBytes;
    if (std::memcmp(record, "SAUCE00", 7) == 0) {
      SauceRecord sauce;
      sauce.data_type = record[94];
      sauce.file_type = record[95];
      sauce.width = ReadU16(record + 96);
      sauce.height = ReadU16(record + 98);
      sauce.comment_lines = record[104];
      sauce.flags = record[105];
      // A font name that fills all 22 bytes has no zero after it, so the record's end stops the
      // loop too.
      for (int i = 106; i < kSauceBytes && record[i] != 0; ++i) {
        sauce.font += static_cast<char>(record[i]);
      }
      size_t data_end = file.size() - kSauceBytes;
      // Two comment lines make 5 + 2 * 64 = 133 bytes.
      const size_t comments =
          kCommentIdBytes + static_cast<size_t>(sauce.comment_lines) * kCommentLineBytes;
      // The size is compared before the subtraction, which could otherwise wrap below zero. A
      // count with no "COMNT" at that place is ignored, and those bytes stay picture data.
      if (sauce.comment_lines > 0 && data_end >= comments &&
          std::memcmp(file.data() + data_end - comments, "COMNT", kCommentIdBytes) == 0) {
        data_end -= comments;
      }
      split.data = file.first(data_end);
      split.sauce = sauce;
    }
  }
  return split;
}

SauceSplit SplitSauce(std::span<const uint8_t> file) {
  SauceSplit split = SplitSauceBinary(file);
  // Art files end their text with an end-of-file byte; nothing after it is art.
  const auto eof = std::find(split.data.begin(), split.data.end(), kEndOfFile);
  // With no 1Ah, `eof` is the end and everything is kept.
  split.data = split.data.first(static_cast<size_t>(eof - split.data.begin()));
  return split;
}

}  // namespace cellshow
