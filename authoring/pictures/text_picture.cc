// Text pictures: every character one cell, all in the one attribute the
// manifest gives. Lines longer than 80 columns wrap (a line of exactly 80
// takes one row); tabs stop every 8 columns; lines end in LF or CR LF.
//
// .txt is UTF-8 (a byte-order mark is skipped), brought to its composed form
// (NFC) and mapped to code page 437; a tab is U+0009, and U+25CB (the glyph
// of byte 09h) is that glyph. .asc, .nfo and .diz are code page 437 already,
// each byte its glyph but the tab (09h), and end at an end-of-file byte (1Ah)
// or a SAUCE record. Either kind takes the other encoding when asked.
//
// A screen dump (the player's T export: rows of exactly 80 bytes, each
// ended by CR LF) is read row by row, every byte its glyph, tabs and line
// feeds too, when it is code page 437 (or plain ASCII, which both
// encodings read alike): so an exported page comes back cell for cell.

#include <string>
#include <string_view>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/base/unicode_text.h"
#include "authoring/pictures/approximate_glyph.h"
#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace cellshow {
namespace {

constexpr int kTabStop = 8;

int64_t RowsOfColumns(int64_t columns) {
  return columns == 0 ? 1 : (columns + kScreenColumns - 1) / kScreenColumns;
}

template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  int number = 1;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    visit(number++, line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::string Where(int line, int column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// One line of UTF-8 as code page 437 bytes, its tabs as the blanks up to the
// next stop.
std::string Utf8Line(int number, std::string_view line, const PictureOptions& options,
                     ApproximationCount& approximated) {
  std::string out;
  int column = 1;
  while (!line.empty()) {
    if (line.front() == '\t') {
      out.append(kTabStop - out.size() % kTabStop, ' ');
      line.remove_prefix(1);
      ++column;
      continue;
    }
    const DecodedChar c = DecodeUtf8(line);
    if (c.length == 0) {
      const std::string option =
          options.spelling == OptionSpelling::kManifest
              ? "give the picture as { file = \"...\", encoding = \"cp437\" } in the manifest"
              : "give " + OptionNamed(options.spelling, "encoding", "cp437");
      throw ToolError(Where(number, column) +
                      ": the bytes are not valid UTF-8; for code page 437 text (a page the "
                      "player exported with T, say) " + option);
    }
    line.remove_prefix(c.length);
    char32_t code_point = CanonicalSingleton(c.code_point);
    // A letter followed by a combining accent is the accented letter.
    const DecodedChar next = DecodeUtf8(line);
    if (next.length > 0) {
      if (const auto composed = ComposePair(code_point, next.code_point)) {
        code_point = *composed;
        line.remove_prefix(next.length);
      }
    }
    auto byte = UnicodeToCp437(code_point, Cp437Source::kAuthored);
    const auto stand_in = ApproximateCp437(code_point);
    if (!byte && options.approximate && stand_in) {
      byte = stand_in;
      approximated.Add(code_point);
    }
    if (!byte) {
      throw ToolError(Where(number, column) + ": " + CodePointName(code_point) +
                      " has no code page 437 character" +
                      (stand_in ? "; " + OptionNamed(options.spelling, "approximate", "true") +
                                      " draws such characters as the nearest glyph it has"
                                : ""));
    }
    out.push_back(static_cast<char>(*byte));
    ++column;
  }
  return out;
}

// Lays out lines of code page 437 bytes, counting the rows before anything
// is allocated. With `tabs`, byte 09h is a tab; without, its glyph.
DecodedPicture LayOut(const std::vector<std::string>& lines, uint8_t attribute, bool tabs) {
  auto columns_of = [tabs](std::string_view line) {
    int64_t columns = 0;
    for (const char c : line) {
      columns = tabs && c == '\t' ? (columns / kTabStop + 1) * kTabStop : columns + 1;
    }
    return columns;
  };
  int64_t rows = 0;
  for (const std::string& line : lines) rows += RowsOfColumns(columns_of(line));
  if (rows > kMaxPictureRows) {
    throw ToolError("has more than " + std::to_string(kMaxPictureRows) + " rows");
  }
  DecodedPicture picture;
  picture.cells.resize(static_cast<size_t>(rows) * kRowBytes);
  for (size_t i = 0; i < picture.cells.size(); i += 2) {
    picture.cells[i] = kBlankChar;
    picture.cells[i + 1] = attribute;
  }
  size_t row_start = 0;
  for (const std::string& line : lines) {
    int64_t column = 0;  // may run past 80: the cell goes to a following row
    for (const char c : line) {
      if (tabs && c == '\t') {
        column = (column / kTabStop + 1) * kTabStop;
        continue;
      }
      const size_t at = row_start + static_cast<size_t>(column / kScreenColumns) * kRowBytes +
                        static_cast<size_t>(column % kScreenColumns) * 2;
      picture.cells[at] = static_cast<uint8_t>(c);
      ++column;
    }
    row_start += static_cast<size_t>(RowsOfColumns(column)) * kRowBytes;
  }
  return picture;
}

constexpr size_t kDumpRowBytes = kScreenColumns + 2;

// Rows of exactly 80 bytes, each ended by CR LF, and nothing else.
bool IsScreenDump(std::string_view text) {
  if (text.empty() || text.size() % kDumpRowBytes != 0) return false;
  for (size_t at = kScreenColumns; at < text.size(); at += kDumpRowBytes) {
    if (text[at] != '\r' || text[at + 1] != '\n') return false;
  }
  return true;
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  }
  return true;
}

DecodedPicture Decode(std::string_view text, TextEncoding encoding,
                      const PictureOptions& options) {
  const uint8_t attribute = options.text_attribute;
  std::vector<std::string> lines;
  if (IsScreenDump(text) && (encoding == TextEncoding::kCp437 || IsAscii(text))) {
    for (size_t at = 0; at < text.size(); at += kDumpRowBytes) {
      lines.emplace_back(text.substr(at, kScreenColumns));
    }
    return LayOut(lines, attribute, false);
  }
  if (encoding == TextEncoding::kUtf8) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    ApproximationCount approximated;
    ForEachLine(text, [&](int number, std::string_view line) {
      lines.push_back(Utf8Line(number, line, options, approximated));
    });
    DecodedPicture picture = LayOut(lines, attribute, false);
    if (!approximated.empty()) picture.warnings.push_back(approximated.Note());
    return picture;
  }
  ForEachLine(text, [&](int, std::string_view line) { lines.emplace_back(line); });
  return LayOut(lines, attribute, true);
}

std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const DecodedChar c = DecodeUtf8(text);
    if (c.length == 0) return false;
    text.remove_prefix(c.length);
  }
  return true;
}

}  // namespace

DecodedPicture DecodeTextPicture(std::span<const uint8_t> bytes, const PictureOptions& options) {
  const std::string_view text = AsText(bytes);
  // A page the player exported, given with no encoding: it cannot be UTF-8,
  // and its shape says what it is.
  if (!options.encoding && IsScreenDump(text) && !IsUtf8(text)) {
    DecodedPicture picture = Decode(text, TextEncoding::kCp437, options);
    picture.warnings.push_back(
        "line 1: the text is not UTF-8 but has the shape of a page the player exported with T "
        "(80 characters a line, each ended by CR LF), so it was read as code page 437; give " +
        OptionNamed(options.spelling, "encoding", "cp437") + " to say so");
    return picture;
  }
  return Decode(text, options.encoding.value_or(TextEncoding::kUtf8), options);
}

DecodedPicture DecodeCp437TextPicture(std::span<const uint8_t> bytes,
                                      const PictureOptions& options) {
  return Decode(AsText(SplitSauce(bytes).data), options.encoding.value_or(TextEncoding::kCp437),
                options);
}

}  // namespace cellshow
