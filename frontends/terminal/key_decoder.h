#pragma once
// Turns the bytes a terminal sends for keys into PC key bytes: each
// sequence is taken for the key and the modifiers it stands for, and those
// go through the PC keyboard's table (platform/pc_keyboard.h) that the
// window and the browser use, so a key gives the same bytes everywhere: a
// character code, or 0 and then its PC scan code (arrows, Home, End, PgUp,
// PgDn, Insert, Delete, F1-F12; Ctrl-Up is 0 8Dh as on a PC).
//
// Understood: the sequences of the common terminal emulators, terminal
// multiplexers and the Linux console (CSI and SS3 forms, with or without a
// modifier parameter, rxvt's $ ^ @ finals and lower-case arrows, CSI Z for
// Shift-Tab). Any other escape sequence is swallowed whole, so no part of it
// turns into stray keys. A sequence may arrive split across reads. A lone
// Esc is told from the start of a sequence by silence: when nothing follows
// within kEscTimeoutUs it is the Esc key.
//
// Byte mapping (the terminal sends these as they are): CR and LF give Enter
// (13; keypads send LF, and Ctrl-J cannot be told from it); DEL and BS give
// Backspace (8); other control bytes are Ctrl with a key (01h-1Ah the
// letters, 1Ch-1Fh \ ] 6 -); Ctrl-C is the Ctrl-Break flag, not a key byte;
// NUL is Ctrl-2, 0 then 03h, so a lone 0 never reaches the keyboard buffer.
// Typed UTF-8 characters become their code page 437 byte where the code page
// has them and are dropped otherwise. ESC then a printable character, within
// the timeout, is Alt with that key (0 and the key's scan code); ESC then a
// key's sequence is that key with Alt (rxvt-unicode's Alt+Down is
// ESC ESC [ B); ESC before any other byte is an Esc key of its own.
//
// With the keyboard protocol's first flag on (kitty_keys.h), Esc arrives as
// CSI 27 u and Ctrl or Alt with a key as CSI code ; modifiers u: those are
// decoded too, so Esc needs no timeout there, and Ctrl-Space (20h) is told
// from Ctrl-2.
//
// Mouse reports (asked for only with CELLSHOW_MOUSE=on) are no keys
// either: CSI < button ; column ; row M, and, once the front end has said
// it asked for them, the older CSI M and three bytes of terminals without
// the SGR form, come out as pointer events on the terminal's cells
// (platform/pointer_keys.h): a press of the left button, of the right one,
// a wheel step (paged with Shift or Ctrl). Releases, motion and the middle
// button are dropped.
//
// The terminal's answers to the front end's queries (CSI sequences with a
// private leader or intermediate bytes, the window reports that end in
// 't', OSC, DCS and APC strings) are never keys: they are handed back whole
// in `replies`. PM and SOS strings are swallowed. A string ends at BEL (OSC), at ST, or at an ESC that is not
// followed by the backslash of ST (rxvt-unicode ends its replies with a
// lone ESC): the byte after such an ESC starts afresh, and an ESC there
// starts the next sequence rather than counting as a second Esc key. CAN
// and SUB cancel a string; Ctrl-C (03h, in no answer) cancels it too and
// is Ctrl-Break, so that Alt+Shift+P and the like followed by Ctrl-C do not
// swallow it. A string whose end does not come within kStringTimeoutUs of
// silence is dropped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/pointer_keys.h"

namespace cellshow::terminal {

// One answer of the terminal, without its introducer and terminator.
struct TerminalReply {
  enum class Kind { kCsi, kOsc, kDcs, kApc };
  Kind kind = Kind::kCsi;
  // CSI: the parameter and intermediate bytes and the final byte, e.g.
  // "?2026;2$y"; OSC, DCS and APC: the string, e.g. "4;1;rgb:aaaa/0000/0000".
  std::string body;
  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

struct DecodedKeys {
  std::vector<uint8_t> bytes;
  bool ctrl_break = false;
  std::vector<TerminalReply> replies;
  // Mouse reports: cells 0-based from the terminal's top left.
  std::vector<PointerEvent> pointer;
};

class KeyDecoder {
 public:
  static constexpr uint64_t kEscTimeoutUs = 30'000;
  // Replies come in one piece; a string cut off for this long is given up.
  static constexpr uint64_t kStringTimeoutUs = 250'000;

  // Decodes `input`, which arrived at `now_us`. A pending sequence that has
  // been silent for the timeout is settled first.
  void Feed(std::span<const uint8_t> input, uint64_t now_us, DecodedKeys& out);
  // Settles a pending sequence once it has been silent for the timeout: a
  // lone Esc becomes the Esc key, an unfinished sequence is dropped.
  void Expire(uint64_t now_us, DecodedKeys& out);
  // When Expire will next have something to do; empty while nothing is pending.
  std::optional<uint64_t> DeadlineUs() const;
  // Mouse reporting was asked for: CSI M is a report's start, with three
  // bytes of its own (never a key, but these bytes would be taken for keys).
  void ExpectMouseReports(bool on) { mouse_reports_ = on; }

 private:
  enum class State {
    kGround, kEscape, kCsi, kCsiBracket, kSs3, kUtf8,
    kString, kStringEscape,  // OSC, DCS, APC, PM, SOS up to BEL (OSC) or ST
    kMouseBytes,  // the three bytes after CSI M
  };
  // Parameter bytes kept of one sequence, string bytes kept of one reply; a
  // longer one is still swallowed whole.
  static constexpr size_t kMaxParams = 64;
  static constexpr size_t kMaxStringBytes = 512;

  void Step(uint8_t byte, DecodedKeys& out);
  void Ground(uint8_t byte, DecodedKeys& out);
  void Escape(uint8_t byte, DecodedKeys& out);
  void Csi(uint8_t byte, DecodedKeys& out);
  void CsiBracket(uint8_t byte, DecodedKeys& out);
  void Ss3(uint8_t byte, DecodedKeys& out);
  void Utf8(uint8_t byte, DecodedKeys& out);
  void FinishCsi(uint8_t final_byte, DecodedKeys& out);
  void FinishSs3(uint8_t final_byte, DecodedKeys& out);
  void MouseBytes(uint8_t byte, DecodedKeys& out);
  void String(uint8_t byte, DecodedKeys& out);
  void StringEscape(uint8_t byte, DecodedKeys& out);
  void StartString(std::optional<TerminalReply::Kind> kind);
  void FinishString(DecodedKeys& out);
  // How long a pending sequence may stay silent before Expire settles it.
  uint64_t TimeoutUs() const;
  // Leaves a sequence cut short by a byte that cannot belong to it, then
  // treats that byte afresh.
  void Abort(uint8_t byte, DecodedKeys& out);
  void StartSequence(State state);

  State state_ = State::kGround;
  std::string params_;
  bool params_overflow_ = false;
  bool intermediate_ = false;
  std::string intermediates_;
  // An ESC came just before this sequence's own: Alt, when the sequence is
  // a key's (ESC ESC [ B is Alt+Down).
  bool alt_ = false;
  // The kind of the string being read; none for one that is swallowed.
  std::optional<TerminalReply::Kind> string_kind_;
  // The bytes so far of a UTF-8 character (at most 3 before the last).
  std::string utf8_;
  uint64_t last_byte_us_ = 0;
  bool mouse_reports_ = false;
};

}  // namespace cellshow::terminal
