// Engineering notation: a mantissa from 1 to below 1000 with the fewest
// exact decimals, then " E" and an exponent that is a multiple of three.
#pragma once

#include "text.hpp"

namespace valueio::detail {

// Writes the engineering text of the single (kind 8) or double (kind 9) at
// value, its mantissa grouped. letter is the caller's conversion letter; it
// sets the case of inf and nan.
void write_engineering(TextWriter &out, const void *value, int kind, char letter) noexcept;

// 10^k for k from -308 to 308, as the math library's pow(10, k) gives it.
double power_of_ten(int k) noexcept;

// floor(log10(a)) as the math library's log10 gives it, for a finite a > 0.
int decimal_exponent(double a) noexcept;

} // namespace valueio::detail
