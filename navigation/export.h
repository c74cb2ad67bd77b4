#pragma once
// Saving a page to a numbered file beside the data file: B as raw screen cells
// (whole rows), T as text (the character of every cell, CR LF after every 80th).
// The page is read from the data file, never from the screen. A file that
// exists is never replaced: a name that is taken is passed over for the
// counter's next value.

#include <cstdint>
#include <string>

#include "presentation/player.h"

namespace cellshow {

// The data file's name less its last four characters (seven for a name of 12),
// then the counter and the extension: SHOW.DAT gives SHOW1.bin.
std::string ExportFileName(std::string_view data_file_name, uint8_t counter,
                           std::string_view extension);

void ExportBinary(Player& player, int32_t start, int32_t end);
void ExportText(Player& player, int32_t start, int32_t end);

}  // namespace cellshow
