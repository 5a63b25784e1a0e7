// SPDX-License-Identifier: MIT
#include "number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "model/gauge_set.hpp"

namespace protractor {
namespace {

// A whole count of the last of decimals, written with them: 17521, 4 ->
// "1.7521"; sign, when not 0, before it.
void append_count(std::string &text, std::uint64_t count, int decimals, char sign) {
  char digits[32];
  char *p = digits + sizeof digits;
  const char *end = p;
  for (int i = 0; i < decimals; ++i, count /= 10)
    *--p = static_cast<char>('0' + count % 10);
  if (decimals > 0)
    *--p = '.';
  do
    *--p = static_cast<char>('0' + count % 10);
  while ((count /= 10) != 0);
  if (sign != 0)
    *--p = sign;
  text.append(p, static_cast<std::size_t>(end - p));
}

// What printf("%.*f") writes, for values no count holds.
void append_with_printf(std::string &text, const char *format, int decimals, double value) {
  char printed[400]; // the longest double with 6 decimals, and more
  std::snprintf(printed, sizeof printed, format, decimals, value);
  text += printed;
}

} // namespace

int printed_width(double value) {
  std::int64_t count = 0;
  if (!printed_count(value, count)) {
    std::string text;
    append_printed(text, value);
    return static_cast<int>(text.size());
  }
  // The digits of the count, at least one before the point, the point,
  // and the sign as append_printed writes it.
  std::uint64_t rest = static_cast<std::uint64_t>(count < 0 ? -count : count);
  int digits = 1;
  for (; rest >= 10; rest /= 10)
    ++digits;
  return std::max(digits, kPrintedDecimals + 1) + 1 + (std::signbit(value) ? 1 : 0);
}

void append_printed(std::string &text, double value) {
  std::int64_t count = 0;
  if (!printed_count(value, count))
    return append_with_printf(text, "%.*f", kPrintedDecimals, value);
  append_count(text, static_cast<std::uint64_t>(count < 0 ? -count : count), kPrintedDecimals,
               std::signbit(value) ? '-' : 0);
}

void append_exact(std::string &text, double value, int decimals, bool plus) {
  constexpr double kCountLimit = 1e15;
  const double scaled = std::fabs(value) * static_cast<double>(power_of_ten(decimals));
  if (!(scaled < kCountLimit))
    return append_with_printf(text, plus ? "%+.*f" : "%.*f", decimals, value);
  append_count(text, static_cast<std::uint64_t>(std::llround(scaled)), decimals,
               value < 0           ? '-'
               : plus && value > 0 ? '+'
                                   : 0);
}

void append_shortest(std::string &text, double value) {
  char digits[32]; // the longest shortest double, "-2.2250738585072014e-308", is 24
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, written.ptr);
}

} // namespace protractor
