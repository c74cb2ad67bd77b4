/*
 * Turns the DAC's text colours into terminal palette sequences, and builds the sequences that undo
 * them. AppendPaletteChanges compares the colour each entry should have with the caller's
 * TerminalPaletteState and appends only the differences, in the form PaletteControl selects. On
 * the way back, ReportedColour vets the terminal's own answers, and PaletteRestoreSequence replays
 * those it is given. The code only builds strings; sending them is the caller's work.
 */
#include "frontends/terminal/terminal_palette.h"

namespace cellshow::terminal {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// Pairs in one joined OSC 4: alacritty reads no more than 16 parameters of
// an OSC (the 4 and the entries and colours), and drops the sequence that
// has more.
constexpr int kMostPairsPerSequence = 7;

void AppendHexByte(std::string& out, uint8_t value) {
  out += kHexDigits[value >> 4];
  out += kHexDigits[value & 0x0F];
}

// "n;rgb:rr/gg/bb", one pair of OSC 4.
void AppendOsc4Pair(std::string& out, int entry, const Rgb& rgb) {
  out += std::to_string(entry);
  out += ';';
  AppendOscColour(out, rgb);
}

// `pairs`: the entries of this change that have gone out before it.
void AppendEntry(std::string& out, PaletteControl control, int entry, const Rgb& rgb,
                 int pairs) {
  switch (control) {
    case PaletteControl::kLinuxConsole:
      out += "\x1b]P";
      // The console form has room for a single hex digit here, so entry must stay within 0 to 15.
      out += kHexDigits[entry];
      AppendHexByte(out, rgb.red);
      AppendHexByte(out, rgb.green);
      AppendHexByte(out, rgb.blue);
      break;
    case PaletteControl::kOsc4:
      out += "\x1b]4;";
      AppendOsc4Pair(out, entry, rgb);
      out += "\x1b\\";
      break;
    // Opens a sequence for the first pair and leaves it open for the caller to end. With 9
    // changes, pairs 0 to 6 share one sequence (15 parameters with the 4), and pair 7 closes it
    // and opens a second.
    case PaletteControl::kOsc4Joined:
      if (pairs == 0) {
        out += "\x1b]4;";
      } else if (pairs % kMostPairsPerSequence == 0) {
        out += "\x1b\\\x1b]4;";
      } else {
        out += ';';
      }
      AppendOsc4Pair(out, entry, rgb);
      break;
    case PaletteControl::kNone: break;
  }
}

}  // namespace

void AppendOscColour(std::string& out, const Rgb& rgb) {
  out += "rgb:";
  AppendHexByte(out, rgb.red);
  out += '/';
  AppendHexByte(out, rgb.green);
  out += '/';
  AppendHexByte(out, rgb.blue);
}

bool SetByOsc4(PaletteControl control) {
  return control == PaletteControl::kOsc4 || control == PaletteControl::kOsc4Joined;
}

Rgb WantedPaletteEntry(const DacPalette& dac, int ansi_colour) {
  // The mapping swaps bits 0 and 2, so it is its own inverse.
  return TextColourRgb(dac, AnsiColourOfTextColour(ansi_colour));
}

// State is updated as the bytes are appended, so `out` has to reach the terminal: a dropped string
// leaves entries marked as set, and later calls skip them.
void AppendPaletteChanges(std::string& out, const DacPalette& dac, PaletteControl control,
                          TerminalPaletteState& state) {
  if (control == PaletteControl::kNone) return;
  int pairs = 0;
  for (int entry = 0; entry < kTerminalPaletteEntries; ++entry) {
    const Rgb want = WantedPaletteEntry(dac, entry);
    const auto slot = static_cast<size_t>(entry);
    if (state.known[slot] && state.entries[slot] == want) continue;
    AppendEntry(out, control, entry, want, pairs);
    ++pairs;
    state.entries[slot] = want;
    state.known[slot] = true;
  }
  // Ends the sequence AppendEntry left open; with no changes none was opened, so nothing is added.
  if (control == PaletteControl::kOsc4Joined && pairs > 0) out += "\x1b\\";
}

// Takes three fields of one to four hex digits: "rgb:ffff/0/80" passes, "rgb:ff/ff" and any
// trailing byte fail. What is returned can therefore hold no control byte when it is later written
// back.
std::optional<std::string> ReportedColour(std::string_view reply) {
  constexpr std::string_view kPrefix = "rgb:";
  if (reply.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string colour(kPrefix);
  int fields = 0;
  size_t digits = 0;
  for (const char c : reply.substr(kPrefix.size())) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (hex && digits < 4) {
      ++digits;
    } else if (c == '/' && digits > 0 && fields < 2) {
      ++fields;
      digits = 0;
    } else {
      return std::nullopt;
    }
    colour += c;
  }
  if (fields != 2 || digits == 0) return std::nullopt;
  return colour;
}

std::string PaletteRestoreSequence(PaletteControl control, const ReportedPalette& reported) {
  std::string out;
  switch (control) {
    case PaletteControl::kOsc4:
    case PaletteControl::kOsc4Joined:
      for (int entry = 0; entry < kTerminalPaletteEntries; ++entry) {
        const std::string& colour = reported[static_cast<size_t>(entry)];
        // An entry with no reported colour is reset to the terminal's default by OSC 104 instead.
        out += colour.empty() ? "\x1b]104;" : "\x1b]4;";
        out += std::to_string(entry);
        if (!colour.empty()) {
          out += ';';
          out += colour;
        }
        out += "\x1b\\";
      }
      break;
    case PaletteControl::kLinuxConsole: out = "\x1b]R"; break;
    case PaletteControl::kNone: break;
  }
  return out;
}

}  // namespace cellshow::terminal
