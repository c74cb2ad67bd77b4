// TrueType layout (big-endian throughout): a table directory, then the
// tables, each on a 4-byte boundary with its checksum in the directory:
//   head  units per em, bounding box, long offsets in loca
//   hhea  ascender, descender, horizontal metrics count
//   maxp  glyph count and the largest glyph's points and contours
//   OS/2  weights, typographic metrics (used for the line box), code pages
//   hmtx  advance width and left side bearing of each glyph
//   cmap  format 4: Unicode code points to glyphs
//   loca  where each glyph starts in glyf
//   glyf  the outlines: one rectangle contour per block of lit pixels
//   name  the font's names
//   post  version 3: no glyph names, fixed pitch
// Glyph 0 is the empty .notdef; glyph 1 + c is character byte c.

#include "authoring/render/vga_web_font.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>

#include "pixels/vga_font.h"
#include "platform/cp437.h"

namespace cellshow {
namespace {

constexpr int kUnit = kWebFontUnitsPerPixel;
constexpr int kUnitsPerEm = kUnit * pixels::kGlyphRows;  // 16 px to the em
constexpr int kAscentPixels = 12;  // rows 0-11 above the baseline, 12-15 below
constexpr int kAscent = kAscentPixels * kUnit;
constexpr int kDescent = (pixels::kGlyphRows - kAscentPixels) * kUnit;
constexpr int kGlyphCount = 1 + 256;

class Bytes {
 public:
  void U8(uint32_t v) { data_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v >> 8);
    U8(v);
  }
  void I16(int v) { U16(static_cast<uint32_t>(static_cast<uint16_t>(v))); }
  void U32(uint32_t v) {
    U16(v >> 16);
    U16(v & 0xFFFF);
  }
  void Tag(const char* tag) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(tag[i]));
  }
  void Append(const std::vector<uint8_t>& more) {
    data_.insert(data_.end(), more.begin(), more.end());
  }
  void PadTo4() {
    while (data_.size() % 4 != 0) U8(0);
  }
  void PutU32At(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  }
  size_t size() const { return data_.size(); }
  std::vector<uint8_t>& data() { return data_; }

 private:
  std::vector<uint8_t> data_;
};

uint32_t Checksum(const std::vector<uint8_t>& bytes) {
  uint32_t sum = 0;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < bytes.size() ? bytes[i + k] : 0);
    sum += word;
  }
  return sum;
}

struct Rectangle {
  int x0 = 0;  // pixels, left edge
  int x1 = 0;  // right edge, excluded
  int top = 0;  // glyph row of the top, 0 the highest
  int bottom = 0;  // glyph row past the bottom
};

// The lit pixels of a glyph as rectangles: runs of each row, a run joined
// to the one above when they have the same ends.
std::vector<Rectangle> GlyphRectangles(uint8_t code, pixels::FontWidth width) {
  std::vector<Rectangle> done;
  std::map<std::pair<int, int>, Rectangle> open;
  const int columns = pixels::CellWidth(width);
  for (int row = 0; row <= pixels::kGlyphRows; ++row) {
    std::map<std::pair<int, int>, Rectangle> next;
    if (row < pixels::kGlyphRows) {
      const unsigned bits = pixels::NineColumnRow(code, row);
      for (int x = 0; x < columns;) {
        if (((bits >> (8 - x)) & 1) == 0) {
          ++x;
          continue;
        }
        int end = x;
        while (end < columns && ((bits >> (8 - end)) & 1) != 0) ++end;
        const auto key = std::make_pair(x, end);
        auto found = open.find(key);
        if (found != open.end()) {
          Rectangle grown = found->second;
          grown.bottom = row + 1;
          next[key] = grown;
          open.erase(found);
        } else {
          next[key] = Rectangle{x, end, row, row + 1};
        }
        x = end;
      }
    }
    for (const auto& [key, rectangle] : open) done.push_back(rectangle);
    open = std::move(next);
  }
  return done;
}

struct Glyph {
  std::vector<uint8_t> bytes;  // the glyf entry, padded to 4
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  int points = 0;
  int contours = 0;
};

int YOf(int glyph_row) { return (kAscentPixels - glyph_row) * kUnit; }

Glyph MakeGlyph(uint8_t code, pixels::FontWidth width) {
  const std::vector<Rectangle> rectangles = GlyphRectangles(code, width);
  Glyph glyph;
  if (rectangles.empty()) return glyph;
  glyph.contours = static_cast<int>(rectangles.size());
  glyph.points = glyph.contours * 4;
  glyph.x_min = glyph.y_min = INT32_MAX;
  glyph.x_max = glyph.y_max = INT32_MIN;
  // Clockwise from the bottom left: a filled contour.
  std::vector<std::pair<int, int>> points;
  for (const Rectangle& r : rectangles) {
    const int x0 = r.x0 * kUnit, x1 = r.x1 * kUnit;
    const int y_top = YOf(r.top), y_bottom = YOf(r.bottom);
    points.insert(points.end(), {{x0, y_bottom}, {x0, y_top}, {x1, y_top}, {x1, y_bottom}});
    glyph.x_min = std::min(glyph.x_min, x0);
    glyph.x_max = std::max(glyph.x_max, x1);
    glyph.y_min = std::min(glyph.y_min, y_bottom);
    glyph.y_max = std::max(glyph.y_max, y_top);
  }
  Bytes out;
  out.I16(glyph.contours);
  out.I16(glyph.x_min);
  out.I16(glyph.y_min);
  out.I16(glyph.x_max);
  out.I16(glyph.y_max);
  for (int c = 0; c < glyph.contours; ++c) out.U16(static_cast<uint32_t>(c * 4 + 3));
  out.U16(0);  // no instructions
  for (size_t i = 0; i < points.size(); ++i) out.U8(0x01);  // on the curve, 16-bit deltas
  int last = 0;
  for (const auto& [x, y] : points) {
    out.I16(x - last);
    last = x;
  }
  last = 0;
  for (const auto& [x, y] : points) {
    out.I16(y - last);
    last = y;
  }
  out.PadTo4();
  glyph.bytes = std::move(out.data());
  return glyph;
}

// Unicode code point -> glyph, sorted by code point, for the characters as
// the page writes them. 00h is left out: the page writes its empty glyph as
// a space, which is 20h's.
std::vector<std::pair<uint32_t, uint16_t>> CharacterMap() {
  std::vector<std::pair<uint32_t, uint16_t>> map;
  for (int c = 1; c < 256; ++c) {
    map.emplace_back(Cp437ToUnicode(static_cast<uint8_t>(c), Cp437Blanks::kPrintable),
                     static_cast<uint16_t>(1 + c));
  }
  std::sort(map.begin(), map.end());
  return map;
}

std::vector<uint8_t> CmapTable() {
  const auto map = CharacterMap();
  struct Segment {
    uint32_t start, end;
    uint16_t first_glyph;
  };
  std::vector<Segment> segments;
  for (const auto& [code, glyph] : map) {
    if (!segments.empty() && segments.back().end + 1 == code &&
        segments.back().first_glyph + (code - segments.back().start) == glyph) {
      segments.back().end = code;
    } else {
      segments.push_back({code, code, glyph});
    }
  }
  segments.push_back({0xFFFF, 0xFFFF, 0});  // the closing segment, to glyph 0
  const auto count = static_cast<uint32_t>(segments.size());
  uint32_t search = 1;
  uint32_t selector = 0;
  while (search * 2 <= count) {
    search *= 2;
    ++selector;
  }
  Bytes sub;
  sub.U16(4);
  sub.U16(16 + 8 * count);
  sub.U16(0);
  sub.U16(2 * count);
  sub.U16(2 * search);
  sub.U16(selector);
  sub.U16(2 * count - 2 * search);
  for (const Segment& s : segments) sub.U16(s.end);
  sub.U16(0);
  for (const Segment& s : segments) sub.U16(s.start);
  for (const Segment& s : segments) {
    sub.U16(s.start == 0xFFFF ? 1 : (s.first_glyph - s.start) & 0xFFFF);
  }
  for (size_t i = 0; i < segments.size(); ++i) sub.U16(0);
  Bytes table;
  table.U16(0);
  table.U16(1);
  table.U16(3);  // Windows
  table.U16(1);  // Unicode BMP
  table.U32(12);
  table.Append(sub.data());
  return std::move(table.data());
}

std::vector<uint8_t> NameTable(pixels::FontWidth width) {
  const std::string size = pixels::CellWidth(width) == 9 ? "9x16" : "8x16";
  const std::vector<std::pair<int, std::string>> names = {
      {1, "cellshow VGA " + size}, {2, "Regular"}, {3, "cellshow VGA " + size + " 1.0"},
      {4, "cellshow VGA " + size}, {5, "Version 1.0"}, {6, "cellshow-VGA-" + size}};
  Bytes records;
  Bytes strings;
  for (const auto& [id, text] : names) {
    records.U16(3);
    records.U16(1);
    records.U16(0x0409);
    records.U16(static_cast<uint32_t>(id));
    records.U16(static_cast<uint32_t>(text.size() * 2));
    records.U16(static_cast<uint32_t>(strings.size()));
    for (const char c : text) strings.U16(static_cast<uint8_t>(c));  // UTF-16BE, ASCII names
  }
  Bytes table;
  table.U16(0);
  table.U16(static_cast<uint32_t>(names.size()));
  table.U16(static_cast<uint32_t>(6 + records.size()));
  table.Append(records.data());
  table.Append(strings.data());
  return std::move(table.data());
}

}  // namespace

std::vector<uint8_t> VgaTrueTypeFont(pixels::FontWidth width) {
  const int advance = pixels::CellWidth(width) * kUnit;
  std::vector<Glyph> glyphs(kGlyphCount);
  for (int c = 0; c < 256; ++c) glyphs[static_cast<size_t>(1 + c)] = MakeGlyph(static_cast<uint8_t>(c), width);

  Bytes glyf, loca, hmtx;
  int max_points = 0, max_contours = 0;
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  for (const Glyph& g : glyphs) {
    loca.U32(static_cast<uint32_t>(glyf.size()));
    glyf.Append(g.bytes);
    hmtx.U16(static_cast<uint32_t>(advance));
    hmtx.I16(g.x_min);
    max_points = std::max(max_points, g.points);
    max_contours = std::max(max_contours, g.contours);
    if (g.contours > 0) {
      x_min = std::min(x_min, g.x_min);
      y_min = std::min(y_min, g.y_min);
      x_max = std::max(x_max, g.x_max);
      y_max = std::max(y_max, g.y_max);
    }
  }
  loca.U32(static_cast<uint32_t>(glyf.size()));

  Bytes head;
  head.U32(0x00010000);
  head.U32(0x00010000);
  head.U32(0);  // checksum adjustment, set at the end
  head.U32(0x5F0F3CF5);
  head.U16(0x000B);  // baseline at 0, left side bearing at 0, integer scaling
  head.U16(kUnitsPerEm);
  for (int i = 0; i < 4; ++i) head.U32(0);  // created, modified
  head.I16(x_min);
  head.I16(y_min);
  head.I16(x_max);
  head.I16(y_max);
  head.U16(0);
  head.U16(8);
  head.I16(2);
  head.I16(1);  // long offsets in loca
  head.I16(0);

  Bytes hhea;
  hhea.U32(0x00010000);
  hhea.I16(kAscent);
  hhea.I16(-kDescent);
  hhea.I16(0);
  hhea.U16(static_cast<uint32_t>(advance));
  hhea.I16(0);
  hhea.I16(0);
  hhea.I16(x_max);
  hhea.I16(1);
  hhea.I16(0);
  hhea.I16(0);
  for (int i = 0; i < 5; ++i) hhea.I16(0);  // reserved, metric data format
  hhea.U16(kGlyphCount);

  Bytes maxp;
  maxp.U32(0x00010000);
  maxp.U16(kGlyphCount);
  maxp.U16(static_cast<uint32_t>(max_points));
  maxp.U16(static_cast<uint32_t>(max_contours));
  maxp.U16(0);
  maxp.U16(0);
  maxp.U16(2);  // zones
  for (int i = 0; i < 8; ++i) maxp.U16(0);

  const auto map = CharacterMap();
  Bytes os2;
  os2.U16(4);
  os2.I16(advance);
  os2.U16(400);  // regular weight
  os2.U16(5);    // normal width
  os2.U16(0);    // embedding without restrictions
  for (const int v : {kUnitsPerEm / 2, kUnitsPerEm / 2, 0, kUnit * 2, kUnitsPerEm / 2,
                      kUnitsPerEm / 2, 0, kUnit * 4, kUnit, kUnit * 4}) {
    os2.I16(v);  // sub- and superscript sizes and offsets, strikeout
  }
  os2.I16(0);
  for (const int v : {2, 0, 0, 9, 0, 0, 0, 0, 0, 0}) os2.U8(static_cast<uint32_t>(v));  // monospaced
  os2.U32(0x00000003);  // Basic Latin, Latin-1 Supplement
  os2.U32(0);
  os2.U32(0);
  os2.U32(0);
  os2.Tag("NONE");
  os2.U16(0x00C0);  // regular; the typographic metrics give the line
  os2.U16(map.front().first);
  os2.U16(std::min<uint32_t>(map.back().first, 0xFFFF));
  os2.I16(kAscent);
  os2.I16(-kDescent);
  os2.I16(0);
  os2.U16(kAscent);
  os2.U16(kDescent);
  os2.U32(0x00000001);  // Latin 1
  os2.U32(0x80000000);  // code page 437
  os2.I16(7 * kUnit);
  os2.I16(10 * kUnit);
  os2.U16(0);
  os2.U16(0x20);
  os2.U16(1);

  Bytes post;
  post.U32(0x00030000);
  post.U32(0);
  post.I16(-2 * kUnit);
  post.I16(kUnit);
  post.U32(1);  // fixed pitch
  for (int i = 0; i < 4; ++i) post.U32(0);

  // In tag order, as the directory must list them.
  std::vector<std::pair<const char*, std::vector<uint8_t>>> tables = {
      {"OS/2", std::move(os2.data())}, {"cmap", CmapTable()},
      {"glyf", std::move(glyf.data())}, {"head", std::move(head.data())},
      {"hhea", std::move(hhea.data())}, {"hmtx", std::move(hmtx.data())},
      {"loca", std::move(loca.data())}, {"maxp", std::move(maxp.data())},
      {"name", NameTable(width)},       {"post", std::move(post.data())}};
  const auto count = static_cast<uint32_t>(tables.size());
  uint32_t search = 1, selector = 0;
  while (search * 2 <= count) {
    search *= 2;
    ++selector;
  }
  Bytes font;
  font.U32(0x00010000);
  font.U16(count);
  font.U16(search * 16);
  font.U16(selector);
  font.U16(count * 16 - search * 16);
  size_t offset = 12 + 16 * tables.size();
  size_t head_offset = 0;
  for (const auto& [tag, bytes] : tables) {
    font.Tag(tag);
    font.U32(Checksum(bytes));
    font.U32(static_cast<uint32_t>(offset));
    font.U32(static_cast<uint32_t>(bytes.size()));
    if (std::string(tag) == "head") head_offset = offset;
    offset += (bytes.size() + 3) / 4 * 4;
  }
  for (const auto& [tag, bytes] : tables) {
    font.Append(bytes);
    font.PadTo4();
  }
  font.PutU32At(head_offset + 8, 0xB1B0AFBA - Checksum(font.data()));
  return std::move(font.data());
}

}  // namespace cellshow
