/*
 * Turns palette indices into sixel text, one six-pixel row at a time. EncodeSixel marks the
 * colours in use, then gathers a separate line of sixel characters for each colour, since one
 * sixel carries a single colour. The helpers shorten those lines and append them to the same
 * output string.
 */
#include "frontends/terminal/sixel_encoder.h"

#include <array>
#include <vector>

namespace cellshow::terminal {
namespace {

constexpr int kSixelHeight = 6;
constexpr char kNoBits = '?';  // 3Fh: a sixel with no pixel set
constexpr int kShortestRepeat = 4;  // "!4x" is no longer than "xxxx"

void AppendRun(std::string& out, char sixel, int count) {
  if (count >= kShortestRepeat) {
    out += '!';
    out += std::to_string(count);
    out += sixel;
  } else {
    out.append(static_cast<size_t>(count), sixel);
  }
}

// One colour's sixels across a six-pixel row, trailing empty ones left out.
void AppendColourRow(std::string& out, const std::vector<char>& sixels) {
  size_t end = sixels.size();
  while (end > 0 && sixels[end - 1] == kNoBits) --end;
  size_t x = 0;
  while (x < end) {
    size_t run = 1;
    while (x + run < end && sixels[x + run] == sixels[x]) ++run;
    AppendRun(out, sixels[x], static_cast<int>(run));
    x += run;
  }
}

}  // namespace

// Adding 127 before dividing rounds to the nearest: 128 gives 12927 / 255 = 50.
int SixelPercent(uint8_t component) { return (component * 100 + 127) / 255; }

std::string EncodeSixel(const IndexedBand& band, const pixels::TextColours& colours) {
  if (band.width <= 0 || band.height <= 0) return {};
  std::array<bool, 16> used{};
  for (const uint8_t index : band.indices) used[index & 15] = true;
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(band.width) + ";" +
                    std::to_string(band.height);
  for (size_t c = 0; c < used.size(); ++c) {
    if (!used[c]) continue;
    out += '#' + std::to_string(c) + ";2;" + std::to_string(SixelPercent(colours[c].red)) + ";" +
           std::to_string(SixelPercent(colours[c].green)) + ";" +
           std::to_string(SixelPercent(colours[c].blue));
  }
  const size_t width = static_cast<size_t>(band.width);
  std::array<std::vector<char>, 16> sixels;
  for (int top = 0; top < band.height; top += kSixelHeight) {
    std::array<bool, 16> in_row{};
    for (auto& row : sixels) row.assign(width, kNoBits);
    const int rows = std::min(kSixelHeight, band.height - top);
    for (int bit = 0; bit < rows; ++bit) {
      // Rows lie without gaps, so the band must hold width * height indices.
      const uint8_t* line = band.indices.data() + static_cast<size_t>(top + bit) * width;
      for (size_t x = 0; x < width; ++x) {
        const uint8_t c = line[x] & 15;
        // Each pixel adds its bit once, so the sum stays within '?' to '~'; rows 0 and 2 give 63 +
        // 1 + 4 = 'D'.
        sixels[c][x] = static_cast<char>(sixels[c][x] + (1 << bit));
        in_row[c] = true;
      }
    }
    if (top != 0) out += '-';
    bool first = true;
    for (size_t c = 0; c < sixels.size(); ++c) {
      if (!in_row[c]) continue;
      // '$' returns to the left edge, so the next colour overlays the same six rows.
      if (!first) out += '$';
      first = false;
      out += '#' + std::to_string(c);
      AppendColourRow(out, sixels[c]);
    }
  }
  out += "\x1b\\";
  return out;
}

}  // namespace cellshow::terminal
