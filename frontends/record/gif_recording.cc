#include "frontends/record/gif_recording.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "pixels/blink.h"
#include "pixels/row_stretch.h"
#include "pixels/screen_picture.h"
#include "platform/virtual_pc.h"

namespace cellshow::record {
namespace {

constexpr uint64_t kNsPerCs = 10'000'000;
constexpr uint32_t kMaxGifDelayCs = 65'535;
constexpr int kMaxColours = 256;

uint64_t RoundedCs(uint64_t time_ns) { return (time_ns + kNsPerCs / 2) / kNsPerCs; }

uint32_t Packed(const uint8_t* rgb) {
  return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | uint32_t{rgb[2]};
}

int MapSize(int colours) {
  int size = 2;
  while (size < colours) size *= 2;
  return size;
}

// The rectangle in which two pictures differ.
using Rect = GifRecording::Rect;

Rect ChangedRect(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width,
                 int height) {
  const size_t stride = static_cast<size_t>(width) * 3;
  int top = height;
  int bottom = -1;
  int left = width;
  int right = -1;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row_a = a.data() + y * stride;
    const uint8_t* row_b = b.data() + y * stride;
    if (std::equal(row_a, row_a + stride, row_b)) continue;
    top = std::min(top, y);
    bottom = y;
    int x = 0;
    while (x < width && std::equal(row_a + x * 3, row_a + x * 3 + 3, row_b + x * 3)) ++x;
    left = std::min(left, x);
    int r = width - 1;
    while (r > x && std::equal(row_a + r * 3, row_a + r * 3 + 3, row_b + r * 3)) --r;
    right = std::max(right, r);
  }
  if (bottom < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

// The colours of one frame, in the order met.
class FramePalette {
 public:
  // The index of `rgb`; the nearest colour met when the frame has more
  // colours than a GIF palette holds (only a stretched picture's blends can).
  uint8_t IndexOf(uint32_t rgb) {
    if (count_ > 0 && rgb == last_rgb_) return last_index_;
    for (int i = 0; i < count_; ++i) {
      if (colours_[i] == rgb) return Remember(rgb, static_cast<uint8_t>(i));
    }
    if (count_ < limit_) {
      colours_[count_] = rgb;
      return Remember(rgb, static_cast<uint8_t>(count_++));
    }
    return Remember(rgb, Nearest(rgb));
  }
  void Reserve(int reserved) { limit_ = kMaxColours - reserved; }
  int count() const { return count_; }
  GifColorType At(int i) const {
    return {static_cast<GifByteType>(colours_[i] >> 16), static_cast<GifByteType>(colours_[i] >> 8),
            static_cast<GifByteType>(colours_[i])};
  }

 private:
  uint8_t Remember(uint32_t rgb, uint8_t index) {
    last_rgb_ = rgb;
    last_index_ = index;
    return index;
  }
  uint8_t Nearest(uint32_t rgb) const {
    int best = 0;
    int64_t best_distance = INT64_MAX;
    for (int i = 0; i < count_; ++i) {
      int64_t distance = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int64_t d = int64_t{(rgb >> shift) & 0xFF} - int64_t{(colours_[i] >> shift) & 0xFF};
        distance += d * d;
      }
      if (distance < best_distance) {
        best_distance = distance;
        best = i;
      }
    }
    return static_cast<uint8_t>(best);
  }

  std::array<uint32_t, kMaxColours> colours_{};
  int count_ = 0;
  int limit_ = kMaxColours;
  uint32_t last_rgb_ = 0;
  uint8_t last_index_ = 0;
};

}  // namespace

// The giflib file, closed with its holder.
struct GifRecording::Gif {
  explicit Gif(ByteWriter write) : write_(std::move(write)) {
    int error = 0;
    file = EGifOpen(this, &Gif::Output, &error);
    if (file == nullptr) Fail(error);
  }
  ~Gif() {
    if (file != nullptr) EGifCloseFile(file, nullptr);
  }
  void Check(int result) const {
    if (result != GIF_OK) Fail(file->Error);
  }
  void Close() {
    int error = 0;
    GifFileType* closing = std::exchange(file, nullptr);
    if (EGifCloseFile(closing, &error) != GIF_OK) Fail(error);
  }
  [[noreturn]] static void Fail(int error) {
    const char* text = GifErrorString(error);
    throw std::runtime_error(std::string("cannot write the GIF: ") +
                             (text != nullptr ? text : "giflib failed"));
  }
  static int Output(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* self = static_cast<Gif*>(gif->UserData);
    const std::span<const uint8_t> written(bytes, static_cast<size_t>(count));
    self->write_(written);
    if (self->capture != nullptr) self->capture->insert(self->capture->end(), written.begin(), written.end());
    return count;
  }

  ByteWriter write_;
  GifFileType* file = nullptr;
  // Where the bytes written also go, while set.
  std::vector<uint8_t>* capture = nullptr;
};

GifRecording::GifRecording(const GifStyle& style, ByteWriter write)
    : style_(style), renderer_({style.font_width, pixels::PixelFormat::kRgb24}) {
  const pixels::StretchRatio stretch =
      style.aspect ? pixels::MonitorStretch(style.font_width) : pixels::StretchRatio{};
  width_ = pixels::RowWidth(style.font_width) * style.scale;
  height_ = static_cast<int>(
      pixels::StretchedRows(int64_t{pixels::kScreenHeightPixels} * style.scale, stretch));
  gif_ = std::make_unique<Gif>(std::move(write));
  EGifSetGifVersion(gif_->file, true);
  gif_->Check(EGifPutScreenDesc(gif_->file, width_, height_, 8, 0, nullptr));
  // Played over and over, as pictures on a page are.
  static constexpr GifByteType kNetscape[] = "NETSCAPE2.0";
  static constexpr GifByteType kLoopForever[] = {1, 0, 0};
  gif_->Check(EGifPutExtensionLeader(gif_->file, APPLICATION_EXT_FUNC_CODE));
  gif_->Check(EGifPutExtensionBlock(gif_->file, 11, kNetscape));
  gif_->Check(EGifPutExtensionBlock(gif_->file, 3, kLoopForever));
  gif_->Check(EGifPutExtensionTrailer(gif_->file));
}

GifRecording::~GifRecording() = default;

void GifRecording::Draw(const VirtualPc& pc, uint64_t frame, std::vector<uint8_t>& out) {
  renderer_.Update(pc.State(), static_cast<uint32_t>(frame));
  const pixels::Picture& screen = renderer_.picture();
  const size_t row_bytes = static_cast<size_t>(width_) * 3;
  out.resize(row_bytes * height_);
  if (style_.scale == 1 && !style_.aspect) {
    std::copy(screen.pixels.begin(), screen.pixels.end(), out.begin());
    return;
  }
  const int scaled_rows = screen.height * style_.scale;
  scaled_.resize(row_bytes * scaled_rows);
  for (int y = 0; y < screen.height; ++y) {
    uint8_t* to = scaled_.data() + static_cast<size_t>(y) * style_.scale * row_bytes;
    const uint8_t* from = screen.Row(y);
    for (int x = 0; x < screen.width; ++x) {
      for (int copy = 0; copy < style_.scale; ++copy, to += 3) std::copy_n(from + x * 3, 3, to);
    }
    for (int copy = 1; copy < style_.scale; ++copy) {
      std::copy_n(scaled_.data() + static_cast<size_t>(y) * style_.scale * row_bytes, row_bytes,
                  scaled_.data() + (static_cast<size_t>(y) * style_.scale + copy) * row_bytes);
    }
  }
  if (!style_.aspect) {
    out.swap(scaled_);
    return;
  }
  const auto taps = pixels::StretchTaps(scaled_rows, pixels::MonitorStretch(style_.font_width));
  for (size_t row = 0; row < taps.size() && static_cast<int>(row) < height_; ++row) {
    const pixels::StretchTap& tap = taps[row];
    pixels::BlendRows(std::span(scaled_.data() + tap.first * row_bytes, row_bytes),
                      std::span(scaled_.data() + tap.second * row_bytes, row_bytes), tap,
                      std::span(out.data() + row * row_bytes, row_bytes));
  }
}

void GifRecording::Picture(const VirtualPc& pc, uint64_t time_ns, uint64_t frame) {
  Draw(pc, frame, next_);
  if (have_pending_) {
    if (next_ == pending_) return;  // a change nobody can see
    if (time_ns > pending_ns_) WritePending(time_ns);
  }
  pending_new_colours_ = !have_dac_ || pc.State().dac != dac_;
  dac_ = pc.State().dac;
  have_dac_ = true;
  pending_state_ = pc.State();
  pending_frame_ = frame;
  pending_.swap(next_);
  pending_ns_ = time_ns;
  have_pending_ = true;
}

void GifRecording::WritePending(uint64_t end_ns) {
  const uint64_t end_cs = RoundedCs(end_ns);
  const uint64_t delay_cs =
      std::max<uint64_t>(end_cs > written_cs_ ? end_cs - written_cs_ : 0, kMinGifDelayCs);
  // New colours repaint the whole picture: see below.
  Rect rect = have_written_ && !pending_new_colours_
                  ? ChangedRect(written_, pending_, width_, height_)
                  : Rect{0, 0, width_, height_};
  // A picture that came back to the last one written within an instant
  // still holds its time: one transparent pixel does.
  if (rect.width == 0) rect = {0, 0, 1, 1};
  // In a frame of new colours (a step of a fade) only what stays black is
  // transparent, so that a fade's steps have the same pixels each, in
  // palettes of their own, and are compressed once (below).
  const bool transparent = have_written_;
  const bool black_only = pending_new_colours_;
  const size_t stride = static_cast<size_t>(width_) * 3;

  if (const std::optional<std::vector<GifColorType>> recoloured = Recoloured(rect)) {
    WriteImage(delay_cs, rect, *recoloured, last_transparent_);
    return;
  }
  // Index 0 is the transparent one, where the picture stays as it was.
  FramePalette palette;
  const int first_index = transparent ? 1 : 0;
  palette.Reserve(first_index);
  std::vector<GifPixelType>& indices = indices_;
  indices.resize(static_cast<size_t>(rect.width) * rect.height);
  GifPixelType* to = indices.data();
  for (int y = 0; y < rect.height; ++y) {
    const size_t row = static_cast<size_t>(rect.top + y) * stride + rect.left * 3;
    const uint8_t* now = pending_.data() + row;
    const uint8_t* was = written_.data() + row;
    for (int x = 0; x < rect.width; ++x, now += 3, was += 3, ++to) {
      if (transparent && now[0] == was[0] && now[1] == was[1] && now[2] == was[2] &&
          (!black_only || (now[0] | now[1] | now[2]) == 0)) {
        *to = 0;
      } else {
        *to = static_cast<GifPixelType>(palette.IndexOf(Packed(now)) + first_index);
      }
    }
  }
  const int map_size = MapSize(palette.count() + first_index);
  std::vector<GifColorType> colours(static_cast<size_t>(map_size), GifColorType{0, 0, 0});
  for (int i = 0; i < palette.count(); ++i) {
    colours[static_cast<size_t>(i + first_index)] = palette.At(i);
  }

  last_colour_count_ = palette.count() + first_index;
  last_black_only_ = black_only;
  WriteImage(delay_cs, rect, colours, transparent);
}

void GifRecording::WriteImage(uint64_t delay_cs, const Rect& rect,
                              const std::vector<GifColorType>& colours, bool transparent) {
  const std::vector<GifPixelType>& indices = indices_;
  const uint64_t first_cs = std::min<uint64_t>(delay_cs, kMaxGifDelayCs);
  PutControl(first_cs, transparent ? 0 : NO_TRANSPARENT_COLOR);
  const int map_size = static_cast<int>(colours.size());
  ColorMapObject* map = GifMakeMapObject(map_size, colours.data());
  if (map == nullptr) throw std::bad_alloc();
  const int put = EGifPutImageDesc(gif_->file, rect.left, rect.top, rect.width, rect.height,
                                   false, map);
  GifFreeMapObject(map);
  gif_->Check(put);
  const std::array<int, 5> shape{rect.left, rect.top, rect.width, rect.height, map_size};
  if (!last_code_.empty() && shape == last_shape_ && indices == last_indices_) {
    // The pixels of the frame before in other colours: its compressed
    // data again, block by block, as giflib wrote it.
    for (size_t at = 0; at < last_code_.size() && last_code_[at] != 0; at += last_code_[at] + 1u) {
      gif_->Check(EGifPutCodeNext(gif_->file, last_code_.data() + at));
    }
    gif_->Check(EGifPutCodeNext(gif_->file, nullptr));
  } else {
    last_code_.clear();
    gif_->capture = &last_code_;
    for (int y = 0; y < rect.height; ++y) {
      gif_->Check(EGifPutLine(gif_->file, indices_.data() + static_cast<size_t>(y) * rect.width,
                              rect.width));
    }
    gif_->capture = nullptr;
    last_shape_ = shape;
    last_indices_.swap(indices_);
  }
  last_colours_ = colours;
  last_transparent_ = transparent;
  written_state_ = pending_state_;
  written_frame_ = pending_frame_;
  ++frames_;
  // A GIF frame lasts at most 655.35 s: a longer still picture goes on in
  // frames of one transparent pixel.
  for (uint64_t left_cs = delay_cs - first_cs; left_cs > 0;) {
    const uint64_t part_cs = std::min<uint64_t>(left_cs, kMaxGifDelayCs);
    PutControl(part_cs, 0);
    GifColorType two[2] = {{0, 0, 0}, {0, 0, 0}};
    ColorMapObject* still = GifMakeMapObject(2, two);
    if (still == nullptr) throw std::bad_alloc();
    const int put_still = EGifPutImageDesc(gif_->file, 0, 0, 1, 1, false, still);
    GifFreeMapObject(still);
    gif_->Check(put_still);
    GifPixelType nothing = 0;
    gif_->Check(EGifPutLine(gif_->file, &nothing, 1));
    ++frames_;
    left_cs -= part_cs;
  }
  written_cs_ += delay_cs;
  written_.swap(pending_);
  have_written_ = true;
  have_pending_ = false;
}


// A step of a fade: the picture written last in other colours. Each colour
// of the last frame's palette is some text colours' (pixels/text_cells.h);
// when those all take one new colour, the frame is the last one's pixels in
// the palette of the new colours, and nothing needs to be looked at again.
std::optional<std::vector<GifColorType>> GifRecording::Recoloured(const Rect& rect) {
  // Where the last frame was transparent, what was there before must
  // have been black, as in a step of a fade.
  if (style_.aspect || !have_written_ || !pending_new_colours_ || last_code_.empty() ||
      (last_transparent_ && !last_black_only_)) {
    return std::nullopt;
  }
  if (last_shape_[0] != rect.left || last_shape_[1] != rect.top ||
      last_shape_[2] != rect.width || last_shape_[3] != rect.height) {
    return std::nullopt;
  }
  PcState same_colours = pending_state_;
  same_colours.dac = written_state_.dac;
  const auto now = static_cast<uint32_t>(pending_frame_);
  const auto was = static_cast<uint32_t>(written_frame_);
  if (same_colours != written_state_ ||
      pixels::CursorShownInFrame(now) != pixels::CursorShownInFrame(was) ||
      pixels::BlinkingCharactersShownInFrame(now) != pixels::BlinkingCharactersShownInFrame(was)) {
    return std::nullopt;
  }
  const pixels::TextColours old_colours = pixels::TextColoursOf(written_state_.dac);
  const pixels::TextColours new_colours = pixels::TextColoursOf(pending_state_.dac);
  auto recolour = [&](const GifColorType& entry) -> std::optional<GifColorType> {
    std::optional<Rgb> found;
    for (size_t i = 0; i < old_colours.size(); ++i) {
      const Rgb& old = old_colours[i];
      if (old.red != entry.Red || old.green != entry.Green || old.blue != entry.Blue) continue;
      if (found && !(*found == new_colours[i])) return std::nullopt;
      found = new_colours[i];
    }
    if (!found) return std::nullopt;
    return GifColorType{found->red, found->green, found->blue};
  };
  // Every colour of the palette but the transparent one and the filling up
  // to a power of two is on the picture.
  std::vector<GifColorType> colours = last_colours_;
  for (int k = last_transparent_ ? 1 : 0; k < last_colour_count_; ++k) {
    const GifColorType& entry = colours[static_cast<size_t>(k)];
    const std::optional<GifColorType> changed = recolour(entry);
    if (!changed) return std::nullopt;
    colours[static_cast<size_t>(k)] = *changed;
  }
  // What stayed black in the last frame stays so.
  if (last_transparent_) {
    for (size_t i = 0; i < old_colours.size(); ++i) {
      if (old_colours[i] == Rgb{} && !(new_colours[i] == Rgb{})) return std::nullopt;
    }
  }
  indices_ = last_indices_;
  return colours;
}

void GifRecording::PutControl(uint64_t delay_cs, int transparent_index) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = static_cast<int>(delay_cs);
  control.TransparentColor = transparent_index;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  gif_->Check(EGifPutExtension(gif_->file, GRAPHICS_EXT_FUNC_CODE, 4, extension));
}

void GifRecording::End(uint64_t time_ns) {
  if (have_pending_) WritePending(time_ns);
  gif_->Close();
}

}  // namespace cellshow::record
