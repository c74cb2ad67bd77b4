// The position bar's arithmetic: integers standing in for a 64-bit
// significand, against exact cases, the edges, a reference in exact
// rational arithmetic that runs on every machine, and this build's own
// extended type where it has one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "navigation/extended_real.h"
#include "navigation/viewer.h"
#include "tests/bar_cases.h"
#include "tests/fixtures/bar_precision_cases.h"

namespace cellshow {
namespace {

using test::kBarPrecisionCases;

// The reference: each step rounded from the exact rational it stands for,
// worked out in 128-bit integers. It shares nothing with extended_real.cc
// but the rule (nearest, halves to even), so the two agreeing means
// something on machines whose long double cannot be the reference.
__extension__ typedef unsigned __int128 Wide;

int WidthOf(Wide value) {
  int width = 0;
  for (; value != 0; value >>= 1) ++width;
  return width;
}

// num / den rounded to the nearest whole number, halves to even.
Wide RoundToWhole(Wide num, Wide den) {
  const Wide whole = num / den;
  const Wide twice_rest = (num % den) * 2;
  return twice_rest > den || (twice_rest == den && (whole & 1) != 0) ? whole + 1 : whole;
}

// significand x 2^exponent, the significand of exactly `bits` bits.
struct Rounded {
  Wide significand = 0;
  int exponent = 0;
};

// num / den (both above 0) rounded to `bits` significant bits.
Rounded RoundRational(Wide num, Wide den, int bits) {
  // Scale at once to within a bit of 2^(bits-1) <= num / den < 2^bits,
  // then step; every value stays within 127 bits, so nothing wraps unseen.
  int exponent = WidthOf(num) - WidthOf(den) - bits;
  if (std::max(WidthOf(num), WidthOf(den) + bits) + 2 >= 128) {
    ADD_FAILURE() << "beyond the reference's 128 bits";
    return {};
  }
  if (exponent > 0) den <<= exponent;
  if (exponent < 0) num <<= -exponent;
  const Wide top = Wide{1} << bits;
  while (num / den >= top) {
    den <<= 1;
    ++exponent;
  }
  while (num / den < top / 2) {
    num <<= 1;
    --exponent;
  }
  Rounded out{RoundToWhole(num, den), exponent};
  if (out.significand == top) {
    out.significand >>= 1;
    ++out.exponent;
  }
  return out;
}

// The bar's count: position / total, times length, each rounded to `bits`,
// then to a whole count.
uint64_t ReferenceFilled(uint32_t position, uint32_t total, uint32_t length, int bits) {
  if (position == 0) return 0;
  const Rounded share = RoundRational(position, total, bits);
  const Rounded product = RoundRational(share.significand * length, 1, bits);
  const int exponent = share.exponent + product.exponent;
  if (exponent >= 0) return static_cast<uint64_t>(product.significand << exponent);
  return static_cast<uint64_t>(RoundToWhole(product.significand, Wide{1} << -exponent));
}

// The reference against the counts found with fractions, in all three
// precisions: a reference that got them wrong would prove nothing below.
TEST(ExtendedRealTest, ReferenceGivesTheExactCountsOfEachPrecision) {
  for (const auto& c : kBarPrecisionCases) {
    SCOPED_TRACE(::testing::Message() << c.position << " / " << c.total << " x " << int{c.length});
    EXPECT_EQ(ReferenceFilled(c.position, c.total, c.length, 64), c.filled);
    EXPECT_EQ(ReferenceFilled(c.position, c.total, c.length, 53), c.filled_53);
    // 113 bits and a total's 32 overflow the reference's 128.
    if (WidthOf(c.total) + 113 + 2 < 128) {
      EXPECT_EQ(ReferenceFilled(c.position, c.total, c.length, 113), c.filled_113);
    }
  }
  for (const auto& c : cellshow::testing::kBarCases) {
    SCOPED_TRACE(::testing::Message() << c.position << " / " << c.total << " x " << int{c.length});
    EXPECT_EQ(ReferenceFilled(c.position, c.total, c.length, 64), c.filled);
    EXPECT_EQ(ReferenceFilled(c.position, c.total, c.length, 53), c.filled_double);
  }
}

// Every bar of every page up to 100 rows, at every length, against the
// reference, on whatever machine this runs.
TEST(ExtendedRealTest, AgreesWithExactReferenceEverywhere) {
  int differences = 0;
  for (uint32_t total = 1; total <= 100; ++total) {
    for (uint32_t position = 0; position <= total; ++position) {
      for (uint32_t length = 1; length <= 255; ++length) {
        const uint64_t expected = ReferenceFilled(position, total, length, 64);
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

// The two steps on their own, over the whole range of their inputs: the
// quotient and the product of it, against the reference's.
TEST(ExtendedRealTest, StepsAgreeWithExactReference) {
  const uint32_t values[] = {1, 2, 3, 7, 10, 255, 400, 65535, 1000003, 4294967291u, 4294967295u};
  for (const uint32_t a : values) {
    for (const uint32_t b : values) {
      SCOPED_TRACE(::testing::Message() << a << " / " << b);
      const ExtendedReal quotient = ExtendedQuotient(a, b);
      const Rounded expected = RoundRational(a, b, 64);
      EXPECT_EQ(quotient.significand, static_cast<uint64_t>(expected.significand));
      EXPECT_EQ(quotient.exponent, expected.exponent);
      for (const uint32_t n : values) {
        const ExtendedReal product = ExtendedProduct(quotient, n);
        const Rounded wanted = RoundRational(Wide{quotient.significand} * n, 1, 64);
        EXPECT_EQ(product.significand, static_cast<uint64_t>(wanted.significand)) << " x " << n;
        EXPECT_EQ(product.exponent, quotient.exponent + wanted.exponent) << " x " << n;
      }
    }
  }
}

TEST(ExtendedRealTest, BarCasesGiveTheCountOfA64BitSignificand) {
  for (const auto& c : kBarPrecisionCases) {
    SCOPED_TRACE(::testing::Message() << c.position << " / " << c.total << " x " << int{c.length});
    EXPECT_EQ(FilledPieces(c.position, c.total, c.length), c.filled);
  }
}

// The cases are worth their place only if the build's own floating point
// would get them wrong: double always, long double where it is not 64 bits.
TEST(ExtendedRealTest, BarCasesDifferFromThisBuildsFloatingPoint) {
  for (const auto& c : kBarPrecisionCases) {
    SCOPED_TRACE(::testing::Message() << c.position << " / " << c.total << " x " << int{c.length});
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
    SCOPED_TRACE(::testing::Message() << e.position << " / " << e.total << " x " << int{e.length});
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
