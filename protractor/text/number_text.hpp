// SPDX-License-Identifier: MIT
// Numbers as text, beside angle text: lengths and decimal degrees to the
// printed precision (kPrintedDecimals, named in the model, which aims its
// stacks at the length so printed), exact decimals of a stack, and the
// shortest text that reads back as the same double, for JSON. All write
// '.' and no grouping, whatever the locale.
#pragma once

#include <string>

#include "model/decimals.hpp"

namespace protractor {

// The columns that "%.4f" takes for the value, as append_printed writes it.
int printed_width(double value);

// The value as "%.4f" writes it, appended: from its whole count of the
// last decimal where one holds it, which is quicker on every row of a
// long table than printf, and by printf beyond.
void append_printed(std::string &text, double value);

// A value with at most decimals decimals (0 to 6), such as a stack's length
// or deviation, written with exactly that many: its count is exact. plus:
// "+" before a value above 0.
void append_exact(std::string &text, double value, int decimals, bool plus = false);

// The shortest text that reads back as the same double ("0.22", "30",
// "1e+21"), appended; a value that is not finite as "inf", "-inf" or "nan",
// which the caller writes in its own way where the format has no such
// number.
void append_shortest(std::string &text, double value);

} // namespace protractor
