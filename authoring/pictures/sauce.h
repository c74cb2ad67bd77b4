#pragma once
// The SAUCE record that art tools append to a picture file: 128 bytes at the
// very end, starting "SAUCE00", optionally preceded by a comment block
// ("COMNT" and 64 bytes per line) and an end-of-file byte (1Ah).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cellshow {

inline constexpr int kSauceBytes = 128;

struct SauceRecord {
  uint8_t data_type = 0;
  uint8_t file_type = 0;
  uint16_t width = 0;   // TInfo1: characters per line, for character data
  uint16_t height = 0;  // TInfo2: lines, for character data
  uint8_t flags = 0;    // TFlags; bit 0: iCE colours (no blinking)
  uint8_t comment_lines = 0;
  std::string font;     // TInfoS: the font name, zero bytes dropped

  bool IsCharacterArt() const { return data_type == 1 && file_type <= 2; }
  // Binary screen rows (DataType 5 "BinaryText"): FileType is half the width.
  bool IsBinaryText() const { return data_type == 5; }
  // The characters per line the record gives for text-mode art of any kind
  // (binary rows, character streams such as ANSI, PCBoard, Avatar or
  // TundraDraw, XBin), or 0 when it gives none.
  int Columns() const;
  bool IceColors() const { return (flags & 0x01) != 0; }
  // The font name says the text is UTF-8, as editors of today write it.
  bool SaysUtf8() const;
};

struct SauceSplit {
  std::span<const uint8_t> data;     // the picture bytes, up to the first 1Ah
  std::optional<SauceRecord> sauce;  // when the file carries a record
};

// For text: the bytes before the record and before the first 1Ah.
SauceSplit SplitSauce(std::span<const uint8_t> file);
// For binary cells, where 1Ah is a character like any other: the bytes
// before the record (and its comments), as they are.
SauceSplit SplitSauceBinary(std::span<const uint8_t> file);

}  // namespace cellshow
