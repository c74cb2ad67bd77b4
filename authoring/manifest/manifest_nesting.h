#pragma once
// How deep a manifest's TOML nests, measured before the TOML library sees it.
// The library builds a table for every part of a dotted key and every table
// header, and frees them again, by recursion: a key of a hundred thousand
// parts (a few hundred KB of text) overflows the stack and ends the process
// with SIGSEGV. No manifest needs more than a few levels, so anything deeper
// than kMaxManifestNesting is refused with its place, in words.
//
// The scan knows just enough TOML to count right: comments, the four kinds of
// string (a quoted key holds dots, a string holds brackets and braces), keys
// and table headers, and the arrays and inline tables of values.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cellshow {

// Tables, arrays and keys of a manifest nest at most this deep; its own
// layout needs four.
inline constexpr int kMaxManifestNesting = 64;

// Fed a manifest's text in pieces of any size; throws ToolError with
// "file:line:column: ..." at the first place that nests too deep.
class NestingScan {
 public:
  explicit NestingScan(std::string file_name) : file_name_(std::move(file_name)) {}

  void Feed(std::string_view text);

 private:
  enum class State : uint8_t {
    kLineStart,    // before a key or a table header, at the top
    kHeader,       // after a header's '['
    kAfterHeader,  // after a header's first ']': nothing more to count
    kKey,          // in a key
    kValue,        // after '=', or among the values of an array
    kComment,      // after '#', to the end of the line
    kBasic,        // "..." (a key or a value)
    kLiteral,      // '...'
    kOpeningQuotes,     // after a value's first " or ': one string, or three?
    kMultiLineBasic,    // """..."""
    kMultiLineLiteral,  // '''...'''
  };
  // An array or inline table still open, and the depth of what holds it.
  struct Open {
    bool inline_table;
    int depth;
  };

  void Step(char byte);
  void StepLineStart(char byte);
  void StepKey(char byte);
  void StepValue(char byte);
  void StepQuotes(char byte);
  void StepMultiLine(char byte);
  void StartString(char quote, State after);
  void Deeper(int depth) const;
  [[noreturn]] void Refuse() const;

  std::string file_name_;
  State state_ = State::kLineStart;
  State after_string_ = State::kValue;  // where a string ends up
  char quote_ = '"';
  int quote_run_ = 0;     // quotes seen in a row
  bool escaped_ = false;  // the byte after a backslash in a basic string
  bool in_header_ = false;
  int header_depth_ = 0;  // the depth of the last [table] or [[table]]
  int key_base_ = 0;      // the depth of the table the key is in
  int key_depth_ = 0;     // of the key read so far
  int value_depth_ = 0;   // of the value being read
  std::vector<Open> open_;
  size_t bom_matched_ = 0;  // of a byte order mark at the very start
  int line_ = 1;
  int column_ = 0;
};

// The whole text at once.
void CheckManifestNesting(std::string_view text, const std::string& file_name);

}  // namespace cellshow
