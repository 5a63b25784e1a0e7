// SPDX-License-Identifier: MIT
// Engineering notation of the smallest doubles against its definition
// worked out in exact integer arithmetic: e = floor(log10(a)), the one
// product m = a * 10^-e with the factor the double nearest 10^-e, m * 10
// until e is a multiple of three and m >= 1 (each product rounded to
// nearest, ties to even), then the fewest decimals from 0 to 9 whose text
// reads back within 1e-9, else ten. Below 1e-308 the factor lies beyond
// the double range; the library takes it as the double nearest 10^-e with
// no exponent limit, and so does the reference here.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

#ifndef VALUEIO_DIFFERENTIAL_VALUES
#define VALUEIO_DIFFERENTIAL_VALUES 1000000
#endif

namespace {

__extension__ typedef unsigned __int128 uint128;

// A positive number sig * 2^exp.
struct Binary {
  uint128 sig;
  int exp;
};

// Rounds sig * 2^exp to 53 bits, to nearest with ties to even. The
// exponent is left unbounded, as the reference needs beyond the range.
int bit_width(uint128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  return high != 0 ? 64 + static_cast<int>(std::bit_width(high))
                   : static_cast<int>(std::bit_width(static_cast<std::uint64_t>(x)));
}

Binary round53(Binary x) {
  const int width = bit_width(x.sig);
  if (width <= 53)
    return x;
  const int drop = width - 53;
  uint128 q = x.sig >> drop;
  const uint128 rest = x.sig - (q << drop);
  const uint128 half = uint128{1} << (drop - 1);
  if (rest > half || (rest == half && (q & 1) != 0))
    ++q;
  return {q, x.exp + drop};
}

Binary of_double(double a) {
  const auto bits = std::bit_cast<std::uint64_t>(a);
  const auto biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0)
    return {fraction, -1074};
  return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

double to_double(Binary x) {
  return std::ldexp(static_cast<double>(static_cast<std::uint64_t>(x.sig)), x.exp);
}

// The double nearest 10^k (k >= 0), from 10^k in full.
Binary nearest_power_of_ten(int k) {
  std::vector<std::uint32_t> limbs{1}; // little-endian base 2^32
  for (int i = 0; i < k; ++i) {
    std::uint64_t carry = 0;
    for (std::uint32_t &limb : limbs) {
      const std::uint64_t t = std::uint64_t{limb} * 10 + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0)
      limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  const int length = static_cast<int>(limbs.size()) * 32 - std::countl_zero(limbs.back());
  auto bit = [&](int i) { return (limbs[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1; };
  // The top 60 bits, then one bit that tells whether any below is set:
  // enough to round to 53 bits as the whole number would.
  const int top = length < 60 ? length : 60;
  uint128 sig = 0;
  for (int i = length - 1; i >= length - top; --i)
    sig = (sig << 1) | bit(i);
  bool sticky = false;
  for (int i = length - top - 1; i >= 0 && !sticky; --i)
    sticky = bit(i) != 0;
  sig = (sig << 1) | (sticky ? 1 : 0);
  return round53({sig, length - top - 1});
}

// The factors for every exponent a double can have, worked out once.
const std::vector<Binary> &factors() {
  static const std::vector<Binary> table = [] {
    std::vector<Binary> t;
    for (int k = 0; k <= 324; ++k)
      t.push_back(nearest_power_of_ten(k));
    return t;
  }();
  return table;
}

// The engineering text of v, finite and not zero, by the definition.
std::string by_definition(double v) {
  const double a = std::fabs(v);
  int e = static_cast<int>(std::floor(std::log10(a)));
  const Binary factor = factors()[static_cast<std::size_t>(-e)];
  const Binary magnitude = of_double(a);
  Binary m = round53({magnitude.sig * factor.sig, magnitude.exp + factor.exp});
  while (e % 3 != 0 || to_double(m) < 1) {
    m = round53({m.sig * 10, m.exp});
    --e;
  }
  // m = sig / 2^shift, from 1 to 1000: its n-decimal digits are
  // round(sig * 10^n / 2^shift), ties to even.
  const int shift = -m.exp;
  const double mantissa = to_double(m);
  int n = 0;
  uint128 digits = 0;
  std::uint64_t power = 1;
  for (;; ++n, power *= 10) {
    const uint128 product = m.sig * power;
    digits = product >> shift;
    const uint128 rest = product - (digits << shift);
    const uint128 half = uint128{1} << (shift - 1);
    if (rest > half || (rest == half && (digits & 1) != 0))
      ++digits;
    if (n == 10)
      break;
    // digits and power are exact doubles, so their quotient is what
    // reading the text gives.
    const double back =
        static_cast<double>(static_cast<std::uint64_t>(digits)) / static_cast<double>(power);
    if (std::fabs(mantissa - back) < 1e-9)
      break;
  }
  const auto integer = static_cast<unsigned>(digits / power);
  const auto fraction = static_cast<std::uint64_t>(digits % power);
  char text[64];
  if (integer >= 1000)
    std::snprintf(text, sizeof text, "%s%u,%03u", v < 0 ? "-" : "", integer / 1000, integer % 1000);
  else
    std::snprintf(text, sizeof text, "%s%u", v < 0 ? "-" : "", integer);
  std::string s = text;
  if (n > 0) {
    std::snprintf(text, sizeof text, ".%0*llu", n, static_cast<unsigned long long>(fraction));
    s += text;
  }
  return s + " E" + std::to_string(e);
}

std::string printed(double v) {
  char text[VALUEIO_VALUE_TEXT_MAX + 1];
  if (valueio_format(text, sizeof text, nullptr, &v, "le") < 0)
    return "(refused)";
  return text;
}

TEST(EngineeringExact, DefinitionHoldsForThePrintedExamples) {
  // Values whose text a two-step scaling got wrong, with the texts the
  // definition gives.
  const struct {
    std::uint64_t bits;
    const char *text;
  } cases[] = {
      {0x0105F1CA820511C3, "1,000 E-306"},
      {0x01258E53B99EB274, "3.929179284 E-303"},
      {0x018CA47F3D92E1E3, "334.13831611 E-303"},
      {0x0066789E3750DEDB, "999.999999999 E-309"},
  };
  for (const auto &c : cases) {
    const double v = std::bit_cast<double>(c.bits);
    EXPECT_EQ(by_definition(v), c.text) << std::hex << c.bits;
    EXPECT_EQ(printed(v), c.text) << std::hex << c.bits;
  }
}

class ExactBelow : public ::testing::Test {
protected:
  std::mt19937_64 random{20270117};
  int failures = 0;
  long checked = 0;

  void check(double v) {
    if (v == 0 || !std::isfinite(v))
      return; // a nudge across zero, beyond the least subnormal
    ++checked;
    if (failures >= 10)
      return;
    const std::string want = by_definition(v);
    const std::string got = printed(v);
    if (want != got) {
      ++failures;
      ADD_FAILURE() << std::hexfloat << v << " (bits " << std::hex
                    << std::bit_cast<std::uint64_t>(v) << "): printed \"" << got << "\", defined \""
                    << want << '"';
    }
  }
  long integer(long low, long high) {
    return std::uniform_int_distribution<long>(low, high)(random);
  }
  double sign() { return integer(0, 1) == 0 ? 1.0 : -1.0; }
  double read(const std::string &text) { return std::strtod(text.c_str(), nullptr); }
  // v moved by the given number of ulps.
  static double nudge(double v, long ulps) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) +
                                 static_cast<std::uint64_t>(ulps));
  }
  // A decimal of up to four significant digits times 10^k, k in [low, high].
  std::string short_decimal(int low, int high) {
    return std::to_string(integer(1, 9999)) + "e" + std::to_string(integer(low, high) - 3);
  }
  // Runs the families over values from 10^low to 10^(high + 1) until
  // count have been checked.
  void run(long count, int low, int high) {
    const auto least = std::bit_cast<std::uint64_t>(std::pow(10.0, low));
    const auto most = std::bit_cast<std::uint64_t>(std::pow(10.0, high + 1)) - 1;
    const long start = checked;
    while (checked - start < count) {
      // Powers of ten and short decimals, a few ulps either side.
      const double power = read("1e" + std::to_string(integer(low, high + 1)));
      for (long u = -4; u <= 4; ++u)
        check(sign() * nudge(power, u));
      const double decimal = read(short_decimal(low, high));
      for (long u = -2; u <= 2; ++u)
        check(sign() * nudge(decimal, u));
      // Midpoints between n-decimal texts of the mantissa: an odd number of
      // halves at the tenth decimal and before.
      const std::string half = std::to_string(integer(1, 99999999) * 10 + 5);
      check(sign() * read(half + "e" + std::to_string(integer(low, high) - 9)));
      // Tolerance edges: 1e-9 of the mantissa from a short decimal, either
      // side, and a few ulps off.
      const long k = integer(low, high);
      const std::string edge =
          std::to_string(integer(1, 999) * 1000000000L + (integer(0, 1) == 0 ? 1 : -1));
      const double at_edge = read(edge + "e" + std::to_string(k - k % 3 - 9));
      for (long u = -2; u <= 2; ++u)
        check(sign() * nudge(at_edge, u));
      // Random bits within the range.
      for (int i = 0; i < 8; ++i)
        check(sign() * std::bit_cast<double>(
                           std::uniform_int_distribution<std::uint64_t>(least, most)(random)));
    }
  }
};

// At least a million values from 1e-308 to below 1e-300, where 10^-e is
// still a finite double.
TEST_F(ExactBelow, OneProductDownTo1e308) {
  run(VALUEIO_DIFFERENTIAL_VALUES, -308, -301);
  EXPECT_GE(checked, VALUEIO_DIFFERENTIAL_VALUES);
}

// Below 1e-308, down to the least subnormal: the library's own extension.
TEST_F(ExactBelow, BeyondTheFactorsRange) {
  run(VALUEIO_DIFFERENTIAL_VALUES / 10, -323, -309);
  for (std::uint64_t bits = 1; bits < 64; ++bits)
    check(std::bit_cast<double>(bits));
}

} // namespace
