/*
 * Turns the text of a key script into a flat list of steps: key presses, waits and idles. Tokens
 * cuts the text into words, quoted texts and parentheses, one token ahead, and the recursive
 * Parser makes steps of them, writing out repeats as copies, so the result holds no loops or
 * groups. What the script gets wrong is thrown as a KeysScriptError with the line and column it
 * was noticed for, and no partial list comes back. DurationNs, which reads the length of a wait,
 * depends on no parser state.
 */
#include "frontends/record/keys_script.h"

#include <array>
#include <cctype>
#include <optional>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/utf8.h"

namespace cellshow::record {
namespace {

constexpr uint64_t kNsPerMs = 1'000'000;
// One hour, the limit for a single wait; the waits of a script are not added up against it.
constexpr uint64_t kMaxWaitMs = 3'600'000;
constexpr uint64_t kMaxRepeat = 10'000;

struct NamedKey {
  const char* name;
  PcKey key;
};

// Names stand here in lower case because NamedKeyOf lowers what it looks up before comparing. The
// array's size has to match the entries: a spare one would have a null name, which the comparison
// cannot take.
constexpr std::array<NamedKey, 26> kNamedKeys{{
    {"esc", PcKey::kEsc},       {"enter", PcKey::kEnter},   {"tab", PcKey::kTab},
    {"backspace", PcKey::kBackspace}, {"up", PcKey::kUp},   {"down", PcKey::kDown},
    {"left", PcKey::kLeft},     {"right", PcKey::kRight},   {"home", PcKey::kHome},
    {"end", PcKey::kEnd},       {"pgup", PcKey::kPgUp},     {"pgdn", PcKey::kPgDn},
    {"insert", PcKey::kInsert}, {"delete", PcKey::kDelete}, {"f1", PcKey::kF1},
    {"f2", PcKey::kF2},         {"f3", PcKey::kF3},         {"f4", PcKey::kF4},
    {"f5", PcKey::kF5},         {"f6", PcKey::kF6},         {"f7", PcKey::kF7},
    {"f8", PcKey::kF8},         {"f9", PcKey::kF9},         {"f10", PcKey::kF10},
    {"f11", PcKey::kF11},       {"f12", PcKey::kF12},
}};

std::optional<PcKey> NamedKeyOf(std::string_view name) {
  const std::string lower = AsciiLower(name);
  for (const NamedKey& named : kNamedKeys) {
    if (lower == named.name) return named.key;
  }
  if (lower == "pageup") return PcKey::kPgUp;
  if (lower == "pagedown") return PcKey::kPgDn;
  if (lower == "escape") return PcKey::kEsc;
  return std::nullopt;
}

// A place in the script, 1-based.
struct Place {
  int line = 1;
  int column = 1;
};

struct Token {
  enum class Kind { kWord, kText, kOpen, kClose, kEnd };
  Kind kind = Kind::kEnd;
  std::string text;       // the word, or the quoted text without its quotes
  Place place;
  uint64_t repeat = 1;    // from a *N straight after it
  Place repeat_place;
};

// Keeps one token read ahead. At() and Step() need a character left, so More() is asked first; at
// the end of the script Next() leaves a kEnd token, however often it is called.
class Tokens {
 public:
  // Reads the first token at once so that peek() is valid from the start; a bad first token
  // therefore throws from here.
  explicit Tokens(std::string_view script) : script_(script) { Next(); }

  const Token& peek() const { return token_; }
  // Reads the following token before returning this one, so a malformed next token is reported
  // before the caller has handled the one taken.
  Token Take() {
    Token taken = std::move(token_);
    Next();
    return taken;
  }

 private:
  char At() const { return script_[at_]; }
  bool More() const { return at_ < script_.size(); }
  void Step() {
    if (At() == '\n') {
      ++place_.line;
      place_.column = 1;
    } else if ((static_cast<unsigned char>(At()) & 0xC0) != 0x80) {
      ++place_.column;  // a column per character, not per byte
    }
    ++at_;
  }

  void SkipBlanks() {
    while (More()) {
      if (At() == '#') {
        while (More() && At() != '\n') Step();
      } else if (std::isspace(static_cast<unsigned char>(At()))) {
        Step();
      } else {
        return;
      }
    }
  }

  // '*' is not among these: Next() stops a word at it by itself, while TakeRepeat() reads on over
  // it, so that "Down*3*2" is refused as the count "3*2".
  static bool EndsWord(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == '"' ||
           c == '#';
  }

  void Next() {
    SkipBlanks();
    token_ = Token{};
    token_.place = place_;
    if (!More()) return;
    if (At() == '(' || At() == ')') {
      token_.kind = At() == '(' ? Token::Kind::kOpen : Token::Kind::kClose;
      Step();
    } else if (At() == '"') {
      token_.kind = Token::Kind::kText;
      Step();
      // A text ends on its own line and has no escape for a quote. The error names the opening
      // quote, not the line's end.
      while (More() && At() != '"' && At() != '\n') {
        token_.text += At();
        Step();
      }
      if (!More() || At() != '"') throw KeysScriptError(token_.place.line, token_.place.column,
                                                        "the text has no closing '\"'");
      Step();
    } else {
      token_.kind = Token::Kind::kWord;
      // A word that starts with '*' comes out empty, as in "Down *3" with a blank before the star,
      // and KeyOfWord then refuses it. An asterisk to be typed goes in quotes.
      while (More() && !EndsWord(At()) && At() != '*') {
        token_.text += At();
        Step();
      }
    }
    // A group's count follows its ')', so '(' takes none.
    if (token_.kind != Token::Kind::kOpen && More() && At() == '*') TakeRepeat();
  }

  void TakeRepeat() {
    token_.repeat_place = place_;
    Step();
    std::string digits;
    while (More() && !EndsWord(At())) {
      digits += At();
      Step();
    }
    // Six digits at most keep stoull from throwing. Anything else becomes count 0 and meets the
    // same error as "*0" or "*10001".
    bool digits_only = !digits.empty() && digits.size() <= 6;
    for (const char c : digits) digits_only = digits_only && c >= '0' && c <= '9';
    const uint64_t count = digits_only ? std::stoull(digits) : 0;
    if (count < 1 || count > kMaxRepeat) {
      throw KeysScriptError(token_.repeat_place.line, token_.repeat_place.column,
                            "a repeat is '*' and a count from 1 to " +
                                std::to_string(kMaxRepeat) + ", not '*" + digits + "'");
    }
    token_.repeat = count;
  }

  std::string_view script_;
  size_t at_ = 0;
  Place place_;
  Token token_;
};

[[noreturn]] void Fail(const Place& place, const std::string& problem) {
  throw KeysScriptError(place.line, place.column, problem);
}

// One character typed with `modifiers`: its bytes, or nothing when the PC
// keyboard has no such key.
PcKeyBytes CharacterKey(char32_t c, PcModifiers modifiers) {
  // Ctrl or Alt with the blank gives the plain blank; with Shift it falls through to the checks
  // below, which find no key.
  if (c == U' ' && !modifiers.shift) return PcKeyBytes::Character(0x20);
  if (modifiers.ctrl || modifiers.alt) {
    if (c > 0x7E || c < 0x21) return {};
    const char us_key = static_cast<char>(c);
    return BytesOfModifiedCharacterKey(us_key, static_cast<char32_t>(AsciiLower(us_key)),
                                       modifiers);
  }
  if (modifiers.shift) {
    // Shift applies to ASCII letters alone: Shift-a is "A", but Shift-1 gives nothing, and '!' is
    // written as itself. The range test comes first because isalpha takes only values of an
    // unsigned char.
    if (c > 0x7F || !std::isalpha(static_cast<int>(c))) return {};
    c = static_cast<char32_t>(std::toupper(static_cast<int>(c)));
  }
  const std::optional<uint8_t> byte = TypedCharacterByte(c);
  return byte ? PcKeyBytes::Character(*byte) : PcKeyBytes{};
}

// "Ctrl-Alt-X" as its modifiers and "X".
std::pair<PcModifiers, std::string_view> SplitModifiers(std::string_view word) {
  PcModifiers modifiers;
  for (;;) {
    const size_t dash = word.find('-');
    // A dash at the end is the key itself, not a separator: "-" stays whole, and "Ctrl--" becomes
    // Ctrl and "-". The name returned is a view into the word, so the word must outlive it.
    if (dash == std::string_view::npos || dash + 1 >= word.size()) break;
    const std::string prefix = AsciiLower(word.substr(0, dash));
    if (prefix == "shift") {
      modifiers.shift = true;
    } else if (prefix == "ctrl") {
      modifiers.ctrl = true;
    } else if (prefix == "alt") {
      modifiers.alt = true;
    } else {
      break;
    }
    word.remove_prefix(dash + 1);
  }
  return {modifiers, word};
}

PcKeyBytes KeyOfWord(const Token& token) {
  const auto [modifiers, name] = SplitModifiers(token.text);
  const std::string lower = AsciiLower(name);
  // Caught before the general path, which would treat Ctrl-C as an ordinary modified character.
  // "break" is a name only here; without Ctrl it is an unknown key.
  if (modifiers.ctrl && !modifiers.alt && !modifiers.shift && (lower == "break" || lower == "c")) {
    return PcKeyBytes::CtrlBreak();
  }
  if (modifiers.ctrl && modifiers.alt) Fail(token.place, "Ctrl and Alt together give no key");
  PcKeyBytes bytes;
  if (const std::optional<PcKey> key = NamedKeyOf(name)) {
    bytes = BytesOfKey(*key, modifiers);
  } else if (lower == "space") {
    bytes = CharacterKey(U' ', modifiers);
  } else {
    const DecodedChar decoded = DecodeUtf8(name);
    // The name must be exactly one character: "ab" decodes to 1 byte of 2 and is refused, while a
    // character of several bytes passes.
    if (decoded.length == 0 || decoded.length != name.size()) {
      Fail(token.place, "unknown key '" + token.text +
                            "' (a key name such as Enter, Down, PgDn or F1, one character, "
                            "wait, idle, or text in quotes)");
    }
    bytes = CharacterKey(decoded.code_point, modifiers);
  }
  if (bytes.empty()) Fail(token.place, "the PC keyboard has no key '" + token.text + "'");
  return bytes;
}

class Parser {
 public:
  explicit Parser(std::string_view script) : tokens_(script) {}

  std::vector<KeyStep> Script() {
    std::vector<KeyStep> steps = Sequence();
    // Sequence() also stops at a ')', which at the top level has no group to close.
    if (tokens_.peek().kind == Token::Kind::kClose) {
      Fail(tokens_.peek().place, "')' with no '(' before it");
    }
    return steps;
  }

 private:
  // Reads items up to the end or a ')', and leaves that token for the caller to judge.
  std::vector<KeyStep> Sequence() {
    std::vector<KeyStep> steps;
    for (;;) {
      const Token::Kind kind = tokens_.peek().kind;
      if (kind == Token::Kind::kEnd || kind == Token::Kind::kClose) return steps;
      Token token = tokens_.Take();
      std::vector<KeyStep> item = Item(token);
      // Taken after Item(), which for a group copies the count and its place from the ')' into
      // this token.
      const Place place = token.repeat > 1 ? token.repeat_place : token.place;
      for (uint64_t copy = 0; copy < token.repeat; ++copy) Append(steps, item, place);
    }
  }

  static void Append(std::vector<KeyStep>& steps, const std::vector<KeyStep>& item,
                     const Place& place) {
    // Checked before each copy goes in, so nested repeats such as "((Down*100)*100)" cannot grow
    // the list past the limit first and fail later.
    if (steps.size() + item.size() > kMaxKeySteps) {
      Fail(place, "the script comes to more than " + std::to_string(kMaxKeySteps) +
                      " steps with its repeats");
    }
    steps.insert(steps.end(), item.begin(), item.end());
  }

  std::vector<KeyStep> Item(Token& token) {
    switch (token.kind) {
      case Token::Kind::kOpen: {
        std::vector<KeyStep> group = Sequence();
        if (tokens_.peek().kind != Token::Kind::kClose) {
          Fail(token.place, "'(' with no ')' after it");
        }
        const Token close = tokens_.Take();
        token.repeat = close.repeat;
        token.repeat_place = close.repeat_place;
        return group;
      }
      case Token::Kind::kText: {
        std::vector<KeyStep> keys;
        std::string_view text = token.text;
        while (!text.empty()) {
          const DecodedChar decoded = DecodeUtf8(text);
          const PcKeyBytes key = decoded.length == 0 ? PcKeyBytes{}
                                                     : CharacterKey(decoded.code_point, {});
          // This also stops bytes that do not decode: their length is 0, and removing nothing from
          // the text would loop for good.
          if (key.empty()) Fail(token.place, "the text holds a character no PC key types");
          keys.push_back({KeyStep::Kind::kKey, key, 0});
          text.remove_prefix(decoded.length);
        }
        return keys;
      }
      case Token::Kind::kWord:
        return Word(token);
      case Token::Kind::kClose:
      case Token::Kind::kEnd:
        break;
    }
    return {};
  }

  std::vector<KeyStep> Word(const Token& token) {
    const std::string lower = AsciiLower(token.text);
    if (lower == "idle") return {{KeyStep::Kind::kIdle, {}, 0}};
    if (lower != "wait") return {{KeyStep::Kind::kKey, KeyOfWord(token), 0}};
    // A count on "wait" would stand before the length, so it is refused, as is "wait 2s*3" below.
    // A group does repeat a wait: "(wait 2s)*3". A count of 1 passes in both places.
    if (token.repeat > 1) Fail(token.repeat_place, "repeat the wait's length instead: wait 3s");
    const Token length = tokens_.Take();
    const std::optional<uint64_t> ns =
        length.kind == Token::Kind::kWord ? DurationNs(length.text) : std::nullopt;
    if (!ns) {
      // When the script ends after "wait", the error points at the word itself rather than at the
      // end.
      Fail(length.kind == Token::Kind::kEnd ? token.place : length.place,
           "wait takes a length such as 2s, 1.5s or 250ms (at most an hour)");
    }
    std::vector<KeyStep> wait{{KeyStep::Kind::kWait, {}, *ns}};
    if (length.repeat > 1) {
      Fail(length.repeat_place, "repeat the wait's length instead: wait 3s");
    }
    return wait;
  }

  Tokens tokens_;
};

}  // namespace

// Reads "1.5s" as whole 1 and thousandths 5, filled up to 500, so 1500 ms or 1,500,000,000 ns. A
// sign, a missing unit or a blank before the unit gives nothing; "0s" is a valid length of 0.
std::optional<uint64_t> DurationNs(std::string_view text) {
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // Seven digits are enough for the longest wait in ms, 3600000, and keep stoull and the sums
  // below far from overflow.
  if (digits == 0 || digits > 7) return std::nullopt;
  uint64_t whole = std::stoull(std::string(text.substr(0, digits)));
  uint64_t thousandths = 0;
  size_t at = digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    int places = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      // A fourth decimal is refused, not rounded, even when it is 0.
      if (places == 3) return std::nullopt;
      thousandths = thousandths * 10 + static_cast<uint64_t>(text[at] - '0');
      ++places;
      ++at;
    }
    if (places == 0) return std::nullopt;
    for (; places < 3; ++places) thousandths *= 10;
  }
  const std::string unit = AsciiLower(text.substr(at));
  uint64_t ms = 0;
  if (unit == "s") {
    ms = whole * 1000 + thousandths;
  } else if (unit == "ms" && thousandths == 0) {
    ms = whole;
  } else {
    return std::nullopt;
  }
  if (ms > kMaxWaitMs) return std::nullopt;
  return ms * kNsPerMs;
}

KeysScriptError::KeysScriptError(int line, int column, const std::string& problem)
    : std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(column) +
                         ": " + problem),
      line_(line),
      column_(column) {}

// The script has to live only for this call, as the tokens copy their text out of it.
std::vector<KeyStep> ParseKeysScript(std::string_view script) { return Parser(script).Script(); }

}  // namespace cellshow::record
