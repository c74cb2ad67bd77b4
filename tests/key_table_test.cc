// One key, the same PC bytes in every front end: each row is a key event and
// the bytes a PC's keyboard BIOS gives for it, checked through the
// terminal's decoder (from every sequence terminals send for the key),
// through the window's SDL translator, and through the browser's key
// mapper. A front end with no way to send a key has no column for it.

#include <SDL2/SDL_events.h>

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/terminal/key_decoder.h"
#include "frontends/web/browser_keys.h"
#include "frontends/window/sdl_keys.h"
#include "platform/pc_keyboard.h"

namespace cellshow {
namespace {

// The defaults stand for a plain press: no modifiers held and no text typed, so a row spells out
// only what differs. A null text means that the window test sends no text event after the key
// down, which is how the Ctrl and Alt rows are written.
struct SdlPress {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  SDL_Keycode sym = 0;
  uint16_t mod = KMOD_NONE;
  const char* text = nullptr;  // what SDL's text event types after the press
};

// The two strings answer different questions: key is what the layout types, code is the physical
// key. The e acute row pairs the accented letter with "Digit2", so a mapper that went by the code
// alone would give the wrong character there.
struct BrowserPress {
  const char* key = nullptr;
  const char* code = nullptr;
  web::BrowserModifiers held;
};

// All columns of a row are held to the same want, so front ends cannot drift apart without a
// failure. An empty optional makes that front end's test skip the row, and an empty terminal list
// would likewise check nothing, without any message.
struct KeyRow {
  const char* what;
  PcKeyBytes want;
  std::vector<std::string> terminal;  // every form a terminal sends it in
  std::optional<SdlPress> sdl;
  std::optional<BrowserPress> browser;
};

// Pick between Ch and Ex with care, since the same number means different keys: 0x1E is Ctrl-6 as
// a character but Alt-A as an extended scan code.
PcKeyBytes Ch(uint8_t byte) { return PcKeyBytes::Character(byte); }
PcKeyBytes Ex(uint8_t scan_code) { return PcKeyBytes::Extended(scan_code); }

// These are filled by position: Shift, Ctrl, Alt, then a fourth flag that stays false in the whole
// table. Reordering the fields of BrowserModifiers would still compile but would change which keys
// the rows hold.
constexpr web::BrowserModifiers kNone{};
constexpr web::BrowserModifiers kShift{true, false, false, false};
constexpr web::BrowserModifiers kCtrl{false, true, false, false};
constexpr web::BrowserModifiers kAlt{false, false, true, false};

// In the terminal sequences the number after the semicolon is one plus a sum of Shift 1, Alt 2 and
// Ctrl 4. So "\x1b[1;5A" is Ctrl-Up (1 + 4), "\x1b[97;4u" is Alt-Shift-A (1 + 2 + 1) and
// "\x1b[1;7A" is Ctrl-Alt-Up (1 + 2 + 4).
const std::vector<KeyRow>& Rows() {
  // Built once, on the first call, and kept for the whole run, so the returned reference stays
  // good. Two spellings matter when adding rows: "\x1b" "a" is split because a hex escape would
  // swallow the a as another digit, and a lone NUL needs std::string(1, '\0') because a string
  // made from the literal would end before it and be empty.
  static const std::vector<KeyRow> rows = {
      {"Esc", Ch(0x1B), {"\x1b", "\x1b[27u"}, SdlPress{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE},
       BrowserPress{"Escape", "Escape", kNone}},
      {"Enter", Ch(0x0D), {"\r", "\x1b[13u"}, SdlPress{SDL_SCANCODE_RETURN, SDLK_RETURN},
       BrowserPress{"Enter", "Enter", kNone}},
      {"keypad Enter", Ch(0x0D), {"\n", "\x1bOM", "\x1b[57414u"},
       SdlPress{SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER}, BrowserPress{"Enter", "NumpadEnter", kNone}},
      {"Ctrl-Enter", Ch(0x0A), {"\x1b[13;5u"},
       SdlPress{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL},
       BrowserPress{"Enter", "Enter", kCtrl}},
      {"Ctrl-J", Ch(0x0A), {"\x1b[106;5u"}, SdlPress{SDL_SCANCODE_J, SDLK_j, KMOD_LCTRL},
       BrowserPress{"j", "KeyJ", kCtrl}},
      {"Alt-Enter (the terminal's; the window's and page's full screen)", Ex(0x1C),
       {"\x1b[13;3u"}, std::nullopt, std::nullopt},
      {"Tab", Ch(0x09), {"\t"}, SdlPress{SDL_SCANCODE_TAB, SDLK_TAB},
       BrowserPress{"Tab", "Tab", kNone}},
      {"Shift-Tab", Ex(0x0F), {"\x1b[Z", "\x1b[9;2u"},
       SdlPress{SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT}, BrowserPress{"Tab", "Tab", kShift}},
      {"Backspace", Ch(0x08), {"\x7f", "\x08", "\x1b[127u"},
       SdlPress{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE},
       BrowserPress{"Backspace", "Backspace", kNone}},
      {"Ctrl-Backspace", Ch(0x7F), {"\x1b[127;5u"},
       SdlPress{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL},
       BrowserPress{"Backspace", "Backspace", kCtrl}},
      {"Up", Ex(0x48), {"\x1b[A", "\x1bOA"}, SdlPress{SDL_SCANCODE_UP, SDLK_UP},
       BrowserPress{"ArrowUp", "ArrowUp", kNone}},
      {"Shift-Up", Ex(0x48), {"\x1b[1;2A", "\x1b[a"},
       SdlPress{SDL_SCANCODE_UP, SDLK_UP, KMOD_LSHIFT}, BrowserPress{"ArrowUp", "ArrowUp", kShift}},
      {"Ctrl-Up", Ex(0x8D), {"\x1b[1;5A", "\x1bOa", "\x1bO5A"},
       SdlPress{SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL}, BrowserPress{"ArrowUp", "ArrowUp", kCtrl}},
      {"Alt-Down", Ex(0xA0), {"\x1b[1;3B", "\x1b\x1b[B"},
       SdlPress{SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LALT},
       BrowserPress{"ArrowDown", "ArrowDown", kAlt}},
      {"Ctrl-Left", Ex(0x73), {"\x1b[1;5D", "\x1bOd"},
       SdlPress{SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL},
       BrowserPress{"ArrowLeft", "ArrowLeft", kCtrl}},
      {"Home", Ex(0x47), {"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~"},
       SdlPress{SDL_SCANCODE_HOME, SDLK_HOME}, BrowserPress{"Home", "Home", kNone}},
      {"Ctrl-End", Ex(0x75), {"\x1b[1;5F", "\x1b[8^"},
       SdlPress{SDL_SCANCODE_END, SDLK_END, KMOD_LCTRL}, BrowserPress{"End", "End", kCtrl}},
      {"PgDn", Ex(0x51), {"\x1b[6~"}, SdlPress{SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN},
       BrowserPress{"PageDown", "PageDown", kNone}},
      {"Ctrl-PgUp", Ex(0x84), {"\x1b[5;5~", "\x1b[5^"},
       SdlPress{SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL},
       BrowserPress{"PageUp", "PageUp", kCtrl}},
      {"Delete", Ex(0x53), {"\x1b[3~"}, SdlPress{SDL_SCANCODE_DELETE, SDLK_DELETE},
       BrowserPress{"Delete", "Delete", kNone}},
      {"F1", Ex(0x3B), {"\x1bOP", "\x1b[11~", "\x1b[[A"}, SdlPress{SDL_SCANCODE_F1, SDLK_F1},
       BrowserPress{"F1", "F1", kNone}},
      {"Shift-F1", Ex(0x54), {"\x1b[1;2P", "\x1bO2P"},
       SdlPress{SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT}, BrowserPress{"F1", "F1", kShift}},
      {"Ctrl-F5", Ex(0x62), {"\x1b[15;5~"}, SdlPress{SDL_SCANCODE_F5, SDLK_F5, KMOD_LCTRL},
       BrowserPress{"F5", "F5", kCtrl}},
      {"Alt-F12", Ex(0x8C), {"\x1b[24;3~", "\x1b\x1b[24~"},
       SdlPress{SDL_SCANCODE_F12, SDLK_F12, KMOD_LALT}, BrowserPress{"F12", "F12", kAlt}},
      {"a", Ch('a'), {"a", "\x1b[97u"}, SdlPress{SDL_SCANCODE_A, SDLK_a, KMOD_NONE, "a"},
       BrowserPress{"a", "KeyA", kNone}},
      {"Shift-A", Ch('A'), {"A"}, SdlPress{SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, "A"},
       BrowserPress{"A", "KeyA", kShift}},
      {"Ctrl-A", Ch(0x01), {"\x01", "\x1b[97;5u"}, SdlPress{SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL},
       BrowserPress{"a", "KeyA", kCtrl}},
      {"Alt-A", Ex(0x1E), {"\x1b" "a", "\x1b[97;3u"},
       SdlPress{SDL_SCANCODE_A, SDLK_a, KMOD_LALT}, BrowserPress{"a", "KeyA", kAlt}},
      {"Alt-Shift-A", Ex(0x1E), {"\x1b" "A", "\x1b[97;4u"},
       SdlPress{SDL_SCANCODE_A, SDLK_a, KMOD_LALT | KMOD_LSHIFT},
       BrowserPress{"A", "KeyA", web::BrowserModifiers{true, false, true, false}}},
      {"Alt-1", Ex(0x78), {"\x1b" "1", "\x1b[49;3u"}, SdlPress{SDL_SCANCODE_1, SDLK_1, KMOD_LALT},
       BrowserPress{"1", "Digit1", kAlt}},
      {"Space", Ch(0x20), {" ", "\x1b[32u"}, SdlPress{SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, " "},
       BrowserPress{" ", "Space", kNone}},
      {"Ctrl-Space", Ch(0x20), {"\x1b[32;5u"}, SdlPress{SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LCTRL},
       BrowserPress{" ", "Space", kCtrl}},
      {"Alt-Space", Ch(0x20), {"\x1b ", "\x1b[32;3u"},
       SdlPress{SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LALT}, BrowserPress{" ", "Space", kAlt}},
      // A terminal sends NUL for Ctrl-Space and Ctrl-2 alike: it is Ctrl-2.
      {"Ctrl-2", Ex(0x03), {std::string(1, '\0'), "\x1b[50;5u"},
       SdlPress{SDL_SCANCODE_2, SDLK_2, KMOD_LCTRL}, BrowserPress{"2", "Digit2", kCtrl}},
      {"Ctrl-6", Ch(0x1E), {"\x1e", "\x1b[54;5u"}, SdlPress{SDL_SCANCODE_6, SDLK_6, KMOD_LCTRL},
       BrowserPress{"6", "Digit6", kCtrl}},
      {"Ctrl--", Ch(0x1F), {"\x1f", "\x1b[45;5u"},
       SdlPress{SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LCTRL}, BrowserPress{"-", "Minus", kCtrl}},
      {"Ctrl-[", Ch(0x1B), {"\x1b[91;5u"},
       SdlPress{SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_LCTRL},
       BrowserPress{"[", "BracketLeft", kCtrl}},
      {"Ctrl-\\", Ch(0x1C), {"\x1c", "\x1b[92;5u"},
       SdlPress{SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, KMOD_LCTRL},
       BrowserPress{"\\", "Backslash", kCtrl}},
      {"Ctrl-C", PcKeyBytes::CtrlBreak(), {"\x03", "\x1b[99;5u"},
       SdlPress{SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL}, BrowserPress{"c", "KeyC", kCtrl}},
      {"e acute", Ch(0x82), {"\xc3\xa9", "\x1b[233u"},
       SdlPress{SDL_SCANCODE_2, SDLK_2, KMOD_NONE, "\xc3\xa9"},
       BrowserPress{"\xc3\xa9", "Digit2", kNone}},
      {"Ctrl-Alt-Up: nothing on a PC", PcKeyBytes{}, {"\x1b[1;7A"},
       SdlPress{SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL | KMOD_LALT},
       BrowserPress{"ArrowUp", "ArrowUp", web::BrowserModifiers{false, true, true, false}}},
  };
  return rows;
}

// Results are compared as text so that a failure prints readable bytes. One byte 0x61 gives "61 ",
// and a key with neither bytes nor a Ctrl-Break gives "nothing", which is what the Ctrl-Alt-Up row
// expects.
std::string Show(const PcKeyBytes& bytes) {
  std::string text = bytes.ctrl_break ? "Ctrl-Break " : "";
  for (int i = 0; i < bytes.count; ++i) {
    // Two hex digits, the space and the closing zero fill these four chars exactly; a longer
    // format would be cut short by snprintf.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", bytes.bytes[i]);
    text += hex;
  }
  return text.empty() ? "nothing" : text;
}

// The decoder hands back a vector and a separate flag instead of a PcKeyBytes. The terminal test
// compares this text with that of the other overload, so the two must keep the same format, down
// to the trailing space.
std::string Show(const std::vector<uint8_t>& bytes, bool ctrl_break) {
  std::string text = ctrl_break ? "Ctrl-Break " : "";
  for (const uint8_t b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", b);
    text += hex;
  }
  return text.empty() ? "nothing" : text;
}

// Makes a sent sequence printable for the failure message, since raw escape bytes would act on the
// terminal showing the log: the three bytes of Up come out as \x1b[A.
std::string Describe(const std::string& input) {
  std::string out;
  for (const char c : input) {
    // Plain char may be signed. Without the cast 0xC3 would be negative and would print as
    // \xffffffc3, which does not even fit the buffer.
    const auto b = static_cast<uint8_t>(c);
    char hex[8];
    std::snprintf(hex, sizeof hex, b >= 0x20 && b < 0x7F ? "%c" : "\\x%02x", b);
    out += hex;
  }
  return out;
}

// Each form gets its own decoder and output, so a sequence left half read by one form cannot
// colour the next.
TEST(KeyTableTest, TheTerminalGivesEachKeyTheTablesBytes) {
  for (const KeyRow& row : Rows()) {
    for (const std::string& sent : row.terminal) {
      terminal::KeyDecoder decoder;
      terminal::DecodedKeys out;
      // The length is passed along with the pointer, so the NUL of the Ctrl-2 row goes in as one
      // real byte. The whole sequence arrives in a single feed at time 1000.
      decoder.Feed(std::span(reinterpret_cast<const uint8_t*>(sent.data()), sent.size()), 1000,
                   out);
      // A lone 0x1B may be the Esc key or the start of a longer sequence, and only time tells them
      // apart, so the clock moves on by the full timeout. Both calls write to the same out, so
      // stray bytes left over from a sequence show up as a mismatch.
      decoder.Expire(1000 + terminal::KeyDecoder::kEscTimeoutUs, out);
      EXPECT_EQ(Show(out.bytes, out.ctrl_break), Show(row.want))
          << row.what << " from " << Describe(sent);
    }
  }
}

TEST(KeyTableTest, TheWindowGivesEachKeyTheTablesBytes) {
  for (const KeyRow& row : Rows()) {
    if (!row.sdl) continue;
    // A new translator for each row, because it carries state from a key down to the text event
    // that follows it.
    window::SdlKeyTranslator translator;
    // Zeroed first, so the fields that are not set below have known values.
    SDL_KeyboardEvent event{};
    event.type = SDL_KEYDOWN;
    event.keysym.scancode = row.sdl->scancode;
    event.keysym.sym = row.sdl->sym;
    event.keysym.mod = row.sdl->mod;
    const window::KeyPress press = translator.KeyDown(event);
    // The copy brings the Ctrl-Break flag along with the bytes, which the Ctrl-C row needs.
    PcKeyBytes got = press.bytes;
    // The key down has to come before its text, as SDL sends them. Bytes from both are joined, so
    // a key answered twice is caught: a would show as "61 61 " instead of "61 ".
    if (row.sdl->text != nullptr) {
      // The text event that follows: dropped after a press that was taken.
      const std::vector<uint8_t> typed = translator.Text(row.sdl->text);
      EXPECT_LE(typed.size(), 2u) << row.what;
      for (const uint8_t b : typed) got.bytes[got.count++] = b;
    }
    EXPECT_EQ(Show(got), Show(row.want)) << row.what;
  }
}

// The mapper is a plain function of key, code and modifiers, so there is no object to set up and
// no second event to send.
TEST(KeyTableTest, TheBrowserGivesEachKeyTheTablesBytes) {
  for (const KeyRow& row : Rows()) {
    if (!row.browser) continue;
    const PcKeyBytes got = web::PcKeyOfBrowserKey(row.browser->key, row.browser->code,
                                                  row.browser->held);
    EXPECT_EQ(Show(got), Show(row.want)) << row.what;
  }
}

}  // namespace
}  // namespace cellshow
