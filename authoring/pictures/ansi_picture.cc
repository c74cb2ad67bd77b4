// ANSI art: code page 437 (or UTF-8) text with escape sequences for colour
// (SGR) and the cursor movements that art uses. The parser cuts the bytes
// into events (authoring/pictures/ansi_parser.h), the interpreter draws them
// (authoring/pictures/ansi_interpreter.h); here the file's SAUCE record and
// the manifest's settings choose the width, the wrap rule and the encoding.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/ansi_interpreter.h"
#include "authoring/pictures/ansi_parser.h"
#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "platform/utf8.h"

namespace cellshow {
namespace {

// What bytes say of their encoding. Characters of three or four bytes
// (box drawing and blocks among them) are what editors of today write, and
// code page 437 art hardly ever makes them by chance. Two-byte characters
// are weak evidence: a block or a line followed by a shade (DBh B2h,
// C4h B3h) is one, of some script code page 437 has no glyph for.
enum class Utf8Evidence { kNone, kWeak, kStrong };

Utf8Evidence Utf8EvidenceOf(std::span<const uint8_t> data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  Utf8Evidence evidence = Utf8Evidence::kNone;
  for (size_t i = 0; i < text.size();) {
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const DecodedChar c = DecodeUtf8(text.substr(i));
    if (c.length == 0) return Utf8Evidence::kNone;
    evidence = c.length >= 3 ? Utf8Evidence::kStrong : std::max(evidence, Utf8Evidence::kWeak);
    i += c.length;
  }
  return evidence;
}

// Whether every character of UTF-8 `data` has a code page 437 glyph.
bool EveryCharacterHasAGlyph(std::span<const uint8_t> data) {
  AnsiParser parser(data, TextEncoding::kUtf8);
  try {
    for (AnsiEvent event; parser.Next(event);) {
    }
  } catch (const ToolError&) {
    return false;
  }
  return true;
}

// UTF-8 on strong evidence, or on weak evidence when every character then
// has a glyph; code page 437 otherwise.
bool GuessUtf8(std::span<const uint8_t> data) {
  switch (Utf8EvidenceOf(data)) {
    case Utf8Evidence::kStrong: return true;
    case Utf8Evidence::kWeak: return EveryCharacterHasAGlyph(data);
    case Utf8Evidence::kNone: return false;
  }
  return false;
}

struct Encoding {
  TextEncoding encoding = TextEncoding::kCp437;
  bool guessed = false;  // neither the manifest nor a SAUCE record said
};

struct Reading {
  AnsiInterpreter interpreter;
  ApproximationCount approximated;
};

Reading Interpret(std::span<const uint8_t> data, Encoding encoding, int width, WrapRule wrap,
                  const PictureOptions& options) {
  AnsiParser parser(data, encoding.encoding, options.approximate);
  AnsiInterpreter interpreter(width, wrap,
                              options.wrap ? WrapSource::kChosen : WrapSource::kDefault);
  try {
    for (AnsiEvent event; parser.Next(event);) interpreter.Apply(event);
  } catch (const ToolError& error) {
    const char32_t unmapped = parser.unmapped();
    // A character of two bytes that has no glyph is what code page 437 art
    // makes by chance: the author is told how the file was read.
    if (encoding.guessed && unmapped >= 0x80 && unmapped <= 0x7FF) {
      throw ToolError(std::string(error.what()) +
                      "; the file was read as UTF-8, which its bytes also are: " +
                      OptionNamed(options.spelling, "encoding", "cp437") +
                      " reads each byte as its code page 437 glyph");
    }
    if (!options.approximate && ApproximateCp437(unmapped)) {
      throw ToolError(std::string(error.what()) + "; " +
                      OptionNamed(options.spelling, "approximate", "true") +
                      " draws such characters as the nearest glyph it has");
    }
    throw;
  }
  return {std::move(interpreter), parser.approximated()};
}

// Read under the scene's rule, art whose full lines all end with a line
// break (colour codes aside), never running on into the next row, was
// written for a terminal's rule: its author saw no empty rows. One such
// line is too little to go by; art of the scene has full lines now and then
// that a break follows, and many that run on.
bool MadeForATerminal(const AnsiInterpreter& read_as_scene) {
  return read_as_scene.full_lines_broken() >= 2 && read_as_scene.full_lines_run_on() == 0;
}

}  // namespace

DecodedPicture DecodeAnsiPicture(std::span<const uint8_t> bytes, const PictureOptions& options) {
  const SauceSplit split = SplitSauce(bytes);
  DecodedPicture picture;
  int width = kScreenColumns;
  int height = 0;
  bool ice = false;
  bool sauce_utf8 = false;
  if (split.sauce && split.sauce->IsCharacterArt()) {
    if (split.sauce->width > 0) width = std::min<int>(split.sauce->width, kMaxPictureWidth);
    height = std::min<int>(split.sauce->height, kMaxPictureRows);
    ice = split.sauce->IceColors();
    sauce_utf8 = split.sauce->SaysUtf8();
  }
  if (options.width) width = *options.width;
  Encoding encoding;
  if (options.encoding) {
    encoding.encoding = *options.encoding;
  } else if (sauce_utf8) {
    encoding.encoding = TextEncoding::kUtf8;
  } else {
    encoding.guessed = true;
    encoding.encoding = GuessUtf8(split.data) ? TextEncoding::kUtf8 : TextEncoding::kCp437;
  }
  Reading reading = Interpret(split.data, encoding, width,
                              options.wrap.value_or(WrapRule::kImmediate), options);
  std::optional<std::string> note;
  if (!options.wrap && !split.sauce && MadeForATerminal(reading.interpreter)) {
    note = "line " + std::to_string(reading.interpreter.first_full_line_broken()) +
           ": every line that fills all " + std::to_string(width) +
           " columns ends with a line break and there is no SAUCE record, as programs write "
           "for terminals: read with " + OptionNamed(options.spelling, "wrap", "deferred") +
           ", which leaves no empty rows (" + OptionNamed(options.spelling, "wrap", "immediate") +
           " reads it as the scene's viewers would)";
    reading = Interpret(split.data, encoding, width, WrapRule::kDeferred, options);
  }
  AnsiInterpreter& reader = reading.interpreter;
  AnsiCanvas& canvas = reader.canvas();
  if (height > canvas.rows()) canvas.Reach(height - 1);
  if (canvas.cut()) {
    picture.warnings.push_back("is " + std::to_string(width) +
                               " columns wide; the columns after 80 are cut");
  }
  if (note) picture.warnings.push_back(std::move(*note));
  if (!reading.approximated.empty()) picture.warnings.push_back(reading.approximated.Note());
  for (std::string& warning : reader.Warnings(options.spelling)) picture.warnings.push_back(std::move(warning));
  picture.ice_colors = options.ice_colors.value_or(ice || reader.ice_requested());
  picture.bright_background_colours = reader.bright_background_drawn();
  picture.cells = std::move(canvas.cells());
  return picture;
}

}  // namespace cellshow
