// SPDX-License-Identifier: MIT
// Digit grouping: a comma before each group of three integer digits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decimals.hpp"
#include "text.hpp"

namespace valueio::detail {

// The longest grouped unsigned 64-bit integer: 20 digits and 6 commas.
constexpr std::size_t kGroupedIntegerMax = 26;

// Groups the number that stands in [begin, end) of out's text. The integer
// part ends at the last '.', or else after the last digit; text outside the
// range is never searched and never receives a comma. Fails out when the
// commas do not fit.
void group_digits(TextWriter &out, std::size_t begin, std::size_t end) noexcept;

// Writes the digits of value, grouped, at text (room for
// kGroupedIntegerMax); returns the end.
char *write_grouped(char *text, std::uint64_t value) noexcept;

// Writes a value in fixed notation from its integer part and decimals,
// integer digits grouped: "-1,234.50" for negative, 1234, 50 and 2.
void write_grouped_fixed(TextWriter &out, bool negative, const FixedDecimals &fixed) noexcept;

// The same at text, with room for kGroupedFixedMax; returns the end. The
// bytes past the end, up to the ninth decimal place, may be written as
// scratch, never beyond kGroupedFixedMax.
char *write_grouped_fixed(char *text, bool negative, const FixedDecimals &fixed) noexcept;

// Writes a finite value of 2^63 or more in magnitude, all of whose digits
// are integer digits, grouped; false for any other value.
bool write_grouped_integer(TextWriter &out, double value) noexcept;

// The longest text of write_grouped_fixed: a sign, an integer part below
// 2^63 (19 digits and 6 commas), a point and nine decimals.
constexpr std::size_t kGroupedFixedMax = 36;

} // namespace valueio::detail
