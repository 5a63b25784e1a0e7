// SPDX-License-Identifier: MIT
// Reading the decimal form of a number exactly, in integers only, so that
// no floating-point environment can change the result.
#pragma once

#include <cstdint>

namespace valueio::detail {

// The decimal form at a text's start, split into its digits and their
// power of ten: digits with at most one point and one digit at least, then
// an exponent where digits follow its letter and its sign.
struct DecimalText {
  const char *end = nullptr;         // where the form ends
  const char *integer_end = nullptr; // where its leading digits end
  std::uint64_t significand = 0;     // the digits, leading zeros left out
  long exponent = 0;                 // the power of ten that scales them
  bool is_long = false;              // more than 19 digits after the leading zeros
};

// The form at p, which starts with a digit, or a point and a digit. The
// exponent saturates far beyond the double range, keeping its sign.
DecimalText split_decimal(const char *p) noexcept;

// significand * 10^exponent rounded to the nearest double, ties to even,
// for texts that are not long and whose value is a normal double; false
// for the others and for the rare ones where the 128 bits of the power of
// five kept here cannot decide, which need a longer computation.
bool nearest_double(std::uint64_t significand, long exponent, double &value) noexcept;

// The two together: where the form at p ends, and its magnitude where the
// integers decide it; decided is false where [p, end) needs that longer
// computation.
struct DecimalValue {
  const char *end = nullptr;
  const char *integer_end = nullptr;
  double magnitude = 0.0;
  bool decided = true;
};

DecimalValue read_decimal(const char *p) noexcept;

} // namespace valueio::detail
