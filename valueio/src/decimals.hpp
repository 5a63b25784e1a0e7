// SPDX-License-Identifier: MIT
// The decimal count: the fewest decimals from 0 to 9 whose printed text
// reads back within 1e-9 of the value, else 10.
#pragma once

#include <cstdint>

namespace valueio::detail {

__extension__ typedef unsigned __int128 uint128;

// A value's count for 'f', with the integers that print it: the value's
// magnitude times 10^decimals, rounded to nearest, ties to even, kept as
// its integer part and its last decimals digits. Held apart, they print
// with no division by a power of ten that only the count knows.
struct FixedDecimals {
  int decimals = 0;
  std::uint64_t integer = 0;
  std::uint32_t fraction = 0; // below 10^decimals

  FixedDecimals() noexcept = default;
  FixedDecimals(int count, std::uint64_t whole, std::uint32_t part) noexcept
      : decimals(count), integer(whole), fraction(part) {}
};

// The definition itself: print with each count, read back, compare. A
// single is compared after the read-back value is rounded to single.
int plain_decimal_count(double value, bool single, char letter) noexcept;

// The count and digits for 'f' and 'F' without any text conversion, for
// finite values below 2^63 in magnitude; false elsewhere.
bool fixed_decimals(double value, bool single, FixedDecimals &out) noexcept;

// fixed_decimals for the mantissa of engineering notation, which lies
// from 1 to 1000 in magnitude nearly always: the same result, with the
// tests that range makes needless left out. The caller has the arithmetic
// rounding to nearest (NearestArithmetic), as the engineering writer does.
bool mantissa_decimals(double mantissa, bool single, FixedDecimals &out) noexcept;

// The magnitude (finite, below 2^63) times 10^n for n from 0 to 9, rounded
// to nearest with ties to even, as printf's "%.<n>f" prints it.
FixedDecimals rounded_decimals(double magnitude, int n) noexcept;

// The count for any letter: fixed_decimals where it applies, else the
// definition.
int decimal_count(double value, bool single, char letter) noexcept;

} // namespace valueio::detail
