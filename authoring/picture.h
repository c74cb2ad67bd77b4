#pragma once
// Pictures for a data file, from the files an author draws: raw screen rows
// (.bin), ANSI art (.ans) and plain UTF-8 text (.txt). Each format has one
// decoder behind the same signature; every decoder yields whole rows of
// 80 cells (character byte, attribute byte).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/pc_state.h"

namespace cellshow {

// Limits checked before any cell is allocated: the bytes of a picture file,
// and the rows a picture may grow to (a page of this many rows is 32 MB).
inline constexpr uint64_t kMaxPictureFileBytes = 64ull * 1024 * 1024;
inline constexpr int kMaxPictureRows = 200'000;
// What a cell nobody drew holds: a blank in light grey on black, as the
// player's cleared screen.
inline constexpr uint8_t kBlankChar = 0x20;
inline constexpr uint8_t kBlankAttr = 0x07;

struct PictureOptions {
  uint8_t text_attribute = kBlankAttr;  // .txt: the one attribute of every cell
  std::optional<bool> ice_colors;       // .ans: overrides the SAUCE flag when set
};

struct DecodedPicture {
  std::vector<uint8_t> cells;  // whole rows of 160 bytes
  bool ice_colors = false;     // drawn for bright backgrounds instead of blinking
  std::vector<std::string> warnings;

  int Rows() const { return static_cast<int>(cells.size() / kRowBytes); }
};

// One decoder per format. Throws ToolError, with the reason in plain words
// (and the line and column where one applies), for input it cannot use.
using PictureDecoder = DecodedPicture (*)(std::span<const uint8_t> bytes,
                                          const PictureOptions& options);

DecodedPicture DecodeBinPicture(std::span<const uint8_t> bytes, const PictureOptions& options);
DecodedPicture DecodeAnsiPicture(std::span<const uint8_t> bytes, const PictureOptions& options);
DecodedPicture DecodeTextPicture(std::span<const uint8_t> bytes, const PictureOptions& options);

// The decoder for a file name's extension (case-insensitive), or null.
PictureDecoder DecoderFor(const std::filesystem::path& path);

// Reads and decodes a picture file; errors name the file.
DecodedPicture LoadPicture(const std::filesystem::path& path, const PictureOptions& options);

// Cuts or pads whole rows to exactly one screen (4000 bytes). Returns the
// rows that were cut away (0 when none).
int FitToScreen(std::vector<uint8_t>& cells);

// `rows` rows of blank cells.
std::vector<uint8_t> BlankRows(int rows);

}  // namespace cellshow
