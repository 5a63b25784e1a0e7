// SPDX-License-Identifier: MIT
// valueio_scan_number and valueio_read against the C library's strtod,
// which rounds exactly, on random decimal texts of every shape: leading
// blanks and signs, integer and fraction runs from none to 25 digits,
// exponents with and without sign and leading zeros, values from beyond
// the double range down to below the subnormals, texts next to the halves
// between doubles, and what may follow a number without being part of it.
// Reading rounds to nearest whatever the floating-point environment is, so
// every environment must give what strtod gives in the default one; and
// valueio_read takes the line's first VALUEIO_LINE_MAX characters, which
// strtod is given cut so.
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE__)
#include <xmmintrin.h>
#define READ_TEST_HAS_SSE 1
#endif

namespace {

std::string digits(std::mt19937_64 &random, int count) {
  std::string run;
  for (int i = 0; i < count; ++i)
    run += static_cast<char>('0' + random() % 10);
  return run;
}

// Run lengths, mostly short as typed, now and then long enough to pass the
// 19 digits that one 64-bit integer holds.
int run_length(std::mt19937_64 &random) {
  return random() % 4 == 0 ? static_cast<int>(random() % 26) : static_cast<int>(random() % 6);
}

// A decimal text put together piece by piece.
std::string random_decimal(std::mt19937_64 &random) {
  static const char *const kLeads[] = {"", "", "", "", " ", "\t", "  \t ", "\n", "\v\f\r "};
  static const char *const kSigns[] = {"", "", "", "-", "+"};
  // What follows the number and is not part of it ("1e" is 1, "1.5." is
  // 1.5), a newline ending a line, or a second line.
  static const char *const kTails[] = {"",   "",   "",  "\n", "\n7",  " in", ";",  "e",
                                       "e+", "E-", ".", "q",  "\r\n", "-",   "e-x"};
  std::string text = kLeads[random() % std::size(kLeads)];
  text += kSigns[random() % std::size(kSigns)];
  int integer = run_length(random);
  int fraction = random() % 3 == 0 ? -1 : run_length(random); // -1: no point
  if (integer == 0 && fraction <= 0)
    integer = 1 + static_cast<int>(random() % 3);
  std::string leading_zeros = random() % 8 == 0 ? std::string(random() % 4, '0') : "";
  text += leading_zeros + digits(random, integer);
  if (fraction >= 0)
    text += "." + digits(random, fraction);
  if (random() % 5 < 2) {
    text += random() % 2 == 0 ? 'e' : 'E';
    const char *exponent_signs[] = {"", "-", "+"};
    text += exponent_signs[random() % 3];
    // Small exponents, as typed, and any up to beyond the double range.
    const long magnitude =
        random() % 2 == 0 ? static_cast<long>(random() % 30) : static_cast<long>(random() % 400);
    if (random() % 6 == 0)
      text += std::string(1 + random() % 3, '0');
    text += std::to_string(magnitude);
  }
  return text + kTails[random() % std::size(kTails)];
}

// A text within a hair of the half-way point between a double and the
// next, with 15 to 19 significant digits, where rounding is hardest.
std::string next_to_a_half(std::mt19937_64 &random) {
  const double v =
      std::bit_cast<double>((random() >> 12) | (std::uint64_t{1 + random() % 2045} << 52));
  const long double half = (static_cast<long double>(v) + std::nextafter(v, 2 * v)) / 2;
  char text[64];
  std::snprintf(text, sizeof text, "%.*Le", 14 + static_cast<int>(random() % 5), half);
  return text;
}

std::vector<std::string> texts_to_read() {
  std::mt19937_64 random(20270104);
  std::vector<std::string> texts;
  for (int i = 0; i < 240000; ++i)
    texts.push_back(random_decimal(random));
  for (int i = 0; i < 60000; ++i)
    texts.push_back(next_to_a_half(random));
  // Texts longer than a line: the number runs up to, into and past the
  // line's last character.
  for (int i = 0; i < 20000; ++i) {
    std::string text(random() % 20, ' ');
    text += digits(random, 1 + static_cast<int>(random() % 20));
    text += "." + digits(random, static_cast<int>(random() % 30));
    if (random() % 2 == 0)
      text += "e-" + std::to_string(random() % 40);
    texts.push_back(text);
  }
  return texts;
}

// What each call should give, from strtod in the default environment: the
// characters taken and the value.
struct Expected {
  std::size_t taken = 0;
  double value = 0;
  bool line_has_number = false;
  double line_value = 0;
};

Expected expected_for(const std::string &text) {
  Expected e;
  char *end = nullptr;
  e.value = std::strtod(text.c_str(), &end);
  e.taken = static_cast<std::size_t>(end - text.c_str());
  // valueio_read's line: up to its newline, at most VALUEIO_LINE_MAX characters.
  const std::string line = text.substr(0, std::min<std::size_t>(text.find('\n'), VALUEIO_LINE_MAX));
  e.line_value = std::strtod(line.c_str(), &end);
  e.line_has_number = end != line.c_str();
  return e;
}

bool same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The environments: each rounding mode, and on x86 flush-to-zero and
// denormals-are-zero with each.
struct Environment {
  int rounding;
  bool flush;
  const char *name;
};

const Environment kEnvironments[] = {
    {FE_TONEAREST, false, "to nearest"},
    {FE_UPWARD, false, "upward"},
    {FE_DOWNWARD, false, "downward"},
    {FE_TOWARDZERO, false, "toward zero"},
#ifdef READ_TEST_HAS_SSE
    {FE_TONEAREST, true, "to nearest, flushing"},
    {FE_UPWARD, true, "upward, flushing"},
    {FE_DOWNWARD, true, "downward, flushing"},
    {FE_TOWARDZERO, true, "toward zero, flushing"},
#endif
};

void enter(const Environment &e) {
  std::fesetround(e.rounding);
#ifdef READ_TEST_HAS_SSE
  constexpr unsigned kFlushToZero = 0x8000;
  constexpr unsigned kDenormalsAreZero = 0x0040;
  if (e.flush)
    _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero);
#endif
}

void leave() {
#ifdef READ_TEST_HAS_SSE
  _mm_setcsr(_mm_getcsr() & ~(0x8000u | 0x0040u));
#endif
  std::fesetround(FE_TONEAREST);
}

TEST(ReadDifferential, RandomTextsReadAsStrtodReadsThemInEveryEnvironment) {
  const std::vector<std::string> texts = texts_to_read();
  std::vector<Expected> expected;
  for (const std::string &t : texts)
    expected.push_back(expected_for(t));
  int failures = 0;
  for (const Environment &environment : kEnvironments) {
    std::vector<std::size_t> taken(texts.size());
    std::vector<double> scanned(texts.size());
    std::vector<int> results(texts.size());
    std::vector<double> read(texts.size());
    enter(environment);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      scanned[i] = -7.0;
      taken[i] = valueio_scan_number(texts[i].c_str(), &scanned[i]);
      read[i] = -7.0;
      results[i] = valueio_read(texts[i].c_str(), &read[i], sizeof read[i], "lf");
    }
    leave();
    for (std::size_t i = 0; i < texts.size() && failures < 20; ++i) {
      const Expected &e = expected[i];
      // Nothing taken leaves the value as it was.
      const double scan_want = e.taken == 0 ? -7.0 : e.value;
      if (taken[i] != e.taken || !same(scanned[i], scan_want)) {
        ++failures;
        ADD_FAILURE() << "scan of \"" << texts[i] << "\" (" << environment.name << "): took "
                      << taken[i] << " for " << std::hexfloat << scanned[i] << ", strtod "
                      << e.taken << " for " << e.value;
      }
      const int result_want = e.line_has_number ? 1 : 0;
      const double read_want = e.line_has_number ? e.line_value : -7.0;
      if (results[i] != result_want || !same(read[i], read_want)) {
        ++failures;
        ADD_FAILURE() << "read of \"" << texts[i] << "\" (" << environment.name
                      << "): " << results[i] << " with " << std::hexfloat << read[i] << ", strtod "
                      << result_want << " with " << read_want;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

} // namespace
