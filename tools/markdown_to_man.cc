// Turns one of our Markdown documents into a manual page in roff, so that each
// manual page is written once, readable as it stands in the tree, and installed
// as `man` wants it.
//
//   markdown-to-man INPUT OUTPUT --version V [--name N --section S --summary TEXT]
//                   [--see-also TEXT]
//
// The name, section and summary come from a first line "# name(section) --
// summary", or from the options for a document whose title is prose. "##"
// headings are sections, "###" subsections; text before the first section is
// the DESCRIPTION.
//
// What is understood is what our documents use: paragraphs, fenced code,
// bullet and numbered lists with indented continuation lines, tables, and
// definition lists (a line, then a line starting with ": " that describes
// it); inline `code`, **bold**, *italic*, [links](url) and backslash escapes.
// The page is plain ASCII: every other character goes out as a \[uXXXX] escape.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8.h"

namespace {

// Where a line ends in a backslash, the line breaks; TextLines() makes this
// mark a request of its own.
constexpr char kLineBreak = '\x01';

// The room a table has on an 80-column terminal, once indented, the space
// between its columns, and the least a wrapped column may have.
constexpr size_t kTableWidth = 70;
constexpr size_t kColumnGap = 3;
constexpr size_t kNarrowestWrap = 24;
// A table shown as a list indents its rows' text past tags up to this wide.
constexpr size_t kWidestListTag = 16;

struct PageInfo {
  std::string name;
  std::string section;
  std::string summary;
  std::string version;
  std::string see_also;
};

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

size_t Indent(std::string_view line) {
  const size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? line.size() : first;
}

bool IsBlank(std::string_view line) { return Trim(line).empty(); }

// ---------------------------------------------------------------------------
// Characters and inline text

// One UTF-8 character from `text` at `at`, as a code point; advances `at`.
// Bytes that are not UTF-8 come out as U+FFFD, so the page shows where.
char32_t NextCodePoint(std::string_view text, size_t& at) {
  const cellshow::DecodedChar c = cellshow::DecodeUtf8(text.substr(at));
  at += c.length == 0 ? c.invalid_length : c.length;
  return c.length == 0 ? U'\uFFFD' : c.code_point;
}

// Text for roff: backslashes and hyphens escaped, everything outside ASCII as
// a named code point. In code, quotes stay straight.
std::string EscapeText(std::string_view text, bool code) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const char32_t c = NextCodePoint(text, at);
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\'' && code) {
      out += "\\(aq";
    } else if (c == '`' && code) {
      out += "\\(ga";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char name[16];
      std::snprintf(name, sizeof name, "\\[u%04X]", static_cast<unsigned>(c));
      out += name;
    }
  }
  return out;
}

bool IsPunctuation(char c) {
  return std::string_view("\\`*_{}[]()#+-.!|<>\"'~").find(c) != std::string_view::npos;
}

class InlineWriter {
 public:
  std::string Write(std::string_view text) {
    out_.clear();
    bold_ = false;
    italic_ = false;
    size_t at = 0;
    while (at < text.size()) {
      const char c = text[at];
      if (c == '\\' && at + 1 < text.size() && text[at + 1] == '\n') {
        out_ += kLineBreak;
        at += 2;
      } else if (c == '\\' && at + 1 < text.size() && IsPunctuation(text[at + 1])) {
        out_ += EscapeText(text.substr(at + 1, 1), false);
        at += 2;
      } else if (c == '`') {
        at = Code(text, at);
      } else if (c == '*' && at + 1 < text.size() && text[at + 1] == '*') {
        bold_ = !bold_;
        Font();
        at += 2;
      } else if (c == '*' && Emphasis(text, at)) {
        italic_ = !italic_;
        Font();
        at += 1;
      } else if (c == '[') {
        at = Link(text, at);
      } else {
        const size_t end = text.find_first_of("\\`*[", at + 1);
        const size_t stop = end == std::string_view::npos ? text.size() : end;
        out_ += EscapeText(text.substr(at, stop - at), false);
        at = stop;
      }
    }
    bold_ = false;
    italic_ = false;
    Font();
    return out_;
  }

 private:
  void Font() {
    const char* wanted = bold_ ? "\\fB" : italic_ ? "\\fI" : "\\fR";
    if (font_ != wanted) {
      out_ += wanted;
      font_ = wanted;
    }
  }

  // A '*' opens emphasis before a non-space and closes it after one.
  bool Emphasis(std::string_view text, size_t at) const {
    if (italic_) return at > 0 && text[at - 1] != ' ';
    return at + 1 < text.size() && text[at + 1] != ' ' &&
           text.find('*', at + 1) != std::string_view::npos;
  }

  size_t Code(std::string_view text, size_t at) {
    size_t ticks = 0;
    while (at + ticks < text.size() && text[at + ticks] == '`') ++ticks;
    const std::string fence(ticks, '`');
    const size_t end = text.find(fence, at + ticks);
    if (end == std::string_view::npos) {
      out_ += EscapeText(fence, true);
      return at + ticks;
    }
    std::string_view body = text.substr(at + ticks, end - at - ticks);
    if (ticks > 1) body = Trim(body);
    // Literal text is bold, as manual pages show what is typed.
    const bool was_bold = bold_;
    bold_ = true;
    Font();
    out_ += EscapeText(body, true);
    bold_ = was_bold;
    Font();
    return end + ticks;
  }

  size_t Link(std::string_view text, size_t at) {
    const size_t close = text.find("](", at);
    const size_t end = close == std::string_view::npos ? close : text.find(')', close);
    if (end == std::string_view::npos) {
      out_ += '[';
      return at + 1;
    }
    InlineWriter inner;
    inner.font_ = font_;
    out_ += inner.Write(text.substr(at + 1, close - at - 1));
    font_ = "\\fR";
    Font();
    const std::string_view target = text.substr(close + 2, end - close - 2);
    if (target.find("://") != std::string_view::npos) {
      out_ += " <" + EscapeText(target, true) + ">";
    }
    return end + 1;
  }

  std::string out_;
  std::string font_ = "\\fR";
  bool bold_ = false;
  bool italic_ = false;
};

std::string Inline(std::string_view text) { return InlineWriter().Write(text); }

// The width a cell takes once its markup is gone.
size_t PlainWidth(std::string_view text) {
  size_t width = 0;
  for (size_t at = 0; at < text.size();) {
    const char32_t c = NextCodePoint(text, at);
    if (c != '`' && c != '*' && c != '\\') ++width;
  }
  return width;
}

// Roff text lines: none may start with a control character or a space.
std::string TextLines(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(at, end - at));
    for (size_t mark = line.find(kLineBreak); mark != std::string_view::npos;
         mark = line.find(kLineBreak)) {
      out += TextLines(line.substr(0, mark));
      out += ".br\n";
      line = Trim(line.substr(mark + 1));
    }
    if (!line.empty()) {
      if (line.front() == '.' || line.front() == '\'') out += "\\&";
      out += line;
      out += '\n';
    }
    at = end + 1;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Blocks

bool IsFence(std::string_view line) { return TrimLeft(line).substr(0, 3) == "```"; }
bool IsHeading(std::string_view line) { return !line.empty() && line[0] == '#'; }
bool IsTableRow(std::string_view line) { return !line.empty() && line[0] == '|'; }
bool IsBullet(std::string_view line) {
  return line.size() > 2 && (line[0] == '-' || line[0] == '*') && line[1] == ' ';
}
// "1. ": returns the marker's length, or 0.
size_t NumberMarker(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  return i > 0 && i + 1 < line.size() && line[i] == '.' && line[i + 1] == ' ' ? i + 2 : 0;
}
bool IsDefinition(std::string_view line) { return line.size() > 2 && line.substr(0, 2) == ": "; }
bool StartsBlock(std::string_view line) {
  return IsFence(line) || IsHeading(line) || IsTableRow(line) || IsBullet(line) ||
         NumberMarker(line) > 0 || IsDefinition(line);
}

std::vector<std::string> SplitRow(std::string_view line) {
  std::vector<std::string> cells;
  std::string cell;
  bool in_code = false;
  line = Trim(line);
  if (!line.empty() && line.front() == '|') line.remove_prefix(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (c == '`') {
      in_code = !in_code;
      cell += c;
    } else if (c == '|' && !in_code) {
      cells.emplace_back(Trim(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  if (!Trim(cell).empty()) cells.emplace_back(Trim(cell));
  return cells;
}

class Converter {
 public:
  Converter(std::vector<std::string> lines, PageInfo info)
      : lines_(std::move(lines)), info_(std::move(info)) {}

  std::string Convert() {
    ReadTitle();
    std::string body;
    bool in_section = false;
    while (at_ < lines_.size()) {
      const std::string_view line = lines_[at_];
      if (IsBlank(line)) {
        ++at_;
      } else if (IsHeading(line)) {
        body += Heading(line);
        in_section = true;
      } else {
        if (!in_section) {
          body += ".SH DESCRIPTION\n";
          in_section = true;
        }
        body += Block();
      }
    }
    if (!info_.see_also.empty()) body += ".SH SEE ALSO\n" + TextLines(Inline(info_.see_also));
    std::string page;
    if (uses_tables_) page += "'\\\" t\n";
    page += ".\\\" Made by the build from Markdown; edit that, not this.\n";
    page += ".TH " + Upper(info_.name) + " " + info_.section + " \"\" \"cellshow " +
            info_.version + "\" \"cellshow manual\"\n";
    // Ragged right and no hyphens: names such as cellshow-player must stay whole.
    page += ".ad l\n.nh\n";
    page += ".SH NAME\n" + EscapeText(info_.name, false) + " \\- " +
            EscapeText(info_.summary, false) + "\n";
    return page + body;
  }

 private:
  static std::string Upper(std::string text) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return EscapeText(text, false);
  }

  // "# cellshow(1) -- summary", or any title when the options name the page.
  void ReadTitle() {
    while (at_ < lines_.size() && IsBlank(lines_[at_])) ++at_;
    if (at_ >= lines_.size() || lines_[at_].rfind("# ", 0) != 0) {
      throw std::runtime_error("the document does not start with a '# ' title");
    }
    const std::string_view title = Trim(std::string_view(lines_[at_]).substr(2));
    ++at_;
    const size_t open = title.find('(');
    const size_t close = title.find(')');
    const size_t dash = title.find(" -- ");
    if (info_.name.empty() && open != std::string_view::npos && close > open &&
        dash != std::string_view::npos) {
      info_.name = title.substr(0, open);
      info_.section = title.substr(open + 1, close - open - 1);
      info_.summary = Trim(title.substr(dash + 4));
    }
    if (info_.name.empty() || info_.section.empty() || info_.summary.empty()) {
      throw std::runtime_error(
          "the title is not 'name(section) -- summary'; give --name, --section and --summary");
    }
  }

  std::string Heading(std::string_view line) {
    ++at_;
    size_t level = 0;
    while (level < line.size() && line[level] == '#') ++level;
    // Headings are bold already; the markup inside them would only fight that.
    std::string text;
    for (const char c : Trim(line.substr(level))) {
      if (c != '`' && c != '*') text += c;
    }
    const std::string escaped = EscapeText(text, true);
    if (level <= 2) return ".SH " + escaped + "\n";
    return ".SS " + escaped + "\n";
  }

  std::string Block() {
    const std::string_view line = lines_[at_];
    if (IsFence(line)) return CodeBlock();
    if (IsTableRow(line)) return Table();
    if (IsBullet(line)) return ListItem(".IP \\(bu 2\n", 2);
    if (const size_t marker = NumberMarker(line); marker > 0) {
      return ListItem(".IP " + std::string(line.substr(0, marker - 1)) + " 4\n", marker);
    }
    if (at_ + 1 < lines_.size() && IsDefinition(lines_[at_ + 1])) return Definition();
    return ".PP\n" + TextLines(Inline(Paragraph()));
  }

  // Lines up to a blank line or the start of another block.
  std::string Paragraph() {
    std::string text(lines_[at_++]);
    while (at_ < lines_.size() && !IsBlank(lines_[at_]) && !StartsBlock(lines_[at_])) {
      text += '\n';
      text += lines_[at_++];
    }
    return text;
  }

  // The first line without its marker, then the lines indented under it.
  std::string ListItem(const std::string& macro, size_t marker) {
    std::string text(std::string_view(lines_[at_++]).substr(marker));
    while (at_ < lines_.size() && !IsBlank(lines_[at_]) &&
           (Indent(lines_[at_]) >= 2 || !StartsBlock(lines_[at_]))) {
      text += '\n';
      text += lines_[at_++];
    }
    return macro + TextLines(Inline(text));
  }

  std::string Definition() {
    const std::string term = lines_[at_++];
    std::string text(std::string_view(lines_[at_++]).substr(2));
    while (at_ < lines_.size() && !IsBlank(lines_[at_]) && !StartsBlock(lines_[at_])) {
      text += '\n';
      text += lines_[at_++];
    }
    return ".TP\n" + TextLines(Inline(term)) + TextLines(Inline(text));
  }

  std::string CodeBlock() {
    const size_t indent = Indent(lines_[at_]);
    ++at_;
    std::string out = ".PP\n.RS 4\n.nf\n";
    while (at_ < lines_.size() && !IsFence(lines_[at_])) {
      std::string_view line = lines_[at_++];
      line.remove_prefix(std::min(indent, Indent(line)));
      const std::string escaped = EscapeText(line, true);
      if (!escaped.empty() && (escaped.front() == '.' || escaped.front() == '\'')) out += "\\&";
      out += escaped + "\n";
    }
    if (at_ < lines_.size()) ++at_;
    return out + ".fi\n.RE\n";
  }

  std::string Table() {
    std::vector<std::vector<std::string>> rows;
    while (at_ < lines_.size() && IsTableRow(lines_[at_])) {
      const std::string_view line = lines_[at_++];
      if (line.find_first_not_of("|-: ") == std::string_view::npos) continue;  // the rule
      rows.push_back(SplitRow(line));
    }
    if (rows.empty()) return {};
    const size_t columns = rows[0].size();
    std::vector<size_t> widths(columns, 0);
    for (auto& row : rows) {
      row.resize(columns);
      for (size_t c = 0; c < columns; ++c) widths[c] = std::max(widths[c], PlainWidth(row[c]));
    }
    // A table that is too wide wraps its widest column; one that would
    // leave that column too narrow to read becomes a list of its rows.
    size_t widest = 0;
    size_t total = kColumnGap * (columns - 1);
    for (size_t c = 0; c < columns; ++c) {
      total += widths[c];
      if (widths[c] > widths[widest]) widest = c;
    }
    if (total <= kTableWidth) return TableOf(rows, columns);
    const size_t room = kTableWidth + widths[widest] - total;
    if (total - widths[widest] < kTableWidth && room >= kNarrowestWrap) {
      return TableOf(rows, columns, widest, room);
    }
    return ListOf(rows, columns);
  }

  std::string TableOf(const std::vector<std::vector<std::string>>& rows, size_t columns,
                      size_t wrapped = SIZE_MAX, size_t width = 0) {
    uses_tables_ = true;
    std::string format_head;
    std::string format_body;
    for (size_t c = 0; c < columns; ++c) {
      const std::string w = c == wrapped ? "w(" + std::to_string(width) + "n)" : "";
      format_head += (c ? " lb" : "lb") + w;
      format_body += (c ? " l" : "l") + w;
    }
    std::string out = ".PP\n.TS\ntab(\t);\n" + format_head + "\n" + format_body + ".\n";
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < columns; ++c) {
        if (c) out += '\t';
        const std::string cell = Inline(rows[r][c]);
        if (c == wrapped && r > 0) {
          out += "T{\n" + TextLines(cell) + "T}";
        } else {
          out += "\\&" + cell;
        }
      }
      out += '\n';
      if (r == 0) out += "_\n";
    }
    return out + ".TE\n";
  }

  // Each row as a tagged paragraph: the first cell as the tag, indented far
  // enough for most tags to fit beside their text; then the middle cells, the
  // first as it is and the others under their headings; then the last cell.
  std::string ListOf(const std::vector<std::vector<std::string>>& rows, size_t columns) {
    size_t tag_width = 0;
    for (size_t r = 1; r < rows.size(); ++r) tag_width = std::max(tag_width, PlainWidth(rows[r][0]));
    const size_t indent = std::min(tag_width, kWidestListTag) + 2;
    std::string out;
    for (size_t r = 1; r < rows.size(); ++r) {
      out += ".TP " + std::to_string(indent) + "n\n" + TextLines(Inline(rows[r][0]));
      std::string middle;
      for (size_t c = 1; c + 1 < columns; ++c) {
        if (Trim(rows[r][c]).empty()) continue;
        if (!middle.empty()) middle += "; ";
        if (c > 1) middle += rows[0][c] + ": ";
        middle += rows[r][c];
      }
      if (!middle.empty()) out += TextLines(Inline(middle)) + ".br\n";
      if (columns > 1) out += TextLines(Inline(rows[r][columns - 1]));
    }
    return out;
  }

  std::vector<std::string> lines_;
  PageInfo info_;
  size_t at_ = 0;
  bool uses_tables_ = false;
};

std::vector<std::string> ReadLines(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot open ") + path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: markdown-to-man INPUT OUTPUT --version V [--name N --section S "
                 "--summary TEXT] [--see-also TEXT]\n");
    return 2;
  }
  PageInfo info;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const std::string value = argv[i + 1];
    if (option == "--version") {
      info.version = value;
    } else if (option == "--name") {
      info.name = value;
    } else if (option == "--section") {
      info.section = value;
    } else if (option == "--summary") {
      info.summary = value;
    } else if (option == "--see-also") {
      info.see_also = value;
    } else {
      std::fprintf(stderr, "markdown-to-man: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  try {
    const std::string page = Converter(ReadLines(argv[1]), info).Convert();
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << page;
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "markdown-to-man: %s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
