// The position bar's cases in the WebAssembly build, run under Node: the
// count must be the 64-bit significand's, while this build's long double (113
// bits) and double give the other counts the table says.

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "navigation/viewer.h"
#include "tests/fixtures/bar_precision_cases.h"

int main() {
  int failures = 0;
  int cases = 0;
  for (const auto& c : cellshow::test::kBarPrecisionCases) {
    ++cases;
    const int filled = cellshow::FilledPieces(c.position, c.total, c.length);
    const long double share = static_cast<long double>(c.position) / c.total;
    const auto long_filled = static_cast<int>(std::nearbyint(share * c.length));
    const double double_share = static_cast<double>(c.position) / c.total;
    const auto double_filled = static_cast<int>(std::nearbyint(double_share * c.length));
    const int long_expected = LDBL_MANT_DIG == 113 ? c.filled_113 : c.filled_53;
    if (filled != c.filled || long_filled != long_expected || double_filled != c.filled_53) {
      std::printf("FAILED %u / %u x %d: filled %d (want %d), long double %d (want %d), double %d "
                  "(want %d)\n",
                  c.position, c.total, c.length, filled, c.filled, long_filled, long_expected,
                  double_filled, c.filled_53);
      ++failures;
    }
  }
  std::printf("long double has %d bits here; %d passed, %d failed\n", LDBL_MANT_DIG,
              cases - failures, failures);
  return failures == 0 ? 0 : 1;
}
