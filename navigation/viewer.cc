/*
 * Shows one page of text cells by copying rows of the data file straight into screen memory, and
 * lets keys scroll or export it. ViewPage sets up a ViewState from the request, draws the frame if
 * asked, and runs the optional scroll-in. It then loops: redraw when needed, wait for a key, let
 * ActOnKey change the state. Scrolling only shifts the row numbers through Move, which asks for
 * the redraw that reads the file again. On leaving, a requested fade comes before the screen is
 * cleared.
 */
#include "navigation/viewer.h"

#include <algorithm>
#include <span>

#include "console/coded_writer.h"
#include "console/screen.h"
#include "navigation/export.h"
#include "navigation/extended_real.h"
#include "navigation/key_wait.h"
#include "navigation/picture.h"
#include "platform/keys.h"

namespace cellshow {
namespace {

// Row counts are 32 bits, so pages of more than 65,535 rows scroll whole.
struct ViewState {
  int32_t start = 0;
  int64_t length = 0;
  uint32_t total_rows = 0;
  uint8_t window_first_row = 1;
  uint32_t window_rows = kScreenRows;
  uint32_t window_bytes = kScreenBytes;
  // Both rows count from 1 and are inclusive: once ViewPage has set them up, bottom_row is top_row
  // + window_rows - 1. The key moves rely on this, as bottom_row > window_rows then means top_row
  // > 1.
  uint32_t top_row = 1;
  uint32_t bottom_row = kScreenRows;
  bool framed = false;
  bool running = true;
  bool redraw = true;

  // Such a page has fewer whole rows than the window, so bottom_row starts past total_rows and no
  // key scrolls it.
  bool ShortPage() const { return length < window_bytes; }
};

void ShowWindow(Player& player, const ViewState& view) {
  std::span<uint8_t> window(player.pc.Text().data() + CellOffset(1, view.window_first_row),
                            view.window_bytes);
  if (view.ShortPage()) {
    // An empty or reversed range shows nothing and does not move in the file.
    if (view.length == 0) return;
    ReadAt(player.guard(), player.data_file, view.start, window,
           static_cast<uint16_t>(view.length));
  } else {
    // Row 1 is the page start: with 160-byte rows, start 1000 and top_row 3 read from 1320.
    const int64_t position = int64_t{view.start} + int64_t{view.top_row - 1} * kRowBytes;
    ReadAt(player.guard(), player.data_file, static_cast<int32_t>(position), window,
           static_cast<uint16_t>(view.window_bytes));
  }
}

void DrawBar(Player& player, const ViewState& view) {
  const ConfigRecord& c = player.config;
  DrawPositionBar(player, view.bottom_row, view.total_rows, c.BarLength(), c.BarCol(), c.BarRow(),
                  c.BarFilled(), c.BarEmpty());
}

void Move(ViewState& view, int64_t rows) {
  view.top_row = static_cast<uint32_t>(view.top_row + rows);
  view.bottom_row = static_cast<uint32_t>(view.bottom_row + rows);
  view.redraw = true;
}

void ScrollIn(Player& player, ViewState& view) {
  FadeInIfFaded(player);
  if (view.ShortPage()) {
    ShowWindow(player, view);
    return;
  }
  bool stopped = false;
  // The bound is the last top row that still fills the window: 30 rows in a window of 25 give top
  // rows 1 to 6. The subtraction cannot wrap, because short pages have returned above.
  while (!stopped && view.top_row <= view.total_rows + 1 - view.window_rows) {
    ShowWindow(player, view);
    if (view.framed) DrawBar(player, view);
    DelayMs(player.pc, player.config.ScrollDelay());
    WaitRetrace(player.pc);
    ++view.top_row;
    ++view.bottom_row;
    stopped = player.console.KeyWaiting();
  }
  // Running to the end leaves the rows one too far, 7 and 31 in that example, so step back to 6
  // and 30.
  if (view.bottom_row > view.total_rows) {
    --view.top_row;
    --view.bottom_row;
  }
  if (!stopped) return;
  // The key that stopped the animation is read and dropped; Enter and Esc
  // leave at once.
  const uint8_t key = WaitKey(player);
  if (key == key::kExtended) {
    // An extended key takes two reads; the second is done here so that the main loop does not take
    // the scan code for a key.
    player.console.ReadKey();
  } else if (key == key::kEnter || key == key::kEsc) {
    view.running = false;
  }
}

// The fade-in comes last, so a page opened on a faded palette is already in place when the colours
// return.
void Redraw(Player& player, ViewState& view) {
  if (view.framed) DrawBar(player, view);
  ShowWindow(player, view);
  WaitRetrace(player.pc);
  FadeInIfFaded(player);
  view.redraw = false;
}

void ActOnScanCode(ViewState& view, uint8_t scan_code) {
  const uint32_t rows = view.window_rows;
  switch (scan_code) {
    case scan::kDown:
      if (view.bottom_row < view.total_rows) Move(view, 1);
      break;
    case scan::kUp:
      if (view.bottom_row > rows) Move(view, -1);
      break;
    case scan::kHome:
      if (view.bottom_row > rows) Move(view, 1 - int64_t{view.top_row});
      break;
    case scan::kEnd:
      if (view.bottom_row < view.total_rows) Move(view, int64_t{view.total_rows} - view.bottom_row);
      break;
    case scan::kPgUp:
      if (view.bottom_row > rows) {
        // Rows hidden above, of which at most one window is moved: with 22 rows and bottom_row 30
        // there are 8, so the move is 8 and ends with row 1 on top.
        const uint32_t above = view.bottom_row - rows;
        Move(view, -int64_t{above <= rows ? above : rows});
      }
      break;
    case scan::kPgDn:
      if (view.bottom_row < view.total_rows) {
        const uint32_t below = view.total_rows - view.bottom_row;
        Move(view, below < rows ? below : rows);
      }
      break;
    default:
      break;
  }
}

void ActOnKey(Player& player, ViewState& view, uint8_t key, int32_t end) {
  switch (key) {
    case key::kEnter:
    case key::kEsc:
      view.running = false;
      break;
    case 'B':
    case 'b':
      // Exports take the whole page, not just the rows in view.
      ExportBinary(player, view.start, end);
      break;
    case 'T':
    case 't':
      ExportText(player, view.start, end);
      break;
    case key::kExtended:
      ActOnScanCode(view, player.console.ReadKey());
      break;
    default:
      break;
  }
}

}  // namespace

// For example, 25 of 40 in a bar of 20 is 12.5 pieces, which rounds to the even 12.
uint8_t FilledPieces(uint32_t position, uint32_t total, uint8_t length) {
  if (total == 0 || position > total) return length;
  // The quotient first, then the product, each rounded to a 64-bit
  // significand: the same count in every build (extended_real.h).
  const uint64_t filled =
      RoundToInteger(ExtendedProduct(ExtendedQuotient(position, total), length));
  return static_cast<uint8_t>(std::min<uint64_t>(filled, length));
}

void DrawPositionBar(Player& player, uint32_t position, uint32_t total, uint8_t length,
                     uint8_t column, uint8_t row, std::string_view filled_piece,
                     std::string_view empty_piece) {
  SetCursorPos(player.pc, column, row);
  const uint8_t filled = FilledPieces(position, total, length);
  for (int i = 0; i < filled; ++i) WriteCoded(player.console, filled_piece);
  for (int i = filled; i < length; ++i) WriteCoded(player.console, empty_piece);
}

PageRequest PageOf(const ItemRecord& item) {
  PageRequest page;
  page.start = item.PageStart();
  page.end = item.PageEnd();
  page.framed = item.Framed() != 0;
  page.scroll_in = item.ScrollIn() != 0;
  page.fade_on_close = item.FadeOnClose() != 0;
  page.title1 = item.Title1();
  page.title2 = item.Title2();
  return page;
}

void DrawFrame(Player& player, std::string_view title1, std::string_view title2) {
  const ConfigRecord& c = player.config;
  ReadScreenPicture(player, c.FrameStart(), c.FrameEnd());
  SetCursorPos(player.pc, c.Title1Col(), c.Title1Row());
  WriteCoded(player.console, title1);
  SetCursorPos(player.pc, c.Title2Col(), c.Title2Row());
  WriteCoded(player.console, title2);
}

void ViewPage(Player& player, const PageRequest& page) {
  ViewState view;
  view.start = page.start;
  view.length = RangeLength(page.start, page.end);
  // Division drops a part row at the end: 4,100 bytes make 25 rows, and scrolling stops before the
  // last 100.
  view.total_rows = static_cast<uint32_t>(view.length / kRowBytes);
  view.framed = page.framed;
  ClearScreen(player.pc);
  if (view.framed) {
    DrawFrame(player, page.title1, page.title2);
    // The clamp leaves at least one row, and the window ends at row 24: a top of 3 gives 22 rows,
    // 3 to 24.
    const uint8_t window_top = std::clamp<uint8_t>(player.config.WindowTop(), 1, 24);
    view.window_rows = static_cast<uint32_t>(kScreenRows - window_top);
    view.window_bytes = view.window_rows * kRowBytes;
    view.window_first_row = window_top;
  }
  view.bottom_row = view.window_rows;
  if (page.scroll_in) {
    ScrollIn(player, view);
    view.redraw = false;
  }
  while (view.running) {
    if (view.redraw) Redraw(player, view);
    if (!view.running) break;
    ActOnKey(player, view, WaitKey(player), page.end);
  }
  if (page.fade_on_close) {
    FadeOutAndMark(player);
  }
  ClearScreen(player.pc);
}

}  // namespace cellshow
