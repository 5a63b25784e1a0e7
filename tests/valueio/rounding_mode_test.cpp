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
  // The text gathers printed values and ndp's results, so a single string comparison in the tests
  // covers printing, digit counts and reading.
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
  // The transcript is dropped, as the stored values are what counts here. The second number lies
  // just below halfway between two singles, so a directed mode leaking into either rounding step
  // can change the result.
  capture_with_input("0.1\n1.0000001788139343\n", [&] {
    vin("x", &read, "lf", 0, "");
    vin("x", &single, "f", 0, "");
  });
  char bits[64];
  // Hexadecimal output shows a double's bits exactly, so this line needs no rounding that the mode
  // under test could alter. Widening the single is exact too.
  std::snprintf(bits, sizeof bits, "%a %a\n", read, static_cast<double>(single));
  return seen + bits;
}

TEST(RoundingMode, CallerModeChangesNothingAndIsKept) {
  const std::string nearest = observe();
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    const std::string seen = observe();
    const int after = std::fegetround();
    // The default mode returns before the checks, so that a failing one does not leave a directed
    // mode to later code.
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(seen, nearest) << "mode " << mode;
    EXPECT_EQ(after, mode);
  }
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// x86 keeps a rounding mode for each of its two floating-point units, and
// a program can set them apart: the x87's through its control word, SSE's
// through its control register.
unsigned x87_mode() {
  // The rounding field stays at its place in the word, bits 10 and 11, so the result compares
  // directly with what set_modes was given.
  unsigned short control_word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control_word));
  return control_word & 0x0c00u;
}

unsigned sse_mode() {
  // Here the field is bits 13 and 14, again left unshifted.
  unsigned control = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(control));
  return control & 0x6000u;
}

// Both arguments must already sit at their field's place. The other control bits are read first
// and written back, since they include the exception masks: clearing those would make
// floating-point exceptions trap.
void set_modes(unsigned x87, unsigned sse) {
  unsigned short control_word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control_word));
  control_word = static_cast<unsigned short>((control_word & ~0x0c00u) | x87);
  __asm__ volatile("fldcw %0" : : "m"(control_word));
  unsigned control = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(control));
  control = (control & ~0x6000u) | sse;
  __asm__ volatile("ldmxcsr %0" : : "m"(control));
}

// Tries the 16 pairs of modes, most of them unequal, so that saving and restoring just one unit's
// mode, or copying one to the other, would show.
TEST(RoundingMode, EachUnitKeepsItsOwnMode) {
  const std::string nearest = observe();
  for (const unsigned x87 : {0x0000u, 0x0400u, 0x0800u, 0x0c00u}) {
    for (const unsigned sse : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
      set_modes(x87, sse);
      const std::string seen = observe();
      const unsigned x87_after = x87_mode();
      const unsigned sse_after = sse_mode();
      // Zero in both fields is rounding to nearest, restored after the modes are read and before
      // the checks run.
      set_modes(0, 0);
      EXPECT_EQ(seen, nearest) << std::hex << "x87 " << x87 << ", SSE " << sse;
      EXPECT_EQ(x87_after, x87);
      EXPECT_EQ(sse_after, sse);
    }
  }
}
#endif

} // namespace
