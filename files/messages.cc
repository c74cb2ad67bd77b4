/*
 * Turns a numeric error code into its words, either with the embedded colour codes or as plain
 * text without them. The plain form is built on the same lookup, so both share one wording. The
 * table is constant and holds string literals, so the views handed out stay valid for the whole
 * run.
 */
#include "files/messages.h"

#include <array>
#include <utility>

namespace cellshow {
namespace {

// The texts stand as the player has always shown them, misspellings included.
constexpr std::array<std::pair<uint8_t, std::string_view>, 46> kMessages = {{
    {1, " Invalid function number!"},
    {2, " File not found!"},
    {3, " Path not found!"},
    {4, " Too many files opened|07!"},
    {5, " File access denied!"},
    {6, " Invalid file handle!"},
    {12, " Invalid file accesss code!"},
    {15, " Invalid drive number!"},
    {16, " Cannot remove current directory!"},
    {17, " Cannot rename across drives!"},
    {18, " No more files!"},
    {100, " Disk read error!"},
    {101, " Disk write error!"},
    {102, " File not assigned!"},
    {103, " File not opened!"},
    {104, " File not opened for input!"},
    {105, " File not opened for output!"},
    {106, " Invalid numeric format!"},
    {150, " Disk is write protected!"},
    {151, " Bad drive request stuct length!"},
    {152, " Drive not ready!"},
    {154, " CRC error in data!"},
    {156, " Disk seek error!"},
    {157, " Unknown media type!"},
    {158, " Sector not found!"},
    {159, " Printer out of paper!"},
    {160, " Device write fault!"},
    {161, " Device read fault!"},
    {162, " Hardware failure!"},
    {200, " Division by zero!"},
    {201, " Range checking error!"},
    {202, " Stack overflow!"},
    {203, " Heap overflow!"},
    {204, " Invalid pointer operation!"},
    {205, " Floating point overflow!"},
    {206, " Floating point underflow!"},
    {207, " Invalid floating point operation!"},
    {208, " Overlay manager not installed!"},
    {209, " Overlay file read error!"},
    {210, " Object not initialized!"},
    {211, " Call to abstract method!"},
    {212, " Stream registration error!"},
    {213, " Collection index out of range!"},
    {214, " Collection overflow error!"},
    {215, " Arithmetic overflow error!"},
    {216, " General protection fault!"},
}};

}  // namespace

// Scans the table entry by entry, so the codes need not be contiguous: 7 matches nothing and gives
// nullopt.
std::optional<std::string_view> ErrorMessage(uint8_t code) {
  for (const auto& [number, text] : kMessages) {
    if (number == code) return text;
  }
  return std::nullopt;
}

std::string PlainReport(uint8_t code) {
  // to_string widens the uint8_t to int, so code 2 prints as a digit. No blank follows the dash
  // because each message starts with its own.
  std::string text = "(" + std::to_string(code) + ") -";
  const auto message = ErrorMessage(code);
  if (!message) return text;
  // The messages carry no code but a colour ("|" and two characters).
  for (size_t i = 0; i < message->size(); ++i) {
    // For code 4, "opened|07!" becomes "opened!": i moves from the bar to the 7, and the loop's
    // own step goes on to the "!". A bar with fewer than two characters after it stays as text.
    if ((*message)[i] == '|' && i + 2 < message->size()) {
      i += 2;
    } else {
      text += (*message)[i];
    }
  }
  return text;
}

}  // namespace cellshow
