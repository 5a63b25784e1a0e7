// SPDX-License-Identifier: MIT
#include <cfloat>
#include <cmath>
#include <limits>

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

} // namespace
