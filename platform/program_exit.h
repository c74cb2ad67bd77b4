#pragma once
// The one way the player ends before its natural end: an exception that only
// the program entries (and tests) catch. Throwing instead of exiting lets files
// close and the front end restore the terminal on the way out.

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace cellshow {

// The status after Ctrl-Break, as DOS gives it.
inline constexpr int kCtrlBreakStatus = 255;

// A line of text held in place, never on the heap: the stop after a failed
// allocation must still be able to say why, so nothing on its way may ask
// for memory. Longer text is cut at the capacity.
class StopLine {
 public:
  static constexpr size_t kCapacity = 63;

  StopLine() = default;
  explicit StopLine(std::string_view text) { Assign(text); }

  void Assign(std::string_view text) {
    size_ = text.size() < kCapacity ? text.size() : kCapacity;
    for (size_t i = 0; i < size_; ++i) text_[i] = text[i];
    text_[size_] = '\0';
  }

  const char* data() const { return text_.data(); }
  const char* c_str() const { return text_.data(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {text_.data(), size_}; }
  operator std::string_view() const { return view(); }

  friend bool operator==(const StopLine& a, std::string_view b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const StopLine& line) {
    return out << line.view();
  }

 private:
  std::array<char, kCapacity + 1> text_{};
  size_t size_ = 0;
};

struct ProgramExit {
  int status = 0;
  // Printed on standard output once the terminal has been given back (the
  // platform's fatal-error line goes here); empty for a plain end.
  StopLine stdout_text;
  // The error report as plain text, for standard error when that is not the
  // screen that shows it (a log file, a pipe) or the screen could not keep it
  // (a terminal too small for the picture); empty when there was no report.
  std::string report_text{};
  // The screen row (1-based) the report began on; 0 when not known.
  int report_row = 0;
};

[[noreturn]] inline void EndProgram(int status) { throw ProgramExit{status, {}, {}}; }

}  // namespace cellshow
