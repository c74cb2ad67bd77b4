// The position bar's arithmetic: integers standing in for a 64-bit
// significand, against exact cases, the edges, and this build's own
// extended type where it has one.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "navigation/extended_real.h"
#include "navigation/viewer.h"
#include "tests/fixtures/bar_precision_cases.h"

namespace cellshow {
namespace {

using test::kBarPrecisionCases;

TEST(ExtendedRealTest, BarCasesGiveTheCountOfA64BitSignificand) {
  for (const auto& c : kBarPrecisionCases) {
    SCOPED_TRACE(testing::Message() << c.position << " / " << c.total << " x " << int{c.length});
    EXPECT_EQ(FilledPieces(c.position, c.total, c.length), c.filled);
  }
}

// The cases are worth their place only if the build's own floating point
// would get them wrong: double always, long double where it is not 64 bits.
TEST(ExtendedRealTest, BarCasesDifferFromThisBuildsFloatingPoint) {
  for (const auto& c : kBarPrecisionCases) {
    SCOPED_TRACE(testing::Message() << c.position << " / " << c.total << " x " << int{c.length});
    const double share = static_cast<double>(c.position) / c.total;
    EXPECT_EQ(std::nearbyint(share * c.length), c.filled_53);
    const long double long_share = static_cast<long double>(c.position) / c.total;
    const long double long_filled = std::nearbyint(long_share * c.length);
    if constexpr (LDBL_MANT_DIG == 64) {
      EXPECT_EQ(long_filled, c.filled);
    } else if constexpr (LDBL_MANT_DIG == 113) {
      EXPECT_EQ(long_filled, c.filled_113);
    }
  }
}

TEST(ExtendedRealTest, Edges) {
  struct Edge {
    uint32_t position, total;
    uint8_t length, filled;
  };
  const Edge edges[] = {
      {0, 7, 20, 0},    {7, 7, 20, 20},  {7, 7, 255, 255}, {3, 7, 0, 0},
      {0, 0, 20, 20},   {8, 7, 20, 20},  // no bar to speak of: full
      {1, 4294967295u, 255, 0}, {4294967295u, 4294967295u, 255, 255},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(testing::Message() << e.position << " / " << e.total << " x " << int{e.length});
    EXPECT_EQ(FilledPieces(e.position, e.total, e.length), e.filled);
  }
}

TEST(ExtendedRealTest, StepsRoundToSixtyFourBits) {
  // 1/3 = 0.0101...: 64 bits of 1010... and the next bit 1, rounded up.
  EXPECT_EQ(ExtendedQuotient(1, 3), (ExtendedReal{0xAAAAAAAAAAAAAAABu, -65}));
  EXPECT_EQ(ExtendedQuotient(6, 3), (ExtendedReal{uint64_t{1} << 63, -62}));
  EXPECT_EQ(ExtendedQuotient(0, 3), ExtendedReal{});
  // (2^64 - 1) x 3 needs 66 bits; the two dropped are 01: rounded down.
  EXPECT_EQ(ExtendedProduct({~uint64_t{0}, 0}, 3), (ExtendedReal{0xBFFFFFFFFFFFFFFFu, 2}));
  // A carry out of the top bit.
  EXPECT_EQ(ExtendedProduct({~uint64_t{0}, 0}, 2), (ExtendedReal{~uint64_t{0}, 1}));
  EXPECT_EQ(ExtendedProduct({~uint64_t{0}, -10}, 1), (ExtendedReal{~uint64_t{0}, -10}));
  EXPECT_EQ(RoundToInteger({uint64_t{1} << 63, -64}), 0u);      // 1/2
  EXPECT_EQ(RoundToInteger({(uint64_t{1} << 63) | 1, -64}), 1u);  // just above
  EXPECT_EQ(RoundToInteger({uint64_t{3} << 62, -63}), 2u);        // 3/2
  EXPECT_EQ(RoundToInteger({uint64_t{5} << 61, -62}), 2u);        // 5/2
  EXPECT_EQ(RoundToInteger({uint64_t{1} << 63, -70}), 0u);
}

// On x86 the build's long double is the reference itself: every bar of
// every page up to 100 rows, at every length.
TEST(ExtendedRealTest, AgreesWithExtendedHardwareWhereThereIsSome) {
  if constexpr (LDBL_MANT_DIG != 64) GTEST_SKIP() << "long double has no 64-bit significand here";
  int differences = 0;
  for (uint32_t total = 1; total <= 100; ++total) {
    for (uint32_t position = 0; position <= total; ++position) {
      const long double share = static_cast<long double>(position) / total;
      for (uint32_t length = 1; length <= 255; ++length) {
        const auto expected = static_cast<int>(std::nearbyint(share * length));
        if (FilledPieces(position, total, static_cast<uint8_t>(length)) != expected &&
            ++differences <= 5) {
          ADD_FAILURE() << position << " / " << total << " x " << length << ": expected "
                        << expected;
        }
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace cellshow
