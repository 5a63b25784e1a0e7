// SPDX-License-Identifier: MIT
// Digit grouping: a comma before each group of three integer digits.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decimals.hpp"
#include "text.hpp"
#include "triples.hpp"

namespace valueio::detail {

// The longest grouped unsigned 64-bit integer: 20 digits and 6 commas.
constexpr std::size_t kGroupedIntegerMax = 26;

// The count of digits: from the bit width, then one comparison.
inline std::size_t decimal_digits(std::uint64_t value) noexcept {
  const int estimate = (std::bit_width(value) * 1233) >> 12;
  return value == 0 ? 1 : static_cast<std::size_t>(estimate + (value >= kPowers[estimate] ? 1 : 0));
}

// Groups the number that stands in [begin, end) of out's text. The integer
// part ends at the last '.', or else after the last digit; text outside the
// range is never searched and never receives a comma. Fails out when the
// commas do not fit.
void group_digits(TextWriter &out, std::size_t begin, std::size_t end) noexcept;

// Writes the digits of value, grouped, at text (room for
// kGroupedIntegerMax); returns the end. The bytes past the end, within
// that room, may be written as scratch.
char *write_grouped(char *text, std::uint64_t value) noexcept;

// Writes a value in fixed notation from its integer part and decimals,
// integer digits grouped: "-1,234.50" for negative, 1234, 50 and 2.
void write_grouped_fixed(TextWriter &out, bool negative, const FixedDecimals &fixed) noexcept;

// The same at text, with room for kGroupedFixedMax; returns the end. The
// bytes past the end may be written as scratch, never beyond
// kGroupedFixedMax. Inline, below: the engineering
// mantissa and the fixed notation's short path write through it.
inline char *write_grouped_fixed(char *text, bool negative, const FixedDecimals &fixed) noexcept;

// Writes a finite value of 2^63 or more in magnitude, all of whose digits
// are integer digits, grouped; false for any other value.
bool write_grouped_integer(TextWriter &out, double value) noexcept;

// The longest text of write_grouped_integer: a sign and the 309 digits of
// the largest double with their 102 commas.
constexpr std::size_t kGroupedHugeMax = 412;

// The same at text, with room for kGroupedHugeMax; returns the end, or
// nullptr for any other value. Nothing past the end is written.
char *write_grouped_integer(char *text, double value) noexcept;

// The longest text of write_grouped_fixed: a sign, an integer part below
// 2^63 (19 digits and 6 commas), a point and nine decimals.
constexpr std::size_t kGroupedFixedMax = 36;

// The one to three digits of a value below 1000, the commonest integer
// part, in one copy of three bytes; those past the digits are scratch.
inline char *write_group(char *text, std::size_t value) noexcept {
  const std::size_t count = 1 + (value >= 10 ? 1 : 0) + (value >= 100 ? 1 : 0);
  std::memcpy(text, &kTriples[kGroup * value + kGroup - count], kGroup);
  return text + count;
}

// The point and the decimals of a fraction (below 10^count), as the nine
// places they start: three comma groups of four bytes, from the right, the
// comma of each overwritten by the last digit of the group to its left
// and the first comma by the point, so that no copy waits on a count. The
// places past the count are scratch.
inline char *write_point_and_places(char *point, std::uint32_t fraction, int count) noexcept {
  constexpr int kPlaces = 9;
  const auto places = static_cast<std::uint32_t>(fraction * kPowers[kPlaces - count]);
  const ThreeGroups three = three_groups(places);
  std::memcpy(point + 2 * kGroup, &kCommaTriples[kCommaGroup * three.low], kCommaGroup);
  std::memcpy(point + kGroup, &kCommaTriples[kCommaGroup * three.middle], kCommaGroup);
  std::memcpy(point, &kCommaTriples[kCommaGroup * three.high], kCommaGroup);
  *point = '.';
  return point + 1 + count;
}

inline char *write_grouped_fixed(char *text, bool negative, const FixedDecimals &fixed) noexcept {
  char *p = text;
  if (negative)
    *p++ = '-';
  p = fixed.integer < 1000 ? write_group(p, static_cast<std::size_t>(fixed.integer))
                           : write_grouped(p, fixed.integer);
  if (fixed.decimals > 0)
    p = write_point_and_places(p, fixed.fraction, fixed.decimals);
  return p;
}

} // namespace valueio::detail
