#pragma once
// The known key a mistyped one was most likely meant to be, so that a
// message can say "did you mean 'column'?" instead of only "unknown key".

#include <optional>
#include <span>
#include <string_view>

namespace cellshow {

// The edits (a letter added, dropped, changed, or two neighbours swapped)
// that turn `a` into `b`.
int KeyEdits(std::string_view a, std::string_view b);

// The key of `known` nearest to `typed`, when it is near enough to be a slip
// of the fingers: at most two edits, and fewer than half the letters of the
// shorter. Ties go to the key listed first.
std::optional<std::string_view> NearestKey(std::string_view typed,
                                           std::span<const std::string_view> known);

}  // namespace cellshow
