#pragma once
// The page viewer: one page in the whole screen or inside the frame picture
// with two titles and a position bar, scrolled until Enter or Esc.

#include <cstdint>
#include <string_view>

#include "presentation/player.h"

namespace cellshow {

// item_index names the item of the current menu whose titles the frame shows;
// 0 (the intro and closing screens) takes them from `screen`, that record's
// own Title1 and Title2.
void ViewPage(Player& player, uint8_t item_index, int32_t start, int32_t end, uint8_t framed,
              uint8_t scroll_in, uint8_t fade_on_close, const ItemRecord* screen = nullptr);
void DrawFrame(Player& player, uint8_t item_index, const ItemRecord* screen = nullptr);
// A bar of `length` pieces, filled ones first: position / total x length of
// them, rounded half to even. A total of 0 or a position past the total (a
// page with fewer rows than its window, all in view) gives a full bar.
void DrawPositionBar(Player& player, uint32_t position, uint32_t total, uint8_t length,
                     uint8_t column, uint8_t row, std::string_view filled_piece,
                     std::string_view empty_piece);
// The number of filled pieces DrawPositionBar writes.
uint8_t FilledPieces(uint32_t position, uint32_t total, uint8_t length);

}  // namespace cellshow
