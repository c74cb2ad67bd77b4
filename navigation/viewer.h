#pragma once
// The page viewer: one page in the whole screen or inside the frame picture
// with two titles and a position bar, scrolled until Enter or Esc.

#include <cstdint>
#include <string>
#include <string_view>

#include "presentation/player.h"

namespace cellshow {

// What the caller wants shown: a range of the data file, how, and the two
// titles a frame carries.
struct PageRequest {
  int32_t start = 0;
  int32_t end = 0;  // just past the page
  bool framed = false;
  bool scroll_in = false;
  bool fade_on_close = false;
  std::string title1;
  std::string title2;
};

// The page of an item (of a menu, or the intro or closing screen): its
// range, its three flags and its own titles.
PageRequest PageOf(const ItemRecord& item);

// Shows the page until Enter or Esc; leaves the screen cleared, and the
// palette faded and marked so when the request says fade on close.
void ViewPage(Player& player, const PageRequest& page);
// The frame picture with the two titles at their places.
void DrawFrame(Player& player, std::string_view title1, std::string_view title2);
// A bar of `length` pieces, filled ones first: position / total x length of
// them, rounded half to even. A total of 0 or a position past the total (a
// page with fewer rows than its window, all in view) gives a full bar.
void DrawPositionBar(Player& player, uint32_t position, uint32_t total, uint8_t length,
                     uint8_t column, uint8_t row, std::string_view filled_piece,
                     std::string_view empty_piece);
// The number of filled pieces DrawPositionBar writes.
uint8_t FilledPieces(uint32_t position, uint32_t total, uint8_t length);

}  // namespace cellshow
