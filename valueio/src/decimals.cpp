#include "decimals.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include <valueio/valueio.h>
#include <valueio/valueio.hpp>

#include "format.hpp"
#include "kinds.hpp"
#include "numbers.hpp"

namespace valueio::detail {
namespace {

// A value printed back within this counts as reproduced.
constexpr double kTolerance = 1e-9;
constexpr int kMostDecimals = 9;

// The longest text printed here: -1.8e308 in fixed notation with nine
// decimals (a sign, 309 digits, a point, nine decimals).
constexpr std::size_t kPrintedMax = 320;

constexpr std::uint64_t kPow10[] = {1,         10,         100,         1000,
                                    10000,     100000,     1000000,     10000000,
                                    100000000, 1000000000, 10000000000, 100000000000};
constexpr double kPow10Real[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

constexpr double kTwoTo53 = 9007199254740992.0;
constexpr double kTwoTo63 = 9223372036854775808.0;

// A magnitude as mantissa / 2^shift, with the mantissa odd (or zero), so
// that the shift is as small as it can be. A negative shift is an integer.
struct Binary {
  std::uint64_t mantissa;
  int shift;
};

Binary decompose(double magnitude) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>(bits >> 52);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074; // of a subnormal's last bit
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  if (mantissa == 0)
    return {0, 0};
  const int zeros = std::countr_zero(mantissa);
  return {mantissa >> zeros, -(exponent + zeros)};
}

// round(magnitude * 10^n), to nearest with ties to even, for a non-integer.
uint128 scaled(Binary b, int n) noexcept {
  // The mantissa has at most 53 bits and 10^9 fewer than 30, so the product
  // stays below 2^83; from a shift of 84 on it is below one half.
  constexpr int kBelowHalf = 84;
  if (b.shift >= kBelowHalf)
    return 0;
  const uint128 product = static_cast<uint128>(b.mantissa) * kPow10[n];
  const uint128 quotient = product >> b.shift;
  const uint128 remainder = product - (quotient << b.shift);
  const uint128 half = static_cast<uint128>(1) << (b.shift - 1);
  if (remainder > half || (remainder == half && (quotient & 1) != 0))
    return quotient + 1;
  return quotient;
}

// Whether the text digits / 10^n reads back within the tolerance. Up to
// 2^53 the digits and 10^n are exact doubles, so their quotient is the
// correctly rounded value that reading the text gives. Beyond, the text is
// nearer to the value than half its ulp, so it reads back exactly.
bool reads_back(double magnitude, uint128 digits, int n, bool single) noexcept {
  if (digits > static_cast<uint128>(kTwoTo53))
    return true;
  double back = static_cast<double>(static_cast<std::uint64_t>(digits)) / kPow10Real[n];
  if (single)
    back = to_single(back);
  return std::fabs(magnitude - back) < kTolerance;
}

// The fewest decimals that can possibly qualify. A count n qualifies only
// if round(magnitude * 10^9) lies within a few units of a multiple of
// 10^(9-n): the read-back value is within the tolerance, and the rounding
// of the read-back and of the difference adds at most the slack.
int first_candidate(double magnitude, Binary b, bool single) noexcept {
  constexpr double kNineDecimalsLimit = 9.2e9; // keeps magnitude * 10^9 below 2^63
  if (magnitude >= kNineDecimalsLimit)
    return 0;
  const double relative = single ? 0x1p-24 + 0x1p-53 : 0x1p-53;
  const auto slack = static_cast<std::uint64_t>(2 + std::ceil(magnitude * relative * 1e9 * 1.01));
  const auto nine = static_cast<std::uint64_t>(scaled(b, kMostDecimals));
  const std::uint64_t shifted = (nine + slack) % kPow10[9];
  int zeros = 0;
#pragma GCC unroll 9
  for (int k = 1; k <= kMostDecimals; ++k) {
    if (shifted % kPow10[k] > 2 * slack)
      break;
    zeros = k;
  }
  return kMostDecimals - zeros;
}

} // namespace

int plain_decimal_count(double value, bool single, char letter) noexcept {
  for (int n = 0; n <= kMostDecimals; ++n) {
    char printed[kPrintedMax + 1];
    TextWriter out(printed, sizeof printed);
    write_real(out, value, letter, n);
    double back = 0.0;
    std::from_chars(printed, printed + out.length(), back);
    if (single)
      back = to_single(back);
    if (std::fabs(value - back) < kTolerance)
      return n;
  }
  return kMostDecimals + 1;
}

bool fixed_decimals(double value, bool single, FixedDecimals &out) noexcept {
  const double magnitude = std::fabs(value);
  if (!(magnitude < kTwoTo63))
    return false; // also NaN
  const Binary b = decompose(magnitude);
  if (b.shift <= 0) {
    // An integer prints exactly with no decimals.
    out = {0, static_cast<std::uint64_t>(magnitude)};
    return true;
  }
  for (int n = first_candidate(magnitude, b, single); n <= kMostDecimals; ++n) {
    const uint128 digits = scaled(b, n);
    if (reads_back(magnitude, digits, n, single)) {
      out = {n, digits};
      return true;
    }
  }
  return false;
}

int decimal_count(double value, bool single, char letter) noexcept {
  FixedDecimals fixed{};
  if ((letter == 'f' || letter == 'F') && fixed_decimals(value, single, fixed))
    return fixed.decimals;
  return plain_decimal_count(value, single, letter);
}

} // namespace valueio::detail

extern "C" int ndp(const void *value, const char *conv) noexcept {
  using namespace valueio::detail;
  const NearestRounding nearest;
  const signed char kind = cf(conv);
  const char *letter = conv == nullptr ? nullptr : summarize(conv).first_real;
  if (letter == nullptr || value == nullptr)
    return 0;
  const bool single = kind == kKindSingle;
  const double v = single ? load<float>(value) : load<double>(value);
  return decimal_count(v, single, *letter);
}
