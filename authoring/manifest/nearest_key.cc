/*
 * Measures how many slips separate two keys, ignoring ASCII case, and picks the closest known key
 * within a limit. NearestKey runs KeyEdits against each known key and keeps the best so far; no
 * state outlives a call.
 */
#include "authoring/manifest/nearest_key.h"

#include <algorithm>
#include <vector>

#include "platform/ascii_case.h"

namespace cellshow {
namespace {

constexpr int kMostEdits = 2;

char Folded(char c) { return AsciiLower(c); }

}  // namespace

int KeyEdits(std::string_view a, std::string_view b) {
  // Three rows of the table of edits: the one before the previous (for a
  // swap), the previous and the current.
  const size_t columns = b.size() + 1;
  std::vector<int> before(columns), previous(columns), current(columns);
  // Row zero: making the first j letters of `b` out of nothing takes j additions.
  for (size_t j = 0; j < columns; ++j) previous[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = static_cast<int>(i);
    for (size_t j = 1; j < columns; ++j) {
      const int change = Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
      // The last two letters match crosswise, so one swap on top of the row two back may be
      // cheaper than two changes.
      if (i > 1 && j > 1 && Folded(a[i - 1]) == Folded(b[j - 2]) &&
          Folded(a[i - 2]) == Folded(b[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // Rotates the rows without copying. `current` is left with old values, which the next round
    // overwrites from column 0 on.
    before.swap(previous);
    previous.swap(current);
  }
  // The last finished row is in `previous` after the swaps. With an empty `a` it is still row
  // zero, giving b.size().
  return previous[b.size()];
}

std::optional<std::string_view> NearestKey(std::string_view typed,
                                           std::span<const std::string_view> known) {
  std::optional<std::string_view> nearest;
  int nearest_edits = kMostEdits + 1;
  for (const std::string_view key : known) {
    const int edits = KeyEdits(typed, key);
    const int shorter = static_cast<int>(std::min(typed.size(), key.size()));
    // The strict comparison keeps the first of equals. "colum" for "column" is 1 edit with 5
    // letters, and 2 < 5 passes; "ab" for "ac" fails, as 2 < 2 is false. An empty key never
    // passes.
    if (edits < nearest_edits && edits * 2 < shorter) {
      nearest = key;
      nearest_edits = edits;
    }
  }
  return nearest;
}

}  // namespace cellshow
