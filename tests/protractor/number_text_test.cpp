// SPDX-License-Identifier: MIT
// Numbers as text: the printed decimals as printf writes them, exact
// decimals, and JSON's numbers and strings: numbers that strtod reads back
// as the same double with no shorter text that would, strings with every
// character JSON must escape.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/json_output.hpp"
#include "text/number_text.hpp"

namespace {

using namespace protractor;

std::string printf_text(const char *format, int decimals, double value) {
  char text[512];
  std::snprintf(text, sizeof text, format, decimals, value);
  return text;
}

std::vector<double> awkward_values() {
  std::vector<double> values = {0,       -0.0,    1.7521, 0.00005, -0.00005, 0.00015, 1e9 + 0.00005,
                                1e10,    1e11,    -1e11,  1e300,   -1e300,   5e-324,  12345.67895,
                                0.99995, -0.99995};
  std::mt19937_64 random(29);
  std::uniform_real_distribution<double> spread(-1000, 1000);
  for (int i = 0; i < 2000; ++i)
    values.push_back(spread(random));
  return values;
}

TEST(NumberText, PrintedDecimalsAsPrintfWritesThem) {
  for (const double value : awkward_values()) {
    std::string text = "x";
    append_printed(text, value);
    EXPECT_EQ(text, "x" + printf_text("%.*f", 4, value)) << value;
    EXPECT_EQ(printed_width(value), static_cast<int>(text.size()) - 1) << value;
  }
}

TEST(NumberText, ExactDecimalsWithTheirSign) {
  const struct {
    double value;
    int decimals;
    bool plus;
    const char *text;
  } cases[] = {
      {1.7521, 4, false, "1.7521"},   {-0.0001, 4, true, "-0.0001"},
      {0.0499, 4, true, "+0.0499"},   {0, 4, true, "0.0000"},
      {0.00005, 5, false, "0.00005"}, {44.504, 6, false, "44.504000"},
      {25, 0, false, "25"},           {1e20, 4, true, "+100000000000000000000.0000"},
      {-3.5, 1, false, "-3.5"},
  };
  for (const auto &c : cases) {
    std::string text;
    append_exact(text, c.value, c.decimals, c.plus);
    EXPECT_EQ(text, c.text) << c.value;
  }
}

// The shortest of printf's "%g" texts that reads back as the value.
std::string shortest_printf(double value) {
  char text[400];
  for (int digits = 1;; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value)
      return text;
  }
}

TEST(JsonNumbers, ReadBackAsTheSameDoubleAndNoShorter) {
  std::mt19937_64 random(29);
  std::vector<double> values = awkward_values();
  for (int i = 0; i < 5000; ++i) {
    std::uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value))
      values.push_back(value);
  }
  for (const double value : values) {
    std::string text;
    append_json_number(text, value);
    // A JSON number: no "inf", no leading '+', no bare '.'.
    ASSERT_EQ(text.find_first_not_of("-0123456789.e+"), std::string::npos) << text;
    ASSERT_NE(text.front(), '+');
    ASSERT_NE(text.front(), '.');
    const double read = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(std::memcmp(&read, &value, sizeof value), 0) << text;
    // No longer than the fewest digits that read back, in printf's form
    // (minus zero aside, "-0.0" below).
    const std::string shortest = shortest_printf(value);
    if (value != 0) {
      ASSERT_LE(text.size(), shortest.size()) << text << " against " << shortest;
    }
  }
}

TEST(JsonNumbers, WhatJsonHasNoNumberFor) {
  const struct {
    double value;
    const char *text;
  } cases[] = {
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-0.0, "-0.0"},
      {0.0, "0"},
      {30.0, "30"},
      {0.22, "0.22"},
  };
  for (const auto &c : cases) {
    std::string text;
    append_json_number(text, c.value);
    EXPECT_EQ(text, c.text) << c.value;
  }
}

TEST(JsonStrings, EscapesWhatJsonMust) {
  const struct {
    std::string value, text;
  } cases[] = {
      {"30\xC2\xB0"
       "15'20.0\"",
       "\"30\xC2\xB0"
       "15'20.0\\\"\""}, // the degree mark as UTF-8 itself
      {"a\\b", "\"a\\\\b\""},
      {"line\nend\r\t", "\"line\\nend\\r\\t\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {std::string("nul\0here", 8), "\"nul\\u0000here\""},
      {"", "\"\""},
      {"\xE2\x80\xB3", "\"\xE2\x80\xB3\""},
  };
  for (const auto &c : cases) {
    std::string text;
    append_json_string(text, c.value);
    EXPECT_EQ(text, c.text);
  }
}

} // namespace
