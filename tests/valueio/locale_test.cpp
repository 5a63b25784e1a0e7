// SPDX-License-Identifier: MIT
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

#include "capture.hpp"
#include "value.hpp"

namespace {

using namespace valueio_test;

// A locale whose decimal point is ',' must change neither what is printed
// nor how typed numbers are read.
class CommaLocale : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
      // CI generates the locale, so there its absence is a failure.
      const char *ci = std::getenv("CI");
      if (ci != nullptr && std::strcmp(ci, "true") == 0)
        FAIL() << "locale de_DE.UTF-8 is not installed";
      GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (locale-gen de_DE.UTF-8)";
    }
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, PrintsPointAndCommas) {
  EXPECT_EQ(printed(dbl(1234567.5), "lf"), "x = 1,234,567.5");
  EXPECT_EQ(printed(flt(1234.5f), "%8.2f"), "x =  1,234.50");
  EXPECT_EQ(printed(dbl(12345.678), "le"), "x = 12.345678 E3");
  EXPECT_EQ(printed(dbl(1.0 / 3), "lg"), "x = 0.333333333");
}

TEST_F(CommaLocale, ReadsAPoint) {
  double v = 0;
  const std::string out = capture_with_input("2.5\n", [&] { vin("x", &v, "lf", 0.25, "in"); });
  EXPECT_EQ(out, "x [0.25 in] ? 2.5\n");
  EXPECT_EQ(v, 2.5);
}

} // namespace
