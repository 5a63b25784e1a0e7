// The value text of vpr, for vpr itself and for the tests that compare its
// fast way of printing floating-point values with the plain one.
#pragma once

#include "text.hpp"

namespace valueio::detail {

// Prints the value into out; false for every case that prints "vpr ERROR".
// With fast, 'f' and 'F' conversions without '%' print straight from the
// value's decimal digits; without, through the formatter and the grouping.
// Both give the same text.
bool render_value(TextWriter &out, const void *value, const char *conv, bool fast = true) noexcept;

} // namespace valueio::detail
