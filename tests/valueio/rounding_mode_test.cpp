// SPDX-License-Identifier: MIT
#include <cfenv>
#include <string>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

#include "capture.hpp"

namespace {

using valueio_test::capture_output;
using valueio_test::capture_with_input;

// Computed once, under the default rounding.
const double kDoubles[] = {0.1,          0.22,      1.0 / 3,       2.0 / 3,           1234567.5,
                           0.0009765625, 12345.678, 6.02214076e23, 999.9999999999999, 5e-324};
const float kSingles[] = {0.1f, 0.22f, 1.0f / 3, 2.0f / 3, 1234567.5f, 12345.678f, 6.02214076e23f};

// Prints and reads a set of values, and reports everything observed.
std::string observe() {
  std::string seen = capture_output([] {
    for (const double &d : kDoubles) {
      for (const char *conv : {"lf\n", "le\n", "lg\n", "%.3lf\n"})
        vpr("x", &d, conv);
      std::printf("%d\n", ndp(&d, "lf"));
    }
    for (const float &f : kSingles) {
      vpr("x", &f, "f\n");
      vpr("x", &f, "e\n");
      std::printf("%d\n", ndp(&f, "f"));
    }
  });
  double read = 0;
  float single = 0;
  capture_with_input("0.1\n1.0000001788139343\n", [&] {
    vin("x", &read, "lf", 0, "");
    vin("x", &single, "f", 0, "");
  });
  char bits[64];
  std::snprintf(bits, sizeof bits, "%a %a\n", read, static_cast<double>(single));
  return seen + bits;
}

TEST(RoundingMode, CallerModeChangesNothingAndIsKept) {
  const std::string nearest = observe();
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    const std::string seen = observe();
    const int after = std::fegetround();
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(seen, nearest) << "mode " << mode;
    EXPECT_EQ(after, mode);
  }
}

} // namespace
