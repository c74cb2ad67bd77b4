/*
 * Brings the terminal up to date by appending escape sequences and glyphs for the cells that
 * differ from what it is recorded as showing. RenderFrame resolves the palette once, walks the
 * screen row by row and passes differing cells to DrawCell, which moves the cursor and changes the
 * pen only where it must; PlaceCursor comes last. ShownScreen is updated as the bytes are
 * appended, not when they are written, so the caller has to send each returned string whole and in
 * order.
 */
#include "platform/terminal/renderer.h"

#include "platform/terminal/control_sequences.h"
#include "platform/terminal/cp437.h"

namespace cellshow::terminal {
namespace {

// The 16 text colours of one frame, resolved once.
using FramePalette = std::array<ShownColour, 16>;

FramePalette ResolvePalette(const VirtualPc& pc, ColourMode mode) {
  FramePalette palette{};
  for (int colour = 0; colour < 16; ++colour) {
    palette[static_cast<size_t>(colour)] = ResolveColour(TextColourRgb(pc.Dac(), colour), mode);
  }
  return palette;
}

// With attribute 9Eh the text colour is 14 in both modes. In blink mode the background is 1 and
// the cell blinks; in bright-background mode the background is 9 and blink stays false.
ShownCell Resolve(uint8_t character, uint8_t attribute, bool bright_background,
                  const FramePalette& palette) {
  ShownCell cell;
  cell.glyph = character == 0x00 || character == 0xFF ? uint8_t{0x20} : character;
  cell.fg = palette[attribute & 0x0F];
  if (bright_background) {
    cell.bg = palette[attribute >> 4];
  } else {
    cell.bg = palette[(attribute >> 4) & 0x07];
    cell.blink = (attribute & 0x80) != 0;
  }
  return cell;
}

// An unknown pen starts from SGR 0, which also settles blink, and then names both colours. A known
// pen gets only what differs, so the caller must have found a difference: an empty parameter list
// would reset everything.
void AppendPen(std::string& out, const ShownScreen& shown, const Pen& want) {
  out += "\x1b[";
  if (!shown.pen_known) {
    out += want.blink ? "0;5;" : "0;";
    AppendSgrColour(out, false, want.fg);
    out += ';';
    AppendSgrColour(out, true, want.bg);
  } else {
    bool first = true;
    auto separate = [&] {
      if (!first) out += ';';
      first = false;
    };
    if (want.blink != shown.pen.blink) {
      separate();
      out += want.blink ? "5" : "25";
    }
    if (want.fg != shown.pen.fg) {
      separate();
      AppendSgrColour(out, false, want.fg);
    }
    if (want.bg != shown.pen.bg) {
      separate();
      AppendSgrColour(out, true, want.bg);
    }
  }
  out += 'm';
}

// Draws one changed cell: a cursor move if the terminal's cursor is not
// there, colours if they differ, then the glyph.
void DrawCell(std::string& out, ShownScreen& shown, int column, int row, const ShownCell& cell) {
  if (shown.cursor_column != column || shown.cursor_row != row) {
    AppendCursorTo(out, column, row);
    shown.cursor_column = column;
    shown.cursor_row = row;
  }
  const Pen want{cell.fg, cell.bg, cell.blink};
  if (!shown.pen_known || shown.pen != want) {
    AppendPen(out, shown, want);
    shown.pen = want;
    shown.pen_known = true;
  }
  out += Cp437Utf8(cell.glyph);
  // Past the last column the cursor's place depends on the terminal's width
  // and margins: move it explicitly for the next cell.
  if (column == kScreenColumns) {
    // Zero equals no 1-based position, so the next comparison fails and a cursor move is sent.
    shown.cursor_column = 0;
    shown.cursor_row = 0;
  } else {
    ++shown.cursor_column;
  }
}

// A hidden cursor is left where drawing ended, and the record keeps that place for the next frame.
// A visible one is moved first and shown afterwards, so it does not flash at the last drawn cell.
void PlaceCursor(std::string& out, const VirtualPc& pc, ShownScreen& shown) {
  if (pc.CursorHidden()) {
    if (shown.cursor_visible) {
      out += kHideCursor;
      shown.cursor_visible = false;
    }
    return;
  }
  if (shown.cursor_column != pc.CursorColumn() || shown.cursor_row != pc.CursorRow()) {
    AppendCursorTo(out, pc.CursorColumn(), pc.CursorRow());
    shown.cursor_column = pc.CursorColumn();
    shown.cursor_row = pc.CursorRow();
  }
  if (!shown.cursor_visible) {
    out += kShowCursor;
    shown.cursor_visible = true;
  }
}

}  // namespace

// The old cell contents may stay, as cells_known keeps them from being compared. Cursor visibility
// is still taken as last sent.
void ForgetShownScreen(ShownScreen& shown) {
  shown.cells_known = false;
  shown.pen_known = false;
  shown.cursor_column = 0;
  shown.cursor_row = 0;
}

ShownCell ResolveCell(const VirtualPc& pc, int column, int row, ColourMode mode) {
  return Resolve(pc.CharAt(column, row), pc.AttrAt(column, row), pc.BrightBackground(),
                 ResolvePalette(pc, mode));
}

std::string RenderFrame(const VirtualPc& pc, ColourMode mode, ShownScreen& shown) {
  const FramePalette palette = ResolvePalette(pc, mode);
  const bool bright_background = pc.BrightBackground();
  const TextScreen& text = pc.Text();
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // Cells lie row by row, two bytes each: column 3 of row 1 has index 2, with its character at
      // text[4] and its attribute at text[5].
      const size_t index = static_cast<size_t>((row - 1) * kScreenColumns + (column - 1));
      const ShownCell cell =
          Resolve(text[index * 2], text[index * 2 + 1], bright_background, palette);
      if (shown.cells_known && shown.cells[index] == cell) continue;
      if (shown.cursor_visible) {
        out += kHideCursor;
        shown.cursor_visible = false;
      }
      DrawCell(out, shown, column, row, cell);
      shown.cells[index] = cell;
    }
  }
  // Set only after the loop; set earlier, it would let the remaining cells be compared with stale
  // contents.
  shown.cells_known = true;
  PlaceCursor(out, pc, shown);
  return out;
}

}  // namespace cellshow::terminal
