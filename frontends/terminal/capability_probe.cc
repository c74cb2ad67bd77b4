#include "frontends/terminal/capability_probe.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"

namespace cellshow::terminal {
namespace {

// The 24-bit colour set before DECRQSS, chosen so that no palette entry
// has it and a terminal that rounds to its palette reports something else.
// A 1 x 1 image of 24-bit pixels, only queried (a=q): the terminal keeps
// nothing and answers with the image number.
constexpr std::string_view kKittyGraphicsQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";

constexpr std::string_view kTrueColourProbe = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";

bool IsLinuxConsole(const ProbeEnvironment& environment) {
  return environment.term == "linux" || environment.term.rfind("linux-", 0) == 0;
}

bool SaysTrueColour(const ProbeEnvironment& environment) {
  return environment.colorterm &&
         (*environment.colorterm == "truecolor" || *environment.colorterm == "24bit");
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ';' || text[i] == ':') {
      fields.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

// DECRQSS's answer for SGR: "1$r" then the parameters then "m", written
// with ';' or ':' and with or without the empty colour-space field, e.g.
// "1$r0;38;2;1;2;3m" or "1$r38:2::1:2:3m".
bool ReportsProbeColour(std::string_view body) {
  if (!StartsWith(body, "1$r") || body.empty() || body.back() != 'm') return false;
  const std::vector<std::string_view> fields = Fields(body.substr(3, body.size() - 4));
  auto components_at = [&](size_t k) {
    return k + 2 < fields.size() && fields[k] == "1" && fields[k + 1] == "2" &&
           fields[k + 2] == "3";
  };
  for (size_t i = 0; i + 1 < fields.size(); ++i) {
    if (fields[i] != "38" || fields[i + 1] != "2") continue;
    // The components, or a colour-space field (empty or a number) and them.
    if (components_at(i + 2)) return true;
    if (i + 2 < fields.size() && (fields[i + 2].empty() || AllDigits(fields[i + 2])) &&
        components_at(i + 3)) {
      return true;
    }
  }
  return false;
}

// The parameters of a device-attributes reply: "?64;1;2c" or ">85;95;0c"
// without the marker and the final byte.
std::string_view AttributeParameters(std::string_view body) {
  return body.substr(1, body.size() - 2);
}

// Who the terminal says it is, by its secondary device attributes (see
// KnownToDrawTrueColour).
bool SaysRxvtUnicode(const ProbeAnswers& answers) {
  const auto& secondary = answers.secondary_attributes();
  return secondary && std::string_view(*secondary).substr(0, 3) == "85;";
}

bool SaysMlterm(const ProbeAnswers& answers) {
  const auto& secondary = answers.secondary_attributes();
  return secondary && *secondary == "24;279;0";
}

// Terminals that draw a 24-bit SGR in its own colour but have no way to be
// asked whether they do (no DECRQSS, or one that reports only palette
// entries, and no COLORTERM of their own), told by who they say they are.
// The secondary attributes come from the terminal at the other end of the
// line itself: a multiplexer in between answers with its own.
//   rxvt-unicode  secondary attributes 85 ('U'); 9.30 and later
//   mlterm        secondary attributes 24;279;0 (it reports a 24-bit colour
//                 asked back with DECRQSS as its nearest palette entry,
//                 and draws one that close in that entry's colour)
//   st            no secondary attributes; TERM st or st-*, and the
//                 primary attributes ?6c that st alone sends
bool KnownToDrawTrueColour(const ProbeEnvironment& environment, const ProbeAnswers& answers) {
  if (answers.secondary_attributes()) return SaysRxvtUnicode(answers) || SaysMlterm(answers);
  const bool st_term = environment.term == "st" || StartsWith(environment.term, "st-");
  return st_term && answers.primary_attributes() == "6";
}

// A terminal multiplexer, which takes APC strings as commands of its own.
bool InsideMultiplexer(const ProbeEnvironment& environment) {
  return environment.term.rfind("screen", 0) == 0 || environment.term.rfind("tmux", 0) == 0;
}

// A number of up to 5 digits; none otherwise.
std::optional<int> SmallNumber(std::string_view text) {
  if (!AllDigits(text) || text.size() > 5) return std::nullopt;
  int value = 0;
  for (const char digit : text) value = value * 10 + (digit - '0');
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "rgb:r/g/b", each of 1 to 4 hex digits, as 8-bit components.
std::optional<Rgb> RgbOfReport(std::string_view text) {
  if (!StartsWith(text, "rgb:")) return std::nullopt;
  std::array<uint8_t, 3> components{};
  size_t at = 4;
  for (size_t i = 0; i < components.size(); ++i) {
    const size_t end = std::min(text.find('/', at), text.size());
    const std::string_view digits = text.substr(at, end - at);
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    uint32_t value = 0;
    for (const char c : digits) {
      const int digit = HexDigit(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    const uint32_t top = (1u << (4 * digits.size())) - 1;
    components[i] = static_cast<uint8_t>((value * 255 + top / 2) / top);
    at = end + 1;
    if ((i < 2) != (end < text.size())) return std::nullopt;
  }
  return Rgb{components[0], components[1], components[2]};
}

// Whether the player draws the cursor itself. By default only where the
// terminal's own cursor is black on the PC's black cells and cannot be
// given another colour that is set back at the end: rxvt-unicode and mlterm
// (see DecideCapabilities). Elsewhere the terminal's cursor is seen, in its
// own colour where it reports none, and blinks by itself at no cost in bytes.
bool DrawsCursor(const ProbeEnvironment& environment, const ProbeAnswers& answers) {
  switch (environment.cursor) {
    case CursorChoice::kTerminal:
      return false;
    case CursorChoice::kDrawn:
      return true;
    case CursorChoice::kAuto:
      break;
  }
  return !answers.cursor_colour() && (SaysRxvtUnicode(answers) || SaysMlterm(answers));
}

bool NamesKonsole(std::string_view name) {
  return AsciiLower(name).find("konsole") != std::string::npos;
}

}  // namespace

std::optional<CursorChoice> CursorChoiceNamed(std::string_view name) {
  if (name == "terminal") return CursorChoice::kTerminal;
  if (name == "drawn") return CursorChoice::kDrawn;
  return std::nullopt;
}

// "4;n;colour", a reply to the query for entry n; a terminal may answer a
// query for several entries with their pairs in one reply, "4;n;colour;m;colour".
void ProbeAnswers::NotePaletteColour(std::string_view body) {
  if (!StartsWith(body, "4;")) return;
  // Split at ';' only: a colour holds a ':'.
  std::vector<std::string_view> pairs;
  size_t start = 2;
  for (size_t i = 2; i <= body.size(); ++i) {
    if (i == body.size() || body[i] == ';') {
      pairs.push_back(body.substr(start, i - start));
      start = i + 1;
    }
  }
  for (size_t k = 0; k + 1 < pairs.size(); k += 2) {
    const std::string_view number = pairs[k];
    if (!AllDigits(number) || number.size() > 2) return;
    int entry = 0;
    for (const char digit : number) entry = entry * 10 + (digit - '0');
    if (entry >= kTerminalPaletteEntries) return;
    if (entry == 1) palette_reply_ = true;
    if (entry == kTerminalPaletteEntries - 1) ++last_entry_replies_;
    if (const auto colour = ReportedColour(pairs[k + 1])) {
      reported_palette_[static_cast<size_t>(entry)] = *colour;
    }
  }
}

// DECXCPR's answer: "?row;columnR", or with the page: "?row;column;pageR".
void ProbeAnswers::NoteCursorReport(std::string_view body) {
  const std::vector<std::string_view> fields = Fields(body.substr(1, body.size() - 2));
  if (fields.size() < 2 || fields.size() > 3 || !AllDigits(fields[1]) || fields[1].size() > 3) {
    return;
  }
  int column = 0;
  for (const char digit : fields[1]) column = column * 10 + (digit - '0');
  test_column_ = column;
}

// "?62;4;22c": the attributes after the class; 4 is sixel.
void ProbeAnswers::NoteDeviceAttributes(std::string_view body) {
  const std::vector<std::string_view> fields = Fields(body.substr(1, body.size() - 2));
  for (size_t i = 1; i < fields.size(); ++i) {
    if (fields[i] == "4") sixel_ = true;
  }
}

// "6;height;widtht" (a cell) or "4;height;widtht" (the text area).
void ProbeAnswers::NoteWindowReport(std::string_view body) {
  const std::vector<std::string_view> fields = Fields(body.substr(0, body.size() - 1));
  if (fields.size() != 3) return;
  const auto height = SmallNumber(fields[1]);
  const auto width = SmallNumber(fields[2]);
  if (!height || !width) return;
  if (fields[0] == "6") {
    cell_height_px_ = *height;
    cell_width_px_ = *width;
  } else if (fields[0] == "4") {
    text_area_height_px_ = *height;
    text_area_width_px_ = *width;
  }
}

std::string ProbeQueries(const ProbeEnvironment& environment) {
  if (IsLinuxConsole(environment)) return {};
  std::string out;
  out += "\x1b[?2026$p";     // DECRQM: synchronized output
  // OSC 4: the palette's entries, one query each (some terminals answer
  // only the first entry of a query that asks for several).
  for (int entry = 0; entry < kTerminalPaletteEntries; ++entry) {
    out += "\x1b]4;" + std::to_string(entry) + ";?\x1b\\";
  }
  out += "\x1b]4;14;?;15;?\x1b\\";  // does it read every pair of one sequence?
  // The background's colour, which only the pictures use. A multiplexer
  // answers the device attributes itself but passes this query on to the
  // terminal outside, whose answer then comes after the probe has ended and,
  // when the player is gone by then (a report at once), lands on the
  // shell's line.
  if (!InsideMultiplexer(environment)) out += "\x1b]11;?\x1b\\";
  out += "\x1b]12;?\x1b\\";       // the cursor's colour
  // Where the test character lands; the take-over's clear erases it. On
  // row 2: a terminal that answers with a plain cursor report (st) then
  // sends no Shift+F3 (CSI 1 ; 2 R), which the key decoder would type.
  if (!environment.utf8_locale) out += "\x1b[2H\xc3\xa9\x1b[?6n";
  if (!InsideMultiplexer(environment)) out += kKittyGraphicsQuery;
  out += "\x1b[16t\x1b[14t";  // a cell's size and the text area's, in pixels
  out += "\x1b[>0q";          // XTVERSION
  out += "\x1b[?u";           // keyboard protocol flags
  if (!SaysTrueColour(environment)) out += kTrueColourProbe;
  // Secondary device attributes, next to last: a terminal that answers
  // them as it answers DA1 ends the wait only after the other replies.
  out += "\x1b[>c";
  out += "\x1b[c";  // DA1, answered by every terminal, last
  return out;
}

void ProbeAnswers::Note(const TerminalReply& reply) {
  const std::string_view body = reply.body;
  switch (reply.kind) {
    case TerminalReply::Kind::kCsi:
      if (StartsWith(body, "?") && body.size() > 1 && body.back() == 'c') {
        if (!device_attributes_) primary_attributes_ = AttributeParameters(body);
        device_attributes_ = true;
        NoteDeviceAttributes(body);
      } else if (StartsWith(body, ">") && body.size() > 1 && body.back() == 'c') {
        if (!device_attributes_) secondary_attributes_ = AttributeParameters(body);
      } else if (!body.empty() && body.back() == 't') {
        NoteWindowReport(body);
      } else if (StartsWith(body, "?2026;") && body.size() == 9 &&
                 body.substr(body.size() - 2) == "$y") {
        synchronized_output_ = body[6] == '1' || body[6] == '2';
      } else if (StartsWith(body, "?") && body.back() == 'R') {
        NoteCursorReport(body);
      } else if (StartsWith(body, "?") && body.back() == 'u' &&
                 AllDigits(body.substr(1, body.size() - 2))) {
        kitty_keyboard_ = true;
      }
      break;
    case TerminalReply::Kind::kOsc:
      if (device_attributes_) break;
      NotePaletteColour(body);
      if (StartsWith(body, "12;")) cursor_colour_ = ReportedColour(body.substr(3));
      if (StartsWith(body, "11;")) default_background_ = RgbOfReport(body.substr(3));
      break;
    case TerminalReply::Kind::kApc:
      if (StartsWith(body, "Gi=31;")) kitty_graphics_ = body.substr(6) == "OK";
      break;
    case TerminalReply::Kind::kDcs:
      if (StartsWith(body, ">|")) {
        draws_without_palette_ = draws_without_palette_ || NamesKonsole(body.substr(2));
      } else if (ReportsProbeColour(body)) {
        keeps_true_colour_ = true;
      }
      break;
  }
}

TerminalCapabilities DecideCapabilities(const ProbeEnvironment& environment,
                                        const ProbeAnswers& answers) {
  TerminalCapabilities caps;
  caps.mouse = environment.mouse;
  const bool true_colour = SaysTrueColour(environment) || answers.keeps_true_colour() ||
                           KnownToDrawTrueColour(environment, answers);
  caps.direct_colour_mode = true_colour ? ColourMode::kTrueColour : ColourMode::kPalette256;
  caps.colour_mode = caps.direct_colour_mode;
  caps.drawn_cursor = DrawsCursor(environment, answers);
  if (IsLinuxConsole(environment)) {
    caps.colour_mode = ColourMode::kTerminalPalette;
    caps.palette = PaletteControl::kLinuxConsole;
    caps.cursor_shape = false;
    return caps;
  }
  if (answers.palette_reply() && !answers.draws_without_palette()) {
    caps.colour_mode = ColourMode::kTerminalPalette;
    caps.palette =
        answers.reads_palette_pairs() ? PaletteControl::kOsc4Joined : PaletteControl::kOsc4;
    caps.reported_palette = answers.reported_palette();
  } else if (!true_colour && environment.terminfo_colours && *environment.terminfo_colours < 256) {
    caps.colour_mode = ColourMode::kTerminalPalette;
    caps.direct_colour_mode = ColourMode::kTerminalPalette;
  }
  // Only a colour that can be given back is changed. rxvt-unicode takes
  // OSC 12 but reports no colour (with a cursor colour of its own or
  // without), knows no reset (OSC 112, which it ends by printing its "\"
  // when it comes with ST) and keeps the colour through a full reset, so
  // there it is left alone; mlterm takes no OSC 12 (its own OSC 5379 sets
  // the colour, but reading it back needs a secret), and its cursor too is
  // black on black cells: in both the player draws the cursor instead. A
  // cursor the player draws needs no colour of the terminal's.
  if (answers.cursor_colour() && !caps.drawn_cursor) {
    caps.cursor_colour = true;
    caps.reported_cursor_colour = *answers.cursor_colour();
  }
  caps.utf8 = !answers.shows_bytes_as_characters();
  caps.synchronized_output = answers.synchronized_output();
  caps.kitty_keyboard = answers.kitty_keyboard();
  caps.sixel = answers.sixel();
  caps.kitty_graphics = answers.kitty_graphics();
  caps.cell_width_px = answers.cell_width_px();
  caps.cell_height_px = answers.cell_height_px();
  caps.text_area_width_px = answers.text_area_width_px();
  caps.text_area_height_px = answers.text_area_height_px();
  caps.default_background = answers.default_background();
  return caps;
}

}  // namespace cellshow::terminal
