#pragma once
// Pictures for a data file, from the files an author draws: raw screen rows
// (.bin), ANSI art (.ans), plain UTF-8 text (.txt), code page 437 text
// (.asc, .nfo, .diz), and the formats of the art scene's other editors:
// XBin (.xb), Artworx (.adf), iCE Draw (.idf), PCBoard (.pcb), TundraDraw
// (.tnd) and Avatar (.avt). Each format has one decoder behind the same signature;
// every decoder yields whole rows of 80 cells (character byte, attribute
// byte).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/pictures/picture_cells.h"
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

// How the characters of a text or ANSI file are stored.
enum class TextEncoding { kCp437, kUtf8 };

// What a line break does right after a line that filled the last column.
enum class WrapRule {
  kImmediate,  // the cursor wrapped already, so the break adds an empty row
  kDeferred,   // the wrap waits for the next character, so the break does not
};

// Where the options come from, so that a message names the one the author
// can give: a picture's table in the manifest (wrap = "deferred"), or a
// command's flags (--wrap deferred).
enum class OptionSpelling { kManifest, kCommandLine };

struct PictureOptions {
  uint8_t text_attribute = kBlankAttr;  // text: the one attribute of every cell
  std::optional<bool> ice_colors;       // .ans: overrides the SAUCE flag when set
  std::optional<TextEncoding> encoding;  // text and .ans: overrides the guess
  std::optional<WrapRule> wrap;          // .ans: the default is kImmediate
  std::optional<int> width;              // .bin, .ans: columns per line (1 to 1000)
  // text and .ans: a character the PC font lacks is drawn as the nearest
  // glyph it has (authoring/pictures/approximate_glyph.h), not refused
  bool approximate = false;
  OptionSpelling spelling = OptionSpelling::kManifest;
};

// An option with its value as the author gives it: `wrap = "deferred"` in
// the manifest, `--wrap deferred` on the command line; the value "true" is a
// flag there (`approximate = true`, `--approximate`).
std::string OptionNamed(OptionSpelling spelling, std::string_view key, std::string_view value);

struct DecodedPicture {
  std::vector<uint8_t> cells;  // whole rows of 160 bytes
  // Set by a decoder when the cells are the first bytes of its input as
  // they stand (a .bin of 80 columns).
  bool cells_are_input = false;
  // Set by LoadPicture for such a picture: the same cells, read from the
  // file when they are used, so that a caller that keeps the picture need
  // not hold them.
  PictureCells in_file;
  bool ice_colors = false;     // drawn for bright backgrounds instead of blinking
  // .ans: bit 7 set by a bright background colour that the art asked for
  // by its colour code, not by a blink.
  bool bright_background_colours = false;
  // In file order, each "line N: ..." when it belongs to a line of the file.
  std::vector<std::string> warnings;

  int Rows() const { return static_cast<int>(cells.size() / kRowBytes); }
  // Whether any cell has attribute bit 7 (blink or a bright background).
  bool UsesBit7() const;
};

inline constexpr int kMaxPictureWidth = 1000;

// One decoder per format. Throws ToolError, with the reason in plain words
// (and the line and column where one applies), for input it cannot use.
using PictureDecoder = DecodedPicture (*)(std::span<const uint8_t> bytes,
                                          const PictureOptions& options);

DecodedPicture DecodeBinPicture(std::span<const uint8_t> bytes, const PictureOptions& options);
DecodedPicture DecodeAnsiPicture(std::span<const uint8_t> bytes, const PictureOptions& options);
DecodedPicture DecodeTextPicture(std::span<const uint8_t> bytes, const PictureOptions& options);
// Code page 437 text (.asc, .nfo, .diz): the .txt rules, each byte its glyph.
DecodedPicture DecodeCp437TextPicture(std::span<const uint8_t> bytes,
                                      const PictureOptions& options);

// Binary formats with a header: XBin (.xb), Artworx (.adf), iCE Draw (.idf).
DecodedPicture DecodeXBinPicture(std::span<const uint8_t> bytes, const PictureOptions& options);
DecodedPicture DecodeArtworxPicture(std::span<const uint8_t> bytes,
                                    const PictureOptions& options);
DecodedPicture DecodeIceDrawPicture(std::span<const uint8_t> bytes,
                                    const PictureOptions& options);
// Streams of characters and codes: PCBoard (.pcb, @X colour codes among
// ANSI sequences), TundraDraw (.tnd, 24-bit colours), Avatar (.avt).
DecodedPicture DecodePcBoardPicture(std::span<const uint8_t> bytes,
                                    const PictureOptions& options);
DecodedPicture DecodeTundraPicture(std::span<const uint8_t> bytes, const PictureOptions& options);
DecodedPicture DecodeAvatarPicture(std::span<const uint8_t> bytes, const PictureOptions& options);

// The kinds of picture file, for messages.
inline constexpr const char* kPictureKinds =
    ".bin, .ans, .txt, .asc, .nfo, .diz, .xb, .adf, .idf, .pcb, .tnd or .avt";

// The decoder for a file name's extension (case-insensitive), or null.
PictureDecoder DecoderFor(const std::filesystem::path& path);

// The options that only some kinds of picture take, for the manifest's
// picture tables and the command line alike.
enum class PictureOption : uint8_t { kAttribute, kIceColors, kEncoding, kWrap, kApproximate, kWidth };

// Whether pictures that `decoder` reads take `option`.
bool OptionApplies(PictureOption option, PictureDecoder decoder);
// The kinds of picture that take `option`, in words: ".ans and .pcb pictures".
const char* KindsTakingOption(PictureOption option);

// Reads and decodes a picture file; errors name the file.
DecodedPicture LoadPicture(const std::filesystem::path& path, const PictureOptions& options);

// Cuts or pads whole rows to exactly one screen (4000 bytes). Returns the
// rows that were cut away (0 when none).
int FitToScreen(std::vector<uint8_t>& cells);

// `rows` rows of blank cells.
std::vector<uint8_t> BlankRows(int rows);

}  // namespace cellshow
