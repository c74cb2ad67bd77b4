#include "frontends/terminal/capability_probe.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace cellshow::terminal {
namespace {

// The 24-bit colour set before DECRQSS, chosen so that no palette entry
// has it and a terminal that rounds to its palette reports something else.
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

bool NamesKonsole(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("konsole") != std::string::npos;
}

}  // namespace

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
  out += "\x1b]12;?\x1b\\";       // the cursor's colour
  // Where the test character lands; the take-over's clear erases it. On
  // row 2: a terminal that answers with a plain cursor report (st) then
  // sends no Shift+F3 (CSI 1 ; 2 R), which the key decoder would type.
  if (!environment.utf8_locale) out += "\x1b[2H\xc3\xa9\x1b[?6n";
  out += "\x1b[>0q";          // XTVERSION
  out += "\x1b[?u";           // keyboard protocol flags
  if (!SaysTrueColour(environment)) out += kTrueColourProbe;
  out += "\x1b[c";  // DA1, answered by every terminal, last
  return out;
}

void ProbeAnswers::Note(const TerminalReply& reply) {
  const std::string_view body = reply.body;
  switch (reply.kind) {
    case TerminalReply::Kind::kCsi:
      if (StartsWith(body, "?") && body.size() > 1 && body.back() == 'c') {
        device_attributes_ = true;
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
  const bool true_colour = SaysTrueColour(environment) || answers.keeps_true_colour();
  caps.direct_colour_mode = true_colour ? ColourMode::kTrueColour : ColourMode::kPalette256;
  caps.colour_mode = caps.direct_colour_mode;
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
  // Only a colour that can be given back is changed: rxvt-unicode without a
  // cursor colour of its own reports none and has no reset.
  if (answers.cursor_colour()) {
    caps.cursor_colour = true;
    caps.reported_cursor_colour = *answers.cursor_colour();
  }
  caps.utf8 = !answers.shows_bytes_as_characters();
  caps.synchronized_output = answers.synchronized_output();
  caps.kitty_keyboard = answers.kitty_keyboard();
  return caps;
}

}  // namespace cellshow::terminal
