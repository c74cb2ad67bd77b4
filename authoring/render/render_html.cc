// The HTML page of a subject: the cells as text in a <pre>, each run of cells
// of the same colours one <span>, the glyphs as their Unicode characters, so
// the page can be searched and its text copied. With the VGA font (embedded
// as a web font, 16 px to a row, 9 or 8 px to a cell) it looks exactly like
// the PNG; with the browser's monospace font it is only close.

#include <array>
#include <string>
#include <vector>

#include "authoring/base/tool_error.h"
#include "authoring/render/render.h"
#include "authoring/render/vga_web_font.h"
#include "platform/base64.h"
#include "platform/cp437.h"

namespace cellshow {
namespace {

constexpr int64_t kRowsPerRead = 256;

std::string HexColour(const Rgb& c) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "#";
  for (const uint8_t v : {c.red, c.green, c.blue}) {
    out += kHex[v >> 4];
    out += kHex[v & 15];
  }
  return out;
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c; break;
    }
  }
}

// The character a cell shows, as HTML text.
void AppendCharacter(std::string& out, uint8_t byte) {
  switch (byte) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    default: out += Cp437GlyphUtf8(byte, Cp437Blanks::kPrintable); break;
  }
}

std::string Head(const RenderSubject& subject, const RenderStyle& style,
                 const pixels::TextColours& colours) {
  const int size_px = pixels::kCellHeight * style.scale;
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendEscaped(out, subject.title);
  out += "</title>\n<style>\n";
  std::string family = "monospace";
  if (style.html_font == HtmlFont::kVga) {
    out += "@font-face { font-family: \"cellshow VGA\"; src: url(data:font/ttf;base64,";
    out += Base64(VgaTrueTypeFont(style.font_width));
    out += ") format(\"truetype\"); }\n";
    family = "\"cellshow VGA\", monospace";
  }
  out += "html, body { margin: 0; padding: 0; background: #000; }\n";
  out += "pre { margin: 0; padding: 0; font-family: " + family + "; font-size: " +
         std::to_string(size_px) + "px; line-height: " + std::to_string(size_px) +
         "px; font-kerning: none; font-variant-ligatures: none; font-synthesis: none; "
         "-webkit-font-smoothing: none; white-space: pre; }\n";
  if (style.aspect) {
    out += "pre { transform: scaleY(" +
           std::string(style.font_width == pixels::FontWidth::kNine ? "1.35" : "1.2") +
           "); transform-origin: 0 0; }\n";
  }
  for (size_t c = 0; c < colours.size(); ++c) {
    out += ".f" + std::to_string(c) + " { color: " + HexColour(colours[c]) + "; } ";
    out += ".b" + std::to_string(c) + " { background: " + HexColour(colours[c]) + "; }\n";
  }
  out += "</style>\n</head>\n<body>\n<pre>";
  return out;
}

}  // namespace

void RenderHtml(RenderSubject& subject, const RenderStyle& style, ByteSink& out) {
  const int64_t rows = subject.rows->Count();
  if (rows == 0) throw ToolError("there are no rows to write");
  const pixels::TextColours colours = pixels::TextColoursOf(subject.dac);
  const pixels::Bit7 bit7 = Bit7For(subject, style);
  out.Write(Head(subject, style, colours));
  // Colours as text colour numbers, after bit 7 has done its part.
  auto colour_numbers = [bit7](uint8_t attribute) {
    const int background = bit7 == pixels::Bit7::kBrightBackground ? attribute >> 4
                                                                     : (attribute >> 4) & 7;
    const bool vanished = bit7 == pixels::Bit7::kBlinkHidden && (attribute & 0x80) != 0;
    return std::pair<int, int>{vanished ? background : attribute & 0x0F, background};
  };
  std::vector<uint8_t> cells(static_cast<size_t>(kRowsPerRead) * kRowBytes);
  std::string text;
  for (int64_t first = 0; first < rows; first += kRowsPerRead) {
    const int64_t count = std::min(kRowsPerRead, rows - first);
    subject.rows->Read(first, count, cells.data());
    text.clear();
    for (int64_t r = 0; r < count; ++r) {
      const uint8_t* row = cells.data() + r * kRowBytes;
      std::pair<int, int> open{-1, -1};
      for (int column = 0; column < kScreenColumns; ++column) {
        const std::pair<int, int> colour = colour_numbers(row[column * 2 + 1]);
        if (colour != open) {
          if (open.first >= 0) text += "</span>";
          text += "<span class=\"f" + std::to_string(colour.first) + " b" +
                  std::to_string(colour.second) + "\">";
          open = colour;
        }
        AppendCharacter(text, row[column * 2]);
      }
      text += "</span>\n";
    }
    out.Write(text);
  }
  out.Write("</pre>\n</body>\n</html>\n");
}

}  // namespace cellshow
