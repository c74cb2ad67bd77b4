#include "frontends/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/keys.h"
#include "platform/pc_keyboard.h"
#include "platform/utf8.h"
#include "frontends/terminal/kitty_keys.h"

namespace cellshow::terminal {
namespace {

// The terminal's escape byte, which starts its sequences; alone, it is Esc.
constexpr uint8_t kEscByte = 0x1B;
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kCancel = 0x18;
constexpr uint8_t kSubstitute = 0x1A;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kDel = 0x7F;

void Emit(const PcKeyBytes& key, DecodedKeys& out) {
  out.bytes.insert(out.bytes.end(), key.bytes.begin(), key.bytes.begin() + key.count);
  if (key.ctrl_break) out.ctrl_break = true;
}

constexpr PcModifiers kCtrlOnly{false, true, false};

// A byte a terminal sends as it is, as the key it stands for. Control
// bytes are Ctrl with the key whose character is 40h above them; the few
// that keys of their own send too are those keys (a line feed is Enter: a
// keypad's Enter sends it, and a terminal in raw mode sends CR for the main
// one). NUL is Ctrl-2, as Ctrl-Space sends it too but a PC gives 20h for
// that (platform/pc_keyboard.h).
PcKeyBytes KeyOfPlainByte(uint8_t byte) {
  switch (byte) {
    case '\r':
    case '\n': return BytesOfKey(PcKey::kEnter, {});
    case '\t': return BytesOfKey(PcKey::kTab, {});
    case 0x08:
    case kDel: return BytesOfKey(PcKey::kBackspace, {});
    case 0x00: return BytesOfModifiedCharacterKey('2', U'2', kCtrlOnly);
    case 0x1C: return BytesOfModifiedCharacterKey('\\', U'\\', kCtrlOnly);
    case 0x1D: return BytesOfModifiedCharacterKey(']', U']', kCtrlOnly);
    case 0x1E: return BytesOfModifiedCharacterKey('6', U'6', kCtrlOnly);
    case 0x1F: return BytesOfModifiedCharacterKey('-', U'-', kCtrlOnly);
    default: break;
  }
  if (byte >= 0x01 && byte <= 0x1A) {
    const char letter = static_cast<char>('a' + byte - 1);
    return BytesOfModifiedCharacterKey(letter, static_cast<char32_t>(letter), kCtrlOnly);
  }
  return PcKeyBytes::Character(byte);
}

// The numbers of a sequence's parameters "key;modifiers": the key's number
// (empty counts as 0) and the modifier bits (the number sent less one,
// none sent counts as none held); none when they are not plain numbers.
struct KeyParameters {
  int number = 0;
  int modifier_bits = 0;
};

std::optional<KeyParameters> ParseParameters(const std::string& params) {
  KeyParameters out;
  int value = 0;
  bool second = false;
  for (const char c : params) {
    if (c == ';') {
      if (second) return std::nullopt;
      out.number = value;
      value = 0;
      second = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 9999) return std::nullopt;
  }
  if (!second) {
    out.number = value;
  } else if (value > 0) {
    out.modifier_bits = value - 1;
  }
  return out;
}

// The keys whose sequences end in a letter: arrows, Home, End, F1-F4, and
// CSI Z, the back tab that Shift-Tab sends. Lower-case a-d are the arrows
// with Shift (CSI) or Ctrl (SS3) on rxvt.
std::optional<PcKey> LetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': case 'a': return PcKey::kUp;
    case 'B': case 'b': return PcKey::kDown;
    case 'C': case 'c': return PcKey::kRight;
    case 'D': case 'd': return PcKey::kLeft;
    case 'H': return PcKey::kHome;
    case 'F': return PcKey::kEnd;
    case 'P': return PcKey::kF1;
    case 'Q': return PcKey::kF2;
    case 'R': return PcKey::kF3;
    case 'S': return PcKey::kF4;
    case 'Z': return PcKey::kTab;
    default: return std::nullopt;
  }
}

// The keys sent as CSI number ~ (rxvt marks Shift, Ctrl, Ctrl-Shift with
// $, ^ and @ in place of the ~).
std::optional<PcKey> TildeKey(int number) {
  switch (number) {
    case 1: case 7: return PcKey::kHome;
    case 2: return PcKey::kInsert;
    case 3: return PcKey::kDelete;
    case 4: case 8: return PcKey::kEnd;
    case 5: return PcKey::kPgUp;
    case 6: return PcKey::kPgDn;
    case 11: return PcKey::kF1;
    case 12: return PcKey::kF2;
    case 13: return PcKey::kF3;
    case 14: return PcKey::kF4;
    case 15: return PcKey::kF5;
    case 17: return PcKey::kF6;
    case 18: return PcKey::kF7;
    case 19: return PcKey::kF8;
    case 20: return PcKey::kF9;
    case 21: return PcKey::kF10;
    case 23: return PcKey::kF11;
    case 24: return PcKey::kF12;
    default: return std::nullopt;
  }
}

// rxvt's finals for the editing keys with modifiers.
void AddRxvtModifiers(uint8_t final_byte, PcModifiers& modifiers) {
  if (final_byte == '$' || final_byte == '@') modifiers.shift = true;
  if (final_byte == '^' || final_byte == '@') modifiers.ctrl = true;
}

bool IsTildeFinal(uint8_t byte) { return byte == '~' || byte == '$' || byte == '^' || byte == '@'; }

// The bytes after ESC that start a sequence this decoder reads: CSI, SS3,
// OSC, DCS, APC, PM, SOS.
// A mouse report's button code (xterm's: the button in bits 0-1, 3 for a
// release in the older form; Shift 4, Meta 8, Ctrl 16; 32 motion; 64 the
// wheel) at the cell given 1-based, as a pointer event; none for what is
// no key (releases, motion, the middle button, the wheel sideways).
std::optional<PointerEvent> MouseEvent(int code, int column, int row, bool release) {
  constexpr int kShift = 4;
  constexpr int kCtrl = 16;
  constexpr int kMotion = 32;
  constexpr int kWheel = 64;
  if (release || (code & kMotion) != 0 || code < 0) return std::nullopt;
  const int button = code & 3;
  if ((code & kWheel) != 0) {
    if (button > 1) return std::nullopt;
    return PointerEvent::Scroll(button == 0 ? -1 : 1, (code & (kShift | kCtrl)) != 0);
  }
  if ((code & ~(kShift | 8 | kCtrl | 3)) != 0) return std::nullopt;  // extra buttons
  if (button == 0) return PointerEvent::Press(column - 1, row - 1);
  if (button == 2) return PointerEvent::Cancel();
  return std::nullopt;
}

// The numbers of an SGR report's parameters, "<b;x;y"; none when malformed.
std::optional<std::array<int, 3>> SgrMouseParameters(std::string_view params) {
  std::array<int, 3> numbers{};
  size_t at = 1;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (at >= params.size() || params[at] < '0' || params[at] > '9') return std::nullopt;
    int value = 0;
    while (at < params.size() && params[at] >= '0' && params[at] <= '9') {
      value = std::min(value * 10 + (params[at] - '0'), 100000);
      ++at;
    }
    numbers[i] = value;
    if (i + 1 < numbers.size()) {
      if (at >= params.size() || params[at] != ';') return std::nullopt;
      ++at;
    }
  }
  if (at != params.size()) return std::nullopt;
  return numbers;
}

bool IsSequenceIntroducer(uint8_t byte) {
  return byte == '[' || byte == 'O' || byte == ']' || byte == 'P' || byte == '_' || byte == '^' ||
         byte == 'X';
}

}  // namespace

void KeyDecoder::Feed(std::span<const uint8_t> input, uint64_t now_us, DecodedKeys& out) {
  Expire(now_us, out);
  for (const uint8_t byte : input) Step(byte, out);
  if (!input.empty()) last_byte_us_ = now_us;
}

uint64_t KeyDecoder::TimeoutUs() const {
  // A string's Esc with nothing after it is a lone Esc that ended the string.
  return state_ == State::kString ? kStringTimeoutUs : kEscTimeoutUs;
}

void KeyDecoder::Expire(uint64_t now_us, DecodedKeys& out) {
  if (state_ == State::kGround) return;
  if (now_us - last_byte_us_ < TimeoutUs()) return;
  if (state_ == State::kEscape) {
    out.bytes.push_back(key::kEsc);
    if (alt_) out.bytes.push_back(key::kEsc);  // Esc pressed twice
  }
  if (state_ == State::kStringEscape) {
    FinishString(out);
    return;
  }
  state_ = State::kGround;
}

std::optional<uint64_t> KeyDecoder::DeadlineUs() const {
  if (state_ == State::kGround) return std::nullopt;
  return last_byte_us_ + TimeoutUs();
}

void KeyDecoder::Step(uint8_t byte, DecodedKeys& out) {
  switch (state_) {
    case State::kGround: Ground(byte, out); break;
    case State::kEscape: Escape(byte, out); break;
    case State::kCsi: Csi(byte, out); break;
    case State::kCsiBracket: CsiBracket(byte, out); break;
    case State::kSs3: Ss3(byte, out); break;
    case State::kUtf8: Utf8(byte, out); break;
    case State::kString: String(byte, out); break;
    case State::kStringEscape: StringEscape(byte, out); break;
    case State::kMouseBytes: MouseBytes(byte, out); break;
  }
}

void KeyDecoder::StartSequence(State state) {
  state_ = state;
  params_.clear();
  params_overflow_ = false;
  intermediate_ = false;
  intermediates_.clear();
  alt_ = false;
}

void KeyDecoder::StartString(std::optional<TerminalReply::Kind> kind) {
  StartSequence(State::kString);
  string_kind_ = kind;
}

void KeyDecoder::Ground(uint8_t byte, DecodedKeys& out) {
  if (byte == kEscByte) {
    StartSequence(State::kEscape);
  } else if (byte < 0x80) {
    Emit(KeyOfPlainByte(byte), out);
  } else {
    // A byte above 7Fh that cannot start a character is dropped.
    utf8_.assign(1, static_cast<char>(byte));
    if (DecodeUtf8(utf8_).truncated) state_ = State::kUtf8;
  }
}

void KeyDecoder::Escape(uint8_t byte, DecodedKeys& out) {
  // After ESC ESC, the first is Alt when a key's sequence follows at once
  // (rxvt-unicode sends Alt with a cursor key so), and an Esc key otherwise.
  const bool after_esc = alt_;
  if (after_esc && byte != '[' && byte != 'O') {
    out.bytes.push_back(key::kEsc);
    alt_ = false;
  }
  if (byte == '[') {
    StartSequence(State::kCsi);
  } else if (byte == 'O') {
    StartSequence(State::kSs3);
  } else if (byte == ']') {
    StartString(TerminalReply::Kind::kOsc);
  } else if (byte == 'P') {
    StartString(TerminalReply::Kind::kDcs);
  } else if (byte == '_') {
    StartString(TerminalReply::Kind::kApc);
  } else if (byte == '^' || byte == 'X') {
    StartString(std::nullopt);  // PM, SOS
  } else if (byte == kEscByte) {
    // This ESC may still be Alt for what follows.
    StartSequence(State::kEscape);
  } else if (byte >= 0x20 && byte < 0x7F) {
    // Alt with a printable key: the terminal sends its character, shifted
    // or not, after ESC.
    state_ = State::kGround;
    Emit(BytesOfModifiedCharacterKey(static_cast<char>(byte), byte, PcModifiers{false, false, true}),
         out);
  } else {
    // Esc, then a key of its own (Enter, Backspace, a control key).
    out.bytes.push_back(key::kEsc);
    state_ = State::kGround;
    Ground(byte, out);
  }
  if (byte == '[' || byte == 'O' || byte == kEscByte) alt_ = byte == kEscByte || after_esc;
}

void KeyDecoder::Csi(uint8_t byte, DecodedKeys& out) {
  if (byte == '[' && params_.empty() && !intermediate_) {
    state_ = State::kCsiBracket;  // The Linux console's F1-F5.
  } else if (byte >= 0x30 && byte <= 0x3F) {
    if (params_.size() < kMaxParams) {
      params_ += static_cast<char>(byte);
    } else {
      params_overflow_ = true;
    }
  } else if (byte == '$' && !intermediate_ && !params_.empty() && params_[0] <= '9') {
    // rxvt ends Shift with the editing keys in '$', which is an intermediate
    // byte everywhere else.
    state_ = State::kGround;
    FinishCsi(byte, out);
  } else if (byte >= 0x20 && byte <= 0x2F) {
    intermediate_ = true;
    if (intermediates_.size() < 4) intermediates_ += static_cast<char>(byte);
  } else if (byte == 'M' && mouse_reports_ && params_.empty() && !intermediate_) {
    state_ = State::kMouseBytes;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kGround;
    FinishCsi(byte, out);
  } else {
    Abort(byte, out);
  }
}

// The older report: button, column and row each a byte, 32 above its value
// (the cells 1-based).
void KeyDecoder::MouseBytes(uint8_t byte, DecodedKeys& out) {
  params_ += static_cast<char>(byte);
  if (params_.size() < 3) return;
  state_ = State::kGround;
  const auto value = [this](size_t i) { return static_cast<uint8_t>(params_[i]) - 32; };
  const int code = value(0);
  if (const auto event = MouseEvent(code, value(1), value(2), (code & 3) == 3 && code < 64)) {
    out.pointer.push_back(*event);
  }
}

void KeyDecoder::String(uint8_t byte, DecodedKeys& out) {
  if (byte == kEscByte) {
    state_ = State::kStringEscape;
  } else if (byte == kBell && string_kind_ == TerminalReply::Kind::kOsc) {
    FinishString(out);
  } else if (byte == kCancel || byte == kSubstitute) {
    state_ = State::kGround;
  } else if (byte == kCtrlC) {
    // No answer of a terminal holds 03h: this string was never one, but a
    // key whose bytes begin like it (Alt+Shift+P sends ESC P) with Ctrl-C
    // typed after it. The string is dropped, and Ctrl-C is Ctrl-Break.
    state_ = State::kGround;
    out.ctrl_break = true;
  } else if (params_.size() < kMaxStringBytes) {
    params_ += static_cast<char>(byte);
  } else {
    params_overflow_ = true;
  }
}

void KeyDecoder::StringEscape(uint8_t byte, DecodedKeys& out) {
  // ESC \ is the string terminator; some terminals (rxvt-unicode) end their
  // replies with the ESC alone. Either way the string ends here, and what
  // follows is taken afresh: the next reply's ESC starts a sequence (it is
  // not a second Esc key), a sequence's introducer means the ESC began that
  // sequence, and any other byte is a key typed after the reply.
  FinishString(out);
  if (byte == '\\') return;
  if (byte == kEscByte) {
    StartSequence(State::kEscape);
  } else if (IsSequenceIntroducer(byte)) {
    state_ = State::kEscape;
    Escape(byte, out);
  } else {
    Ground(byte, out);
  }
}

void KeyDecoder::FinishString(DecodedKeys& out) {
  state_ = State::kGround;
  if (string_kind_ && !params_overflow_) {
    out.replies.push_back(TerminalReply{*string_kind_, params_});
  }
}

void KeyDecoder::CsiBracket(uint8_t byte, DecodedKeys& out) {
  if (byte >= 'A' && byte <= 'E') {
    state_ = State::kGround;
    const auto key = static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (byte - 'A'));
    Emit(BytesOfKey(key, PcModifiers{false, false, alt_}), out);
  } else if (byte >= 0x20 && byte < 0x7F) {
    state_ = State::kGround;
  } else {
    Abort(byte, out);
  }
}

void KeyDecoder::Ss3(uint8_t byte, DecodedKeys& out) {
  if ((byte >= '0' && byte <= '9') || byte == ';') {
    // Some terminals put a modifier between SS3 and the final letter.
    if (params_.size() < kMaxParams) params_ += static_cast<char>(byte);
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kGround;
    FinishSs3(byte, out);
  } else if (byte >= 0x20 && byte < 0x7F) {
    state_ = State::kGround;
  } else {
    Abort(byte, out);
  }
}

void KeyDecoder::Utf8(uint8_t byte, DecodedKeys& out) {
  utf8_.push_back(static_cast<char>(byte));
  const DecodedChar c = DecodeUtf8(utf8_);
  if (c.truncated) return;
  // Bytes that are not UTF-8 (an overlong form, a surrogate) type nothing;
  // the byte that broke the sequence may start what comes next.
  if (c.length == 0) {
    Abort(byte, out);
    return;
  }
  state_ = State::kGround;
  if (const auto cp437 = TypedCharacterByte(c.code_point)) out.bytes.push_back(*cp437);
}

void KeyDecoder::Abort(uint8_t byte, DecodedKeys& out) {
  state_ = State::kGround;
  Ground(byte, out);
}

void KeyDecoder::FinishCsi(uint8_t final_byte, DecodedKeys& out) {
  if (params_overflow_) return;
  if (!intermediate_ && !params_.empty() && params_[0] == '<' &&
      (final_byte == 'M' || final_byte == 'm')) {
    if (alt_) out.bytes.push_back(key::kEsc);
    if (const auto numbers = SgrMouseParameters(params_)) {
      const auto [code, column, row] = *numbers;
      if (const auto event = MouseEvent(code, column, row, final_byte == 'm')) {
        out.pointer.push_back(*event);
      }
    }
    return;
  }
  // Private sequences (replies to queries, mouse and focus reports) and
  // those with intermediate bytes are no keys of ours; the front end may
  // be waiting for the replies. An ESC just before one was a key.
  // A window report (CSI 6 ; height ; width t) ends in 't', as no key does.
  if (intermediate_ || (!params_.empty() && (params_[0] < '0' || params_[0] > ';')) ||
      final_byte == 't') {
    if (alt_) out.bytes.push_back(key::kEsc);
    std::string body = params_ + intermediates_;
    body += static_cast<char>(final_byte);
    out.replies.push_back(TerminalReply{TerminalReply::Kind::kCsi, std::move(body)});
    return;
  }
  if (final_byte == 'u') {
    Emit(DecodeKittyKey(params_, alt_), out);
    return;
  }
  const std::optional<KeyParameters> parameters = ParseParameters(params_);
  if (!parameters) return;
  std::optional<PcModifiers> modifiers = ModifiersOfBits(parameters->modifier_bits);
  if (!modifiers) return;
  modifiers->alt = modifiers->alt || alt_;
  if (IsTildeFinal(final_byte)) {
    AddRxvtModifiers(final_byte, *modifiers);
    if (const auto key = TildeKey(parameters->number)) Emit(BytesOfKey(*key, *modifiers), out);
    return;
  }
  // Letter keys carry no number, or 1 when a modifier follows.
  if (parameters->number > 1) return;
  if (final_byte >= 'a' && final_byte <= 'd') modifiers->shift = true;
  if (final_byte == 'Z') modifiers->shift = true;
  if (const auto key = LetterKey(final_byte)) Emit(BytesOfKey(*key, *modifiers), out);
}

void KeyDecoder::FinishSs3(uint8_t final_byte, DecodedKeys& out) {
  // A modifier may stand between SS3 and the letter (ESC O 5 C).
  const std::optional<KeyParameters> parameters = ParseParameters(params_);
  std::optional<PcModifiers> modifiers =
      parameters ? ModifiersOfBits(parameters->number > 0 ? parameters->number - 1 : 0)
                 : std::nullopt;
  if (!modifiers) return;
  modifiers->alt = modifiers->alt || alt_;
  if (final_byte >= 'a' && final_byte <= 'd') modifiers->ctrl = true;
  if (final_byte == 'Z') return;
  // SS3 M is the keypad's Enter in the keypad's application mode.
  if (final_byte == 'M') {
    Emit(BytesOfKey(PcKey::kEnter, *modifiers), out);
    return;
  }
  if (const auto key = LetterKey(final_byte)) Emit(BytesOfKey(*key, *modifiers), out);
}

}  // namespace cellshow::terminal
