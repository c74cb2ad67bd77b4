#include "tests/e2e/vterm_screen.h"

#include <cstdio>
#include <stdexcept>

namespace cellshow::e2e {

std::string ToString(const Rgb& colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.red, colour.green, colour.blue);
  return text;
}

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

VtermScreen::VtermScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  if (vt_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &VtermScreen::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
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
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // The reset reports the initial properties; only what the program does
  // afterwards counts.
  title_changes_ = 0;
  resize_count_ = 0;
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

std::string VtermScreen::TakeReplies() {
  std::string out;
  out.swap(replies_);
  return out;
}

void VtermScreen::PressUpArrow() { vterm_keyboard_key(vt_, VTERM_KEY_UP, VTERM_MOD_NONE); }

CellColour VtermScreen::Convert(VTermColor colour) const {
  CellColour out;
  out.is_default = VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour);
  if (VTERM_COLOR_IS_INDEXED(&colour)) out.index = colour.indexed.idx;
  vterm_screen_convert_color_to_rgb(screen_, &colour);
  out.rgb = Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
  return out;
}

Cell VtermScreen::CellAt(int row, int col) const {
  VTermScreenCell raw{};
  Cell cell;
  if (vterm_screen_get_cell(screen_, VTermPos{row, col}, &raw) == 0) return cell;
  cell.code_point = raw.chars[0];
  cell.fg = Convert(raw.fg);
  cell.bg = Convert(raw.bg);
  cell.blink = raw.attrs.blink != 0;
  cell.bold = raw.attrs.bold != 0;
  cell.reverse = raw.attrs.reverse != 0;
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
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
      }
      *at = CursorPos{row, col};
    }
    return true;
  }
  return false;
}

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

}  // namespace cellshow::e2e
