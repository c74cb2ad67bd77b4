#pragma once
// A terminal emulator in memory: the bytes a program sends to its terminal go
// in, and what a person would see comes out — each cell's glyph, colours and
// attributes, the cursor, and the terminal's modes (cursor visibility,
// alternate screen, mouse reporting). Built on libvterm.

#include <vterm.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cellshow::e2e {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// "#RRGGBB", for failure messages.
std::string ToString(const Rgb& colour);
Rgb RgbFromHex(uint32_t hex);

// One colour of a cell as the program set it.
struct CellColour {
  Rgb rgb;                  // what it looks like in the emulator's palette
  bool is_default = false;  // the terminal's own default (after SGR 0)
  int index = -1;           // a palette index (SGR 30-37, 38;5;N ...), else -1
};

struct Cell {
  char32_t code_point = 0;  // 0 for a cell nothing was ever written to
  CellColour fg;
  CellColour bg;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
  bool underline = false;

  // A cell a person sees as empty: never written, a space, or a no-break space.
  bool IsBlank() const { return code_point == 0 || code_point == U' ' || code_point == 0xA0; }
};

// UTF-8 of one code point.
std::string Utf8(char32_t code_point);

// Cursor position, 0-based as libvterm counts.
struct CursorPos {
  int row = 0;
  int col = 0;
  friend bool operator==(const CursorPos&, const CursorPos&) = default;
};

// The emulator's counters at one moment; the difference of two tells what
// the bytes fed in between did.
struct Tally {
  int bells = 0;
  int title_changes = 0;
  int resizes = 0;
  int scrolled_off_lines = 0;
  int palette_changes = 0;
  size_t reply_bytes = 0;
  std::array<int, 16> property_sets{};
  size_t unrecognised_chars = 0;
};

class VtermScreen {
 public:
  VtermScreen(int rows, int cols);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // Bytes from the program.
  void Feed(std::string_view bytes);
  // The window takes a new size, as when its user or the program resized it
  // (not counted among the resizes that bytes cause).
  void Resize(int rows, int cols);
  // What the terminal answers (to cursor-position and device queries) and
  // sends for keys pressed through PressUpArrow; taken, so each byte once.
  std::string TakeReplies();

  // 0-based row and column.
  Cell CellAt(int row, int col) const;
  // A row as UTF-8, never-written cells as spaces, trailing spaces kept.
  std::string RowText(int row) const;
  // The first `width` columns of a row.
  std::string RowText(int row, int width) const;
  // True when `text` (UTF-8) appears on some row; its position in *at.
  bool Find(std::string_view text, CursorPos* at = nullptr) const;
  // The whole screen as text with row numbers and the cursor and modes, for
  // failure messages.
  std::string Dump() const;

  CursorPos Cursor() const;
  bool cursor_visible() const { return cursor_visible_; }
  bool alt_screen() const { return alt_screen_; }
  int mouse_mode() const { return mouse_mode_; }
  bool cursor_blink() const { return cursor_blink_; }
  // Counters of things picture content must never cause.
  int bell_count() const { return bell_count_; }
  int title_changes() const { return title_changes_; }
  int resize_count() const { return resize_count_; }
  int scrolled_off_lines() const { return scrolled_off_lines_; }
  // How often the program set a terminal property (cursor visibility, blink
  // and shape, reverse video, title, mouse, alternate screen), counted from
  // the start whether or not the value changed.
  int property_sets(VTermProp prop) const;
  // Colour palette changes: OSC 4, 5, 10-19 and their resets 104, 105,
  // 110-119. libvterm does not act on them, so they are counted here.
  int palette_changes() const { return palette_changes_; }
  // Everything the emulator did not recognise: OSC strings other than the
  // title, device control strings, the C1 string introducers (APC, PM,
  // SOS), and unknown CSI, ESC and control sequences; one description each.
  const std::string& unrecognised() const { return unrecognised_; }
  // Bytes the terminal answered to queries in the program's output.
  size_t reply_bytes() const { return reply_bytes_; }
  Tally tally() const;

  // Presses the Up arrow as a keyboard on this terminal would: the reply tells
  // whether the program left the cursor keys in application mode.
  void PressUpArrow();

 private:
  static int OnMoveCursor(VTermPos pos, VTermPos old_pos, int visible, void* user);
  static int OnSetTermProp(VTermProp prop, VTermValue* value, void* user);
  static int OnBell(void* user);
  static int OnResize(int rows, int cols, void* user);
  static int OnPushLine(int cols, const VTermScreenCell* cells, void* user);
  static void OnOutput(const char* bytes, size_t length, void* user);
  static int OnUnknownControl(unsigned char control, void* user);
  static int OnUnknownEscape(const char* bytes, size_t length, void* user);
  static int OnUnknownCsi(const char* leader, const long args[], int argcount,
                          const char* intermediates, char command, void* user);
  static int OnUnknownOsc(const char* command, size_t length, void* user);
  static int OnUnknownDcs(const char* command, size_t length, void* user);

  CellColour Convert(VTermColor colour) const;

  int rows_;
  int cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  std::string replies_;
  std::string held_utf8_;  // the start of a character the next Feed completes
  bool cursor_visible_ = true;
  bool cursor_blink_ = true;
  bool alt_screen_ = false;
  int mouse_mode_ = 0;
  int bell_count_ = 0;
  int title_changes_ = 0;
  int resize_count_ = 0;
  int scrolled_off_lines_ = 0;
  int palette_changes_ = 0;
  std::array<int, 16> property_sets_{};
  std::string unrecognised_;
  size_t reply_bytes_ = 0;
};

}  // namespace cellshow::e2e
