// SPDX-License-Identifier: MIT
// The fast decimal count and printing against the plain definition (print
// with each count, read back, compare), on values chosen where they could
// part: every magnitude, next to n-decimal numbers, next to the tolerance,
// and on exact binary ties.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

#include "decimals.hpp"
#include "engineering.hpp"
#include "render.hpp"
#include "triples.hpp"

#ifndef VALUEIO_DIFFERENTIAL_VALUES
#define VALUEIO_DIFFERENTIAL_VALUES 1000000
#endif

namespace {

using namespace valueio::detail;

constexpr long kValues = VALUEIO_DIFFERENTIAL_VALUES;

std::string rendered(const void *value, const char *conv, bool fast) {
  char text[VALUEIO_VALUE_TEXT_MAX + 1];
  TextWriter out(text, sizeof text);
  if (!render_value(out, value, conv, fast))
    return "(refused)";
  return text;
}

// Compares both ways for one value; returns false (after reporting) when
// they part.
template <class T> bool agree(T value, bool engineering = false) {
  constexpr bool single = sizeof(T) == 4;
  const double v = value;
  const int fast = decimal_count(v, single, 'f');
  const int plain = plain_decimal_count(v, single, 'f');
  const char *conv = single ? "f" : "lf";
  std::string fast_text = rendered(&value, conv, true);
  std::string plain_text = rendered(&value, conv, false);
  if (engineering) {
    const char *exponent = single ? "e" : "le";
    fast_text += " | " + rendered(&value, exponent, true);
    plain_text += " | " + rendered(&value, exponent, false);
  }
  if (fast == plain && fast_text == plain_text)
    return true;
  ADD_FAILURE() << (single ? "single " : "double ") << std::hexfloat << v << std::defaultfloat
                << " (" << v << "): count " << fast << " against " << plain << ", text \""
                << fast_text << "\" against \"" << plain_text << '"';
  return false;
}

class Differential : public ::testing::Test {
protected:
  std::mt19937_64 random{20261222};
  double uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  }
  long integer(long low, long high) {
    return std::uniform_int_distribution<long>(low, high)(random);
  }
  double sign() { return integer(0, 1) == 0 ? 1.0 : -1.0; }

  // The double nearest to a number with n decimals and up to seven integer
  // digits.
  double decimal_number(int n) {
    const auto digits = static_cast<int>(integer(0, 7));
    const long top = static_cast<long>(std::pow(10.0, n + digits));
    return sign() * static_cast<double>(integer(0, top)) / std::pow(10.0, n);
  }

  template <class T> T nudge(T value, int ulps) {
    const T toward = ulps < 0 ? -INFINITY : INFINITY;
    for (int i = 0; i < std::abs(ulps); ++i)
      value = std::nextafter(value, toward);
    return value;
  }

  // Runs count values of each family through agree; stops early after a
  // handful of failures.
  template <class T> void run_families(long count) {
    int failures = 0;
    long checked = 0;
    // Engineering notation costs the plain way most; every 16th value will do.
    auto check = [&](double v) {
      if (failures < 10 && !agree(static_cast<T>(v), ++checked % 16 == 0))
        ++failures;
    };
    for (long i = 0; i < count; ++i) {
      // Any magnitude from 1e-12 to 1e15.
      check(sign() * std::pow(10.0, uniform(-12, 15)));
      // Within a few ulps of a number with n decimals.
      const int n = static_cast<int>(integer(0, 9));
      const int ulps = static_cast<int>(integer(-3, 3));
      check(nudge(static_cast<T>(decimal_number(n)), ulps));
      // Next to the tolerance: 1e-9 away from such a number, and anywhere
      // within one and a half times that.
      const double edge = decimal_number(n) + sign() * 1e-9;
      check(nudge(static_cast<T>(edge), ulps));
      check(decimal_number(n) + sign() * uniform(0, 1.5e-9));
      // An exact tie at the nth decimal: an odd multiple of 2^-(n+1).
      const double tie = static_cast<double>(integer(0, 1000000)) +
                         static_cast<double>(2 * integer(0, 1L << n) + 1) / std::ldexp(1.0, n + 1);
      check(sign() * tie);
      // An integer of 2^63 or more, at any binary exponent up to the top.
      const auto exponent = static_cast<int>(integer(63, std::numeric_limits<T>::max_exponent - 1));
      check(sign() * std::ldexp(uniform(1, 2), exponent));
    }
  }
};

TEST_F(Differential, Doubles) { run_families<double>(kValues * 6 / 10 / 5); }

TEST_F(Differential, Singles) { run_families<float>(kValues * 4 / 10 / 5); }

TEST_F(Differential, SpecialValues) {
  const double values[] = {0.0,
                           -0.0,
                           5e-324,
                           -2.2250738585072014e-308,
                           0.1,
                           0.22,
                           1.0 / 3,
                           1234567.5,
                           9007199254740991.0,
                           9007199254740993.0,
                           4503599627370495.5,
                           9.2e9 + 0.5,
                           9.3e9 + 0.25,
                           1e18 + 1024,
                           9.2233720368547748e18,
                           1.5e300,
                           INFINITY,
                           -INFINITY,
                           NAN,
                           4194304.000000001,
                           0.0009765625,
                           2.0000000005,
                           999999.9999999995};
  for (const double v : values) {
    agree(v, true);
    agree(static_cast<float>(v), true);
  }
}

// The engineering mantissa's own way to its count and digits, against the
// definition and the printed text, across the range from 1 to 1024 that it
// takes itself and over the edges where it hands the value on.
TEST_F(Differential, MantissaCountAndDigits) {
  int failures = 0;
  auto check = [&](double wide, bool single) {
    const double v = single ? static_cast<float>(wide) : wide;
    FixedDecimals fast;
    const bool found = mantissa_decimals(v, single, fast);
    const int plain = plain_decimal_count(v, single, 'f');
    char expected[400] = "(none)";
    if (plain <= 9)
      std::snprintf(expected, sizeof expected, "%.*f", plain, std::fabs(v));
    char got[64] = "(none)";
    if (found && fast.decimals == 0)
      std::snprintf(got, sizeof got, "%llu", static_cast<unsigned long long>(fast.integer));
    else if (found)
      std::snprintf(got, sizeof got, "%llu.%0*u", static_cast<unsigned long long>(fast.integer),
                    fast.decimals, fast.fraction);
    if (failures < 10 && std::string(got) != expected) {
      ADD_FAILURE() << (single ? "single " : "double ") << std::hexfloat << v << std::defaultfloat
                    << ": \"" << got << "\" against \"" << expected << '"';
      ++failures;
    }
  };
  for (long i = 0; i < kValues / 20; ++i) {
    for (const bool single : {false, true}) {
      check(sign() * uniform(1, 1024), single);
      // Next to a number with n decimals, and next to the tolerance from one.
      const int n = static_cast<int>(integer(0, 9));
      const double scale = std::pow(10.0, n);
      const double decimal =
          static_cast<double>(integer(static_cast<long>(scale), 1024 * static_cast<long>(scale))) /
          scale;
      const int ulps = static_cast<int>(integer(-3, 3));
      check(nudge(decimal, ulps), single);
      check(nudge(decimal + sign() * 1e-9, ulps), single);
    }
  }
  for (int e = -2; e <= 11; ++e)
    for (const int ulps : {-2, -1, 0, 1, 2})
      for (const bool single : {false, true}) {
        check(nudge(std::ldexp(1.0, e), ulps), single);
        check(nudge(1000.0, ulps), single);
        check(nudge(999.9999999995, ulps), single);
      }
}

// The three groups of a value below 10^9 come from one product with a
// rounded factor, whose error grows with the value and with the digits
// below each group: every first group with the others at their edges, and
// random values.
TEST(Groups, ThreeGroupsOfEveryFirstGroupAndRandomValues) {
  int failures = 0;
  auto check = [&](std::uint32_t v) {
    const ThreeGroups g = three_groups(v);
    if ((g.high != v / 1000000 || g.middle != v / 1000 % 1000 || g.low != v % 1000) &&
        ++failures <= 10)
      ADD_FAILURE() << v << ": " << g.high << ' ' << g.middle << ' ' << g.low;
  };
  const std::uint32_t edges[] = {0, 1, 499, 500, 998, 999};
  for (std::uint32_t high = 0; high < 1000; ++high)
    for (const std::uint32_t middle : edges)
      for (const std::uint32_t low : edges)
        check(high * 1000000 + middle * 1000 + low);
  std::mt19937_64 random(20261225);
  for (long i = 0; i < kValues; ++i)
    check(static_cast<std::uint32_t>(random() % 1000000000));
}

// The engineering step scales by a table of powers of ten and finds the
// exponent from the value's bits, where the definition calls pow and log10.
TEST(EngineeringScale, PowersOfTenAreThoseOfPow) {
  for (int k = -308; k <= 308; ++k)
    EXPECT_EQ(power_of_ten(k), std::pow(10.0, k)) << k;
}

TEST(EngineeringScale, ExponentIsThatOfLog10) {
  auto check = [](double a) {
    if (a > 0 && std::isfinite(a)) {
      EXPECT_EQ(decimal_exponent(a), static_cast<int>(std::floor(std::log10(a))))
          << std::hexfloat << a;
    }
  };
  // Around every power of ten, and on both sides of where log10 is asked.
  for (int k = -323; k <= 308; ++k) {
    const double p = std::pow(10.0, k);
    for (const double from : {p, std::nextafter(p, 0.0)})
      for (const long ulps : {0L, 1L, 2L, 7L, (1L << 20) - 1, 1L << 20, (1L << 20) + 1, 1L << 30}) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &from, sizeof bits);
        for (const std::uint64_t b : {bits + ulps, bits - ulps}) {
          double a = 0;
          std::memcpy(&a, &b, sizeof a);
          check(a);
        }
      }
  }
  // At both edges of every binade, where the estimate moves to the next
  // entry of its table.
  for (int b = -1074; b <= 1023; ++b) {
    const double p = std::ldexp(1.0, b);
    for (const double a : {p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY)})
      check(a);
  }
  // And anywhere.
  std::mt19937_64 random(20261222);
  for (long i = 0; i < kValues / 10; ++i) {
    const std::uint64_t bits = random() >> 1;
    double a = 0;
    std::memcpy(&a, &bits, sizeof a);
    check(a);
  }
}

} // namespace
