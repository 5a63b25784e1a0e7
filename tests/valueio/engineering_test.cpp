// SPDX-License-Identifier: MIT
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "value.hpp"

namespace {

using namespace valueio_test;

struct EngineeringCase {
  Value value;
  const char *conv;
  const char *expected; // as printed with an empty label
};

TEST(Engineering, MantissaFromOneToBelowAThousand) {
  const EngineeringCase cases[] = {
      {dbl(12345.678), "le", "12.345678 E3"},
      {flt(12345.678f), "e", "12.345677 E3"},
      {dbl(0.000123), "le", "123 E-6"},
      {dbl(-4.5e-7), "lE", "-450 E-9"},
      {dbl(1000000), "le", "1 E6"},
      {flt(1000000), "e", "1 E6"},
      {dbl(1), "le", "1 E0"},
      {dbl(42), "le", "42 E0"},
      {dbl(-0.0015), "le", "-1.5 E-3"},
      {flt(0.1f), "e", "100 E-3"},
      {dbl(1e-5), "lg", "10 E-6"},
      {dbl(1.0 / 3), "le", "333.333333333 E-3"},
      {dbl(6.02214076e23), "le", "602.214076 E21"},
      {dbl(1e-300), "le", "1 E-300"},
      {dbl(-725000), "le\n", "-725 E3\n"},
      {dbl(42), "lf deg", "42 E0 deg"},
      {dbl(42), "lf in", "42 in"},
      {dbl(999.9999999999999), "le", "1,000 E0"},
      {dbl(1.5e-9), "lE", "1.5 E-9"},
      {dbl(1.5e6), "le", "1.5 E6"},
      {dbl(100e3), "lG", "100 E3"},
      {dbl(1234567.0), "lf deg", "1.234567 E6 deg"},
      {dbl(1234567890.0), "lg", "1.23456789 E9"},
  };
  for (const EngineeringCase &c : cases)
    EXPECT_EQ(printed(c.value, c.conv, ""), c.expected) << c.value.real;
}

TEST(Engineering, ValuesWithoutAnExponent) {
  const float single_min = std::numeric_limits<float>::denorm_min();
  const EngineeringCase cases[] = {
      {dbl(0.0), "le", "0 E0"},
      {dbl(-0.0), "le", "0 E0"},
      {flt(-0.0f), "E", "0 E0"},
      {dbl(0.0), "lf deg", "0 E0 deg"},
      {dbl(-0.0), "le\n", "0 E0\n"},
      // Below 1e-308 the scaling factor would leave the double range.
      {dbl(5e-324), "le", "4.940656458 E-324"},
      {dbl(2.5e-320), "le", "24.99972168 E-321"}, // 2.4999721679567075e-320,
      {dbl(-1e-310), "le", "-100 E-312"},
      {dbl(DBL_MIN), "le", "22.250738585 E-309"},
      {flt(single_min), "e", "1.4012985 E-45"},
      {dbl(DBL_MAX), "le", "179.769313486 E306"},
  };
  for (const EngineeringCase &c : cases)
    EXPECT_EQ(printed(c.value, c.conv, ""), c.expected) << c.value.real;
}

TEST(Engineering, FormatWithPercentKeepsItsSurroundingText) {
  EXPECT_EQ(printed(dbl(12345.678), "%.2le m"), "x = 12.345678 E3 m");
  EXPECT_EQ(printed(dbl(12345678.0), "[%le]\n"), "x = [12.345678 E6]\n");
  EXPECT_EQ(printed(flt(1234.5f), "%8.1f deg"), "x = 1.2345 E3 deg");
}

// The engineering text of a value, through the formatting entry point
// (the same printer as vpr, without an output stream per value).
template <class T> std::string engineering(T value) {
  char text[VALUEIO_VALUE_TEXT_MAX + 1];
  const int length = valueio_format(text, sizeof text, "", &value, sizeof(T) == 4 ? "e" : "le");
  return length < 0 ? "(refused)" : std::string(text, static_cast<std::size_t>(length));
}

std::string exponent_text(int e) { return " E" + std::to_string(e); }

// Every exponent the walk can leave has its text: 12.5 times each
// power of ten whose exponent is a multiple of three.
TEST(Engineering, EveryExponentText) {
  for (int e = -306; e <= 306; e += 3) {
    const std::string decimal = "12.5e" + std::to_string(e);
    EXPECT_EQ(engineering(std::strtod(decimal.c_str(), nullptr)), "12.5" + exponent_text(e));
  }
}

// An engineering text read as a number: mantissa (commas dropped) and
// exponent; false when the text is not of that form.
bool read_engineering(const std::string &text, long double &mantissa, int &exponent) {
  const std::size_t mark = text.find(" E");
  if (mark == std::string::npos)
    return false;
  std::string digits;
  for (const char c : text.substr(0, mark))
    if (c != ',')
      digits += c;
  char *end = nullptr;
  mantissa = std::strtold(digits.c_str(), &end);
  if (digits.empty() || *end != '\0')
    return false;
  exponent = static_cast<int>(std::strtol(text.c_str() + mark + 2, &end, 10));
  return *end == '\0';
}

// Values of every binary exponent, subnormals included, and those just
// inside and outside the band around each power of ten where the exponent
// is asked of log10.
template <class T, class Bits> std::vector<T> every_magnitude() {
  constexpr int kMantissaBits = std::numeric_limits<T>::digits - 1;
  constexpr Bits kBiasedMax = (Bits{1} << (sizeof(T) * 8 - 1 - kMantissaBits)) - 1;
  const Bits mantissa_mask = (Bits{1} << kMantissaBits) - 1;
  const Bits patterns[] = {0, 1, mantissa_mask, mantissa_mask / 3, mantissa_mask / 7 * 5};
  std::vector<T> values;
  auto add = [&values](Bits bits) {
    T v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v) && v != 0) {
      values.push_back(v);
      values.push_back(-v);
    }
  };
  for (Bits biased = 0; biased < kBiasedMax; ++biased)
    for (const Bits pattern : patterns)
      add(static_cast<Bits>(biased << kMantissaBits | pattern));
  const Bits band = sizeof(T) == 8 ? Bits{1} << 20 : Bits{1} << 10;
  for (int k = std::numeric_limits<T>::min_exponent10 - 1;
       k <= std::numeric_limits<T>::max_exponent10; ++k) {
    const std::string decimal = "1e" + std::to_string(k);
    const T p = static_cast<T>(std::strtold(decimal.c_str(), nullptr));
    Bits bits;
    std::memcpy(&bits, &p, sizeof bits);
    for (const Bits offset : {band - 1, band, band + 1}) {
      add(static_cast<Bits>(bits + offset));
      add(static_cast<Bits>(bits - offset));
    }
  }
  return values;
}

// Whatever the magnitude, the text reads back as the value: a mantissa of
// its sign from 1 to 1,000 (999.99... rounds up), within the decimal
// count's tolerance of value / 10^exponent, and an exponent that is a
// multiple of three. A single's mantissa is rounded to single precision at
// every step of the scaling, so it is held to a few of its ulps instead.
template <class T, class Bits> void check_every_magnitude() {
  constexpr bool single = sizeof(T) == 4;
  int failures = 0;
  for (const T v : every_magnitude<T, Bits>()) {
    const std::string text = engineering(v);
    long double mantissa = 0;
    int exponent = 0;
    const bool read = read_engineering(text, mantissa, exponent);
    const long double exact = static_cast<long double>(v) * std::pow(10.0L, -exponent);
    const long double error = std::fabs(mantissa - exact);
    const bool holds = read && exponent % 3 == 0 && std::signbit(mantissa) == std::signbit(v) &&
                       std::fabs(mantissa) >= 1 && std::fabs(mantissa) <= 1000 &&
                       (single ? error <= 1e-6L * std::fabs(exact) : error <= 1.001e-9L);
    if (!holds && ++failures <= 10)
      ADD_FAILURE() << std::hexfloat << v << std::defaultfloat << " (" << v << ") printed \""
                    << text << '"';
  }
}

TEST(Engineering, EveryMagnitudeReadsBackDouble) { check_every_magnitude<double, std::uint64_t>(); }

TEST(Engineering, EveryMagnitudeReadsBackSingle) { check_every_magnitude<float, std::uint32_t>(); }

// The scaling as defined, with the math library: e = floor(log10(a)),
// m = a * pow(10, -e) stored into T, then m * 10 (stored into T) with e
// lowered until e is a multiple of three and m at least 1. Only where
// 10^-e is a double, from 1e-300 up.
template <class T> struct Reference {
  T mantissa;
  int exponent;
};

template <class T> Reference<T> reference_scale(T v) {
  const T a = v >= 0 ? v : -v;
  int e = static_cast<int>(std::floor(std::log10(static_cast<double>(a))));
  T m = static_cast<T>(static_cast<double>(a) * std::pow(10.0, -e));
  while (e % 3 != 0 || m < 1) {
    m = static_cast<T>(m * 10);
    --e;
  }
  return {static_cast<T>(m * (v > 0 ? 1 : -1)), e};
}

// Next to every power of ten (where the product may round below 1 and the
// walk go on) and at every binary exponent, the text has the definition's
// exponent and a mantissa that reads back as the definition's: within the
// tolerance for a double, the same single for a single.
template <class T, class Bits> void check_against_definition() {
  constexpr bool single = sizeof(T) == 4;
  std::vector<T> values = every_magnitude<T, Bits>();
  for (int k = -300; k <= std::numeric_limits<T>::max_exponent10; ++k) {
    const std::string decimal = "1e" + std::to_string(k);
    const T p = static_cast<T>(std::strtold(decimal.c_str(), nullptr));
    if (p == 0)
      continue;
    for (T q : {p, -p}) {
      for (int i = 0; i < 3; ++i)
        q = std::nextafter(q, static_cast<T>(0));
      for (int i = 0; i < 7; ++i, q = std::nextafter(q, q * 2))
        values.push_back(q);
    }
  }
  int failures = 0;
  for (const T v : values) {
    if (v == 0 || std::fabs(v) < static_cast<T>(1e-300))
      continue;
    const Reference<T> expected = reference_scale(v);
    const std::string text = engineering(v);
    long double mantissa = 0;
    int exponent = 0;
    bool holds = read_engineering(text, mantissa, exponent) && exponent == expected.exponent;
    const auto back = static_cast<double>(mantissa);
    holds = holds && (single ? static_cast<float>(back) == expected.mantissa
                             : std::fabs(back - static_cast<double>(expected.mantissa)) < 1e-9);
    if (!holds && ++failures <= 10)
      ADD_FAILURE() << std::hexfloat << v << std::defaultfloat << " (" << v << ") printed \""
                    << text << "\", defined " << expected.mantissa
                    << exponent_text(expected.exponent);
  }
}

TEST(Engineering, AsDefinedDouble) { check_against_definition<double, std::uint64_t>(); }

TEST(Engineering, AsDefinedSingle) { check_against_definition<float, std::uint32_t>(); }

// The caller's rounding mode changes no text and is back after the call.
TEST(Engineering, RoundingModeOfTheCaller) {
  const std::vector<double> doubles = every_magnitude<double, std::uint64_t>();
  const std::vector<float> singles = every_magnitude<float, std::uint32_t>();
  std::vector<std::string> nearest;
  for (const double v : doubles)
    nearest.push_back(engineering(v));
  for (const float v : singles)
    nearest.push_back(engineering(v));
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    std::size_t i = 0;
    int differ = 0;
    for (const double v : doubles)
      differ += engineering(v) != nearest[i++];
    for (const float v : singles)
      differ += engineering(v) != nearest[i++];
    const int after = std::fegetround();
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(differ, 0) << "mode " << mode;
    EXPECT_EQ(after, mode);
  }
}

} // namespace
