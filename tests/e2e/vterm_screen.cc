/*
 * Runs a libvterm terminal inside the process and turns what it does into state that a test can
 * query. Bytes enter through Feed, and libvterm calls back into the static handlers while it
 * parses them; the handlers find the object through the user pointer and update its modes,
 * counters and reply text. Glyphs, colours and the cursor position are not cached here but read
 * from libvterm on request. The counters only grow once construction is over, so comparing two
 * tallies shows what the bytes in between caused.
 */
#include "tests/e2e/vterm_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace cellshow::e2e {

// The buffer is an exact fit: '#', six hex digits and the terminating NUL make 8, and a uint8_t
// can never need more than two digits.
std::string ToString(const Rgb& colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.red, colour.green, colour.blue);
  return text;
}

// Each cast keeps the low 8 bits, so 0x12AB34 gives 0x12, 0xAB, 0x34 and bits above the 24th are
// ignored.
Rgb RgbFromHex(uint32_t hex) {
  return Rgb{static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8),
             static_cast<uint8_t>(hex)};
}

std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // Three-byte form: U+2550 gives 0xE0|2, 0x80|0x15, 0x80|0x10, that is E2 95 90.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

// The address of this object is handed to libvterm as the user pointer, so the object must stay
// where it was built. A throw here leaves nothing to free, as the destructor does not run and vt_
// is null.
VtermScreen::VtermScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  if (vt_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &VtermScreen::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  // Static because libvterm keeps the pointer to the table and not a copy; a local table would
  // dangle once the constructor returned.
  static const VTermScreenCallbacks kCallbacks = {
      /*damage=*/nullptr,
      /*moverect=*/nullptr,
      /*movecursor=*/&VtermScreen::OnMoveCursor,
      /*settermprop=*/&VtermScreen::OnSetTermProp,
      /*bell=*/&VtermScreen::OnBell,
      /*resize=*/&VtermScreen::OnResize,
      /*sb_pushline=*/&VtermScreen::OnPushLine,
      /*sb_popline=*/nullptr,
  };
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  static const VTermParserCallbacks kFallbacks = {
      /*text=*/nullptr,
      /*control=*/&VtermScreen::OnUnknownControl,
      /*escape=*/&VtermScreen::OnUnknownEscape,
      /*csi=*/&VtermScreen::OnUnknownCsi,
      /*osc=*/&VtermScreen::OnUnknownOsc,
      /*dcs=*/&VtermScreen::OnUnknownDcs,
      /*resize=*/nullptr,
  };
  vterm_screen_set_unrecognised_fallbacks(screen_, &kFallbacks, this);
  // The alternate buffer has to exist before a program asks for it, otherwise libvterm refuses the
  // switch and alt_screen_ would stay false.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // The reset reports the initial properties; only what the program does
  // afterwards counts.
  title_changes_ = 0;
  resize_count_ = 0;
  // The modes themselves keep the values the reset reported; only the counts start again.
  property_sets_.fill(0);
}

// screen_ and state_ belong to vt_ and go with it, so they are not freed separately.
VtermScreen::~VtermScreen() { vterm_free(vt_); }

namespace {

// How many bytes at the end of `bytes` begin a UTF-8 character that the
// next read completes.
size_t IncompleteUtf8Tail(std::string_view bytes) {
  // Three bytes are enough: a character has at most four, so an unfinished one has at most three.
  const size_t look = std::min<size_t>(bytes.size(), 3);
  for (size_t back = 1; back <= look; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // Ending in E2 95, the lead byte is found at back 2 and needs 3, so 2 bytes are held; with 90
    // added it is found at back 3, and 0 are held.
    return length > back ? back : 0;
  }
  // Empty input, or nothing but continuation bytes in reach: hold nothing, so malformed bytes go
  // on to the emulator.
  return 0;
}

}  // namespace

void VtermScreen::Feed(std::string_view bytes) {
  // libvterm 0.1.4 turns a character split between two writes into U+FFFD
  // when text came before it in the first write; a pseudo-terminal read
  // splits anywhere, so the split character is held until it is whole.
  held_utf8_.append(bytes);
  const size_t tail = IncompleteUtf8Tail(held_utf8_);
  const std::string whole = held_utf8_.substr(0, held_utf8_.size() - tail);
  held_utf8_.erase(0, held_utf8_.size() - tail);
  if (whole.empty()) return;
  // OnOutput appends to replies_ during the write below, so the growth is what these bytes were
  // answered. Text not yet taken from earlier is not counted twice.
  const size_t replies_before = replies_.size();
  vterm_input_write(vt_, whole.data(), whole.size());
  vterm_screen_flush_damage(screen_);
  reply_bytes_ += replies_.size() - replies_before;
}

void VtermScreen::Resize(int rows, int cols) {
  // vterm_set_size calls OnResize, which counts; putting the old value back keeps this resize out
  // of the tally.
  const int resizes = resize_count_;
  vterm_set_size(vt_, rows, cols);
  vterm_screen_flush_damage(screen_);
  resize_count_ = resizes;
  rows_ = rows;
  cols_ = cols;
  // Shrinking, the emulator scrolls rows off the top to keep those below,
  // and can take a cursor on the first row above the screen with them; a
  // terminal keeps it on the screen.
  const CursorPos at = Cursor();
  if (at.row < 0 || at.col < 0) {
    // The sequence counts from 1 and Cursor() from 0: column 7 is sent as 8, and a negative column
    // becomes 1.
    Feed("\x1b[1;" + std::to_string(std::max(at.col, 0) + 1) + "H");
  }
}

int VtermScreen::property_sets(VTermProp prop) const {
  const auto index = static_cast<size_t>(prop);
  return index < property_sets_.size() ? property_sets_[index] : 0;
}

Tally VtermScreen::tally() const {
  // Values are matched to Tally's fields by position. Several neighbours are ints, so a changed
  // order in either place would still compile and mix up the counters. The last value is the
  // length of the text, not the number of descriptions.
  return Tally{bell_count_,      title_changes_, resize_count_,  scrolled_off_lines_,
               palette_changes_, reply_bytes_,   property_sets_, unrecognised_.size()};
}

std::string VtermScreen::TakeReplies() {
  // The swap leaves replies_ empty; reply_bytes_ is a running total and stays.
  std::string out;
  out.swap(replies_);
  return out;
}

// The key's bytes arrive through OnOutput: ESC [ A normally, ESC O A in application mode. They are
// not in reply_bytes_, which grows only in Feed.
void VtermScreen::PressUpArrow() { vterm_keyboard_key(vt_, VTERM_KEY_UP, VTERM_MOD_NONE); }

CellColour VtermScreen::Convert(VTermColor colour) const {
  CellColour out;
  // Default and index must be read before the conversion below, which overwrites this copy with
  // plain RGB and clears those marks.
  out.is_default = VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour);
  if (VTERM_COLOR_IS_INDEXED(&colour)) out.index = colour.indexed.idx;
  vterm_screen_convert_color_to_rgb(screen_, &colour);
  out.rgb = Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
  return out;
}

Cell VtermScreen::CellAt(int row, int col) const {
  VTermScreenCell raw{};
  Cell cell;
  // A position off the screen yields a default Cell, which reads as blank instead of failing.
  if (vterm_screen_get_cell(screen_, VTermPos{row, col}, &raw) == 0) return cell;
  cell.code_point = raw.chars[0];
  cell.fg = Convert(raw.fg);
  cell.bg = Convert(raw.bg);
  cell.blink = raw.attrs.blink != 0;
  cell.bold = raw.attrs.bold != 0;
  cell.reverse = raw.attrs.reverse != 0;
  cell.underline = raw.attrs.underline != 0;
  return cell;
}

std::string VtermScreen::RowText(int row) const { return RowText(row, cols_); }

std::string VtermScreen::RowText(int row, int width) const {
  std::string text;
  for (int col = 0; col < width && col < cols_; ++col) {
    const char32_t c = CellAt(row, col).code_point;
    text += Utf8(c == 0 ? U' ' : c);
  }
  return text;
}

bool VtermScreen::Find(std::string_view text, CursorPos* at) const {
  for (int row = 0; row < rows_; ++row) {
    // Columns are found by counting code points before the match.
    const std::string line = RowText(row);
    const size_t found = line.find(text);
    if (found == std::string::npos) continue;
    if (at != nullptr) {
      int col = 0;
      for (size_t i = 0; i < found; ++i) {
        // Continuation bytes are skipped, so one E2 95 90 before the match moves it by one column,
        // not three.
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
      }
      *at = CursorPos{row, col};
    }
    return true;
  }
  return false;
}

// Asks the state layer each time, so OnMoveCursor needs to record only the visibility.
CursorPos VtermScreen::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return CursorPos{pos.row, pos.col};
}

std::string VtermScreen::Dump() const {
  std::string out;
  const CursorPos cursor = Cursor();
  char head[160];
  std::snprintf(head, sizeof head,
                "terminal %dx%d, cursor row %d col %d (0-based), %s, alt screen %s, mouse %d\n",
                rows_, cols_, cursor.row, cursor.col, cursor_visible_ ? "visible" : "hidden",
                alt_screen_ ? "on" : "off", mouse_mode_);
  out += head;
  for (int row = 0; row < rows_; ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", row);
    out += number;
    out += RowText(row);
    out += "|\n";
  }
  return out;
}

int VtermScreen::OnMoveCursor(VTermPos /*pos*/, VTermPos /*old_pos*/, int visible, void* user) {
  static_cast<VtermScreen*>(user)->cursor_visible_ = visible != 0;
  return 1;
}

int VtermScreen::OnSetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  // Same bound as in property_sets(): a property numbered past the array is not counted, but still
  // reaches the switch.
  if (static_cast<size_t>(prop) < self->property_sets_.size()) {
    ++self->property_sets_[static_cast<size_t>(prop)];
  }
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      self->cursor_visible_ = value->boolean != 0;
      break;
    case VTERM_PROP_CURSORBLINK:
      self->cursor_blink_ = value->boolean != 0;
      break;
    case VTERM_PROP_ALTSCREEN:
      self->alt_screen_ = value->boolean != 0;
      break;
    case VTERM_PROP_MOUSE:
      self->mouse_mode_ = value->number;
      break;
    case VTERM_PROP_TITLE:
    case VTERM_PROP_ICONNAME:
      // Title and icon name share a counter, so OSC 0, which sets both, adds two.
      ++self->title_changes_;
      break;
    default:
      break;
  }
  return 1;
}

int VtermScreen::OnBell(void* user) {
  ++static_cast<VtermScreen*>(user)->bell_count_;
  return 1;
}

int VtermScreen::OnResize(int /*rows*/, int /*cols*/, void* user) {
  ++static_cast<VtermScreen*>(user)->resize_count_;
  return 1;
}

int VtermScreen::OnPushLine(int /*cols*/, const VTermScreenCell* /*cells*/, void* user) {
  ++static_cast<VtermScreen*>(user)->scrolled_off_lines_;
  return 1;
}

void VtermScreen::OnOutput(const char* bytes, size_t length, void* user) {
  static_cast<VtermScreen*>(user)->replies_.append(bytes, length);
}

namespace {

// Printable text of a sequence's bytes for a failure message.
std::string Shown(const char* bytes, size_t length) {
  std::string out;
  // Long strings are cut after 24 bytes without a mark; each byte gives one character or four, as
  // in \x1b.
  for (size_t i = 0; i < length && i < 24; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7f) {
      out.push_back(static_cast<char>(byte));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    }
  }
  return out;
}

bool IsPaletteOsc(int number) {
  return number == 4 || number == 5 || (number >= 10 && number <= 19) || number == 104 ||
         number == 105 || (number >= 110 && number <= 119);
}

}  // namespace

int VtermScreen::OnUnknownControl(unsigned char control, void* user) {
  char text[32];
  std::snprintf(text, sizeof text, "control %02X; ", control);
  static_cast<VtermScreen*>(user)->unrecognised_ += text;
  return 1;
}

int VtermScreen::OnUnknownEscape(const char* bytes, size_t length, void* user) {
  static_cast<VtermScreen*>(user)->unrecognised_ += "ESC " + Shown(bytes, length) + "; ";
  return 1;
}

int VtermScreen::OnUnknownCsi(const char* leader, const long args[], int argcount,
                              const char* intermediates, char command, void* user) {
  std::string text = "CSI ";
  if (leader != nullptr) text += leader;
  for (int i = 0; i < argcount; ++i) {
    if (i > 0) text += ';';
    // A missing argument leaves its place empty: missing, then 5, with command x reads "CSI ;5x".
    // CSI_ARG strips the flag bit libvterm packs into the value.
    if (!CSI_ARG_IS_MISSING(args[i])) text += std::to_string(CSI_ARG(args[i]));
  }
  if (intermediates != nullptr) text += intermediates;
  text.push_back(command);
  static_cast<VtermScreen*>(user)->unrecognised_ += text + "; ";
  return 1;
}

int VtermScreen::OnUnknownOsc(const char* command, size_t length, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  // The bytes come with a length, and atoi needs a terminator, hence the copy. It stops at the
  // first non-digit, so "10;#fff" gives 10; text without a leading number gives 0, which is no
  // palette command.
  const std::string text(command, length);
  if (IsPaletteOsc(std::atoi(text.c_str()))) ++self->palette_changes_;
  // A palette command is recorded here as well as counted above.
  self->unrecognised_ += "OSC " + Shown(command, length) + "; ";
  return 1;
}

int VtermScreen::OnUnknownDcs(const char* command, size_t length, void* user) {
  static_cast<VtermScreen*>(user)->unrecognised_ += "DCS " + Shown(command, length) + "; ";
  return 1;
}

}  // namespace cellshow::e2e
