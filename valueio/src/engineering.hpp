// SPDX-License-Identifier: MIT
// Engineering notation: a mantissa from 1 to below 1000 with the fewest
// exact decimals, then " E" and an exponent that is a multiple of three.
#pragma once

#include <cstddef>

#include "text.hpp"

namespace valueio::detail {

// Writes the engineering text of the single (kind 8) or double (kind 9) at
// value, its mantissa grouped. letter is the caller's conversion letter; it
// sets the case of inf and nan.
void write_engineering(TextWriter &out, const void *value, int kind, char letter) noexcept;

// The longest engineering text of a finite value: a mantissa of up to
// 9999 with ten decimals and a sign, then " E-324".
constexpr std::size_t kEngineeringMax = 32;

// The same for a finite value, at text, which has room for
// kEngineeringMax characters; returns the end. Bytes past the end, within
// that room, may be written as scratch.
char *write_engineering(char *text, const void *value, int kind) noexcept;

// 10^k for k from -308 to 308, as the math library's pow(10, k) gives it.
double power_of_ten(int k) noexcept;

// floor(log10(a)) as the math library's log10 gives it, for a finite a > 0.
int decimal_exponent(double a) noexcept;

} // namespace valueio::detail
