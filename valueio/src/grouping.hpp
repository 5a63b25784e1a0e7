// Digit grouping: a comma before each group of three integer digits.
#pragma once

#include "text.hpp"

namespace valueio::detail {

// Groups the number that stands in [begin, end) of out's text. The integer
// part ends at the last '.', or else after the last digit; text outside the
// range is never searched and never receives a comma. Fails out when the
// commas do not fit.
void group_digits(TextWriter &out, std::size_t begin, std::size_t end) noexcept;

} // namespace valueio::detail
