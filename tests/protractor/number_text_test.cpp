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

// printf's text, but without the sign of a text that shows only zeros.
std::string unsigned_zero(std::string text) {
  if (text.front() == '-' && text.find_first_of("123456789") == std::string::npos)
    text.erase(0, 1);
  return text;
}

TEST(NumberText, PrintedDecimalsAsPrintfWritesThemButNoNegativeZero) {
  for (const double value : awkward_values()) {
    std::string text = "x";
    append_printed(text, value);
    EXPECT_EQ(text, "x" + unsigned_zero(printf_text("%.*f", 4, value))) << value;
    EXPECT_EQ(printed_width(value), static_cast<int>(text.size()) - 1) << value;
    for (const int decimals : {0, 1, 2, 4, 8})
      EXPECT_EQ(fixed_text(value, decimals).c_str(),
                unsigned_zero(printf_text("%.*f", decimals, value)))
          << value << " to " << decimals;
  }
}

TEST(NumberText, NoNegativeZero) {
  const struct {
    double value;
    int decimals;
    const char *text;
  } cases[] = {
      {-0.0, 4, "0.0000"},
      {-0.00004, 4, "0.0000"},
      {-0.00006, 4, "-0.0001"},
      {-0.04, 1, "0.0"},
      {-0.06, 1, "-0.1"},
      {-0.4, 0, "0"},
      {-1e-300, 8, "0.00000000"},
      {-5e-324, 2, "0.00"},
      {-1.0, 0, "-1"},
      {-HUGE_VAL, 4, "-inf"},
      {-1e20, 1, "-100000000000000000000.0"},
  };
  for (const auto &c : cases) {
    const FixedText t = fixed_text(c.value, c.decimals);
    EXPECT_STREQ(t.c_str(), c.text) << c.value;
    EXPECT_EQ(t.size, static_cast<int>(std::strlen(c.text)));
    char room[FixedText::kRoom];
    EXPECT_EQ(std::string(room, write_fixed(room, room + sizeof room, c.value, c.decimals)),
              c.text);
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
      {-0.0, 4, true, "0.0000"},      {-0.00001, 4, false, "0.0000"},
      {0.00001, 4, true, "0.0000"},   {-1e20, 2, false, "-100000000000000000000.00"},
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

TEST(NumberText, DecimalCommaSaidNeverReadSilently) {
  const struct {
    const char *line;
    const char *message; // null: nothing said
  } cases[] = {
      {"12,7", "12,7 read as 12; write 12.7"},
      {"  -12,75 mm\r", "-12,75 mm read as -12; write -12.75 mm"},
      {"0,700", "0,700 read as 0; write 0.700"},             // no group after a 0
      {"12,7000", "12,7000 read as 12; write 12.7000"},      // a group is three digits
      {"1234,567", "1234,567 read as 1234; write 1234.567"}, // a group follows 1 to 3
      {"1,234,5", "1,234,5 read as 1,234; write 1,234.5"},
      {"30,5\xC2\xB0", "30,5\xC2\xB0 read as 30; write 30.5\xC2\xB0"},
      {"2.5,1", "2.5,1 read as 2.5"}, // no advice where the number has its point
      {"1-1/2,5", "1-1/2,5 read as 1-1/2"},
      {"1e3,5", "1e3,5 read as 1e3"},
      // Grouped as the program prints, or no number, or no digit after it.
      {"12,700", nullptr},
      {"1,234,567.5", nullptr},
      {"12.7", nullptr},
      {",5", nullptr},
      {"12, 7", nullptr},
      {"12,", nullptr},
      {"abc,5", nullptr},
      {"", nullptr},
  };
  for (const auto &c : cases) {
    std::string message = "untouched";
    EXPECT_EQ(decimal_comma(c.line, message), c.message != nullptr) << c.line;
    EXPECT_EQ(message, c.message != nullptr ? c.message : "untouched") << c.line;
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
    // The same double, but for minus zero, which is written as 0 (below).
    const double read = std::strtod(text.c_str(), nullptr);
    const double same = value == 0 ? 0.0 : value;
    ASSERT_EQ(std::memcmp(&read, &same, sizeof value), 0) << text;
    // No longer than the fewest digits that read back, in printf's form.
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
      {-0.0, "0"}, // as every output writes a zero: no sign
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
