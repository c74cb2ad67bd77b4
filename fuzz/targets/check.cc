// The data file checker on any file: every finding it makes can be put into
// words, and it never reads outside the file.

#include "fuzz/targets/targets.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include "authoring/datafile/check.h"

namespace cellshow::fuzz {

void CheckTarget(const uint8_t* data, size_t size) {
  const auto findings = cellshow::CheckDataFile(std::span<const uint8_t>(data, size));
  for (const auto& finding : findings) (void)cellshow::DescribeFinding(finding);
}

}  // namespace cellshow::fuzz
