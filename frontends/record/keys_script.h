#pragma once
// The keys of a recording, as a person writes them down: key names in the
// order they are typed, pauses between them, and a wait for the player to
// be waiting for a key. One step after the other:
//
//   Enter Down Down PgDn B Esc    keys (names below, or one character)
//   wait 2s   wait 250ms          a pause before the next key
//   idle                          until the player waits for a key
//   Down*3   ( Down wait 1s )*4   a step or a group, repeated
//   "text"                        each character of it, typed
//   # a comment                   to the end of the line
//
// Key names, in any case: Enter, Esc, Tab, Backspace, Space, Up, Down, Left,
// Right, Home, End, PgUp, PgDn, Insert, Delete, F1-F12, and Shift-, Ctrl- or
// Alt- before one of them or a character; Ctrl-Break (and Ctrl-C) raise the
// Ctrl-Break flag. A key with no pause before it is typed at once after the
// one before, as when typing ahead.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_keyboard.h"

namespace cellshow::record {

struct KeyStep {
  enum class Kind { kKey, kWait, kIdle };
  Kind kind = Kind::kKey;
  PcKeyBytes key;         // for kKey
  uint64_t wait_ns = 0;   // for kWait
  friend bool operator==(const KeyStep&, const KeyStep&) = default;
};

// A script with a mistake: where it is (1-based) and what is wrong.
class KeysScriptError : public std::runtime_error {
 public:
  KeysScriptError(int line, int column, const std::string& problem);
  int line() const { return line_; }
  int column() const { return column_; }

 private:
  int line_;
  int column_;
};

// The most steps a script may come to once its repeats are spelt out.
inline constexpr size_t kMaxKeySteps = 100'000;

// A length as a script writes it (2s, 1.5s, 250ms; at most an hour), in
// nanoseconds; nothing when `text` is not one.
std::optional<uint64_t> DurationNs(std::string_view text);

// The steps of `script`, repeats spelt out; throws KeysScriptError.
std::vector<KeyStep> ParseKeysScript(std::string_view script);

}  // namespace cellshow::record
