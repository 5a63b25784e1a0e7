// SPDX-License-Identifier: MIT
// The decimal count: the fewest decimals from 0 to 9 whose printed text
// reads back within 1e-9 of the value, else 10.
#pragma once

#include <cstdint>

namespace valueio::detail {

__extension__ typedef unsigned __int128 uint128;

// A value's count for 'f', with the integer that prints it: the value's
// magnitude times 10^decimals, rounded to nearest, ties to even.
// The digits are kept as two 64-bit halves: passed on as one 128-bit
// integer they would go through memory in two stores and one load, which
// the processor cannot forward.
struct FixedDecimals {
  int decimals = 0;
  std::uint64_t low = 0;
  std::uint64_t high = 0;

  FixedDecimals() noexcept = default;
  FixedDecimals(int count, uint128 digits) noexcept
      : decimals(count), low(static_cast<std::uint64_t>(digits)),
        high(static_cast<std::uint64_t>(digits >> 64)) {}
  uint128 digits() const noexcept { return static_cast<uint128>(high) << 64 | low; }
};

// The definition itself: print with each count, read back, compare. A
// single is compared after the read-back value is rounded to single.
int plain_decimal_count(double value, bool single, char letter) noexcept;

// The count and digits for 'f' and 'F' without any text conversion, for
// finite values below 2^63 in magnitude; false elsewhere.
bool fixed_decimals(double value, bool single, FixedDecimals &out) noexcept;

// The count for any letter: fixed_decimals where it applies, else the
// definition.
int decimal_count(double value, bool single, char letter) noexcept;

} // namespace valueio::detail
