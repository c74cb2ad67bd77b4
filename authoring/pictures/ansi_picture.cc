// ANSI art: code page 437 (or UTF-8) text with escape sequences for colour
// (SGR) and the cursor movements that art uses. The parser cuts the bytes
// into events (authoring/pictures/ansi_parser.h), the interpreter draws them
// (authoring/pictures/ansi_interpreter.h); here the file's SAUCE record and
// the manifest's settings choose the width, the wrap rule and the encoding.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "authoring/pictures/ansi_interpreter.h"
#include "authoring/pictures/ansi_parser.h"
#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "platform/utf8.h"

namespace cellshow {
namespace {

// Valid UTF-8 that holds at least one character of more than one byte: art
// saved by an editor of today. Code page 437 art with bytes above 7Fh almost
// never forms valid UTF-8 throughout.
bool LooksLikeUtf8(std::span<const uint8_t> data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  bool multibyte = false;
  for (size_t i = 0; i < text.size();) {
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const DecodedChar c = DecodeUtf8(text.substr(i));
    if (c.length == 0) return false;
    multibyte = true;
    i += c.length;
  }
  return multibyte;
}

AnsiInterpreter Interpret(std::span<const uint8_t> data, TextEncoding encoding, int width,
                          WrapRule wrap) {
  AnsiParser parser(data, encoding);
  AnsiInterpreter interpreter(width, wrap);
  for (AnsiEvent event; parser.Next(event);) interpreter.Apply(event);
  return interpreter;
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
  const TextEncoding encoding = options.encoding.value_or(
      sauce_utf8 || LooksLikeUtf8(split.data) ? TextEncoding::kUtf8 : TextEncoding::kCp437);
  AnsiInterpreter reader = Interpret(split.data, encoding, width,
                                     options.wrap.value_or(WrapRule::kImmediate));
  std::optional<std::string> note;
  if (!options.wrap && !split.sauce && MadeForATerminal(reader)) {
    note = "line " + std::to_string(reader.first_full_line_broken()) + ": every line that fills all " +
           std::to_string(width) +
           " columns ends with a line break and there is no SAUCE record, as programs write "
           "for terminals: read with wrap = \"deferred\", which leaves no empty rows "
           "(wrap = \"immediate\" reads it as the scene's viewers would)";
    reader = Interpret(split.data, encoding, width, WrapRule::kDeferred);
  }
  AnsiCanvas& canvas = reader.canvas();
  if (height > canvas.rows()) canvas.Reach(height - 1);
  if (canvas.cut()) {
    picture.warnings.push_back("is " + std::to_string(width) +
                               " columns wide; the columns after 80 are cut");
  }
  if (note) picture.warnings.push_back(std::move(*note));
  for (std::string& warning : reader.Warnings()) picture.warnings.push_back(std::move(warning));
  picture.ice_colors = options.ice_colors.value_or(ice || reader.ice_requested());
  picture.cells = std::move(canvas.cells());
  return picture;
}

}  // namespace cellshow
