#pragma once
// cellshow render: text cells to a file as the PC shows them. A subject (a
// picture, a page, a screen the player drew) goes out as a PNG of the VGA's
// pixels, as an HTML page of coloured text, or as ANSI art with a SAUCE
// record. Every format is written row by row, so a page of any length takes
// the memory of a few rows.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "authoring/base/byte_sink.h"
#include "authoring/render/cell_rows.h"
#include "pixels/text_cells.h"
#include "platform/pc_state.h"

namespace cellshow {

struct ScreenCursor {
  int column = 1;  // 1-based
  int row = 1;
  uint16_t shape = kDefaultCursorShape;
};

struct RenderSubject {
  std::unique_ptr<CellRows> rows;
  DacPalette dac = StandardVgaPalette();
  bool bright_background = false;     // the subject's own mode (iCE art, the player's setting)
  std::optional<ScreenCursor> cursor;  // a screen's cursor, drawn in the PNG
  std::string title;                   // UTF-8, for the HTML page and the SAUCE record
};

// A screen of the player as a subject: its cells, colours, mode and
// cursor (when shown at all).
RenderSubject ScreenSubject(const PcState& state, std::string title = {});

enum class HtmlFont { kVga, kMonospace };

struct RenderStyle {
  pixels::FontWidth font_width = pixels::FontWidth::kNine;
  bool blink_shown = true;         // the phase of blinking characters
  bool bright_background = false;  // bit 7 as background intensity, whatever the subject says
  int scale = 1;                   // whole pixels per pixel, 1 to kMaxRenderScale
  bool aspect = false;             // the 4:3 monitor's stretch
  HtmlFont html_font = HtmlFont::kVga;
};

inline constexpr int kMaxRenderScale = 8;

// What attribute bit 7 does in a rendering of `subject` in `style`.
pixels::Bit7 Bit7For(const RenderSubject& subject, const RenderStyle& style);

// The PNG's size: 720 (or 640) x 16 per row, times the scale; with the
// aspect stretch 4/3 of the width for each 25 rows.
struct PixelSize {
  int64_t width = 0;
  int64_t height = 0;
};
PixelSize PngSize(int64_t rows, const RenderStyle& style);

void RenderPng(RenderSubject& subject, const RenderStyle& style, ByteSink& out);

// The pixels RenderPng writes, as 8-bit RGB rows (width x 3 bytes, top row
// first) handed to `out` one at a time, for a picture made of several (a
// recording's contact sheet); returns the size. Throws ToolError as
// RenderPng does.
using PixelRowOut = std::function<void(std::span<const uint8_t>)>;
PixelSize DrawRgbRows(RenderSubject& subject, const RenderStyle& style, const PixelRowOut& out);
void RenderHtml(RenderSubject& subject, const RenderStyle& style, ByteSink& out);

struct AnsiReport {
  // Cells whose character ANSI art cannot carry (the bytes that readers take
  // as moves, line ends, escapes or the end of the file), written as blanks.
  int64_t blanked_cells = 0;
};
AnsiReport RenderAnsi(RenderSubject& subject, const RenderStyle& style, ByteSink& out);

}  // namespace cellshow
