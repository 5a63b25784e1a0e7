// Engineering notation: a mantissa from 1 to below 1000 with the fewest
// exact decimals, then " E" and an exponent that is a multiple of three.
#pragma once

#include "text.hpp"

namespace valueio::detail {

// Writes the engineering text of the single (kind 8) or double (kind 9) at
// value. letter is the caller's conversion letter; it sets the case of inf
// and nan. Returns the position in out just after the mantissa.
std::size_t write_engineering(TextWriter &out, const void *value, int kind, char letter) noexcept;

} // namespace valueio::detail
