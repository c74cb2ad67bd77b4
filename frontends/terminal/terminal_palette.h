#pragma once
// The terminal's 16 palette colours as the player sets them: on the palette
// path each entry holds the DAC value of the text colour drawn with it, and
// a DAC change (a fade step) sends only the entries whose values changed:
// up to 7 in one OSC 4 on terminals that take several entries in one (a
// terminal that works through each sequence on its own falls behind a fade
// sent as 16), one OSC 4 each on the others, ESC ] P each on the Linux
// console. At the end the terminal's own palette comes back, entry by entry:
// set to the colour the terminal reported for it at start-up (rxvt-unicode
// ignores every reset), or reset on its own with OSC 104 ; n (st and mlterm
// ignore OSC 104 without a parameter, and st reads one entry per sequence);
// ESC ] R on the Linux console.

#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <string_view>

#include "frontends/terminal/colour.h"
#include "platform/virtual_pc.h"

namespace cellshow::terminal {

enum class PaletteControl {
  kNone,          // the palette is not touched
  kOsc4,          // ESC ] 4 ; n ; rgb:rr/gg/bb ST, reset by ESC ] 104 ; n ST
  kOsc4Joined,    // the same, up to 7 entries of a change in one sequence:
                  // ESC ] 4 ; n ; rgb:rr/gg/bb ; m ; rgb:rr/gg/bb ... ST
  kLinuxConsole,  // ESC ] P n rrggbb, reset by ESC ] R
};

inline constexpr int kTerminalPaletteEntries = 16;

// Set with OSC 4, one entry a sequence or several.
bool SetByOsc4(PaletteControl control);

// "rgb:rr/gg/bb": a colour as the OSC colour controls (4, 12) take it.
void AppendOscColour(std::string& out, const Rgb& rgb);

// The terminal's own colours as it reported them to OSC 4 queries at
// start-up, in its own words ("rgb:cdcd/0000/0000"); empty where it gave
// none.
using ReportedPalette = std::array<std::string, kTerminalPaletteEntries>;

// The colour of an OSC 4 reply ("4;n;" and this) when it is one that can be
// sent back as it stands: "rgb:" and three fields of 1 to 4 hex digits.
// Anything else is never sent back.
std::optional<std::string> ReportedColour(std::string_view reply);

// What the terminal's entries 0-15 hold, as far as the player set them.
struct TerminalPaletteState {
  std::array<Rgb, kTerminalPaletteEntries> entries{};
  std::bitset<kTerminalPaletteEntries> known;
};

// The value entry `ansi_colour` (0-15) must hold for the DAC: that of the
// text colour drawn with it.
Rgb WantedPaletteEntry(const DacPalette& dac, int ansi_colour);

// Appends one setting sequence for every entry that differs from what
// `state` says the terminal holds, and updates `state`. Nothing for kNone.
void AppendPaletteChanges(std::string& out, const DacPalette& dac, PaletteControl control,
                          TerminalPaletteState& state);

// The sequence that gives the terminal its own palette back; empty for kNone.
std::string PaletteRestoreSequence(PaletteControl control, const ReportedPalette& reported);

}  // namespace cellshow::terminal
