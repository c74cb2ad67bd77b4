#include "frontends/web/browser/web_frontend.h"

#include <emscripten.h>

#include "platform/host_time.h"
#include "platform/pc_state.h"

namespace cellshow::web {
namespace {

// The page's side of the front end: Module.cellshowHost (player_element.js).

// The rectangles of the picture at `pixels` (RGBA, `width` wide) listed at
// `rects`, `count` of them, each x, y, width and height in pixels, have
// changed; the page draws them at once after a quiet spell, or else on
// its next animation frame.
EM_JS(void, HostDraw, (const uint8_t* pixels, int width, int height, const int32_t* rects, int count, uint32_t frame), {
  Module.cellshowHost.draw(pixels, width, height, HEAP32.slice(rects >> 2, (rects >> 2) + 4 * count), frame);
});

// The screen's rows as text, '\n' between them, and where the highlight
// moved to (row -1: nowhere), for the page's screen-reader copy of the screen.
EM_JS(void, HostText, (const char* rows, int row, int first_column, int end_column), {
  Module.cellshowHost.text(UTF8ToString(rows), row, first_column, end_column);
});

// The next key that arrived, packed (browser_keys.h), or 0.
EM_JS(uint32_t, HostTakeKey, (), { return Module.cellshowHost.takeKey(); });

// Resolves when a key arrives, or after `timeout_ms` (negative: never).
EM_ASYNC_JS(void, HostWaitForKey, (double timeout_ms), {
  await Module.cellshowHost.waitForKey(timeout_ms);
});

EM_ASYNC_JS(void, HostSleep, (double ms), { await Module.cellshowHost.sleep(ms); });

constexpr double kNoDeadline = -1;
constexpr double kNsPerMs = 1e6;

}  // namespace

void BrowserPageHost::Draw(const pixels::Picture& picture,
                           std::span<const pixels::CellBlock> blocks, uint32_t frame) {
  const int cell_width = picture.width / kScreenColumns;
  rects_.clear();
  for (const pixels::CellBlock& block : blocks) {
    rects_.insert(rects_.end(), {block.first_column * cell_width, block.first_row * pixels::kCellHeight,
                                 (block.end_column - block.first_column) * cell_width,
                                 (block.end_row - block.first_row) * pixels::kCellHeight});
  }
  HostDraw(picture.pixels.data(), picture.width, picture.height, rects_.data(),
           static_cast<int>(blocks.size()), frame);
}

uint32_t BrowserPageHost::TakeKey() { return HostTakeKey(); }

// The page's timers take milliseconds, and fractions of them.
void BrowserPageHost::WaitForKey(std::optional<uint64_t> timeout_ns) {
  HostWaitForKey(timeout_ns ? static_cast<double>(*timeout_ns) / kNsPerMs : kNoDeadline);
}

void BrowserPageHost::Sleep(uint64_t ns) { HostSleep(static_cast<double>(ns) / kNsPerMs); }

void BrowserPageHost::Text(const ScreenText& text) {
  HostText(JoinedRows(text).c_str(), text.highlight.row, text.highlight.first_column,
           text.highlight.end_column);
}

uint64_t BrowserPageHost::NowNs() { return MonotonicNowNs(); }

WebFrontend::WebFrontend() : port_(host_), core_(port_, PageWaitPolicy()) {}

}  // namespace cellshow::web
