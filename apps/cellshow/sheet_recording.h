#pragma once
// A recording as a contact sheet: the pictures of chosen moments of the run
// in one PNG, each drawn as `cellshow render` draws that moment's screen
// (authoring/render/render.h), the cursor and blinking characters in the
// phase they had then, in rows of a few with a small grey gap between
// them. A moment is a time of the run (the picture shown then: the last
// one given at or before it) or its end.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/base/byte_sink.h"
#include "authoring/render/render.h"
#include "frontends/record/record_frontend.h"
#include "platform/pc_state.h"

namespace cellshow::tool {

struct SheetMoment {
  std::string text;                 // as written, for messages
  std::optional<uint64_t> time_ns;  // nothing: the end of the run
};

// The most moments a sheet shows, and pictures across.
inline constexpr size_t kMaxSheetMoments = 64;
inline constexpr int kMaxSheetColumns = 8;

// "0s,2.5s,750ms,end": times as a keys script writes a wait, or `end`.
// Throws ToolError naming the value that is not one.
std::vector<SheetMoment> ParseSheetMoments(std::string_view list);

class SheetRecording final : public record::PictureSink {
 public:
  // `columns` 0: as many as there are moments, at most 4.
  SheetRecording(std::vector<SheetMoment> moments, const RenderStyle& style, int columns);

  void Picture(const VirtualPc& pc, uint64_t time_ns, uint64_t frame) override;
  void End(uint64_t time_ns) override;

  // After the run: the sheet as a PNG to `out`. Throws ToolError for a
  // moment after the run's end.
  void Write(ByteSink& out);

  int width() const { return width_; }
  int height() const { return height_; }
  size_t pictures() const { return moments_.size(); }

 private:
  struct Shot {
    PcState state;
    uint64_t frame = 0;
  };
  void TakeUntil(uint64_t time_ns, bool at_end);
  std::vector<uint8_t> TilePixels(const Shot& shot) const;

  std::vector<SheetMoment> moments_;
  std::vector<std::optional<Shot>> shots_;
  RenderStyle style_;
  int columns_ = 1;
  int tile_width_ = 0;
  int tile_height_ = 0;
  int gap_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::optional<Shot> current_;
  uint64_t end_ns_ = 0;
};

}  // namespace cellshow::tool
