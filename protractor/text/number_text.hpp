// SPDX-License-Identifier: MIT
// Numbers as text, beside angle text: lengths and decimal degrees to the
// printed precision (kPrintedDecimals, named in the model, which aims its
// stacks at the length so printed), exact decimals of a stack, and the
// shortest text that reads back as the same double, for JSON. All write
// '.' and no grouping, whatever the locale.
#pragma once

#include <string>
#include <string_view>

#include "model/decimals.hpp"
#include "model/exact_number.hpp"

namespace protractor {

// A number with a fixed count of decimals, as printf's "%.*f" writes it,
// but never as "-0.0000": a value that rounds to 0 (-0 itself, or one just
// below 0) is written as 0 is. Every fixed-decimal number that the
// program prints is made here or by the quicker ways below, which keep the
// same rule.
struct FixedText {
  static constexpr std::size_t kRoom = 336; // any double with kMostFixedDecimals
  char text[kRoom];
  int size;

  const char *c_str() const { return text; }
};
constexpr int kMostFixedDecimals = 18;

FixedText fixed_text(double value, int decimals = kPrintedDecimals);

// The same text written at `at`, with room to end (FixedText::kRoom is
// always enough); returns the end of what was written.
char *write_fixed(char *at, char *end, double value, int decimals);

// The columns that the value takes with kPrintedDecimals, as append_printed
// writes it.
int printed_width(double value);

// The value as fixed_text writes it, appended: from its whole count of the
// last decimal where one holds it, which is quicker on every row of a
// long table than printf, and by printf beyond.
void append_printed(std::string &text, double value);

// A value with at most decimals decimals (0 to 6), such as a stack's length
// or deviation, written with exactly that many: its count is exact. plus:
// "+" before a value that is not written as 0.
void append_exact(std::string &text, double value, int decimals, bool plus = false);

// The shortest text that reads back as the same double ("0.22", "30",
// "1e+21"), appended, but for -0, which is written "0" as every output
// writes it; a value that is not finite as "inf", "-inf" or "nan",
// which the caller writes in its own way where the format has no such
// number.
void append_shortest(std::string &text, double value);

// The exact value of a text that valueio_scan_number reads as one number,
// the whole of it: "0.1", "1,234.5", "-2.5e-3", "3/16", "1-3/16", "1 3/16".
// False for any other text, and for one too long to hold exactly
// (kMaxExactDigits).
bool read_exact_number(std::string_view text, ExactNumber &value);

// A line typed at a prompt whose number ends at a decimal comma: the
// prompt reads a number up to a comma that does not start a thousands
// group ("12,7" reads 12; "12,700" is 12700), and the rest is ignored, so
// a decimal comma would be read silently. Says so in one line, "12,7 read
// as 12; write 12.7" (the advice only where the number read is whole
// digits), and returns true; false, writing nothing, for any other line.
bool decimal_comma(const char *line, std::string &message);

} // namespace protractor
