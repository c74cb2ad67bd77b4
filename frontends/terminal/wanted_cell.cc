/*
 * Turns a PC character and attribute into the look a terminal cell must have, and tests whether a
 * cell or a pen already gives it. ResolveFramePalette supplies the 16 colours; WantedFrom then
 * runs Resolve for the exact look and Want for the parts that may be ignored. Satisfies and
 * PenShows honour those flags, so a flag set wrongly here leaves a visible difference undrawn or
 * sends needless output.
 */
#include "frontends/terminal/wanted_cell.h"

#include "platform/cp437.h"

namespace cellshow::terminal {
namespace {

constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kFullBlock = 0xDB;

ShownCell Resolve(uint8_t character, uint8_t attribute, bool bright_background,
                  const FramePalette& palette) {
  ShownCell cell;
  cell.glyph = character == 0x00 || character == 0xFF ? kBlank : character;
  cell.fg = palette[attribute & 0x0F];
  // Attribute 9Eh has foreground 14 either way: with bright backgrounds its background is 9 and it
  // is steady, otherwise its background is 1 and it blinks.
  if (bright_background) {
    cell.bg = palette[attribute >> 4];
  } else {
    cell.bg = palette[(attribute >> 4) & 0x07];
    cell.blink = (attribute & 0x80) != 0;
  }
  return cell;
}

WantedCell Want(const ShownCell& look) {
  WantedCell want;
  want.look = look;
  if (look.glyph == kBlank) {
    // A blank shows no foreground, and on the PC no blink either; but it is
    // written with blink off, since rxvt-unicode shows SGR 5 as a brighter
    // background, a grey box after every blinking character.
    want.fg_matters = false;
    want.look.blink = false;
  } else if (look.glyph == kFullBlock) {
    // A blinking block shows its background while it is off; as a glyph, a
    // steady one shows it where the terminal's block leaves gaps.
    want.solid_block = !look.blink;
  }
  return want;
}

}  // namespace

// On the terminal-palette path the result does not depend on the DAC, since there the terminal's
// palette entries carry the DAC colours; in the other modes a DAC change alters the palette
// returned here.
FramePalette ResolveFramePalette(const VirtualPc& pc, ColourMode mode) {
  FramePalette palette{};
  for (int colour = 0; colour < 16; ++colour) {
    palette[static_cast<size_t>(colour)] =
        mode == ColourMode::kTerminalPalette
            ? TerminalPaletteColour(colour)
            : ResolveColour(TextColourRgb(pc.Dac(), colour), mode);
  }
  return palette;
}

WantedCell WantedFrom(uint8_t character, uint8_t attribute, bool bright_background,
                      const FramePalette& palette) {
  return Want(Resolve(character, attribute, bright_background, palette));
}

// Skips Want, so a blank keeps its blink bit here, unlike in WantedFrom.
ShownCell ResolveCell(const VirtualPc& pc, int column, int row, ColourMode mode) {
  return Resolve(pc.CharAt(column, row), pc.AttrAt(column, row), pc.BrightBackground(),
                 ResolveFramePalette(pc, mode));
}

int LowestShownRow(const PcState& state) {
  for (int row = kScreenRows; row >= 1; --row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const uint8_t character = state.CharAt(column, row);
      if (character != 0x00 && character != kBlank && character != 0xFF) return row;
      const uint8_t attribute = state.AttrAt(column, row);
      // A blank with attribute 80h has background 8 with bright backgrounds but 0 in blink mode,
      // so the mode can decide whether the row counts.
      const int background = state.bright_background ? attribute >> 4 : (attribute >> 4) & 0x07;
      if (TextColourRgb(state.dac, background) != Rgb{}) return row;
    }
  }
  return 0;
}

WantedCell UnderCursor(const WantedCell& want) {
  WantedCell under = want;
  under.look.underline = true;
  under.fg_matters = true;
  // A blank on the block's own colour would hide an underline of that same colour, so the glyph
  // form is required.
  under.solid_block = false;
  return under;
}

WantedCell SolidBlockAsBlank(const WantedCell& want) {
  WantedCell blank;
  // Both colours are the block's, but only the background has to match, so the pen's foreground
  // need not change.
  blank.look = ShownCell{kBlank, want.look.fg, want.look.fg, false};
  blank.fg_matters = false;
  return blank;
}

std::string_view GlyphUtf8(const WantedCell& want) {
  return Cp437GlyphUtf8(want.look.glyph, Cp437Blanks::kSpaces);
}

bool Satisfies(const ShownCell& shown, const WantedCell& want) {
  // Accepts the blank form of a solid block; the glyph form goes through the ordinary comparison
  // below.
  if (want.solid_block && shown.glyph == kBlank && shown.bg == want.look.fg && !shown.underline) {
    return true;
  }
  return shown.glyph == want.look.glyph && (!want.fg_matters || shown.fg == want.look.fg) &&
         (!want.bg_matters || shown.bg == want.look.bg) &&
         shown.blink == want.look.blink && shown.underline == want.look.underline;
}

// While the pen's attributes are unknown its fields prove nothing, so the answer is false whatever
// they hold.
bool PenShows(const Pen& pen, const WantedCell& want) {
  return pen.attributes_known && (!want.fg_matters || pen.fg == want.look.fg) &&
         (!want.bg_matters || pen.bg == want.look.bg) &&
         pen.blink == want.look.blink && pen.underline == want.look.underline;
}

}  // namespace cellshow::terminal
