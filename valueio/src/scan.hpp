// Reading values out of a typed line, in the C locale's decimal forms.
#pragma once

#include <cstdint>

namespace valueio::detail {

// Blanks, an optional sign and decimal digits. The number is reduced modulo
// 2^64 (and so modulo every narrower width). False when no digit follows.
bool scan_integer(const char *line, std::uint64_t &bits) noexcept;

// Blanks, an optional sign, digits with at most one point (one digit at
// least), then an optional exponent. Beyond the double range the result is
// an infinity or a zero of the number's sign. False when there is no such
// number at the start of the line.
bool scan_real(const char *line, double &value) noexcept;

} // namespace valueio::detail
