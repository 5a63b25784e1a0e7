// SPDX-License-Identifier: MIT
// The value text of vpr, for vpr itself and for the tests that compare its
// fast way of printing floating-point values with the plain one.
#pragma once

#include <cstddef>

#include <valueio/valueio.h>

#include "text.hpp"

namespace valueio::detail {

// Room for a value text as vpr prints it: the text, a newline that vpr may
// add, and a terminating NUL.
constexpr std::size_t kPrintedValueSize = VALUEIO_VALUE_TEXT_MAX + 2;

// Writes what vpr prints after the label, so that the prompt shows its
// default exactly so: the value text up to its first NUL, then a newline
// when conv holds one and that text does not. Returns its length; -1 for
// every case that prints "vpr ERROR".
long printed_value(char (&text)[kPrintedValueSize], const void *value, const char *conv) noexcept;

// Prints the value into out; false for every case that prints "vpr ERROR".
// With fast, 'f' and 'F' conversions without '%' print straight from the
// value's decimal digits; without, through the formatter and the grouping.
// Both give the same text.
bool render_value(TextWriter &out, const void *value, const char *conv, bool fast = true) noexcept;

} // namespace valueio::detail
