#pragma once
// A recording as an animated GIF: the VGA's picture of each state
// (pixels/screen_picture.h), widened by the scale and stretched to the
// monitor's 4:3 when asked (pixels/row_stretch.h), as `cellshow render`
// draws a screen. Each frame stores only the rectangle that changed, with
// the pixels inside it that did not change transparent, and a palette of
// its own (the 16 colours of the moment, a fade's levels in each of its
// frames). A frame of new colours (a step of a fade) covers the whole
// picture, with only what stays black transparent, so that the steps of a
// fade have the same pixels: a step whose colours follow from the last
// frame's is written as that frame's compressed pixels again, in its own
// palette.
//
// GIF times are in hundredths of a second, and browsers show a frame that
// asks for less than two as if it asked for ten. So no frame is shorter
// than two: the frames of the run's time line are written where the run
// has them, rounded to the hundredth, and one that would last under two
// lasts two, the frames after it taking the time back. A fade's 70 steps a
// second thus play at 50 a second, every step kept, and the whole recording
// lasts as long as the run.

#include <array>
#include <cstdint>
#include <optional>
#include <memory>
#include <vector>

#include <gif_lib.h>

#include "frontends/record/record_frontend.h"
#include "pixels/picture.h"
#include "pixels/screen_picture.h"
#include "pixels/text_cells.h"
#include "platform/pc_state.h"

namespace cellshow::record {

struct GifStyle {
  pixels::FontWidth font_width = pixels::FontWidth::kNine;
  int scale = 1;
  bool aspect = false;
};

// The GIF's hundredths of a second: a frame asks for at least this many.
inline constexpr uint32_t kMinGifDelayCs = 2;

class GifRecording final : public PictureSink {
 public:
  GifRecording(const GifStyle& style, ByteWriter write);
  ~GifRecording() override;
  GifRecording(const GifRecording&) = delete;
  GifRecording& operator=(const GifRecording&) = delete;

  void Picture(const VirtualPc& pc, uint64_t time_ns, uint64_t frame) override;
  void End(uint64_t time_ns) override;

  int width() const { return width_; }
  int height() const { return height_; }
  uint64_t frames() const { return frames_; }
  // The sum of the frames' delays, in hundredths of a second.
  uint64_t duration_cs() const { return written_cs_; }

 public:
  // Where a frame lies on the picture.
  struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
  };

 private:
  struct Gif;
  void Draw(const VirtualPc& pc, uint64_t frame, std::vector<uint8_t>& out);
  void WritePending(uint64_t end_ns);
  void PutControl(uint64_t delay_cs, int transparent_index);
  void WriteImage(uint64_t delay_cs, const Rect& rect, const std::vector<GifColorType>& colours,
                  bool transparent);
  std::optional<std::vector<GifColorType>> Recoloured(const Rect& rect);

  GifStyle style_;
  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<Gif> gif_;
  // The VGA's picture, redrawn where the look of cells changed.
  pixels::ScreenRenderer renderer_;
  std::vector<uint8_t> scaled_;
  std::vector<uint8_t> pending_;   // the picture not yet written, shown from pending_ns_
  uint64_t pending_ns_ = 0;
  bool have_pending_ = false;
  // The pending picture's colours are not the last picture's.
  bool pending_new_colours_ = false;
  DacPalette dac_{};
  bool have_dac_ = false;
  std::vector<uint8_t> written_;   // what the GIF shows after its last frame
  bool have_written_ = false;
  std::vector<uint8_t> next_;
  std::vector<uint8_t> indices_;
  // The last frame compressed: where it was, its palette's size, its
  // pixels and giflib's compressed data of them.
  std::array<int, 5> last_shape_{};
  std::vector<uint8_t> last_indices_;
  std::vector<uint8_t> last_code_;
  // Its palette, the colours in it (the rest fill it up to a power of
  // two), whether index 0 was transparent, and the state it showed.
  std::vector<GifColorType> last_colours_;
  int last_colour_count_ = 0;
  bool last_transparent_ = false;
  bool last_black_only_ = false;  // and only what stayed black was
  PcState pending_state_;
  uint64_t pending_frame_ = 0;
  PcState written_state_;
  uint64_t written_frame_ = 0;
  uint64_t written_cs_ = 0;
  uint64_t frames_ = 0;
};

}  // namespace cellshow::record
