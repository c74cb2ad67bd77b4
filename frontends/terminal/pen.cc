/*
 * Compares the pen with what a cell needs, appends the differences as one SGR and records each in
 * the pen, which must therefore follow what is really sent. To choose a solid block's form, the
 * same code runs on a copy of the pen and the byte counts are compared.
 */
#include "frontends/terminal/pen.h"

namespace cellshow::terminal {

void AppendPenFor(std::string& out, Pen& pen, const WantedCell& want) {
  // An SGR without parameters would reset the terminal's attributes, so a fitting pen must leave
  // here.
  if (PenShows(pen, want)) return;
  out += "\x1b[";
  bool first = true;
  auto separate = [&] {
    if (!first) out += ';';
    first = false;
  };
  if (!pen.attributes_known) {
    // Whatever the terminal was left with (bold, reverse, ...) goes.
    separate();
    out += '0';
    // The comparisons below start from the reset state and extend the same SGR, e.g. 0;5 for a
    // blinking cell.
    pen = Pen{ShownColour{}, ShownColour{}, false, true};
  }
  if (pen.blink != want.look.blink) {
    separate();
    out += want.look.blink ? "5" : "25";
    pen.blink = want.look.blink;
  }
  if (pen.underline != want.look.underline) {
    separate();
    out += want.look.underline ? "4" : "24";
    pen.underline = want.look.underline;
  }
  if (want.fg_matters && pen.fg != want.look.fg) {
    separate();
    AppendSgrColour(out, false, want.look.fg);
    pen.fg = want.look.fg;
  }
  if (want.bg_matters && pen.bg != want.look.bg) {
    separate();
    AppendSgrColour(out, true, want.look.bg);
    pen.bg = want.look.bg;
  }
  out += 'm';
}

namespace {

size_t DrawBytes(Pen pen, const WantedCell& want) {
  std::string sgr;
  AppendPenFor(sgr, pen, want);
  return sgr.size() + GlyphUtf8(want).size();
}

}  // namespace

WantedCell DrawnForm(const Pen& pen, const WantedCell& want) {
  if (!want.solid_block) return want;
  const WantedCell blank = SolidBlockAsBlank(want);
  // Against a three-byte glyph, a one-byte blank wins while its SGR is at most two bytes longer.
  return DrawBytes(pen, blank) <= DrawBytes(pen, want) ? blank : want;
}

}  // namespace cellshow::terminal
