#pragma once
// Position bars whose filled count depends on the arithmetic. The bar fills
// position / total x length pieces: the quotient first, then the product,
// each rounded to a 64-bit significand, then rounded half to even to a whole
// count. With double's 53-bit significand these counts come out one
// different, and neither always agrees with the exact rational result. Of the
// 4,447 such cases for totals up to 400 (found exactly, with fractions, by
// tests/fixtures/bar_cases.py) these are kept: some where the 64-bit count is
// not the exact one, some where double's is not.

#include <array>
#include <cstdint>

namespace cellshow::testing {

struct BarCase {
  uint16_t position;
  uint16_t total;
  uint8_t length;
  uint8_t filled;         // with a 64-bit significand: what the bar shows
  uint8_t filled_double;  // with double
  uint8_t filled_exact;   // exact rational arithmetic, rounded half to even
};

inline constexpr std::array<BarCase, 16> kBarCases = {{
    {3, 10, 95, 29, 28, 28},      {3, 10, 175, 53, 52, 52},     {3, 10, 195, 59, 58, 58},
    {7, 10, 45, 32, 31, 32},      {7, 10, 85, 60, 59, 60},      {7, 10, 165, 116, 115, 116},
    {5, 14, 21, 7, 8, 8},         {15, 22, 11, 8, 7, 8},        {15, 26, 13, 8, 7, 8},
    {17, 26, 39, 25, 26, 26},     {28, 400, 150, 10, 11, 10},   {56, 400, 75, 10, 11, 10},
    {56, 400, 175, 24, 25, 24},   {59, 400, 200, 29, 30, 30},   {60, 400, 190, 29, 28, 28},
    {84, 400, 150, 31, 32, 32},
}};

}  // namespace cellshow::testing
