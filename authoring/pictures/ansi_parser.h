#pragma once
// The first half of reading ANSI art: its bytes cut into what they say,
// without drawing anything. Characters to print (code page 437 bytes, or
// UTF-8 brought to them), the control bytes that move the cursor, control
// sequences with their parameters, and the pieces that are none of these
// (an escape of two bytes, a string such as a terminal title, a sequence
// broken off or cut by the end of the file) each come out as one event.
// What the events do to the cells is the interpreter's
// (authoring/pictures/ansi_interpreter.h), so each half is tested alone.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/pictures/approximate_glyph.h"
#include "authoring/pictures/picture.h"

namespace cellshow {

// One parameter of a control sequence with its sub-parameters ("38:5:208"
// is one parameter of three parts); -1 stands for a part not given.
using AnsiParameter = std::vector<int>;

enum class AnsiEventKind {
  kPrint,    // `character`: one code page 437 byte to draw
  kControl,  // `character`: CR, LF, backspace or tab
  kCsi,      // ESC [ with `prefix`, `parameters`, `intermediates`, `final_byte`
  kEscape,   // ESC and one byte that starts no sequence art uses (or ESC alone)
  kString,   // ESC ], ESC P, ESC X, ESC ^ or ESC _ up to its end: not drawn
  kBroken,   // ESC [ ... broken off by `character`, which comes next as it stands
  kCut,      // a sequence or string the end of the file cuts off
};

struct AnsiEvent {
  AnsiEventKind kind = AnsiEventKind::kPrint;
  size_t offset = 0;       // of its first byte
  int line = 1;            // the file's line that byte is on
  std::string_view bytes;  // all of its bytes, for messages
  uint8_t character = 0;
  uint8_t prefix = 0;  // "?", "<", "=" or ">" right after ESC [, or 0
  std::vector<AnsiParameter> parameters;
  std::string intermediates;
  uint8_t final_byte = 0;

  bool operator==(const AnsiEvent&) const = default;
};

// Limits that keep a hostile sequence small: parameters (and parts of one)
// past these are dropped, and a number stops growing at kAnsiParameterLimit.
inline constexpr int kAnsiMaxParameters = 16;
inline constexpr int kAnsiParameterLimit = 1'000'000;

class AnsiParser {
 public:
  // `data` must outlive the parser and its events. With `approximate`, a
  // character code page 437 lacks is printed as the nearest glyph it has,
  // where there is one (approximate_glyph.h).
  AnsiParser(std::span<const uint8_t> data, TextEncoding encoding, bool approximate = false);

  // The next event, or false at the end of the data. Throws ToolError, with
  // the line and column, for UTF-8 that is broken or names a character code
  // page 437 lacks (and has no stand-in for, with `approximate`).
  bool Next(AnsiEvent& event);

  // After Next threw for a character code page 437 lacks: that character.
  char32_t unmapped() const { return unmapped_; }
  // The characters drawn as their stand-ins so far.
  const ApproximationCount& approximated() const { return approximated_; }

 private:
  int LineAt(size_t offset);
  std::string Where(size_t offset);
  void Begin(AnsiEvent& event, AnsiEventKind kind, size_t start);
  void End(AnsiEvent& event);
  void Escape(AnsiEvent& event, size_t start);
  void ControlSequence(AnsiEvent& event, size_t start);
  void String(AnsiEvent& event, size_t start);
  uint8_t Utf8Character(size_t start);

  std::span<const uint8_t> data_;
  TextEncoding encoding_;
  bool approximate_;
  ApproximationCount approximated_;
  size_t at_ = 0;
  size_t line_counted_to_ = 0;
  int line_ = 1;
  char32_t unmapped_ = 0;
};

// The bytes of a sequence as a person can read them: ESC as "ESC", other
// controls and bytes past 7Eh in hex, cut at a readable length.
std::string ShownSequence(std::string_view bytes);

}  // namespace cellshow
