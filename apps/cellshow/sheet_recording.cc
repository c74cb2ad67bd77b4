/*
 * Turns a list of moments into one PNG of tiled screens. The moments are parsed first; while the
 * run plays, each new picture settles the moments that fell before it, and the end of the run
 * settles the rest. Only the screen state and frame number are kept per moment, and the pixels are
 * drawn when the sheet is written, one row of tiles at a time. So the calls must come in order:
 * pictures with rising times, then the end, then the write.
 */
#include "apps/cellshow/sheet_recording.h"

#include <algorithm>
#include <cstdio>

#include "platform/printable_text.h"
#include "authoring/base/tool_error.h"
#include "authoring/render/png_writer.h"
#include "frontends/record/keys_script.h"
#include "pixels/blink.h"
#include "platform/virtual_pc.h"

namespace cellshow::tool {
namespace {

constexpr int kDefaultColumns = 4;
// The gap between pictures, in the picture's pixels before the scale: half
// a cell, in the PC's dark grey.
constexpr int kGapPixels = 8;
constexpr uint8_t kGapGrey = 0x55;
// What a row of pictures may take while it is drawn.
constexpr uint64_t kMaxRowOfPicturesBytes = uint64_t{256} << 20;

// Strips spaces and tabs only. Text made of nothing else must return early, because the length sum
// below needs two real positions.
std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// For messages: 2500000000 ns gives "2.50 s". The largest uint64_t gives about 18446744073.71 s,
// which fits the buffer.
std::string Seconds(uint64_t time_ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(time_ns) / 1e9);
  return text;
}

}  // namespace

// Each pass takes the piece up to the next comma, so "0s, end" gives "0s" and then "end". The loop
// pushes before it can stop, so a list that parses has at least one moment.
std::vector<SheetMoment> ParseSheetMoments(std::string_view list) {
  std::vector<SheetMoment> moments;
  size_t at = 0;
  while (true) {
    const size_t comma = list.find(',', at);
    const std::string text =
        Trimmed(list.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    SheetMoment moment{text, std::nullopt};
    if (text != "end") {
      moment.time_ns = record::DurationNs(text);
      if (!moment.time_ns) {
        throw ToolError("--frames: " + QuotedText(text) +
                        " is not a moment of the run; give times such as 0s, 2.5s or 750ms, or "
                        "end, between commas");
      }
    }
    moments.push_back(std::move(moment));
    // Tested after the push: 64 moments pass and the 65th throws, which stops an overlong list
    // early.
    if (moments.size() > kMaxSheetMoments) {
      throw ToolError("--frames: more than " + std::to_string(kMaxSheetMoments) +
                      " moments for one sheet");
    }
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return moments;
}

// shots_ is sized from the member moments_, not from the moved-from parameter, so moments_ must
// stay declared before shots_ in the class.
SheetRecording::SheetRecording(std::vector<SheetMoment> moments, const RenderStyle& style,
                               int columns)
    : moments_(std::move(moments)), shots_(moments_.size()), style_(style) {
  const int count = static_cast<int>(moments_.size());
  // No more columns than moments, so a short list leaves no empty places. The inner max keeps the
  // upper bound at 1 or more, as std::clamp needs, and the division below away from zero.
  columns_ = std::clamp(columns == 0 ? kDefaultColumns : columns, 1, std::max(count, 1));
  const PixelSize tile = PngSize(kScreenRows, style_);
  tile_width_ = static_cast<int>(tile.width);
  tile_height_ = static_cast<int>(tile.height);
  gap_ = kGapPixels * style_.scale;
  // Rounds up: 6 moments in 4 columns give (6 + 3) / 4 = 2 rows. Gaps lie only between tiles, so 4
  // columns have 3 of them.
  const int rows = (count + columns_ - 1) / columns_;
  width_ = columns_ * tile_width_ + (columns_ - 1) * gap_;
  height_ = rows * tile_height_ + (rows - 1) * gap_;
  // Three bytes a pixel for one full row of tiles, which Write holds in memory at once. The cast
  // comes first so that the product is worked out in 64 bits.
  const uint64_t row_bytes = static_cast<uint64_t>(width_) * tile_height_ * 3;
  if (row_bytes > kMaxRowOfPicturesBytes) {
    throw ToolError("a row of " + std::to_string(columns_) + " pictures at --scale " +
                    std::to_string(style_.scale) + " is too large to draw; give fewer --columns "
                    "or a smaller --scale");
  }
}

// Gives the current picture to the unsettled moments it covers. During the run the test is strict:
// with pictures at 0 s and 2.5 s, the moment 2.5s is not settled when the second arrives and so
// gets that second one. At the end no later picture can come, so an equal time counts, and so do
// moments without a time.
void SheetRecording::TakeUntil(uint64_t time_ns, bool at_end) {
  if (!current_) return;
  for (size_t i = 0; i < moments_.size(); ++i) {
    // A settled moment keeps its picture; without this, later pictures would overwrite it.
    if (shots_[i]) continue;
    const std::optional<uint64_t>& when = moments_[i].time_ns;
    const bool due = at_end ? (!when || *when <= time_ns) : (when && *when < time_ns);
    if (due) shots_[i] = current_;
  }
}

// The old picture must be handed out before current_ is replaced, or moments before time_ns would
// show the new one.
void SheetRecording::Picture(const VirtualPc& pc, uint64_t time_ns, uint64_t frame) {
  // The picture before this one was shown until now.
  TakeUntil(time_ns, false);
  current_ = Shot{pc.State(), frame};
}

// A moment later than time_ns stays without a shot, which is how Write recognises it; end_ns_ is
// kept for its message.
void SheetRecording::End(uint64_t time_ns) {
  end_ns_ = time_ns;
  TakeUntil(time_ns, true);
}

// Works on copies of the subject and the style, since the cursor and blink phase belong to this
// shot's frame and must not leak into other tiles.
std::vector<uint8_t> SheetRecording::TilePixels(const Shot& shot) const {
  RenderSubject subject = ScreenSubject(shot.state);
  const auto frame = static_cast<uint32_t>(shot.frame);
  if (!pixels::CursorShownInFrame(frame)) subject.cursor.reset();
  RenderStyle style = style_;
  style.blink_shown = pixels::BlinkingCharactersShownInFrame(frame);
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(tile_width_) * tile_height_ * 3);
  // Rows are appended without padding, so row y starts at y * tile_width_ * 3, the offset Write
  // copies from.
  DrawRgbRows(subject, style, [&pixels](std::span<const uint8_t> row) {
    pixels.insert(pixels.end(), row.begin(), row.end());
  });
  return pixels;
}

void SheetRecording::Write(ByteSink& out) {
  // All moments are checked before the PNG writer is made, so a missing one throws with nothing
  // sent to `out`.
  for (size_t i = 0; i < moments_.size(); ++i) {
    if (shots_[i]) continue;
    throw ToolError("--frames: " + QuotedText(moments_[i].text) + " is after the run's end, at " +
                    Seconds(end_ns_) + "; nothing is written");
  }
  PngWriter png(out, width_, height_);
  const size_t tile_row_bytes = static_cast<size_t>(tile_width_) * 3;
  const size_t gap_bytes = static_cast<size_t>(gap_) * 3;
  const std::vector<uint8_t> gap_row(static_cast<size_t>(width_) * 3, kGapGrey);
  std::vector<uint8_t> line(static_cast<size_t>(width_) * 3);
  // The rows written here must add up to the height_ given to the writer: tile_height_ for each
  // row of tiles, plus gap_ before each row but the first.
  for (size_t first = 0; first < shots_.size(); first += static_cast<size_t>(columns_)) {
    if (first > 0) {
      for (int y = 0; y < gap_; ++y) png.WriteRow(gap_row);
    }
    std::vector<std::vector<uint8_t>> tiles;
    for (size_t i = first; i < std::min(first + columns_, shots_.size()); ++i) {
      tiles.push_back(TilePixels(*shots_[i]));
    }
    for (int y = 0; y < tile_height_; ++y) {
      // Refilled for each line because `line` is reused: in a short last row the unused places
      // would otherwise repeat pixels of the row above.
      std::fill(line.begin(), line.end(), kGapGrey);
      for (size_t t = 0; t < tiles.size(); ++t) {
        // Tile t starts after t tiles and t gaps. With tiles 640 pixels wide and a gap of 8, tile
        // 2 starts at pixel 1296, byte 3888.
        std::copy_n(tiles[t].begin() + static_cast<ptrdiff_t>(y * tile_row_bytes), tile_row_bytes,
                    line.begin() + static_cast<ptrdiff_t>(t * (tile_row_bytes + gap_bytes)));
      }
      png.WriteRow(line);
    }
  }
  png.Finish();
}

}  // namespace cellshow::tool
