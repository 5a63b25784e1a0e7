// SPDX-License-Identifier: MIT
#include "number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include <valueio/valueio.h>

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

std::size_t digit_run(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n]))
    ++n;
  return n;
}

// Integer digits grouped as the printer groups them, "1,234,567", without
// their commas; digits without any comma as they are.
bool ungrouped(std::string_view digits, std::string &plain) {
  constexpr std::size_t kGroup = 3;
  const std::size_t first = digits.find(',');
  if (first == std::string_view::npos) {
    plain = digits;
    return true;
  }
  if (first == 0 || first > kGroup || digits.front() == '0')
    return false;
  plain = digits.substr(0, first);
  for (std::size_t at = first; at < digits.size(); at += kGroup + 1) {
    const std::string_view group = digits.substr(at + 1, kGroup);
    if (digits[at] != ',' || group.size() != kGroup || digit_run(group) != kGroup)
      return false;
    plain += group;
  }
  return true;
}

// A decimal, its integer digits grouped or not.
bool read_exact_decimal(std::string_view text, ExactNumber &value) {
  const std::size_t integer = std::min(text.find_first_of(".eE"), text.size());
  std::string plain;
  if (!ungrouped(text.substr(0, integer), plain))
    return false;
  plain += text.substr(integer);
  if (std::optional<ExactNumber> read = ExactNumber::decimal(plain)) {
    value = std::move(*read);
    return true;
  }
  return false;
}

// N/D, W-N/D or W N/D, the digits of each one run.
bool read_exact_fraction(std::string_view text, ExactNumber &value) {
  const std::size_t slash = text.find('/');
  const std::string_view denominator = text.substr(slash + 1);
  std::string_view before = text.substr(0, slash);
  std::size_t numerator_at = before.size();
  while (numerator_at > 0 && is_digit(before[numerator_at - 1]))
    --numerator_at;
  const std::string_view numerator = before.substr(numerator_at);
  before.remove_suffix(numerator.size());
  const std::string_view whole = before.substr(0, digit_run(before));
  const std::string_view between = before.substr(whole.size());
  const bool joined = whole.empty() ? between.empty()
                                    : between == "-" || (!between.empty() && trim(between).empty());
  if (!joined || numerator.empty() || denominator.empty() ||
      digit_run(denominator) != denominator.size() ||
      whole.size() + numerator.size() + denominator.size() > kMaxExactDigits)
    return false;
  const ExactNumber d = *ExactNumber::decimal(denominator);
  if (d == ExactNumber())
    return false;
  value = *ExactNumber::decimal(numerator) / d;
  if (!whole.empty())
    value = *ExactNumber::decimal(whole) + value;
  return true;
}

} // namespace

char *write_fixed(char *at, char *end, double value, int decimals) {
  char *const start = at;
  // As printf's "%.*f" in the C locale, whatever the program's locale.
  at = std::to_chars(at, end, value, std::chars_format::fixed, decimals).ptr;
  if (*start == '-' && std::find_if(start, at, [](char c) { return c >= '1' && c <= '9'; }) == at &&
      std::find(start, at, '0') != at) {
    // A value that rounds to 0: written as 0 is.
    std::copy(start + 1, at, start);
    --at;
  }
  return at;
}

int printed_width(double value) {
  std::int64_t count = 0;
  if (!printed_count(value, count)) {
    std::string text;
    append_printed(text, value);
    return static_cast<int>(text.size());
  }
  // The digits of the count, at least one before the point, the point,
  // and the sign as append_printed writes it, none for a 0.
  std::uint64_t rest = static_cast<std::uint64_t>(count < 0 ? -count : count);
  int digits = 1;
  for (; rest >= 10; rest /= 10)
    ++digits;
  return std::max(digits, kPrintedDecimals + 1) + 1 + (std::signbit(value) && count != 0 ? 1 : 0);
}

FixedText fixed_text(double value, int decimals) {
  FixedText t;
  t.size = static_cast<int>(write_fixed(t.text, t.text + sizeof t.text - 1, value,
                                        std::min(decimals, kMostFixedDecimals)) -
                            t.text);
  t.text[t.size] = '\0';
  return t;
}

void append_printed(std::string &text, double value) {
  std::int64_t count = 0;
  if (!printed_count(value, count)) {
    text += fixed_text(value).c_str();
    return;
  }
  append_count(text, static_cast<std::uint64_t>(count < 0 ? -count : count), kPrintedDecimals,
               std::signbit(value) && count != 0 ? '-' : 0);
}

void append_exact(std::string &text, double value, int decimals, bool plus) {
  constexpr double kCountLimit = 1e15;
  const double scaled = std::fabs(value) * static_cast<double>(power_of_ten(decimals));
  if (!(scaled < kCountLimit)) {
    text += plus && value > 0 ? "+" : "";
    text += fixed_text(value, decimals).c_str();
    return;
  }
  const auto count = static_cast<std::uint64_t>(std::llround(scaled));
  append_count(text, count, decimals,
               count == 0          ? 0
               : value < 0         ? '-'
               : plus && value > 0 ? '+'
                                   : 0);
}

void append_shortest(std::string &text, double value) {
  char digits[32]; // the longest shortest double, "-2.2250738585072014e-308", is 24
  const std::to_chars_result written =
      std::to_chars(digits, digits + sizeof digits, value == 0 ? 0.0 : value); // -0 as 0
  text.append(digits, written.ptr);
}

bool decimal_comma(const char *line, std::string &message) {
  double value = 0;
  const std::size_t taken = valueio_scan_number(line, &value);
  if (taken == 0 || line[taken] != ',' || !is_digit(line[taken + 1]))
    return false;
  // Both from the number's first character, the white space that the
  // reader skips left out.
  constexpr std::string_view kWhite = " \t\n\v\f\r";
  const std::string_view typed = trim(line, kWhite);
  const std::string_view read = trim(std::string_view(line, taken), kWhite);
  message.assign(typed);
  message += " read as ";
  message += read;
  if (read.find_first_not_of("+-0123456789,") == std::string_view::npos) {
    // The same line with that comma as the decimal point.
    message += "; write ";
    message += typed;
    message[message.size() - typed.size() + read.size()] = '.';
  }
  return true;
}

bool read_exact_number(std::string_view text, ExactNumber &value) {
  text = skip_blanks(text, " \t\n\v\f\r"); // as valueio_scan_number skips
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+'))
    text.remove_prefix(1);
  ExactNumber read;
  if (text.empty() || (!is_digit(text.front()) && text.front() != '.') ||
      !(text.find('/') != std::string_view::npos ? read_exact_fraction(text, read)
                                                 : read_exact_decimal(text, read)))
    return false;
  value = negative ? ExactNumber() - read : std::move(read);
  return true;
}

} // namespace protractor
