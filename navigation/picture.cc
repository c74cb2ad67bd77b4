#include "navigation/picture.h"

#include <algorithm>

namespace cellshow {

int64_t RangeLength(int32_t start, int32_t end) {
  return std::max<int64_t>(0, int64_t{end} - int64_t{start});
}

void ReadScreenPicture(Player& player, int32_t start, int32_t end) {
  const auto count = static_cast<uint16_t>(std::min<int64_t>(RangeLength(start, end), kScreenBytes));
  // An empty or reversed range shows nothing, so it does not move in the file
  // either: a move to a start before the file would stop the program.
  if (count == 0) return;
  ReadAt(player.guard(), player.data_file, start, player.pc.Text(), count);
}

}  // namespace cellshow
