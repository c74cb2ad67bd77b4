#pragma once
// The ANSI sequences that the codes of other formats stand for (PCBoard's
// @X, Avatar's ^V ^A, their moves and clears), as events for the ANSI
// interpreter (authoring/pictures/ansi_interpreter.h), placed where the code
// is in its file, so that those formats are drawn by the one interpreter.

#include <cstdint>
#include <vector>

#include "authoring/pictures/ansi_parser.h"

namespace cellshow {

// ESC [ parameters final_byte, at the place of `code`.
AnsiEvent SequenceAt(const AnsiEvent& code, uint8_t final_byte, const std::vector<int>& parameters);

// The SGR sequence that sets the pen to `attribute` as the screen holds it
// (bit 3 bold, bit 7 blink).
AnsiEvent AttributeSequenceAt(const AnsiEvent& code, uint8_t attribute);

// `character` drawn, at the place of `code`.
AnsiEvent PrintAt(const AnsiEvent& code, uint8_t character);

}  // namespace cellshow
