// SPDX-License-Identifier: MIT
// Reading values out of a typed line, in the C locale's decimal forms.
#pragma once

#include <cstddef>
#include <cstdint>

namespace valueio::detail {

// Blanks, an optional sign and decimal digits. The number is reduced modulo
// 2^64 (and so modulo every narrower width). False when no digit follows.
bool scan_integer(const char *line, std::uint64_t &bits) noexcept;

// The real number at the start of text, in the forms that the header's
// valueio_scan_number lists (the decimal form and the fractions 3/16,
// 1-3/16 and 1 3/16). Returns how many characters it took, leading blanks
// included; 0 when text begins with no such number, and value is then left
// as it was. Beyond the double range a decimal gives an infinity or a zero
// of its sign. Rounds to nearest in any floating-point environment.
std::size_t scan_real(const char *text, double &value) noexcept;

// The real number of the line at text's start, as valueio_read takes the
// line (up to a newline or the text's end, at most VALUEIO_LINE_MAX
// characters), read in place in its commonest forms: 1 with the value,
// -1 where the line must be copied and scanned by scan_real, which
// decides the rest (a line without a number among them). No character
// from the line's VALUEIO_LINE_MAX-th on is looked at.
int read_line_real(const char *text, double &value) noexcept;

// valueio_read for every call but a double read with "lf" in place,
// which read_text takes itself (scan.cpp): the checks of its arguments,
// and the line copied and scanned (prompt.cpp).
// in_place_tried: a real number was already looked for in place, and the
// line must be copied.
int read_typed_line(const char *text, void *var, std::size_t var_size, const char *conv,
                    bool in_place_tried) noexcept;

// The decimal form in [number, end), read by from_chars and rounded to
// nearest in any floating-point environment: the way for what the integer
// reader leaves undecided, and for the grouped form once its commas are
// gone. Beyond the double range an infinity or a zero.
double decimal_magnitude(const char *number, const char *end) noexcept;

} // namespace valueio::detail
