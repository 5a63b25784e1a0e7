// SPDX-License-Identifier: MIT
// Decimal numbers as the model counts and reads them: the precision that
// answers are printed to, powers of ten for exact counts of decimals, and
// the digits and blanks of a number's text. The faces print with the same
// precision (text/number_text.hpp), and the model needs it too: a stack
// aims at a length as printed, and a value typed back as printed may lie
// half a last digit beyond the end of a span.
#pragma once

#include <cstdint>
#include <string_view>

namespace protractor {

// Answers give lengths and decimal degrees to this many decimals (with
// --dms, angles to 0.1", which is finer).
constexpr int kPrintedDecimals = 4;

// 10^exponent for 0 <= exponent <= 18, exactly.
constexpr std::int64_t power_of_ten(int exponent) {
  std::int64_t power = 1;
  for (int i = 0; i < exponent; ++i)
    power *= 10;
  return power;
}

// One unit of the last printed decimal, and half of it.
constexpr double kPrintedDigit = 1.0 / static_cast<double>(power_of_ten(kPrintedDecimals));
constexpr double kPrintedHalfDigit = 0.5 / static_cast<double>(power_of_ten(kPrintedDecimals));

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The blanks that may stand around a value typed or given: a set file's
// lines add the CR of a line end written on Windows.
constexpr std::string_view kBlanks = " \t";

constexpr std::string_view skip_blanks(std::string_view text, std::string_view blanks = kBlanks) {
  while (!text.empty() && blanks.find(text.front()) != std::string_view::npos)
    text.remove_prefix(1);
  return text;
}

constexpr std::string_view trim(std::string_view text, std::string_view blanks = kBlanks) {
  text = skip_blanks(text, blanks);
  while (!text.empty() && blanks.find(text.back()) != std::string_view::npos)
    text.remove_suffix(1);
  return text;
}

} // namespace protractor
