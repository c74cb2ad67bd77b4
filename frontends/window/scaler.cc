#include "frontends/window/scaler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "pixels/row_stretch.h"

namespace cellshow::window {

Scaler::Scaler(Size picture, Size target, Scaling scaling)
    : picture_(picture),
      target_(target),
      scaling_(scaling),
      columns_(Taps(picture.width, target.width, scaling)),
      rows_(RowTaps(picture.height, target.height, scaling)),
      packed_(static_cast<size_t>(std::max(picture.width, 0))),
      column_repeat_(picture.width > 0 && target.width % picture.width == 0
                         ? target.width / picture.width
                         : 0) {}

std::vector<Scaler::Tap> Scaler::Taps(int source, int target, Scaling scaling) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(target, 0)));
  if (source <= 0) return taps;
  const int64_t denominator = 2 * int64_t{target};
  for (int t = 0; t < target; ++t) {
    Tap& tap = taps[static_cast<size_t>(t)];
    if (scaling == Scaling::kSharp) {
      // The picture pixel under the screen pixel's centre.
      tap.first = static_cast<int>((2 * int64_t{t} + 1) * source / denominator);
      tap.second = tap.first;
      continue;
    }
    // The centre in picture coordinates, less half a pixel: between which
    // two pixel centres it falls, and how far past the first.
    const int64_t numerator = (2 * int64_t{t} + 1) * source - target;
    // Doubling keeps half pixels in whole numbers. From 720 to 1080, t = 1 gives 3 x 720 - 1080 =
    // 1080 over 2160: pixel 0 with weight 128. At t = 0 the numerator is -360, left of the first
    // centre, so the zero tap stands.
    if (numerator > 0) {
      tap.first = static_cast<int>(numerator / denominator);
      tap.weight = static_cast<int>(numerator % denominator * 256 / denominator);
    }
    // The last pixel has no neighbour to blend with, and second must not pass the source's end.
    if (tap.first >= source - 1) {
      tap.first = source - 1;
      tap.weight = 0;
    }
    tap.second = tap.weight > 0 ? tap.first + 1 : tap.first;
  }
  return taps;
}

std::vector<Scaler::Tap> Scaler::RowTaps(int source, int target, Scaling scaling) {
  if (scaling != Scaling::kSharp || source <= 0 || target < source) {
    return Taps(source, target, scaling);
  }
  // Enlarged, the rows are stretched as a monitor stretches them.
  const std::vector<pixels::StretchTap> stretch =
      pixels::StretchTaps(source, pixels::StretchRatio{target, source});
  std::vector<Tap> taps(static_cast<size_t>(target));
  for (size_t y = 0; y < taps.size() && y < stretch.size(); ++y) {
    const pixels::StretchTap& s = stretch[y];
    taps[y] = Tap{static_cast<int>(s.first), static_cast<int>(s.second), s.part, s.whole};
  }
  return taps;
}

ScreenRows Scaler::RowsShowing(int first_picture_row, int end_picture_row) const {
  // Starts inverted, so that the first hit sets both bounds and no hit leaves the band empty.
  ScreenRows rows{target_.height, 0};
  for (int y = 0; y < target_.height; ++y) {
    const Tap& tap = rows_[static_cast<size_t>(y)];
    const bool shows = (tap.first >= first_picture_row && tap.first < end_picture_row) ||
                       (tap.second >= first_picture_row && tap.second < end_picture_row);
    if (!shows) continue;
    rows.first = std::min(rows.first, y);
    rows.end = y + 1;
  }
  return rows.empty() ? ScreenRows{} : rows;
}

namespace {

// The picture's RGBA pixels as 32-bit words on a little-endian machine.
constexpr bool kWordsAreRgba = std::endian::native == std::endian::little;

// One picture row, each pixel packed once and stored `Repeat` times (0:
// `repeat` times). The screen's usual formats are packed with shifts the
// compiler knows, a whole row at a time: ARGB (X's and Wayland's) swaps red
// and blue, ABGR is the picture's own order.
template <int Repeat, typename PackWord>
void RepeatEach(const uint8_t* row, int width, int repeat, PackWord pack, uint32_t* out) {
  const int times = Repeat > 0 ? Repeat : repeat;
  for (int x = 0; x < width; ++x) {
    uint32_t word;
    std::memcpy(&word, row + 4 * x, sizeof word);
    const uint32_t pixel = pack(word);
    for (int k = 0; k < times; ++k) *out++ = pixel;
  }
}

template <typename PackWord>
void RepeatEach(const uint8_t* row, int width, int repeat, PackWord pack, uint32_t* out) {
  switch (repeat) {
    case 1: RepeatEach<1>(row, width, repeat, pack, out); break;
    case 2: RepeatEach<2>(row, width, repeat, pack, out); break;
    case 3: RepeatEach<3>(row, width, repeat, pack, out); break;
    case 4: RepeatEach<4>(row, width, repeat, pack, out); break;
    default: RepeatEach<0>(row, width, repeat, pack, out); break;
  }
}

}  // namespace

void Scaler::RepeatColumns(const uint8_t* row, const PixelLayout& layout, uint32_t* out) const {
  const uint32_t fixed = layout.fixed_bits;
  const int width = picture_.width;
  if (kWordsAreRgba && layout.red_shift == 16 && layout.green_shift == 8 &&
      layout.blue_shift == 0) {
    RepeatEach(row, width, column_repeat_, [fixed](uint32_t rgba) {
      return fixed | (rgba & 0x0000FF00u) | (rgba & 0xFFu) << 16 | (rgba >> 16 & 0xFFu);
    }, out);
  } else if (kWordsAreRgba && layout.red_shift == 0 && layout.green_shift == 8 &&
             layout.blue_shift == 16) {
    RepeatEach(row, width, column_repeat_,
               [fixed](uint32_t rgba) { return fixed | (rgba & 0x00FFFFFFu); }, out);
  } else {
    RepeatEach(row, width, column_repeat_, [&layout](uint32_t rgba) {
      uint8_t p[4];
      std::memcpy(p, &rgba, sizeof p);
      return layout.Pack(p[0], p[1], p[2]);
    }, out);
  }
}

void Scaler::DrawRow(const uint8_t* top, const uint8_t* bottom, const Tap& row,
                     const PixelLayout& layout, uint32_t* out) {
  if (scaling_ == Scaling::kSharp && row.weight > 0) {
    const size_t bytes = static_cast<size_t>(picture_.width) * 4;
    blended_.resize(bytes);
    pixels::BlendRows(std::span(top, bytes), std::span(bottom, bytes),
                      pixels::StretchTap{row.first, row.second, row.weight, row.whole}, blended_);
    top = blended_.data();
  }
  if (scaling_ == Scaling::kSharp && column_repeat_ > 0) {
    RepeatColumns(top, layout, out);
    return;
  }
  if (scaling_ == Scaling::kSharp) {
    for (int x = 0; x < picture_.width; ++x) {
      const uint8_t* p = top + 4 * x;
      packed_[static_cast<size_t>(x)] = layout.Pack(p[0], p[1], p[2]);
    }
    for (int x = 0; x < target_.width; ++x)
      out[x] = packed_[static_cast<size_t>(columns_[static_cast<size_t>(x)].first)];
    return;
  }
  const int wy = row.weight;
  for (int x = 0; x < target_.width; ++x) {
    const Tap& column = columns_[static_cast<size_t>(x)];
    const int wx = column.weight;
    const uint8_t* a = top + 4 * column.first;
    const uint8_t* b = top + 4 * column.second;
    const uint8_t* c = bottom + 4 * column.first;
    const uint8_t* d = bottom + 4 * column.second;
    uint8_t rgb[3];
    for (int k = 0; k < 3; ++k) {
      const int upper = a[k] * (256 - wx) + b[k] * wx;
      const int lower = c[k] * (256 - wx) + d[k] * wx;
      rgb[k] = static_cast<uint8_t>((upper * (256 - wy) + lower * wy + 32768) >> 16);
    }
    out[x] = layout.Pack(rgb[0], rgb[1], rgb[2]);
  }
}

template <typename DrawOne>
void Scaler::DrawRows(ScreenRows rows, uint8_t* out, size_t stride, DrawOne draw_row) {
  rows.first = std::max(rows.first, 0);
  rows.end = std::min(rows.end, target_.height);
  const size_t row_bytes = static_cast<size_t>(target_.width) * 4;
  for (int y = rows.first; y < rows.end; ++y) {
    uint8_t* line = out + static_cast<size_t>(y) * stride;
    // Rows that sample the same picture rows are copies of the one above.
    if (y > rows.first && rows_[static_cast<size_t>(y)] == rows_[static_cast<size_t>(y - 1)]) {
      std::memcpy(line, line - stride, row_bytes);
      continue;
    }
    draw_row(rows_[static_cast<size_t>(y)], reinterpret_cast<uint32_t*>(line));
  }
}

void Scaler::Draw(const pixels::Picture& picture, ScreenRows rows, const PixelLayout& layout,
                  uint8_t* out, size_t stride) {
  DrawRows(rows, out, stride, [&](const Tap& tap, uint32_t* line) {
    DrawRow(picture.Row(tap.first), picture.Row(tap.second), tap, layout, line);
  });
}

namespace {

// Stores that go to memory without reading the lines they fill into the
// cache first: a window's worth of pixels is far more than the cache holds,
// and the display's server is the next to read them.
#if defined(__x86_64__)
void Store32(uint32_t* at, uint32_t value) {
  _mm_stream_si32(reinterpret_cast<int*>(at), static_cast<int>(value));
}
void Store64(uint32_t* at, uint64_t value) {
  _mm_stream_si64(reinterpret_cast<long long*>(at), static_cast<long long>(value));
}
void StoresDone() { _mm_sfence(); }
// Two pairs, 16 bytes, where `at` is aligned to them.
bool Store128Aligned(const uint32_t* at) { return reinterpret_cast<uintptr_t>(at) % 16 == 0; }
void Store128(uint32_t* at, uint64_t low, uint64_t high) {
  _mm_stream_si128(reinterpret_cast<__m128i*>(at),
                   _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low)));
}
#else
bool Store128Aligned(const uint32_t* /*at*/) { return false; }
void Store128(uint32_t* at, uint64_t low, uint64_t high) {
  std::memcpy(at, &low, sizeof low);
  std::memcpy(at + 2, &high, sizeof high);
}
void Store32(uint32_t* at, uint32_t value) { *at = value; }
void Store64(uint32_t* at, uint64_t value) { std::memcpy(at, &value, sizeof value); }
void StoresDone() {}
#endif

// Asks for the memory at `from` (`bytes` of it) a 4 KB page at a time, so
// that the processor looks each page's address up before the stores reach
// it. The window's pixels lie in small pages whose look-ups are no longer
// cached after the wait for the next frame: met at the stores, one a page,
// they held them up about as long again as the stores took (1440 x 800
// here); asked for a page ahead, they come while the stores go on.
void LookUpPagesAhead(const uint8_t* from, size_t bytes) {
#if defined(__GNUC__)
  constexpr size_t kPageBytes = 4096;
  if (bytes == 0) return;
  for (size_t at = 0; at < bytes; at += kPageBytes) __builtin_prefetch(from + at, 0, 0);
  __builtin_prefetch(from + bytes - 1, 0, 0);
#else
  (void)from;
  (void)bytes;
#endif
}

// One row of indices through `packed`, each pixel stored `Repeat` times (0:
// `repeat` times) across, into each of the `lines` screen rows that show it;
// twice across as one 64-bit store of the pair.
template <int Repeat>
void RepeatIndexed(const uint8_t* row, int width, int repeat,
                   const std::array<uint32_t, 16>& packed, uint32_t* out, size_t stride_words,
                   int lines) {
  if constexpr (Repeat == 2) {
    std::array<uint64_t, 16> pairs;
    for (size_t c = 0; c < pairs.size(); ++c) pairs[c] = uint64_t{packed[c]} * 0x100000001u;
    bool aligned = true;
    for (int line = 0; line < lines; ++line) {
      aligned = aligned && Store128Aligned(out + static_cast<size_t>(line) * stride_words);
    }
    int x = 0;
    if (aligned) {
      for (; x + 1 < width; x += 2) {
        const uint64_t low = pairs[row[x] & 0x0F];
        const uint64_t high = pairs[row[x + 1] & 0x0F];
        for (int line = 0; line < lines; ++line) {
          Store128(out + static_cast<size_t>(line) * stride_words + 2 * x, low, high);
        }
      }
    }
    for (; x < width; ++x) {
      const uint64_t pair = pairs[row[x] & 0x0F];
      for (int line = 0; line < lines; ++line) {
        Store64(out + static_cast<size_t>(line) * stride_words + 2 * x, pair);
      }
    }
  } else {
    const int times = Repeat > 0 ? Repeat : repeat;
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = packed[row[x] & 0x0F];
      for (int line = 0; line < lines; ++line) {
        uint32_t* at = out + static_cast<size_t>(line) * stride_words + x * times;
        for (int k = 0; k < times; ++k) Store32(at + k, pixel);
      }
    }
  }
}

}  // namespace

void Scaler::Draw(const pixels::Picture& indices, const pixels::TextColours& colours,
                  ScreenRows rows, const PixelLayout& layout, uint8_t* out, size_t stride) {
  std::array<uint32_t, 16> packed;
  for (size_t c = 0; c < packed.size(); ++c) {
    packed[c] = layout.Pack(colours[c].red, colours[c].green, colours[c].blue);
  }
  const size_t rgba_bytes = static_cast<size_t>(picture_.width) * 4;
  top_rgba_.resize(rgba_bytes);
  bottom_rgba_.resize(rgba_bytes);
  rows.first = std::max(rows.first, 0);
  rows.end = std::min(rows.end, target_.height);
  const bool whole = scaling_ == Scaling::kSharp && column_repeat_ > 0 && stride % 4 == 0;
  // The pages of screen rows y to end - 1, from their first pixel to their
  // last: the first rows', then each time those of the rows after the next.
  auto look_up = [&](int y, int end) {
    if (end <= y) return;
    LookUpPagesAhead(
        out + static_cast<size_t>(y) * stride,
        static_cast<size_t>(end - y - 1) * stride + static_cast<size_t>(target_.width) * 4);
  };
  look_up(rows.first, std::min(rows.first + 4, rows.end));
  for (int y = rows.first; y < rows.end;) {
    const Tap& tap = rows_[static_cast<size_t>(y)];
    // The screen rows that show the same picture rows, drawn together.
    int lines = 1;
    while (y + lines < rows.end && rows_[static_cast<size_t>(y + lines)] == tap) ++lines;
    look_up(y + lines, std::min(y + lines + std::max(lines, 4), rows.end));
    auto* line = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * stride);
    const uint8_t* top = indices.Row(tap.first);
    if (whole && tap.weight == 0) {
      const size_t words = stride / 4;
      switch (column_repeat_) {
        case 1: RepeatIndexed<1>(top, picture_.width, 1, packed, line, words, lines); break;
        case 2: RepeatIndexed<2>(top, picture_.width, 2, packed, line, words, lines); break;
        case 3: RepeatIndexed<3>(top, picture_.width, 3, packed, line, words, lines); break;
        default:
          RepeatIndexed<0>(top, picture_.width, column_repeat_, packed, line, words, lines);
          break;
      }
    } else {
      // Blends and gathers work on the colours: the rows as RGBA first.
      pixels::ExpandIndexRow(top, picture_.width, colours, top_rgba_.data());
      pixels::ExpandIndexRow(indices.Row(tap.second), picture_.width, colours,
                             bottom_rgba_.data());
      DrawRow(top_rgba_.data(), bottom_rgba_.data(), tap, layout, line);
      for (int copy = 1; copy < lines; ++copy) {
        std::memcpy(out + static_cast<size_t>(y + copy) * stride, line,
                    static_cast<size_t>(target_.width) * 4);
      }
    }
    y += lines;
  }
  StoresDone();
}

}  // namespace cellshow::window
