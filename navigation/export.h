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

// In the data file's folder: the file's own name less its last four
// characters (less five for a name of 12; nothing of a name of 4 or fewer),
// then the counter in decimal (1 to 255, then 0) and the extension:
// SHOW.DAT gives SHOW1.bin, PRESENTS.DAT PRESENT1.bin, sub/AB sub/1.bin.
std::string ExportFileName(std::string_view data_file_name, uint8_t counter,
                           std::string_view extension);

void ExportBinary(Player& player, int32_t start, int32_t end);
void ExportText(Player& player, int32_t start, int32_t end);

}  // namespace cellshow
