/*
 * Draws a stream of ANSI events into a grid of character and attribute cells. Apply takes the
 * events in file order, since each one acts on the cursor, pen and wrap flags left by those before
 * it. Characters pass through Draw to the canvas, which adds rows as they are reached; control
 * sequences move the cursor, erase cells or change the pen. Sequences that cannot be used are
 * counted by key along the way, and Warnings turns those counts into sorted text afterwards.
 */
#include "authoring/pictures/ansi_interpreter.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "authoring/base/tool_error.h"
#include "authoring/pictures/colour_match.h"

namespace cellshow {
namespace {

constexpr int kTabStop = 8;


// The count is of repeats beyond the first: 0 adds nothing, 1 with "line" gives " (and 1 more line
// like it)", and 2 gives "lines".
std::string More(int count, const char* what) {
  if (count <= 0) return "";
  return " (and " + std::to_string(count) + " more " + what + (count == 1 ? "" : "s") +
         " like it)";
}

// A negative value is a parameter left empty, so in ESC[;5H the row takes the fallback while the
// column is 5. Just the first colon part is read.
int Param(const std::vector<AnsiParameter>& parameters, size_t index, int fallback) {
  if (index >= parameters.size() || parameters[index][0] < 0) return fallback;
  return parameters[index][0];
}

// Counts for cursor moves: missing or 0 means 1.
int Count(const std::vector<AnsiParameter>& parameters) {
  // The max turns an explicit 0 into 1, so ESC[0A moves up one row as ESC[A does.
  return std::max(1, Param(parameters, 0, 1));
}

// 38 and 48 with ";5;n", ":5:n", ";2;r;g;b", ":2:r:g:b" or ":2::r:g:b":
// the colour, and how many of the following parameters it used.
struct ExtendedColour {
  std::optional<uint8_t> colour;  // PC colour 0-15
  size_t used = 0;                // parameters after the 38 or 48
  bool mapped = false;            // brought to the nearest text colour
};

// The caller must step over `used` parameters, or the colour's components would be read as SGR
// codes. When the form is not understood, `colour` stays empty and `used` still says how much to
// skip.
ExtendedColour ReadExtendedColour(const std::vector<AnsiParameter>& parameters, size_t i) {
  // The parts after "38": from the one parameter (colon form) or from the
  // parameters that follow (semicolon form).
  std::vector<int> parts;
  ExtendedColour result;
  if (parameters[i].size() > 1) {
    parts.assign(parameters[i].begin() + 1, parameters[i].end());
  } else {
    // Four parts are enough for a mode and three components. This may gather codes that belong to
    // later attributes: 38;5;9;1 collects 5, 9 and 1, but `used` becomes 2, so the 1 is still read
    // as bold.
    for (size_t k = i + 1; k < parameters.size() && parts.size() < 4; ++k) {
      parts.push_back(parameters[k][0]);
    }
  }
  const bool colon = parameters[i].size() > 1;
  // Missing and empty parts both read as 0, so a truncated colour still gives a result.
  auto value = [&](size_t k) { return k < parts.size() ? std::max(0, parts[k]) : 0; };
  if (parts.empty()) return result;
  if (parts[0] == 5) {
    result.used = colon ? 0 : std::min<size_t>(2, parts.size());
    const int index = std::min(255, value(1));
    // The first 16 indexes are the text colours themselves, so they need no nearest match and no
    // warning: index 9 takes table entry 1 and adds the intensity bit.
    if (index < 16) {
      result.colour = static_cast<uint8_t>(kAnsiToPc[static_cast<size_t>(index % 8)] |
                                           (index >= 8 ? 8 : 0));
    } else {
      result.colour = NearestTextColour(Palette256Colour(index));
      result.mapped = true;
    }
  } else if (parts[0] == 2) {
    // The colon form may carry a colour space id before the components.
    const size_t first = colon && parts.size() >= 5 ? 2 : 1;
    result.used = colon ? 0 : std::min<size_t>(4, parts.size());
    auto component = [&](size_t k) { return static_cast<uint8_t>(std::min(255, value(k))); };
    // 38:2::10:20:30 has five parts, the second of them empty, so the components start at part 2;
    // 38:2:10:20:30 has four and they start at part 1.
    result.colour =
        NearestTextColour({component(first), component(first + 1), component(first + 2)});
    result.mapped = true;
  } else {
    // With an unknown mode just the mode number is skipped; what follows it is read as ordinary
    // SGR codes.
    result.used = colon ? 0 : 1;
  }
  return result;
}

// A colour code alone (SGR, or the 24-bit ESC[0;R;G;Bt and ESC[1;R;G;Bt of
// PabloDraw): it changes what comes next, not where, so a full line
// followed by one and then a line break still leaves its empty row (tools
// that write for terminals end every line with a reset).
bool IsPenChange(const AnsiEvent& event) {
  return event.kind == AnsiEventKind::kCsi && event.prefix == 0 && event.intermediates.empty() &&
         (event.final_byte == 'm' || (event.final_byte == 't' && event.parameters.size() == 4));
}

// A tab counts as well as a character: either one after a full line shows that the art carried on
// without a line break.
bool RunsOn(const AnsiEvent& event) {
  return event.kind == AnsiEventKind::kPrint ||
         (event.kind == AnsiEventKind::kControl && event.character == '\t');
}

}  // namespace

// Grows the canvas so that `row` becomes its last row: with 3 rows, reaching row 5 appends 3 blank
// ones and leaves 6. The limit is tested while the row is still 64-bit, before the casts to int.
// Rows must not be negative, which MoveRow ensures for the cursor.
void AnsiCanvas::Reach(int64_t row) {
  if (row < rows_) return;
  if (row >= kMaxPictureRows) {
    throw ToolError("draws below row " + std::to_string(kMaxPictureRows) +
                    ", more rows than a picture may have");
  }
  const std::vector<uint8_t> blank = BlankRows(static_cast<int>(row) + 1 - rows_);
  cells_.insert(cells_.end(), blank.begin(), blank.end());
  rows_ = static_cast<int>(row) + 1;
}

// A column past the screen is noted and dropped before Reach, so it adds no row by itself.
// Otherwise the cell's offset is 160 bytes a row and 2 a column: row 2, column 5 is at byte 330.
void AnsiCanvas::Put(int64_t row, int column, uint8_t character, uint8_t attribute) {
  if (column >= kScreenColumns) {
    cut_ = true;
    return;
  }
  Reach(row);
  const size_t at = static_cast<size_t>(row) * kRowBytes + static_cast<size_t>(column) * 2;
  cells_[at] = character;
  cells_[at + 1] = attribute;
}

// Both ends are included. Rows that do not exist are left alone, and the loop stops at the
// screen's edge so that erasing does not mark the picture as cut.
void AnsiCanvas::Erase(int64_t row, int from, int to, uint8_t attribute) {
  if (row >= rows_) return;
  for (int column = from; column <= to && column < kScreenColumns; ++column) {
    Put(row, column, kBlankChar, attribute);
  }
}

// Keeps the number of rows and fills them with the default blank, whatever the pen's colours are.
void AnsiCanvas::Clear() { cells_ = BlankRows(rows_); }

// The swap comes first, so bold brightens whichever colour ends up in front. The default pen
// reversed gives 0x70, and with bold 0x78. A bright foreground of 12 reversed gives 0xC0, with bit
// 7 set.
uint8_t AnsiPen::Attribute() const {
  uint8_t fg = foreground;
  uint8_t bg = background;
  if (reverse) std::swap(fg, bg);
  if (bold) fg |= 0x08;
  if (blink) bg |= 0x08;
  return static_cast<uint8_t>((fg & 0x0F) | (bg & 0x0F) << 4);
}

std::vector<std::string> AnsiInterpreter::Warnings(OptionSpelling spelling) const {
  std::vector<std::pair<int, std::string>> lines;
  // Only the immediate rule raises this count, because Draw returns before setting just_wrapped_
  // under the deferred one.
  if (wrap_rows_ > 0 && wrap_source_ == WrapSource::kDefault) {
    lines.emplace_back(first_wrap_line_,
                       "line " + std::to_string(first_wrap_line_) + ": the line fills all " +
                           std::to_string(canvas_.width()) +
                           " columns and the line break after it leaves an empty row, as the "
                           "scene's viewers show it; " + OptionNamed(spelling, "wrap", "deferred") +
                           " leaves none" +
                           More(wrap_rows_ - 1, "line"));
  }
  if (colours_mapped_ > 0) {
    lines.emplace_back(first_colour_line_,
                       "line " + std::to_string(first_colour_line_) +
                           ": 256-colour or 24-bit colours were mapped to the nearest of the 16 "
                           "text colours" +
                           More(colours_mapped_ - 1, "colour"));
  }
  for (const auto& [key, unknown] : unknown_) {
    lines.emplace_back(unknown.line, "line " + std::to_string(unknown.line) + ", byte offset " +
                                         std::to_string(unknown.offset) + ": " + unknown.what +
                                         More(unknown.count - 1, "time"));
  }
  // The map yields its entries in key order, so they are sorted by line here. The stable sort
  // keeps the wrap warning ahead of the colour warning, and both ahead of the others, on the same
  // line.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [line, text] : lines) out.push_back(std::move(text));
  return out;
}

void AnsiInterpreter::Report(const AnsiEvent& event, const std::string& key,
                             const std::string& what) {
  // Indexing creates the entry with a count of 0, so the first report fixes the place and text and
  // later ones with the same key just add to the count.
  Unknown& unknown = unknown_[key];
  if (unknown.count++ == 0) {
    unknown.offset = event.offset;
    unknown.line = event.line;
    unknown.what = what;
  }
}

void AnsiInterpreter::Apply(const AnsiEvent& event) {
  const bool line_end =
      event.kind == AnsiEventKind::kControl && (event.character == '\n' || event.character == '\r');
  // This must look at the flag before the next line clears it. Carriage returns, line feeds and
  // pen changes leave the flag set, so a full line followed by ESC[0m CR LF is still recognised
  // when the line feed arrives.
  if (just_wrapped_ && RunsOn(event)) ++run_ons_;
  if (!line_end && !IsPenChange(event)) just_wrapped_ = false;
  switch (event.kind) {
    case AnsiEventKind::kPrint:
      Draw(event.character);
      break;
    case AnsiEventKind::kControl:
      Control(event);
      break;
    case AnsiEventKind::kCsi:
      ControlSequence(event);
      break;
    case AnsiEventKind::kEscape:
    case AnsiEventKind::kString:
    case AnsiEventKind::kBroken:
    case AnsiEventKind::kCut:
      Skipped(event);
      break;
  }
}

// Escapes are keyed by their own bytes, so different ones are reported separately; strings, broken
// sequences and cut ones share one report per kind.
void AnsiInterpreter::Skipped(const AnsiEvent& event) {
  const std::string shown = ShownSequence(event.bytes);
  switch (event.kind) {
    case AnsiEventKind::kEscape:
      Report(event, "esc " + shown, shown + " is not a sequence pictures use, and was skipped");
      break;
    case AnsiEventKind::kString:
      Report(event, "string",
             shown + " is a string for a terminal (a title, say), not part of a picture, and "
                     "was skipped");
      break;
    case AnsiEventKind::kBroken:
      Report(event, "broken",
             shown + " is broken off by the byte " +
                 ShownSequence(std::string(1, static_cast<char>(event.character))) +
                 ", and was skipped");
      break;
    default:
      Report(event, "cut",
             event.bytes.size() <= 1
                 ? "ESC at the end of the file is cut off, and was skipped"
                 : shown + " is cut off by the end of the file, and was skipped");
      break;
  }
}

void AnsiInterpreter::Control(const AnsiEvent& event) {
  switch (event.character) {
    case '\r':
      column_ = 0;
      // Under the deferred rule this makes CR LF after a full line go down one row, not two.
      pending_wrap_ = false;
      break;
    case '\n':
      // Draw has already moved to the next row, and the line feed moves once more: a full row 0
      // puts the cursor on row 1, then on row 2, leaving row 1 empty. The break is counted as part
      // of the line it ends, so event.line is the full line's number.
      if (just_wrapped_ && wrap_rows_++ == 0) first_wrap_line_ = event.line;
      just_wrapped_ = false;
      column_ = 0;
      pending_wrap_ = false;
      MoveRow(1);
      break;
    case '\t':
      Tab();
      break;
    default:  // backspace
      column_ = std::max(0, column_ - 1);
      pending_wrap_ = false;
      break;
  }
}

void AnsiInterpreter::Tab() {
  WrapIfPending();
  // The next stop is strictly to the right: column 5 goes to 8, and 8 goes to 16. At width 80,
  // column 72 gives 80 and so moves to the start of the next row. No cells are written on the way.
  const int next = (column_ / kTabStop + 1) * kTabStop;
  if (next >= canvas_.width()) {
    column_ = 0;
    MoveRow(1);
  } else {
    column_ = next;
  }
}

uint8_t AnsiInterpreter::PenAttribute() {
  // The colour that ends up behind the character: the foreground's when
  // reversed. Its intensity is bit 7, as a blink is.
  const uint8_t behind = pen_.reverse ? pen_.foreground : pen_.background;
  // The colour's own intensity bit is tested, not the finished attribute, so a plain blink does
  // not count as a bright background although it sets the same bit 7.
  if ((behind & 0x08) != 0) bright_background_drawn_ = true;
  return pen_.Attribute();
}

void AnsiInterpreter::WrapIfPending() {
  if (!pending_wrap_) return;
  pending_wrap_ = false;
  column_ = 0;
  MoveRow(1);
}

void AnsiInterpreter::Draw(uint8_t character) {
  WrapIfPending();
  canvas_.Put(row_, column_, character, PenAttribute());
  if (column_ + 1 < canvas_.width()) {
    ++column_;
    return;
  }
  // The cursor stays on the last column while wrapping is off.
  if (!wrap_on_) return;  // the next character overwrites the last column
  if (wrap_ == WrapRule::kDeferred) {
    pending_wrap_ = true;
    return;
  }
  column_ = 0;
  MoveRow(1);
  // Apply clears this flag before it calls Draw, so setting it here lets it last until the next
  // event.
  just_wrapped_ = true;
}

// Stops at the top row but has no lower bound; a row too far down is refused when something is
// drawn there, by Reach.
void AnsiInterpreter::MoveRow(int64_t rows) { row_ = std::max<int64_t>(0, row_ + rows); }

void AnsiInterpreter::MoveColumn(int64_t columns) {
  column_ = static_cast<int>(
      std::clamp<int64_t>(int64_t{column_} + columns, 0, canvas_.width() - 1));
}

// Parameters are left out of the key, so the same sequence with other numbers shares one report.
// Private modes keep their first number, since it names the mode: ESC[?12h is keyed as "?12h".
void AnsiInterpreter::Unsupported(const AnsiEvent& event, int first) {
  std::string key = std::string(1, static_cast<char>(event.final_byte)) + event.intermediates;
  if (event.prefix != 0) key = static_cast<char>(event.prefix) + std::to_string(first) + key;
  Report(event, "csi " + key,
         ShownSequence(event.bytes) + " is not a sequence pictures use, and was skipped");
}

void AnsiInterpreter::ControlSequence(const AnsiEvent& event) {
  const std::vector<AnsiParameter>& parameters = event.parameters;
  const int first = Param(parameters, 0, 0);
  // An intermediate byte or another prefix makes a different sequence of the same final byte.
  // Without this test ESC[>4;1m would reach the colour codes and change the pen.
  if (!event.intermediates.empty() || (event.prefix != 0 && event.prefix != '?')) {
    Unsupported(event, first);
    return;
  }
  if (event.prefix == '?') {
    // This returns before the waiting wrap is cleared, so hiding the cursor with ESC[?25l after a
    // full line does not lose the wrap.
    PrivateMode(event, first);
    return;
  }
  // A cursor move or an erase ends a wrap that waits; a colour code does
  // not, as in terminals: the next character still starts the next line.
  if (!IsPenChange(event)) pending_wrap_ = false;
  switch (event.final_byte) {
    case 'A': MoveRow(-int64_t{Count(parameters)}); break;
    case 'B': MoveRow(Count(parameters)); break;
    case 'C': MoveColumn(Count(parameters)); break;
    case 'D': MoveColumn(-int64_t{Count(parameters)}); break;
    case 'H':
    case 'f':
      // Positions count from 1, and missing or 0 means 1: ESC[5;10H gives row 4, column 9. The
      // column is held within the width; the row is not limited below.
      row_ = 0;
      MoveRow(std::max(1, Param(parameters, 0, 1)) - 1);
      column_ = std::clamp(Param(parameters, 1, 1), 1, canvas_.width()) - 1;
      break;
    // Saves the position without the pen. A restore with nothing saved goes to the top left.
    case 's': saved_row_ = row_, saved_column_ = column_; break;
    case 'u': row_ = saved_row_, column_ = saved_column_; break;
    case 'J': EraseInScreen(event, first); break;
    case 'K': EraseInLine(event, first); break;
    case 'm': SelectGraphicRendition(event); break;
    case 't': TrueColour(event, first); break;
    default: Unsupported(event, first); break;
  }
}

void AnsiInterpreter::PrivateMode(const AnsiEvent& event, int first) {
  const bool set = event.final_byte == 'h';
  if (event.final_byte != 'h' && event.final_byte != 'l') {
    Unsupported(event, first);
  } else if (first == 33) {
    ice_requested_ = set;  // bright backgrounds on or off, as some art asks
  } else if (first == 7) {
    wrap_on_ = set;
    // A wrap still waiting is dropped, so the next character overwrites the last column.
    if (!set) pending_wrap_ = false;
  } else if (first != 25) {  // 25: the cursor shown or hidden; a picture has none
    Unsupported(event, first);
  }
}

void AnsiInterpreter::EraseInScreen(const AnsiEvent& event, int mode) {
  const uint8_t attribute = PenAttribute();
  switch (mode) {
    case 0:
      canvas_.Erase(row_, column_, kScreenColumns - 1, attribute);
      for (int64_t row = row_ + 1; row < canvas_.rows(); ++row) {
        canvas_.Erase(row, 0, kScreenColumns - 1, attribute);
      }
      break;
    case 1:
      // The cursor may stand below the last existing row, so the loop stops at whichever comes
      // first.
      for (int64_t row = 0; row < std::min<int64_t>(row_, canvas_.rows()); ++row) {
        canvas_.Erase(row, 0, kScreenColumns - 1, attribute);
      }
      canvas_.Erase(row_, 0, column_, attribute);
      break;
    case 2:
      // Unlike modes 0 and 1, this ignores the pen's colours and also sends the cursor home.
      canvas_.Clear();
      row_ = 0, column_ = 0;
      break;
    default:
      Report(event, "J" + std::to_string(mode),
             ShownSequence(event.bytes) + " is not a sequence pictures use, and was skipped");
      break;
  }
}

void AnsiInterpreter::EraseInLine(const AnsiEvent& event, int mode) {
  if (mode < 0 || mode > 2) {
    Report(event, "K" + std::to_string(mode),
           ShownSequence(event.bytes) + " is not a sequence pictures use, and was skipped");
    return;
  }
  int from = column_;
  int to = canvas_.width() - 1;
  if (mode == 1) from = 0, to = column_;
  if (mode == 2) from = 0;
  // Uses Put rather than Erase, so the row is created if nothing was drawn there yet: after
  // ESC[44m, ESC[K on a new row leaves a coloured bar from the cursor to the end.
  for (int column = from; column <= to; ++column) {
    canvas_.Put(row_, column, kBlankChar, PenAttribute());
  }
}

// ESC[0;R;G;Bt sets the background, ESC[1;R;G;Bt the foreground, to a
// 24-bit colour: the nearest text colour, as 38;2 and 48;2 give it.
void AnsiInterpreter::TrueColour(const AnsiEvent& event, int first) {
  if (event.parameters.size() != 4 || (first != 0 && first != 1)) {
    Unsupported(event, first);
    return;
  }
  auto component = [&](size_t k) {
    return static_cast<uint8_t>(std::clamp(Param(event.parameters, k, 0), 0, 255));
  };
  const uint8_t colour = NearestTextColour({component(1), component(2), component(3)});
  // Shares its counter and first line with the colours mapped in SelectGraphicRendition, so both
  // end in one warning.
  if (colours_mapped_++ == 0) first_colour_line_ = event.line;
  (first == 1 ? pen_.foreground : pen_.background) = colour;
}

void AnsiInterpreter::SelectGraphicRendition(const AnsiEvent& event) {
  const std::vector<AnsiParameter>& parameters = event.parameters;
  const std::string shown = ShownSequence(event.bytes);
  for (size_t i = 0; i < parameters.size(); ++i) {
    // ESC[m arrives as one empty parameter, which reads as 0 and so resets the pen.
    const int code = parameters[i][0] < 0 ? 0 : parameters[i][0];
    if (code == 0) {
      pen_ = AnsiPen{};
    } else if (code == 1) {
      pen_.bold = true;
    } else if (code == 5 || code == 6) {
      pen_.blink = true;
    } else if (code == 7) {
      pen_.reverse = true;
    } else if (code == 21 || code == 22) {
      pen_.bold = false;
    } else if (code == 25) {
      pen_.blink = false;
    } else if (code == 27) {
      pen_.reverse = false;
    } else if (code >= 30 && code <= 37) {
      // Replaces the whole colour, including an intensity bit left by 90-97. Bold is a separate
      // flag and survives, so 1 followed by 31 is still bright.
      pen_.foreground = kAnsiToPc[code - 30];
    } else if (code == 38 || code == 48) {
      const ExtendedColour extended = ReadExtendedColour(parameters, i);
      // Steps over the colour's own parameters even when it turns out unusable, so that later
      // codes in the sequence still apply.
      i += extended.used;
      if (!extended.colour) {
        Report(event, "sgr " + std::to_string(code),
               shown + " gives a colour in a form pictures do not use, and was skipped");
        continue;
      }
      if (extended.mapped && colours_mapped_++ == 0) first_colour_line_ = event.line;
      // A bright colour keeps its intensity bit: in the foreground as
      // bold, in the background as bit 7, as 90-97 and 100-107 do.
      (code == 38 ? pen_.foreground : pen_.background) = *extended.colour;
    } else if (code == 39) {
      pen_.foreground = 7;
    } else if (code >= 40 && code <= 47) {
      pen_.background = kAnsiToPc[code - 40];
    } else if (code == 49) {
      pen_.background = 0;
    } else if (code >= 90 && code <= 97) {
      // The brightness is stored in the colour itself, so code 22, which clears bold, does not
      // remove it.
      pen_.foreground = static_cast<uint8_t>(kAnsiToPc[code - 90] | 0x08);
    } else if (code >= 100 && code <= 107) {
      pen_.background = static_cast<uint8_t>(kAnsiToPc[code - 100] | 0x08);
    } else {
      Report(event, "sgr " + std::to_string(code),
             "SGR " + std::to_string(code) + " (in " + shown + ") has no cell attribute, and " +
                 "was skipped");
    }
  }
}

}  // namespace cellshow
