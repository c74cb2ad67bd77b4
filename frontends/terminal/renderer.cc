#include "frontends/terminal/renderer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "frontends/terminal/control_sequences.h"
#include "frontends/terminal/cursor_moves.h"
#include "frontends/terminal/narrow_glyphs.h"
#include "frontends/terminal/pen.h"
#include "frontends/terminal/row_scroll.h"
#include "pixels/screen_picture.h"

namespace cellshow::terminal {
namespace {

size_t Index(int column, int row) {
  return static_cast<size_t>((row - 1) * kScreenColumns + (column - 1));
}

constexpr size_t kNoCell = SIZE_MAX;

// The PC screen of one frame, resolved cell by cell as needed, with the
// cell the player's own cursor underlines, if any.
class Frame {
 public:
  Frame(const VirtualPc& pc, ColourMode mode, size_t cursor_index)
      : text_(pc.Text()),
        bright_background_(pc.BrightBackground()),
        colours_(ResolveFramePalette(pc, mode)),
        cursor_index_(cursor_index) {}

  WantedCell At(size_t index) const {
    const WantedCell want =
        WantedFrom(text_[index * 2], text_[index * 2 + 1], bright_background_, colours_);
    return index == cursor_index_ ? UnderCursor(want) : want;
  }
  const TextScreen& text() const { return text_; }
  bool bright_background() const { return bright_background_; }
  const FramePalette& colours() const { return colours_; }

 private:
  const TextScreen& text_;
  bool bright_background_;
  FramePalette colours_;
  size_t cursor_index_;
};

class FrameWriter {
 public:
  FrameWriter(const TerminalCapabilities& caps, ShownScreen& shown, std::string& out)
      : caps_(caps), shown_(shown), out_(out) {}

  // Without synchronized output the cursor would be seen flying across the
  // screen: it is hidden before the first byte that moves it.
  void BeforeDrawing() {
    if (caps_.synchronized_output || !shown_.cursor_visible) return;
    out_ += kHideCursor;
    shown_.cursor_visible = false;
  }

  void Clear() {
    out_ += kResetAttributes;
    out_ += kClearScreen;
    shown_.pen = Pen{ShownColour{}, ShownColour{}, false, true};
    shown_.clear_pending = false;
  }

  // The terminal moves the band's rows; DECSTBM and its reset each put the
  // cursor home. Deleting or inserting lines at the top of the region keeps
  // what leaves it out of the terminal's scroll-back, as a scroll would not.
  void Scroll(const BandScroll& scroll) {
    BeforeDrawing();
    // The terminal fills the lines that come in with the pen's background,
    // right across; beyond the PC screen that must be the default.
    // (Nor underlined, as some terminals fill with the whole pen.)
    const bool default_background = shown_.pen.attributes_known && !shown_.pen.bg.known();
    if (shown_.terminal_columns != kScreenColumns &&
        (!default_background || shown_.pen.underline)) {
      out_ += kResetAttributes;
      shown_.pen = Pen{ShownColour{}, ShownColour{}, false, true};
    }
    out_ += "\x1b[";
    out_ += std::to_string(scroll.top);
    out_ += ';';
    out_ += std::to_string(scroll.bottom);
    out_ += 'r';
    AppendCursorTo(out_, 1, scroll.top);
    out_ += "\x1b[";
    const int distance = scroll.shift > 0 ? scroll.shift : -scroll.shift;
    if (distance != 1) out_ += std::to_string(distance);
    out_ += scroll.shift > 0 ? 'M' : 'L';
    out_ += kResetScrollRegion;
    shown_.cursor = CursorPlace{1, 1};
    ScrollShownCells(shown_, scroll);
  }

  // `unchanged(index)`: the cell was drawn from the same bytes in the same
  // colours and is still on the terminal as drawn.
  template <typename Unchanged>
  void DrawChanges(const Frame& frame, Unchanged unchanged) {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const size_t index = Index(column, row);
        if (unchanged(index)) continue;
        const WantedCell want = frame.At(index);
        if (Satisfies(shown_.cells[index], want)) continue;
        BeforeDrawing();
        Reach(frame, column, row);
        Draw(want, column, row);
      }
    }
  }

  // The cell at (column, row) drawn again as `want`, reached by the
  // shortest move.
  void Redraw(const WantedCell& want, int column, int row) {
    BeforeDrawing();
    AppendCursorMove(out_, shown_.cursor, column, row);
    shown_.cursor = CursorPlace{column, row};
    Draw(want, column, row);
  }

  void PlaceCursor(const VirtualPc& pc) {
    if (pc.CursorHidden() || caps_.drawn_cursor) {
      if (shown_.cursor_visible) {
        out_ += kHideCursor;
        shown_.cursor_visible = false;
      }
      return;
    }
    AppendCursorMove(out_, shown_.cursor, pc.CursorColumn(), pc.CursorRow());
    shown_.cursor = CursorPlace{pc.CursorColumn(), pc.CursorRow()};
    if (caps_.cursor_shape && !shown_.cursor_shape_set) {
      out_ += kUnderlineCursor;
      shown_.cursor_shape_set = true;
    }
    if (!shown_.cursor_visible) {
      out_ += kShowCursor;
      shown_.cursor_visible = true;
    }
  }

 private:
  // Gets the cursor to (column, row): by the shortest move, or by writing
  // the unchanged cells before it again with the pen as it is, when the pen
  // shows them as they are and that takes fewer bytes.
  void Reach(const Frame& frame, int column, int row) {
    const CursorPlace from = shown_.cursor;
    const size_t move_bytes = CursorMoveBytes(from, column, row);
    if (move_bytes == 0) return;
    // (Not where the glyph set may have to change on the way.)
    if (caps_.utf8 && from.row == row && from.column > 0 && from.column < column) {
      size_t through_bytes = 0;
      for (int c = from.column; c < column && through_bytes < move_bytes; ++c) {
        const WantedCell want = DrawnForm(shown_.pen, frame.At(Index(c, row)));
        through_bytes =
            PenShows(shown_.pen, want) ? through_bytes + GlyphUtf8(want).size() : SIZE_MAX;
      }
      if (through_bytes < move_bytes) {
        for (int c = from.column; c < column; ++c) Draw(frame.At(Index(c, row)), c, row);
        return;
      }
    }
    AppendCursorMove(out_, from, column, row);
    shown_.cursor = CursorPlace{column, row};
  }

  // The cursor is at (column, row).
  void Draw(const WantedCell& wanted, int column, int row) {
    const WantedCell want = Form(wanted);
    AppendPenFor(out_, shown_.pen, want);
    AppendGlyph(want);
    shown_.cells[Index(column, row)] =
        ShownCell{want.look.glyph, shown_.pen.fg, shown_.pen.bg, shown_.pen.blink,
                  shown_.pen.underline};
    // Past the last column the cursor's place depends on the terminal's
    // width: only its row is certain.
    shown_.cursor = CursorPlace{column == kScreenColumns ? 0 : column + 1, row};
  }

  WantedCell Form(const WantedCell& wanted) const {
    if (caps_.utf8) return DrawnForm(shown_.pen, wanted);
    // Without UTF-8 a block is no glyph: a steady one is always the blank
    // on its colour.
    return wanted.solid_block ? SolidBlockAsBlank(wanted) : wanted;
  }

  void AppendGlyph(const WantedCell& want) {
    if (caps_.utf8) {
      out_ += GlyphUtf8(want);
      return;
    }
    const NarrowGlyph glyph = NarrowGlyphOf(want.look.glyph);
    if (want.look.glyph < 0x20 || want.look.glyph > 0x7E) shown_.narrow_glyph_drawn = true;
    // The two sets differ only from 5Fh on: the characters below are the
    // same in both, and need no change of set.
    if (glyph.byte >= 0x5F && glyph.line_drawing != shown_.line_drawing_set) {
      out_ += glyph.line_drawing ? kLineDrawingSet : kAsciiSet;
      shown_.line_drawing_set = glyph.line_drawing;
    }
    out_ += glyph.byte;
  }

  const TerminalCapabilities& caps_;
  ShownScreen& shown_;
  std::string& out_;
};

// The PC text each terminal row was drawn from after the rows of `scroll`
// moved; rows that came in are drawn from nothing.
void ScrollRows(TextScreen& text, std::array<bool, kScreenRows + 1>& known,
                const BandScroll& scroll) {
  auto row_begin = [&](int row) {
    return text.begin() + static_cast<std::ptrdiff_t>((row - 1) * kRowBytes);
  };
  const int distance = scroll.shift > 0 ? scroll.shift : -scroll.shift;
  if (scroll.shift > 0) {
    std::copy(row_begin(scroll.top + distance), row_begin(scroll.bottom + 1),
              row_begin(scroll.top));
    for (int row = scroll.bottom - distance + 1; row <= scroll.bottom; ++row) {
      known[static_cast<size_t>(row)] = false;
    }
  } else {
    std::copy_backward(row_begin(scroll.top), row_begin(scroll.bottom - distance + 1),
                       row_begin(scroll.bottom + 1));
    for (int row = scroll.top; row < scroll.top + distance; ++row) {
      known[static_cast<size_t>(row)] = false;
    }
  }
}

// The PC draws its cursor in the foreground colour of the cell under it,
// through the DAC; a terminal's own cursor colour may be the black of the
// cells. Sent with the palette changes, before the cells: an OSC too.
void AppendCursorColourChange(std::string& out, const VirtualPc& pc,
                              const TerminalCapabilities& caps, ShownScreen& shown) {
  if (!caps.cursor_colour || caps.drawn_cursor || pc.CursorHidden()) return;
  const int attribute = pc.AttrAt(pc.CursorColumn(), pc.CursorRow());
  const Rgb colour = TextColourRgb(pc.Dac(), attribute & 0x0F);
  if (shown.cursor_colour == colour) return;
  AppendCursorColour(out, colour);
  shown.cursor_colour = colour;
}

}  // namespace

std::optional<CursorPlace> DrawnCursorPlace(const VirtualPc& pc, const TerminalCapabilities& caps,
                                            std::optional<uint64_t> frame) {
  if (!caps.drawn_cursor || !frame) return std::nullopt;
  // Only the phase matters, which the low bits of the frame keep.
  const auto cursor = pixels::CursorInFrame(pc.State(), static_cast<uint32_t>(*frame));
  if (!cursor) return std::nullopt;
  return CursorPlace{cursor->column + 1, cursor->row + 1};
}

std::string RemoveDrawnCursor(const TerminalCapabilities& caps, ShownScreen& shown) {
  std::string out;
  FrameWriter writer(caps, shown, out);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ShownCell& cell = shown.cells[Index(column, row)];
      if (!cell.underline) continue;
      WantedCell want;
      want.look = cell;
      want.look.underline = false;
      want.fg_matters = cell.fg.known();
      want.bg_matters = cell.bg.known();
      writer.Redraw(want, column, row);
    }
  }
  return out;
}

std::string RenderFrame(const VirtualPc& pc, const TerminalCapabilities& caps, ShownScreen& shown,
                        std::optional<uint64_t> frame) {
  std::string out;
  FrameWriter writer(caps, shown, out);
  if (shown.clear_pending) writer.Clear();
  const size_t palette_start = out.size();
  if (caps.colour_mode == ColourMode::kTerminalPalette) {
    AppendPaletteChanges(out, pc.Dac(), caps.palette, shown.palette);
  }
  AppendCursorColourChange(out, pc, caps, shown);
  const size_t palette_end = out.size();
  const std::optional<CursorPlace> cursor = DrawnCursorPlace(pc, caps, frame);
  const size_t cursor_index = cursor ? Index(cursor->column, cursor->row) : kNoCell;
  const Frame frame_cells(pc, caps.colour_mode, cursor_index);
  // Which terminal rows still show the PC text they were drawn from.
  std::array<bool, kScreenRows + 1> row_known{};
  row_known.fill(shown.last_text_valid);
  if (shown.last_text_valid) {
    if (const auto scroll = FindBandScroll(shown.last_text, pc.Text())) {
      writer.Scroll(*scroll);
      ScrollRows(shown.last_text, row_known, *scroll);
    }
  }
  const bool same_colours = shown.last_text_valid && shown.last_colours == frame_cells.colours() &&
                            shown.last_bright_background == frame_cells.bright_background();
  const TextScreen& before = shown.last_text;
  const TextScreen& now = pc.Text();
  // The drawn cursor's cell, and one it left (or a scroll moved it from),
  // differ from their bytes: they always get a second look.
  writer.DrawChanges(frame_cells, [&](size_t index) {
    return same_colours && row_known[index / kScreenColumns + 1] &&
           before[index * 2] == now[index * 2] && before[index * 2 + 1] == now[index * 2 + 1] &&
           index != cursor_index && !shown.cells[index].underline;
  });
  writer.PlaceCursor(pc);
  // xterm repaints after a palette change only once it reads a byte outside
  // the palette sequences (and the cursor's colour): a frame made of them alone (a fade step) would
  // not be seen at all. The cursor's visibility, sent again as it is, is
  // the shortest sequence that changes nothing. (The Linux console repaints
  // at once; the end of synchronized output is such a byte already.)
  if (SetByOsc4(caps.palette) && !caps.synchronized_output &&
      out.size() == palette_end && palette_end != palette_start) {
    out += shown.cursor_visible ? kShowCursor : kHideCursor;
  }
  shown.last_text = pc.Text();
  shown.last_text_valid = true;
  shown.last_colours = frame_cells.colours();
  shown.last_bright_background = frame_cells.bright_background();
  if (caps.synchronized_output && !out.empty()) {
    out.insert(0, kBeginSynchronized);
    out += kEndSynchronized;
  }
  return out;
}

}  // namespace cellshow::terminal
