// SPDX-License-Identifier: MIT
// The integer reader of decimal texts against the C library's strtod,
// which rounds exactly: on texts across the whole double range, next to
// the halves between doubles, and at the ends of the normal range. Where
// it declines, the caller reads the text another way, so what matters is
// that it is never wrong when it answers, and that it answers for nearly
// every text it is given.
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decimal_text.hpp"
#include "scan.hpp"

namespace {

using valueio::detail::DecimalText;
using valueio::detail::nearest_double;
using valueio::detail::split_decimal;

struct Tally {
  long answered = 0;
  long declined = 0;
  int wrong = 0;
};

// Reads text both ways; counts whether the reader answered and was right.
void compare(const std::string &text, Tally &tally) {
  const DecimalText split = split_decimal(text.c_str());
  ASSERT_EQ(split.end, text.c_str() + text.size()) << text;
  double value = 0;
  if (split.is_long || !nearest_double(split.significand, split.exponent, value)) {
    ++tally.declined;
    return;
  }
  ++tally.answered;
  const double want = std::strtod(text.c_str(), nullptr);
  if (std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(want) &&
      ++tally.wrong <= 10)
    ADD_FAILURE() << text << " read " << value << ", strtod " << want;
}

std::string printed(const char *format, int precision, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, precision, v);
  return text;
}

TEST(DecimalText, SplitsTheFormIntoDigitsAndAPowerOfTen) {
  const struct {
    const char *text;
    std::size_t taken;
    std::uint64_t significand;
    long exponent;
    bool is_long;
  } rows[] = {
      {"0", 1, 0, 0, false},
      {"123.456", 7, 123456, -3, false},
      {".5", 2, 5, -1, false},
      {"5.", 2, 5, 0, false},
      {"007.250", 7, 7250, -3, false},
      {"1e5", 3, 1, 5, false},
      {"1.5E-3x", 6, 15, -4, false},
      {"2e+", 1, 2, 0, false},
      {"2e-x", 1, 2, 0, false},
      {"3.e2", 4, 3, 2, false},
      {"1,5", 1, 1, 0, false},
      // Characters next to the digits, inside eight that might be read
      // at once.
      {"1234567:89", 7, 1234567, 0, false},
      {"12345678/9", 8, 12345678, 0, false},
      {"0.12345678901234567x", 19, 12345678901234567, -17, false},
      {"123456789012345.6789", 20, 1234567890123456789, -4, false},
      {"0.0000000000000000000001", 24, 1, -22, false},
      {"9999999999999999999", 19, 9999999999999999999u, 0, false},
      {"1234567890.123456789", 20, 1234567890123456789u, -9, false},
      {"12345678901234567890", 20, 0, 0, true},
      {"1e99999999999999", 16, 1, 100000000, false},
      {"1e-99999999999999", 17, 1, -100000000, false},
  };
  for (const auto &row : rows) {
    const DecimalText split = split_decimal(row.text);
    EXPECT_EQ(static_cast<std::size_t>(split.end - row.text), row.taken) << row.text;
    EXPECT_EQ(split.is_long, row.is_long) << row.text;
    if (!row.is_long) {
      EXPECT_EQ(split.significand, row.significand) << row.text;
      EXPECT_EQ(split.exponent, row.exponent) << row.text;
    }
  }
}

TEST(DecimalText, RandomTextsAcrossTheRangeReadAsStrtodReadsThem) {
  std::mt19937_64 random(31);
  Tally tally;
  for (int i = 0; i < 200000; ++i) {
    const double v = std::bit_cast<double>(random() >> 1);
    if (!std::isfinite(v))
      continue;
    // The round-trip text, shorter ones, and up to 19 digits.
    compare(printed("%.*g", 17, v), tally);
    compare(printed("%.*e", static_cast<int>(random() % 19), v), tally);
  }
  for (int i = 0; i < 200000; ++i) {
    const double v = static_cast<double>(random() % 1000000000) / 1000;
    compare(printed("%.*f", static_cast<int>(random() % 7), v), tally);
  }
  EXPECT_EQ(tally.wrong, 0);
  // Declined: the subnormals and beyond the range, about one text in 2000,
  // and the undecided, rarer still.
  EXPECT_LT(tally.declined, tally.answered / 500);
}

TEST(DecimalText, HalvesBetweenDoublesAndTheirNeighbours) {
  Tally tally;
  std::mt19937_64 random(7);
  // Exact halves: (2k + 1) 2^e with 54 significant bits, whole or with up
  // to three binary places, which take 19 decimal digits at most; the ties
  // go to even. A long double holds them exactly. One more or less in the
  // last digit leaves the tie.
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t odd =
        (std::uint64_t{1} << 53) | (random() & ((std::uint64_t{1} << 53) - 1)) | 1;
    const int e = static_cast<int>(random() % 13) - 3;
    const long double half = std::ldexp(static_cast<long double>(odd), e);
    const int places = e < 0 ? -e : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*Lf", places, half);
    const std::string exact = text;
    compare(exact, tally);
    for (const char last : {'1', '9'}) {
      std::string nudged = exact;
      nudged.back() = nudged.back() == last ? '5' : last;
      compare(nudged, tally);
    }
  }
  // Halves anywhere in the range, rounded to 19 digits: next to the tie,
  // on either side.
  for (int i = 0; i < 20000; ++i) {
    const double v = std::bit_cast<double>((random() >> 12) |
                                           (std::uint64_t{1023 + random() % 1600 - 800} << 52));
    const long double half = (static_cast<long double>(v) + std::nextafter(v, 2 * v)) / 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.18Le", half);
    compare(text, tally);
  }
  EXPECT_EQ(tally.wrong, 0);
  EXPECT_GT(tally.answered, 70000);
}

TEST(DecimalText, EndsOfTheNormalRange) {
  Tally tally;
  const char *texts[] = {
      "2.2250738585072014e-308",
      "2.2250738585072011e-308",
      "2.225073858507201e-308",
      "2.2250738585072009e-308",
      "1.7976931348623157e308",
      "1.7976931348623158e308",
      "1.797693134862315e308",
      "1e308",
      "1e-307",
      "9.999999999999999e307",
      "4.9e-324",
      "1e-320",
      "1.8e308",
      "1e309",
      "1e-400",
  };
  for (const char *text : texts)
    compare(text, tally);
  EXPECT_EQ(tally.wrong, 0);
  // Subnormal and infinite results are left to the caller.
  for (const char *text : {"4.9e-324", "1e-320", "1.8e308", "1e309", "1e-400"}) {
    const DecimalText split = split_decimal(text);
    double value = 0;
    EXPECT_FALSE(nearest_double(split.significand, split.exponent, value)) << text;
  }
}

// The longer computation, from_chars, rounds in floating point on its
// short path, which a directed rounding would turn; its guard keeps it to
// nearest. Texts with up to 15 digits and small exponents take that path.
TEST(DecimalText, TheLongerComputationRoundsToNearestUnderEveryRounding) {
  std::mt19937_64 random(11);
  std::vector<std::string> texts;
  std::vector<double> nearest;
  for (int i = 0; i < 4000; ++i) {
    const double v = static_cast<double>(random() % 1000000000000) * 1e-6;
    texts.push_back(printed("%.*g", 1 + static_cast<int>(random() % 15), v));
    nearest.push_back(std::strtod(texts.back().c_str(), nullptr));
  }
  int differences = 0;
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::vector<double> read;
    std::fesetround(mode);
    for (const std::string &t : texts)
      read.push_back(valueio::detail::decimal_magnitude(t.c_str(), t.c_str() + t.size()));
    std::fesetround(FE_TONEAREST);
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (std::bit_cast<std::uint64_t>(read[i]) != std::bit_cast<std::uint64_t>(nearest[i]) &&
          ++differences <= 10)
        ADD_FAILURE() << texts[i] << " under rounding mode " << mode;
  }
  EXPECT_EQ(differences, 0);
}

} // namespace
