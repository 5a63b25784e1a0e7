// SPDX-License-Identifier: MIT
// Exact numbers against integer arithmetic on the same decimals scaled to
// a common unit, and where doubles cannot hold them.
#include <compare>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "model/exact_number.hpp"

namespace {

using protractor::ExactNumber;
__extension__ typedef __int128 int128;

constexpr int kMostDecimals = 6;

// "-1234.567" for -1234567 with 3 decimals.
std::string decimal_text(std::int64_t count, int decimals) {
  const std::int64_t magnitude = count < 0 ? -count : count;
  std::int64_t unit = 1;
  for (int i = 0; i < decimals; ++i)
    unit *= 10;
  char text[64];
  std::snprintf(text, sizeof text, "%s%lld.%0*lld", count < 0 ? "-" : "",
                static_cast<long long>(magnitude / unit), decimals,
                static_cast<long long>(magnitude % unit));
  return text;
}

struct Scaled {
  ExactNumber exact;
  int128 millionths; // the same value in units of 10^-6
};

Scaled random_decimal(std::mt19937_64 &random, std::int64_t spread) {
  std::uniform_int_distribution<std::int64_t> count(-spread, spread);
  std::uniform_int_distribution<int> decimals(0, kMostDecimals);
  const std::int64_t c = count(random);
  const int d = decimals(random);
  int128 millionths = c;
  for (int i = d; i < kMostDecimals; ++i)
    millionths *= 10;
  const std::string text = d == 0 ? std::to_string(c) : decimal_text(c, d);
  return {*ExactNumber::decimal(text), millionths};
}

TEST(ExactNumber, AgreesWithScaledIntegers) {
  std::mt19937_64 random(34);
  for (int trial = 0; trial < 20000; ++trial) {
    const std::int64_t spread = trial % 2 == 0 ? 1000 : 1000000000000;
    const Scaled a = random_decimal(random, spread), b = random_decimal(random, spread);
    const Scaled c = random_decimal(random, spread);
    ASSERT_EQ(a.exact <=> b.exact, a.millionths <=> b.millionths) << trial;
    ASSERT_EQ((a.exact + b.exact) <=> c.exact, a.millionths + b.millionths <=> c.millionths);
    ASSERT_EQ((a.exact * b.exact) <=> c.exact,
              a.millionths * b.millionths <=> c.millionths * 1000000);
    ASSERT_EQ((a.exact - b.exact) <=> c.exact, a.millionths - b.millionths <=> c.millionths);
    if (c.millionths == 0 || a.millionths == b.millionths)
      continue;
    // The steps of |c| from the lower of a and b to the higher.
    const Scaled &low = a.millionths < b.millionths ? a : b;
    const Scaled &high = a.millionths < b.millionths ? b : a;
    const int128 step = c.millionths < 0 ? -c.millionths : c.millionths;
    const ExactNumber exact_step = c.millionths < 0 ? ExactNumber() - c.exact : c.exact;
    const int128 quotient = (high.millionths - low.millionths) / step;
    constexpr std::uint32_t kLimit = 100000;
    const ExactNumber::WholePart part = ((high.exact - low.exact) / exact_step).whole_part(kLimit);
    ASSERT_EQ(part.value, quotient > kLimit ? kLimit + 1 : static_cast<std::uint32_t>(quotient));
    if (quotient <= kLimit) {
      ASSERT_EQ(part.exact, quotient * step == high.millionths - low.millionths);
    }
  }
}

TEST(ExactNumber, HoldsWhatDoublesRound) {
  const auto decimal = [](const char *text) { return *ExactNumber::decimal(text); };
  EXPECT_EQ(decimal("0.1") * ExactNumber::whole(3), decimal("0.3"));
  EXPECT_NE(ExactNumber::of(0.1) * ExactNumber::whole(3), decimal("0.3"));
  EXPECT_EQ(ExactNumber::of(0.375), decimal("3.75e-1"));
  EXPECT_EQ(ExactNumber::of(-1e22), decimal("-1E22")); // 10^22 is a double
  EXPECT_EQ(ExactNumber::of(-0.0), ExactNumber());
  EXPECT_EQ(decimal("-0.000"), ExactNumber());
  EXPECT_FALSE(decimal("-0.000").negative());
  // Beyond the doubles' range and precision, still ordered.
  EXPECT_GT(decimal("1e-400"), ExactNumber());
  EXPECT_LT(decimal("1e-400"), ExactNumber::of(4.9406564584124654e-324));
  EXPECT_GT(decimal("1.0000000000000000000000000000001"), decimal("1"));
  EXPECT_EQ(decimal("12.5") / decimal("0.5"), ExactNumber::whole(25));
  EXPECT_EQ(decimal(".5"), decimal("5.") / ExactNumber::whole(10));
}

TEST(ExactNumber, ReadsOnlyPlainDecimalsWithinTheLimit) {
  for (const char *text : {"", ".", "-", "+.", "1e", "e5", "1.2.3", "--1", "1,000", "3/16", "1 ",
                           " 1", "0x10", "inf", "1e+", "1ee5"})
    EXPECT_FALSE(ExactNumber::decimal(text)) << text;
  const std::string longest = "1" + std::string(protractor::kMaxExactDigits - 1, '0');
  EXPECT_TRUE(ExactNumber::decimal(longest));
  EXPECT_FALSE(ExactNumber::decimal(longest + "0"));
  EXPECT_TRUE(ExactNumber::decimal("1e999"));
  EXPECT_FALSE(ExactNumber::decimal("1e1000"));
  EXPECT_FALSE(ExactNumber::decimal("1e-1000"));
  EXPECT_FALSE(ExactNumber::decimal("1e99999999999999999999"));
}

} // namespace
