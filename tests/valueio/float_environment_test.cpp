// SPDX-License-Identifier: MIT
// The caller's floating-point environment changes nothing that the library
// prints or reads, and the library leaves it as it found it.
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

#include "capture.hpp"

namespace {

using valueio_test::capture_output;
using valueio_test::capture_with_input;

// Computed once, in the default environment: huge, subnormal and ordinary
// values, and the powers of ten and values near them that the scaling
// takes its factors from.
const double kDoubles[] = {0.1,
                           0.22,
                           1.0 / 3,
                           2.0 / 3,
                           1234567.5,
                           0.0009765625,
                           12345.678,
                           6.02214076e23,
                           999.9999999999999,
                           1e-300,
                           -3.929179284e-303,
                           DBL_MAX,
                           std::bit_cast<double>(std::uint64_t{0x7FE1CCF385EBC89E}),
                           -1e308,
                           DBL_MIN,
                           std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}),
                           -1e-310,
                           1e-320,
                           5e-324};
const float kSingles[] = {0.1f,    0.22f,   1.0f / 3, 2.0f / 3, 1234567.5f,
                          FLT_MAX, FLT_MIN, 1e-40f,   -1e-45f,  6.02214076e23f};
// Typed: doubles, among them a fraction whose denominator is beyond the
// exact doubles (1 / (2^53 + 1)), then singles.
const char *const kTyped = "0.1\n1e-310\n4.9e-324\n-2.2250738585072014e-308\n"
                           "1/9007199254740993\n1e-40\n1.0000001788139343\n";

// The bits of a value, as they are: no conversion, which the environment
// under test would change.
template <class T> std::string bits_of(T v) {
  using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  char text[24];
  std::snprintf(text, sizeof text, "%0*" PRIx64 "\n", static_cast<int>(2 * sizeof(T)),
                static_cast<std::uint64_t>(std::bit_cast<Bits>(v)));
  return text;
}

// Prints and reads a set of values, and reports everything observed.
std::string observe() {
  std::string seen = capture_output([] {
    for (const double &d : kDoubles) {
      for (const char *conv : {"lf\n", "le\n", "lE\n", "lg\n", "%.3lf\n", "%.3le\n"})
        vpr("x", &d, conv);
      std::printf("%d %d\n", ndp(&d, "lf"), ndp(&d, "le"));
    }
    for (const float &f : kSingles) {
      for (const char *conv : {"f\n", "e\n", "g\n"})
        vpr("x", &f, conv);
      std::printf("%d\n", ndp(&f, "f"));
    }
  });
  double read[5] = {};
  float single[2] = {};
  seen += capture_with_input(kTyped, [&] {
    for (double &d : read)
      vin("x", &d, "lf", 0, "");
    for (float &f : single)
      vin("x", &f, "f", 0, "");
  });
  for (const double d : read)
    seen += bits_of(d);
  for (const float f : single)
    seen += bits_of(f);
  double scanned = 0;
  valueio_scan_number("2.4703282292062328e-324", &scanned); // rounds up to the least
  seen += bits_of(scanned);
  return seen;
}

TEST(FloatEnvironment, CallerRoundingChangesNothingAndIsKept) {
  const std::string nearest = observe();
  // The typed fraction, 1 / (2^53 + 1), lies just below 2^-53, nearer
  // 2^-53 - 2^-106 than 2^-53 itself.
  EXPECT_NE(nearest.find(bits_of(0x1p-53 - 0x1p-106)), std::string::npos);
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    const std::string seen = observe();
    const int after = std::fegetround();
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(seen, nearest) << "mode " << mode;
    EXPECT_EQ(after, mode);
  }
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// x86 has two floating-point units with control bits of their own: the
// x87's rounding and precision in its control word, and SSE's rounding,
// flush-to-zero and denormals-are-zero in its control register.
constexpr unsigned kDenormalsAreZero = 0x0040;
constexpr unsigned kFlushToZero = 0x8000;
constexpr unsigned kSseExceptionFlags = 0x003f; // raised by the work itself

unsigned short x87_control() {
  unsigned short control_word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control_word));
  return control_word;
}

unsigned sse_control() {
  unsigned control = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(control));
  return control & ~kSseExceptionFlags;
}

void set_controls(unsigned short x87, unsigned sse) {
  __asm__ volatile("fldcw %0" : : "m"(x87));
  unsigned control = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(control));
  control = (control & kSseExceptionFlags) | sse;
  __asm__ volatile("ldmxcsr %0" : : "m"(control));
}

TEST(FloatEnvironment, EveryControlCombinationChangesNothingAndIsKept) {
  const unsigned short x87_default = x87_control();
  const unsigned sse_default = sse_control();
  const std::string expected = observe();
  const unsigned short x87_cleared = x87_default & ~0x0f00u;
  const unsigned sse_cleared = sse_default & ~(0x6000u | kFlushToZero | kDenormalsAreZero);
  for (const unsigned x87_rounding : {0x0000u, 0x0400u, 0x0800u, 0x0c00u}) {
    // Single, double and extended precision.
    for (const unsigned precision : {0x0000u, 0x0200u, 0x0300u}) {
      for (const unsigned sse_rounding : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
        for (const unsigned zeros :
             {0u, kFlushToZero, kDenormalsAreZero, kFlushToZero | kDenormalsAreZero}) {
          const auto x87 = static_cast<unsigned short>(x87_cleared | x87_rounding | precision);
          const unsigned sse = sse_cleared | sse_rounding | zeros;
          set_controls(x87, sse);
          const std::string seen = observe();
          const unsigned short x87_after = x87_control();
          const unsigned sse_after = sse_control();
          set_controls(x87_default, sse_default);
          EXPECT_EQ(seen, expected) << std::hex << "x87 " << x87 << ", SSE " << sse;
          EXPECT_EQ(x87_after, x87);
          EXPECT_EQ(sse_after, sse);
        }
      }
    }
  }
}
// Texts whose value, rounded to nearest, a directed rounding or a flush
// of subnormals would change: random doubles in full, short decimals,
// texts a hair off the midpoint between two doubles, and subnormals.
std::vector<std::string> texts_to_read() {
  std::mt19937_64 random(22);
  std::vector<std::string> texts;
  char text[64];
  for (int i = 0; i < 4000; ++i) {
    const auto bits = random();
    const double v = std::bit_cast<double>((bits & ~(std::uint64_t{0x7ff} << 52)) |
                                           (std::uint64_t{1023 + random() % 80 - 40} << 52));
    std::snprintf(text, sizeof text, "%.17g", v);
    texts.emplace_back(text);
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 7),
                  static_cast<double>(random() % 1000000) / 997);
    texts.emplace_back(text);
    // Halfway between v and the next double, to 20 digits, nudged.
    std::snprintf(text, sizeof text, "%.20e", v + (std::nextafter(v, 2 * v) - v) / 2);
    texts.emplace_back(text);
    std::snprintf(text, sizeof text, "%.5g", std::bit_cast<double>(random() >> 12));
    texts.emplace_back(text);
  }
  return texts;
}

// Reading is rounded to nearest in every environment: decimals, fractions
// and single precision, through both calls that read.
TEST(FloatEnvironment, ReadingRoundsToNearestInEveryEnvironment) {
  std::vector<std::string> texts = texts_to_read();
  std::vector<double> nearest;
  for (const std::string &t : texts)
    nearest.push_back(std::strtod(t.c_str(), nullptr));
  // Fractions, worked out here as whole + numerator / denominator, the
  // parts as doubles, where they are exact doubles; over a power of ten
  // as the decimal they are; and 1 / (2^53 + 1), which lies just below
  // 2^-53, nearer 2^-53 - 2^-106 than 2^-53 itself. Quotients that
  // round, and (too long for a line) below the normal range.
  const std::string e308 = "1" + std::string(308, '0');
  const struct {
    std::string text;
    double value;
  } fractions[] = {{"1/3", 1.0 / 3},
                   {"2-5/7", 19.0 / 7},
                   {"10 1/9", 91.0 / 9},
                   {"1/" + e308.substr(0, 31), std::strtod("1e-30", nullptr)},
                   {"1/" + e308, std::strtod("1e-308", nullptr)},
                   {"2/" + e308, std::strtod("2e-308", nullptr)},
                   {"7/" + e308.substr(0, 301), std::strtod("7e-300", nullptr)},
                   {"1/9007199254740993", 0x1p-53 - 0x1p-106}};
  for (const auto &f : fractions) {
    texts.push_back(f.text);
    nearest.push_back(f.value);
  }
  const unsigned short x87_default = x87_control();
  const unsigned sse_default = sse_control();
  const unsigned sse_cleared = sse_default & ~(0x6000u | kFlushToZero | kDenormalsAreZero);
  int differences = 0;
  for (const unsigned x87_rounding : {0x0000u, 0x0c00u}) {
    for (const unsigned sse_rounding : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
      for (const unsigned zeros : {0u, kFlushToZero | kDenormalsAreZero}) {
        const auto x87 = static_cast<unsigned short>((x87_default & ~0x0f00u) | x87_rounding);
        std::vector<std::uint64_t> scanned, read;
        std::vector<std::uint32_t> singles;
        set_controls(x87, sse_cleared | sse_rounding | zeros);
        for (const std::string &t : texts) {
          double v = 0;
          valueio_scan_number(t.c_str(), &v);
          scanned.push_back(std::bit_cast<std::uint64_t>(v));
          valueio_read(t.c_str(), &v, sizeof v, "lf");
          read.push_back(std::bit_cast<std::uint64_t>(v));
          float f = 0;
          valueio_read(t.c_str(), &f, sizeof f, "f");
          singles.push_back(std::bit_cast<std::uint32_t>(f));
        }
        set_controls(x87_default, sse_default);
        for (std::size_t i = 0; i < texts.size() && differences < 10; ++i) {
          const auto want = std::bit_cast<std::uint64_t>(nearest[i]);
          const auto single = std::bit_cast<std::uint32_t>(static_cast<float>(nearest[i]));
          // valueio_read takes a line of VALUEIO_LINE_MAX characters at most.
          const bool line = texts[i].size() <= VALUEIO_LINE_MAX;
          if (scanned[i] != want || (line && (read[i] != want || singles[i] != single))) {
            ++differences;
            ADD_FAILURE() << texts[i] << std::hex << " x87 " << x87 << " SSE "
                          << (sse_rounding | zeros);
          }
        }
      }
    }
  }
  EXPECT_EQ(differences, 0);
}
#endif

} // namespace
