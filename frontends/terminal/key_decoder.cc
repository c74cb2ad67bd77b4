#include "frontends/terminal/key_decoder.h"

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

void PushExtended(DecodedKeys& out, uint8_t scan_code) {
  out.bytes.push_back(key::kExtended);
  out.bytes.push_back(scan_code);
}

// The number before the first ';' (empty counts as 0); -1 when it is not a
// plain number. Modifiers after the ';' do not change the key.
int FirstParameter(const std::string& params) {
  int value = 0;
  for (const char c : params) {
    if (c == ';') break;
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    if (value > 9999) return -1;
  }
  return value;
}

// The keys whose sequences end in a letter: arrows, Home, End, F1-F4.
// Lower-case a-d are the arrows with Shift (CSI) or Ctrl (SS3) on rxvt.
std::optional<uint8_t> LetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': case 'a': return scan::kUp;
    case 'B': case 'b': return scan::kDown;
    case 'C': case 'c': return scan::kRight;
    case 'D': case 'd': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': return scan::kF1;
    case 'Q': return scan::kF2;
    case 'R': return scan::kF3;
    case 'S': return scan::kF4;
    default: return std::nullopt;
  }
}

// The keys sent as CSI number ~ (rxvt marks Shift, Ctrl, Ctrl-Shift with
// $, ^ and @ in place of the ~).
std::optional<uint8_t> TildeKey(int number) {
  switch (number) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kInsert;
    case 3: return scan::kDelete;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPgUp;
    case 6: return scan::kPgDn;
    case 11: return scan::kF1;
    case 12: return scan::kF2;
    case 13: return scan::kF3;
    case 14: return scan::kF4;
    case 15: return scan::kF5;
    case 17: return scan::kF6;
    case 18: return scan::kF7;
    case 19: return scan::kF8;
    case 20: return scan::kF9;
    case 21: return scan::kF10;
    case 23: return scan::kF11;
    case 24: return scan::kF12;
    default: return std::nullopt;
  }
}

bool IsTildeFinal(uint8_t byte) { return byte == '~' || byte == '$' || byte == '^' || byte == '@'; }

// The bytes after ESC that start a sequence this decoder reads: CSI, SS3,
// OSC, DCS, APC, PM, SOS.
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
  if (state_ == State::kEscape) out.bytes.push_back(key::kEsc);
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
  }
}

void KeyDecoder::StartSequence(State state) {
  state_ = state;
  params_.clear();
  params_overflow_ = false;
  intermediate_ = false;
  intermediates_.clear();
}

void KeyDecoder::StartString(std::optional<TerminalReply::Kind> kind) {
  StartSequence(State::kString);
  string_kind_ = kind;
}

void KeyDecoder::Ground(uint8_t byte, DecodedKeys& out) {
  if (byte == kEscByte) {
    StartSequence(State::kEscape);
  } else if (byte == kCtrlC) {
    out.ctrl_break = true;
  } else if (byte == kDel) {
    out.bytes.push_back(key::kBackspace);
  } else if (byte == 0) {
    PushExtended(out, scan::kCtrlAt);
  } else if (byte < 0x80) {
    out.bytes.push_back(byte);
  } else {
    // A byte above 7Fh that cannot start a character is dropped.
    utf8_.assign(1, static_cast<char>(byte));
    if (DecodeUtf8(utf8_).truncated) state_ = State::kUtf8;
  }
}

void KeyDecoder::Escape(uint8_t byte, DecodedKeys& out) {
  if (byte == '[') {
    StartSequence(State::kCsi);
  } else if (byte == 'O') {
    StartSequence(State::kSs3);
  } else if (byte == ']') {
    StartString(TerminalReply::Kind::kOsc);
  } else if (byte == 'P') {
    StartString(TerminalReply::Kind::kDcs);
  } else if (byte == '_' || byte == '^' || byte == 'X') {
    StartString(std::nullopt);  // APC, PM, SOS
  } else if (byte == kEscByte) {
    // Esc pressed twice: the first one is a key of its own.
    out.bytes.push_back(key::kEsc);
    StartSequence(State::kEscape);
  } else if (byte >= 0x20 && byte < 0x7F) {
    state_ = State::kGround;  // Alt with a printable key.
  } else {
    out.bytes.push_back(key::kEsc);
    state_ = State::kGround;
    Ground(byte, out);
  }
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
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kGround;
    FinishCsi(byte, out);
  } else {
    Abort(byte, out);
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
    PushExtended(out, static_cast<uint8_t>(scan::kF1 + (byte - 'A')));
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
  // Private sequences (replies to queries, mouse and focus reports) and
  // those with intermediate bytes are no keys of ours; the front end may
  // be waiting for the replies.
  if (intermediate_ || (!params_.empty() && (params_[0] < '0' || params_[0] > ';'))) {
    std::string body = params_ + intermediates_;
    body += static_cast<char>(final_byte);
    out.replies.push_back(TerminalReply{TerminalReply::Kind::kCsi, std::move(body)});
    return;
  }
  if (final_byte == 'u') {
    const KittyKey key = DecodeKittyKey(params_);
    for (int i = 0; i < key.count; ++i) out.bytes.push_back(key.bytes[i]);
    if (key.ctrl_break) out.ctrl_break = true;
    return;
  }
  const int number = FirstParameter(params_);
  if (number < 0) return;
  if (IsTildeFinal(final_byte)) {
    if (const auto key = TildeKey(number)) PushExtended(out, *key);
    return;
  }
  // Letter keys carry no number, or 1 when a modifier follows.
  if (number > 1) return;
  if (const auto key = LetterKey(final_byte)) PushExtended(out, *key);
}

void KeyDecoder::FinishSs3(uint8_t final_byte, DecodedKeys& out) {
  if (const auto key = LetterKey(final_byte)) PushExtended(out, *key);
}

}  // namespace cellshow::terminal
