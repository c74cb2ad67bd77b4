#pragma once
// Where an error report is written: the colour-code writer, seen from below.
// The console implements it, so this layer needs nothing above it.

#include <string_view>

namespace cellshow {

class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void WriteCoded(std::string_view text) = 0;
  virtual void WriteCodedLn(std::string_view text) = 0;
  // Shows what has been written so far, before the program ends.
  virtual void Flush() = 0;
  // The row (1-based) the next text begins on.
  virtual int Row() const = 0;
};

}  // namespace cellshow
