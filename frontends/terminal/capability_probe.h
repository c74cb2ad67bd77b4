#pragma once
// What to ask the terminal at start-up, and what its answers mean. All
// queries go out together with a device-attributes request (DA1) last:
// every terminal answers DA1, and answers in order, so once its reply is in,
// a query without a reply before it has none to come — no guessed timeout
// decides. The front end still bounds the wait (probe_exchange.h), so a
// terminal that answers nothing cannot hold up the start.
//
//   DECRQM 2026        synchronized output: CSI ? 2026 ; Ps $ y, Ps 1 or 2
//   OSC 4 queries      the 16 palette colours, one query each: a reply for
//                      entry 1 before DA1's means the palette can be set,
//                      and the colours reported are set back at the end
//   OSC 4 pair query   entries 14 and 15 in one query: a second reply for
//                      15 means the terminal reads every pair of a sequence,
//                      so a palette change goes out as one
//   OSC 11 query       the terminal's background colour: the characters
//                      under a picture are written in it
//   OSC 12 query       the cursor's colour: a terminal that reports it
//                      takes one, and gets the one reported set again at
//                      the end
//   DECXCPR            only where the locale's character set is not UTF-8:
//                      after "é" in UTF-8 at the start of row 2, where the
//                      cursor is: column 2, the terminal shows UTF-8; further
//                      on, it showed the two bytes as two characters
//   XTVERSION          the terminal's name: one that answers the palette
//                      query without drawing with the palette is told here
//   CSI ? u            the keyboard protocol: CSI ? flags u
//   DECRQSS "m"        after a 24-bit SGR, whether the terminal kept it —
//                      asked only when COLORTERM does not already say so
//   kitty graphics     a query for a 1 x 1 image (a=q) that the terminal
//                      answers "OK" when it draws the protocol's pictures;
//                      not asked inside screen or tmux, where an APC is a
//                      command of theirs
//   CSI 16 t, 14 t     a cell's size and the text area's, in pixels: how
//                      large the PC's picture can be drawn
//   DA2                secondary device attributes, just before DA1: who
//                      the terminal says it is, for those that draw 24-bit
//                      colour but cannot be asked whether they do
//                      (capability_probe.cc)
//   DA1 (last)         its attribute 4 says the terminal draws sixel
//
// On the Linux console (TERM=linux) nothing is asked: it answers few of
// these, and its palette is set with its own sequence.

#include <optional>
#include <string>
#include <string_view>

#include "frontends/terminal/capabilities.h"
#include "frontends/terminal/key_decoder.h"

namespace cellshow::terminal {

// Whose cursor shows the PC's (CELLSHOW_CURSOR): the terminal's own, or
// one the player draws (capabilities.h); by default the player draws it
// only in terminals known to hide theirs on the PC's cells.
enum class CursorChoice { kAuto, kTerminal, kDrawn };

// The choice a setting names ("terminal" or "drawn"); none for another.
std::optional<CursorChoice> CursorChoiceNamed(std::string_view name);

struct ProbeEnvironment {
  std::string term;                      // TERM
  std::optional<std::string> colorterm;  // COLORTERM, when set
  // The colours TERM's terminfo entry declares (terminfo_colours.h), when
  // it declares any.
  std::optional<int> terminfo_colours;
  // The locale's character set is UTF-8 (locale_charset.h).
  bool utf8_locale = true;
  CursorChoice cursor = CursorChoice::kAuto;
  // CELLSHOW_MOUSE=on: the mouse reported to the player, as keys.
  bool mouse = false;
};

// The queries to send; empty when none are to be sent.
std::string ProbeQueries(const ProbeEnvironment& environment);

// The replies gathered so far.
class ProbeAnswers {
 public:
  void Note(const TerminalReply& reply);
  // The DA1 reply came: nothing more will.
  bool Complete() const { return device_attributes_; }

  bool synchronized_output() const { return synchronized_output_; }
  bool palette_reply() const { return palette_reply_; }
  bool reads_palette_pairs() const { return last_entry_replies_ >= 2; }
  bool draws_without_palette() const { return draws_without_palette_; }
  bool kitty_keyboard() const { return kitty_keyboard_; }
  bool keeps_true_colour() const { return keeps_true_colour_; }
  bool sixel() const { return sixel_; }
  bool kitty_graphics() const { return kitty_graphics_; }
  // Width and height in pixels, 0 when untold.
  int cell_width_px() const { return cell_width_px_; }
  int cell_height_px() const { return cell_height_px_; }
  int text_area_width_px() const { return text_area_width_px_; }
  int text_area_height_px() const { return text_area_height_px_; }
  const std::optional<Rgb>& default_background() const { return default_background_; }
  const ReportedPalette& reported_palette() const { return reported_palette_; }
  // The cursor's colour as reported, in the terminal's words; none when it
  // gave none that can be sent back.
  const std::optional<std::string>& cursor_colour() const { return cursor_colour_; }
  // The parameters of the device-attributes replies, e.g. "64;1;2" (DA1,
  // empty until it came) and "85;95;0" (DA2, none when it did not come
  // before DA1's).
  const std::string& primary_attributes() const { return primary_attributes_; }
  const std::optional<std::string>& secondary_attributes() const { return secondary_attributes_; }
  // The test character went further than one column.
  bool shows_bytes_as_characters() const { return test_column_ > 2; }

 private:
  bool device_attributes_ = false;
  bool synchronized_output_ = false;
  bool palette_reply_ = false;
  bool draws_without_palette_ = false;
  bool kitty_keyboard_ = false;
  bool keeps_true_colour_ = false;
  bool sixel_ = false;
  bool kitty_graphics_ = false;
  int cell_width_px_ = 0;
  int cell_height_px_ = 0;
  int text_area_width_px_ = 0;
  int text_area_height_px_ = 0;
  std::optional<Rgb> default_background_;
  int last_entry_replies_ = 0;
  ReportedPalette reported_palette_;
  std::optional<std::string> cursor_colour_;
  std::string primary_attributes_;
  std::optional<std::string> secondary_attributes_;
  int test_column_ = 0;

  void NotePaletteColour(std::string_view body);
  void NoteCursorReport(std::string_view body);
  void NoteDeviceAttributes(std::string_view body);
  void NoteWindowReport(std::string_view body);
};

// What the front end uses, from the environment and the answers (none
// when nothing was asked or nothing came). A terminal whose answers say
// nothing of its colours, and whose terminfo entry declares fewer than
// 256, gets its own 16 colours, untouched.
TerminalCapabilities DecideCapabilities(const ProbeEnvironment& environment,
                                        const ProbeAnswers& answers);

}  // namespace cellshow::terminal
