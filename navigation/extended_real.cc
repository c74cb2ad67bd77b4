#include "navigation/extended_real.h"

#include <bit>

namespace cellshow {
namespace {

// Rounds a significand of 64 bits followed by the bits shifted out (the
// first of them `round`, any below it `sticky`) to the nearest, halves to
// even; a carry out of the top bit moves the exponent.
ExtendedReal Rounded(uint64_t significand, int exponent, bool round, bool sticky) {
  if (round && (sticky || (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) {
      significand = uint64_t{1} << 63;
      ++exponent;
    }
  }
  return {significand, exponent};
}

}  // namespace

ExtendedReal ExtendedQuotient(uint32_t a, uint32_t b) {
  if (a == 0 || b == 0) return {};
  // Long division, one bit at a time, from the quotient's leading bit
  // 2^leading: divisor <= remainder < 2 x divisor to begin with, and the
  // remainder stays below 2^34.
  uint64_t remainder = a;
  uint64_t divisor = b;
  int leading = 0;
  while (divisor * 2 <= remainder) {
    divisor *= 2;
    ++leading;
  }
  while (remainder < divisor) {
    remainder *= 2;
    --leading;
  }
  uint64_t quotient = 0;
  for (int i = 0; i < 64; ++i) {
    quotient <<= 1;
    if (remainder >= divisor) {
      remainder -= divisor;
      quotient |= 1;
    }
    remainder <<= 1;
  }
  const bool round = remainder >= divisor;
  if (round) remainder -= divisor;
  return Rounded(quotient, leading - 63, round, remainder != 0);
}

ExtendedReal ExtendedProduct(const ExtendedReal& x, uint32_t n) {
  if (x.significand == 0 || n == 0) return {};
  // The 96-bit product as high and low 64-bit halves.
  const uint64_t low_part = (x.significand & 0xFFFFFFFFu) * n;
  const uint64_t high_part = (x.significand >> 32) * n;
  const uint64_t low = low_part + (high_part << 32);
  const uint64_t high = (high_part >> 32) + (low < low_part ? 1 : 0);
  const int shift = static_cast<int>(std::bit_width(high));  // at most 33
  if (shift == 0) return {low, x.exponent};
  const uint64_t significand = (high << (64 - shift)) | (low >> shift);
  const uint64_t dropped = low & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  return Rounded(significand, x.exponent + shift, (dropped & half) != 0, (dropped & (half - 1)) != 0);
}

uint64_t RoundToInteger(const ExtendedReal& x) {
  if (x.significand == 0) return 0;
  if (x.exponent >= 0) return x.significand << x.exponent;  // callers keep this small
  const int shift = -x.exponent;
  if (shift > 64) return 0;  // below one half
  if (shift == 64) {
    // Between one half (exactly, with only the top bit set) and one.
    return x.significand == uint64_t{1} << 63 ? 0 : 1;
  }
  uint64_t whole = x.significand >> shift;
  const uint64_t fraction = x.significand & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  if (fraction > half || (fraction == half && (whole & 1) != 0)) ++whole;
  return whole;
}

}  // namespace cellshow
