#include "authoring/manifest/manifest_nesting.h"

#include "authoring/base/tool_error.h"
#include "authoring/manifest/manifest.h"

namespace cellshow {

namespace {

// The library skips a UTF-8 byte order mark at the start, and so does the
// scan: it is not the start of a key.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

void NestingScan::Feed(std::string_view text) {
  for (const char byte : text) {
    if (line_ == 1 && column_ == 0 && bom_matched_ < kByteOrderMark.size() &&
        byte == kByteOrderMark[bom_matched_]) {
      ++bom_matched_;
      continue;
    }
    // Columns count characters, as the TOML library's do: a UTF-8
    // continuation byte is part of the character before it.
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++column_;
    Step(byte);
    if (byte == '\n') {
      ++line_;
      column_ = 0;
    }
  }
}

void NestingScan::Step(char byte) {
  switch (state_) {
    case State::kLineStart:
      StepLineStart(byte);
      return;
    case State::kHeader:
      if (byte == ' ' || byte == '\t' || byte == '[') return;
      key_base_ = 0;
      key_depth_ = 0;
      Deeper(++key_depth_);
      state_ = State::kKey;
      StepKey(byte);
      return;
    case State::kAfterHeader:
      if (byte == '#') state_ = State::kComment;
      if (byte == '\n') state_ = State::kLineStart;
      return;
    case State::kKey:
      StepKey(byte);
      return;
    case State::kValue:
      StepValue(byte);
      return;
    case State::kComment:
      if (byte == '\n') state_ = open_.empty() ? State::kLineStart : State::kValue;
      return;
    case State::kBasic:
    case State::kLiteral:
      // A string on one line ends at the line's end at the latest, escaped
      // or not: the library refuses it there, so nothing after it is hidden.
      if (byte == '\n') {
        state_ = after_string_;
        Step(byte);
      } else if (escaped_) {
        escaped_ = false;
      } else if (byte == '\\' && state_ == State::kBasic) {
        escaped_ = true;
      } else if (byte == quote_) {
        state_ = after_string_;
      }
      return;
    case State::kOpeningQuotes:
      StepQuotes(byte);
      return;
    case State::kMultiLineBasic:
    case State::kMultiLineLiteral:
      StepMultiLine(byte);
      return;
  }
}

void NestingScan::StepLineStart(char byte) {
  switch (byte) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
      return;
    case '#':
      state_ = State::kComment;
      return;
    case '[':
      in_header_ = true;
      state_ = State::kHeader;
      return;
    default:
      in_header_ = false;
      key_base_ = header_depth_;
      key_depth_ = key_base_;
      Deeper(++key_depth_);
      state_ = State::kKey;
      StepKey(byte);
  }
}

void NestingScan::StepKey(char byte) {
  switch (byte) {
    case '"':
    case '\'':
      StartString(byte, State::kKey);
      return;
    case '.':
      Deeper(++key_depth_);
      return;
    case '=':
      if (in_header_) return;
      value_depth_ = key_depth_;
      state_ = State::kValue;
      return;
    case ']':
      if (!in_header_) return;
      header_depth_ = key_depth_;
      in_header_ = false;
      state_ = State::kAfterHeader;
      return;
    case '}':
      // An empty inline table, or one that ends with a comma.
      if (open_.empty()) return;
      value_depth_ = open_.back().depth;
      open_.pop_back();
      state_ = State::kValue;
      return;
    case '#':
      state_ = State::kComment;
      return;
    case '\n':
      // A key cut off by the line's end: the library refuses it.
      if (open_.empty()) {
        in_header_ = false;
        state_ = State::kLineStart;
      }
      return;
    default:
      return;  // a character of a bare key, or a space between parts
  }
}

void NestingScan::StepValue(char byte) {
  switch (byte) {
    case '"':
    case '\'':
      quote_ = byte;
      quote_run_ = 1;
      state_ = State::kOpeningQuotes;
      return;
    case '[':
      open_.push_back({false, value_depth_});
      Deeper(++value_depth_);
      return;
    case '{':
      open_.push_back({true, value_depth_});
      key_base_ = value_depth_;
      key_depth_ = key_base_;
      Deeper(++key_depth_);
      state_ = State::kKey;
      return;
    case ',':
      if (open_.empty() || !open_.back().inline_table) return;
      key_base_ = open_.back().depth;
      key_depth_ = key_base_;
      Deeper(++key_depth_);
      state_ = State::kKey;
      return;
    case ']':
    case '}':
      if (open_.empty()) return;
      value_depth_ = open_.back().depth;
      open_.pop_back();
      return;
    case '#':
      state_ = State::kComment;
      return;
    case '\n':
      if (open_.empty()) state_ = State::kLineStart;
      return;
    default:
      return;  // a number, a date, true or false
  }
}

// One quote opens a string on one line, two are an empty one, three open a
// string of many lines.
void NestingScan::StepQuotes(char byte) {
  if (byte == quote_) {
    if (++quote_run_ < 3) return;
    quote_run_ = 0;
    escaped_ = false;
    state_ = quote_ == '"' ? State::kMultiLineBasic : State::kMultiLineLiteral;
    return;
  }
  if (quote_run_ == 2) {
    state_ = State::kValue;
    StepValue(byte);
    return;
  }
  StartString(quote_, State::kValue);
  Step(byte);
}

// Three quotes in a row close the string; up to two more just before them
// belong to it, so the string ends after the whole run.
void NestingScan::StepMultiLine(char byte) {
  if (byte == quote_ && !escaped_) {
    ++quote_run_;
    return;
  }
  if (quote_run_ >= 3) {
    quote_run_ = 0;
    state_ = State::kValue;
    StepValue(byte);
    return;
  }
  quote_run_ = 0;
  if (escaped_) {
    escaped_ = false;
  } else if (byte == '\\' && state_ == State::kMultiLineBasic) {
    escaped_ = true;
  }
}

void NestingScan::StartString(char quote, State after) {
  quote_ = quote;
  escaped_ = false;
  after_string_ = after;
  state_ = quote == '"' ? State::kBasic : State::kLiteral;
}

void NestingScan::Deeper(int depth) const {
  if (depth > kMaxManifestNesting) Refuse();
}

void NestingScan::Refuse() const {
  ManifestPlaces places;
  places.file = file_name_;
  throw ToolError(places.At({line_, column_}) + ": keys, tables and arrays nest more than " +
                  std::to_string(kMaxManifestNesting) +
                  " levels deep here; a manifest needs no more than 4");
}

void CheckManifestNesting(std::string_view text, const std::string& file_name) {
  NestingScan(file_name).Feed(text);
}

}  // namespace cellshow
