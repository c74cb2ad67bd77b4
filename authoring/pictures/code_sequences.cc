/*
 * Builds each event by copying the code's own, so offset and line carry over, then overwriting
 * only what differs.
 */
#include "authoring/pictures/code_sequences.h"

#include "authoring/pictures/colour_match.h"

namespace cellshow {

AnsiEvent SequenceAt(const AnsiEvent& code, uint8_t final_byte, const std::vector<int>& parameters) {
  AnsiEvent event = code;
  event.kind = AnsiEventKind::kCsi;
  event.final_byte = final_byte;
  event.parameters.clear();
  for (const int p : parameters) event.parameters.push_back({p});
  return event;
}

AnsiEvent AttributeSequenceAt(const AnsiEvent& code, uint8_t attribute) {
  // The leading 0 drops earlier bold and blink, which the tests below can only turn on.
  std::vector<int> sgr = {0};
  if ((attribute & 0x08) != 0) sgr.push_back(1);
  if ((attribute & 0x80) != 0) sgr.push_back(5);
  // Swapping red and blue undoes itself, so the ANSI-to-PC table also works backwards: attribute
  // 03h gives 0;36;40.
  sgr.push_back(30 + kAnsiToPc[attribute & 0x07]);
  sgr.push_back(40 + kAnsiToPc[(attribute >> 4) & 0x07]);
  return SequenceAt(code, 'm', sgr);
}

AnsiEvent PrintAt(const AnsiEvent& code, uint8_t character) {
  AnsiEvent event = code;
  event.kind = AnsiEventKind::kPrint;
  event.character = character;
  return event;
}

}  // namespace cellshow
