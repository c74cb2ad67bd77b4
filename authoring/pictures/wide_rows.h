#pragma once
// Cells stored row by row at the art's own width (character byte, attribute
// byte), as the binary formats keep them, brought to the screen's rows of 80
// cells: a narrower row is padded with blank cells, a wider one cut after
// column 80, with a warning.

#include <cstdint>
#include <span>

#include "authoring/pictures/picture.h"
#include "authoring/pictures/sauce.h"

namespace cellshow {

// Checks the rows against the picture's limit before anything is allocated
// (ToolError past it). `data` holds whole rows of `width` cells.
DecodedPicture ScreenRowsOf(std::span<const uint8_t> data, int width);

// The warning of art wider than the screen, for a picture of `width` columns.
void WarnIfCut(int width, DecodedPicture& picture);

// The columns of a picture's lines: the option `width` when given, else the
// SAUCE record's (at most kMaxPictureWidth), else 80.
int ArtColumns(const SauceSplit& split, const PictureOptions& options);

// Throws ToolError when `rows` is more than a picture may have.
void CheckPictureRows(uint64_t rows);

}  // namespace cellshow
