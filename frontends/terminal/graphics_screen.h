#pragma once
// The graphics mode's frames: the PC's own picture (pixels/screen_picture.h)
// enlarged a whole number of times and put over the 80 x 25 cells from the
// top-left, sent as sixel images or in the kitty graphics protocol. Only
// the rows whose pixels changed go out, as bands of whole terminal rows
// (a blink phase: the blinking cells' rows; a still screen: nothing).
//
// The cells under the picture hold the screen's characters, so that
// copying, searching and a screen reader find the text: each row whose
// characters changed is written concealed (SGR 8) before the band over it,
// so the picture, sent after, is what shows.
//
// A pure function of the states it is given, like the text renderer: no
// terminal, no clock.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "pixels/screen_picture.h"
#include "platform/pc_state.h"

namespace cellshow::terminal {

enum class GraphicsProtocol : uint8_t { kNone, kSixel, kKitty };

struct GraphicsLayout {
  GraphicsProtocol protocol = GraphicsProtocol::kSixel;
  pixels::FontWidth font_width = pixels::FontWidth::kNine;
  int scale = 1;
  int cell_width_px = 0;
  int cell_height_px = 0;

  int PictureWidthPx() const { return pixels::RowWidth(font_width) * scale; }
  int PictureHeightPx() const { return pixels::kScreenHeightPixels * scale; }
  // The terminal rows the picture reaches into.
  int PictureRows() const { return (PictureHeightPx() + cell_height_px - 1) / cell_height_px; }
  friend bool operator==(const GraphicsLayout&, const GraphicsLayout&) = default;
};

// The largest whole-number scale at which the picture, 720 x 400 or
// 640 x 400 (720 x 400 where both are as large), fits in 80 x 25 cells of
// the given size; none when it does not fit even once (cells smaller than
// 8 x 16 pixels).
std::optional<GraphicsLayout> LayoutFor(GraphicsProtocol protocol, int cell_width_px,
                                        int cell_height_px);

// Terminal rows first to end - 1 (0-based), drawn as one band.
struct TerminalBand {
  int first = 0;
  int end = 0;
  friend bool operator==(const TerminalBand&, const TerminalBand&) = default;
};

// The terminal rows that show PC rows first to end - 1 (0-based) of the
// picture, and the rows of those PC rows' cells: the cells are written
// before the band, which then covers them.
TerminalBand BandOfRows(const GraphicsLayout& layout, int first, int end);

// What the graphics mode switches on when it takes the terminal over:
// with sixel, the cursor left to the right of an image (DEC private mode
// 8452), so that a band on the window's last row does not scroll it.
std::string GraphicsTakeOver(const GraphicsLayout& layout);
// The picture taken away (the kitty protocol's images deleted; sixel's
// cleared with the screen) and the mode switched off again; the text of
// the screen is then drawn in its place.
std::string GraphicsGiveBack(const GraphicsLayout& layout);

class GraphicsScreen {
 public:
  // `hidden_colour`: the terminal's background, the colour its cells are
  // written in (concealed as well), when it is known.
  GraphicsScreen(const GraphicsLayout& layout, std::optional<Rgb> hidden_colour);

  // The bytes that bring the terminal to `state` as it looks in `frame`;
  // empty when it already shows that. `utf8`: the terminal shows UTF-8
  // (else the cells hold ASCII, anything else a space).
  std::string Frame(const PcState& state, uint32_t frame, bool utf8);
  // The terminal lost what it showed (cleared, resized): the next frame is
  // drawn whole.
  void Invalidate();
  const GraphicsLayout& layout() const { return layout_; }

  // The bands the last frame sent.
  int bands_sent() const { return bands_sent_; }

 private:
  void AppendCells(std::string& out, const PcState& state, int row, bool utf8);
  void AppendBand(std::string& out, const TerminalBand& band, const PcState& state);

  GraphicsLayout layout_;
  std::string hidden_pen_;
  pixels::ScreenRenderer renderer_;
  // The picture as last sent, to tell which rows of a redrawn range differ.
  pixels::Picture sent_;
  TextScreen text_{};
  bool valid_ = false;
  int bands_sent_ = 0;
};

}  // namespace cellshow::terminal
