#pragma once
// Arithmetic in the 64-bit significand of the 80-bit extended format, done
// with integers so that every build gets the same results: long double has a
// 64-bit significand only on x86 (on WebAssembly and AArch64 it has 113 bits,
// elsewhere it is a double), and the position bar counts its pieces from a
// quotient and a product rounded to exactly 64 bits, halves to even.

#include <cstdint>

namespace cellshow {

// A positive value significand x 2^exponent with the top bit of the
// significand set, or zero (significand 0).
struct ExtendedReal {
  uint64_t significand = 0;
  int exponent = 0;

  friend bool operator==(const ExtendedReal&, const ExtendedReal&) = default;
};

// a / b rounded to 64 significant bits, halves to even; b must not be 0.
ExtendedReal ExtendedQuotient(uint32_t a, uint32_t b);
// x * n rounded to 64 significant bits, halves to even.
ExtendedReal ExtendedProduct(const ExtendedReal& x, uint32_t n);
// x rounded to the nearest integer, halves to even (what storing an
// extended value as an integer does in the default rounding mode).
uint64_t RoundToInteger(const ExtendedReal& x);

}  // namespace cellshow
