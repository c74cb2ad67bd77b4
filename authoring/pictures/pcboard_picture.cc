// PCBoard (.pcb): code page 437 text whose colours are @X codes, "@X" and
// two hex digits, the background's and the foreground's (the attribute byte
// as it stands: @X1F is bright white on blue, @X9E blinking yellow on blue).
// @CLS@ clears the screen and @POS:n@ moves to column n. The files carry
// ANSI escape sequences too, so the rest is read as ANSI art is (the parser
// and interpreter of authoring/pictures/ansi_parser.h and
// ansi_interpreter.h), each code given to the interpreter as the sequence it
// stands for. Anything else that starts with @ is text, as PCBoard's own
// macros (a caller's name, say) have no meaning in a picture. The text ends
// at an end-of-file byte or a SAUCE record, whose width sets where lines
// wrap.

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authoring/pictures/ansi_interpreter.h"
#include "authoring/pictures/ansi_parser.h"
#include "authoring/pictures/code_sequences.h"
#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "authoring/pictures/wide_rows.h"

namespace cellshow {
namespace {

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

struct Code {
  size_t length = 0;
  std::vector<AnsiEvent> events;
};

// The PCBoard code that starts at the @ of `at`, if one does.
std::optional<Code> CodeAt(std::string_view text, const AnsiEvent& at) {
  const std::string_view rest = text.substr(at.offset);
  if (rest.size() >= 4 && (rest[1] == 'X' || rest[1] == 'x')) {
    const auto background = HexDigit(rest[2]);
    const auto foreground = HexDigit(rest[3]);
    if (background && foreground) {
      return Code{4, {AttributeSequenceAt(at, static_cast<uint8_t>(*background << 4 | *foreground))}};
    }
  }
  if (StartsWithNoCase(rest, "@CLS@")) return Code{5, {SequenceAt(at, 'J', {2})}};
  if (StartsWithNoCase(rest, "@POS:")) {
    size_t end = 5;
    int column = 0;
    while (end < rest.size() && end < 9 && std::isdigit(static_cast<unsigned char>(rest[end]))) {
      column = column * 10 + (rest[end++] - '0');
    }
    if (end > 5 && end < rest.size() && rest[end] == '@') {
      AnsiEvent carriage_return = at;
      carriage_return.kind = AnsiEventKind::kControl;
      carriage_return.character = '\r';
      Code code{end + 1, {carriage_return}};
      if (column > 1) code.events.push_back(SequenceAt(at, 'C', {column - 1}));
      return code;
    }
  }
  return std::nullopt;
}

}  // namespace

DecodedPicture DecodePcBoardPicture(std::span<const uint8_t> bytes,
                                    const PictureOptions& options) {
  const SauceSplit split = SplitSauce(bytes);
  const std::string_view text(reinterpret_cast<const char*>(split.data.data()), split.data.size());
  const int width = ArtColumns(split, options);
  AnsiParser parser(split.data, TextEncoding::kCp437);
  AnsiInterpreter interpreter(width, options.wrap.value_or(WrapRule::kImmediate),
                              options.wrap ? WrapSource::kChosen : WrapSource::kDefault);
  size_t code_end = 0;  // the bytes of a code taken are not drawn
  for (AnsiEvent event; parser.Next(event);) {
    if (event.kind == AnsiEventKind::kPrint && event.offset < code_end) continue;
    if (event.kind == AnsiEventKind::kPrint && event.character == '@') {
      if (const std::optional<Code> code = CodeAt(text, event)) {
        for (const AnsiEvent& stands_for : code->events) interpreter.Apply(stands_for);
        code_end = event.offset + code->length;
        continue;
      }
    }
    interpreter.Apply(event);
  }
  DecodedPicture picture;
  AnsiCanvas& canvas = interpreter.canvas();
  if (canvas.cut()) WarnIfCut(width, picture);
  for (std::string& warning : interpreter.Warnings()) picture.warnings.push_back(std::move(warning));
  picture.ice_colors = options.ice_colors.value_or((split.sauce && split.sauce->IceColors()) ||
                                                   interpreter.ice_requested());
  picture.bright_background_colours = interpreter.bright_background_drawn();
  picture.cells = std::move(canvas.cells());
  return picture;
}

}  // namespace cellshow
