#include "authoring/pictures/ansi_parser.h"

#include <algorithm>

#include "authoring/base/tool_error.h"
#include "authoring/base/unicode_text.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace cellshow {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr size_t kShownSequenceBytes = 24;

bool IsControl(uint8_t byte) {
  return byte == '\r' || byte == '\n' || byte == kBackspace || byte == '\t';
}

// The bytes after ESC that open a string running to its terminator: an
// operating system command (a title, a palette entry), a device control
// string, and the three kinds no terminal acts on.
bool OpensString(uint8_t byte) {
  return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

}  // namespace

std::string ShownSequence(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    if (text.size() >= kShownSequenceBytes) return text + "...";
    const auto byte = static_cast<uint8_t>(c);
    if (byte == kEsc) {
      text += "ESC";
    } else if (byte >= 0x20 && byte <= 0x7E) {
      text += c;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    }
  }
  return text;
}

AnsiParser::AnsiParser(std::span<const uint8_t> data, TextEncoding encoding, bool approximate)
    : data_(data), encoding_(encoding), approximate_(approximate) {}

int AnsiParser::LineAt(size_t offset) {
  for (; line_counted_to_ < offset && line_counted_to_ < data_.size(); ++line_counted_to_) {
    if (data_[line_counted_to_] == '\n') ++line_;
  }
  return line_;
}

// "line 3, column 7": the character's place in the file, counted in
// characters, not bytes.
std::string AnsiParser::Where(size_t offset) {
  const int line = LineAt(offset);
  size_t line_start = offset;
  while (line_start > 0 && data_[line_start - 1] != '\n') --line_start;
  int column = 1;
  const std::string_view text(reinterpret_cast<const char*>(data_.data()), data_.size());
  for (size_t i = line_start; i < offset;) {
    const DecodedChar c = DecodeUtf8(text.substr(i));
    i += c.length == 0 ? 1 : c.length;
    ++column;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

void AnsiParser::Begin(AnsiEvent& event, AnsiEventKind kind, size_t start) {
  event = AnsiEvent{};
  event.kind = kind;
  event.offset = start;
  event.line = LineAt(start);
}

void AnsiParser::End(AnsiEvent& event) {
  event.bytes = std::string_view(reinterpret_cast<const char*>(data_.data()) + event.offset,
                                 at_ - event.offset);
}

bool AnsiParser::Next(AnsiEvent& event) {
  if (at_ >= data_.size()) return false;
  const size_t start = at_;
  const uint8_t byte = data_[at_];
  if (byte == kEsc) {
    ++at_;
    Escape(event, start);
  } else if (IsControl(byte)) {
    ++at_;
    Begin(event, AnsiEventKind::kControl, start);
    event.character = byte;
  } else if (encoding_ == TextEncoding::kUtf8) {
    const uint8_t character = Utf8Character(start);
    Begin(event, AnsiEventKind::kPrint, start);
    event.character = character;
  } else {
    ++at_;
    Begin(event, AnsiEventKind::kPrint, start);
    event.character = byte;
  }
  End(event);
  return true;
}

uint8_t AnsiParser::Utf8Character(size_t start) {
  const std::string_view rest(reinterpret_cast<const char*>(data_.data()) + at_,
                              data_.size() - at_);
  const DecodedChar c = DecodeUtf8(rest);
  if (c.length == 0) throw ToolError(Where(start) + ": the bytes are not valid UTF-8");
  at_ += c.length;
  char32_t code_point = CanonicalSingleton(c.code_point);
  // A letter followed by a combining accent is the accented letter.
  const DecodedChar next = DecodeUtf8(rest.substr(c.length));
  if (next.length > 0) {
    if (const auto composed = ComposePair(code_point, next.code_point)) {
      code_point = *composed;
      at_ += next.length;
    }
  }
  auto byte = UnicodeToCp437(code_point, Cp437Source::kAuthored);
  if (!byte && approximate_) {
    byte = ApproximateCp437(code_point);
    if (byte) approximated_.Add(code_point);
  }
  if (!byte) {
    unmapped_ = code_point;
    throw ToolError(Where(start) + ": " + CodePointName(code_point) +
                    " has no code page 437 character");
  }
  return *byte;
}

// ESC, then "[" and a control sequence, a string, or one more byte.
void AnsiParser::Escape(AnsiEvent& event, size_t start) {
  if (at_ >= data_.size()) {
    Begin(event, AnsiEventKind::kCut, start);
    return;
  }
  const uint8_t next = data_[at_];
  if (next == '[') {
    ++at_;
    ControlSequence(event, start);
    return;
  }
  if (OpensString(next)) {
    ++at_;
    String(event, start);
    return;
  }
  // Two-byte escapes (ESC and one of 20h-7Eh) are skipped whole; any other
  // byte after ESC comes next as it stands.
  if (next >= 0x20 && next <= 0x7E) ++at_;
  Begin(event, AnsiEventKind::kEscape, start);
}

// Parameters (digits, ";" between them, ":" between the parts of one),
// intermediate bytes, a final byte.
void AnsiParser::ControlSequence(AnsiEvent& event, size_t start) {
  Begin(event, AnsiEventKind::kCsi, start);
  if (at_ < data_.size() && data_[at_] >= 0x3C && data_[at_] <= 0x3F) event.prefix = data_[at_++];
  AnsiParameter current{-1};
  while (at_ < data_.size()) {
    const uint8_t byte = data_[at_++];
    if (byte >= '0' && byte <= '9') {
      int& part = current.back();
      part = std::min(kAnsiParameterLimit, (part < 0 ? 0 : part) * 10 + (byte - '0'));
    } else if (byte == ':') {
      if (current.size() < kAnsiMaxParameters) current.push_back(-1);
    } else if (byte == ';') {
      if (event.parameters.size() < kAnsiMaxParameters) event.parameters.push_back(current);
      current = {-1};
    } else if (byte >= 0x20 && byte <= 0x2F) {
      event.intermediates += static_cast<char>(byte);
    } else if (byte >= 0x40 && byte <= 0x7E) {
      if (event.parameters.size() < kAnsiMaxParameters) event.parameters.push_back(current);
      event.final_byte = byte;
      return;
    } else {
      // Not a control sequence after all: the byte comes next as it stands.
      --at_;
      const uint8_t breaker = byte;
      Begin(event, AnsiEventKind::kBroken, start);
      event.character = breaker;
      return;
    }
  }
  Begin(event, AnsiEventKind::kCut, start);
}

// Up to BEL (which ends an operating system command) or ESC \; an ESC
// before any other byte ends the string there and starts an escape of its
// own, as terminals read it.
void AnsiParser::String(AnsiEvent& event, size_t start) {
  const bool bell_ends = data_[start + 1] == ']';
  while (at_ < data_.size()) {
    const uint8_t byte = data_[at_];
    if (byte == kBell && bell_ends) {
      ++at_;
      Begin(event, AnsiEventKind::kString, start);
      return;
    }
    if (byte == kEsc) {
      if (at_ + 1 < data_.size() && data_[at_ + 1] == '\\') at_ += 2;
      Begin(event, AnsiEventKind::kString, start);
      return;
    }
    ++at_;
  }
  Begin(event, AnsiEventKind::kCut, start);
}

}  // namespace cellshow
