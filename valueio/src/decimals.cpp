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

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr int kDoubleWidth = 53;
constexpr int kSingleWidth = 24;
// Below this, magnitude * 10^9 stays below 2^63.
constexpr std::uint64_t kNineDecimalsBits = std::bit_cast<std::uint64_t>(9.2e9);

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

// Whether the text digits / 10^n reads back within the tolerance. Up to
// 2^53 the digits and 10^n are exact doubles, so their quotient is the
// correctly rounded value that reading the text gives.
bool reads_back(double magnitude, uint128 digits, int n, bool single) noexcept {
  const NearestRounding nearest;
  double back = static_cast<double>(static_cast<std::uint64_t>(digits)) / kPow10Real[n];
  if (single)
    back = to_single(back);
  return std::fabs(magnitude - back) < kTolerance;
}

// The tolerance as the comparison sees it: a difference d counts as below
// 1e-9 when it rounds to a double below it, that is (1e-9 being odd) when d
// is at most the midpoint between 1e-9 and the double before it. That
// midpoint is kMidpoint / 2^kMidpointShift exactly.
constexpr std::uint64_t kToleranceBits = std::bit_cast<std::uint64_t>(kTolerance);
constexpr std::uint64_t kMidpoint =
    2 * ((kToleranceBits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52)) - 1;
constexpr int kMidpointShift = 1075 - static_cast<int>(kToleranceBits >> 52) + 1;

// Above this the printed digits no longer fit a double exactly.
constexpr uint128 kExactDigits = uint128{1} << 53;

// round(magnitude * 10^n), to nearest with ties to even, and how far the
// exact product lies from it, in units of 2^-shift.
struct Rounded {
  uint128 digits;
  uint128 error;
};

Rounded rounded(Binary b, int n) noexcept {
  const uint128 product = static_cast<uint128>(b.mantissa) * kPow10[n];
  const uint128 quotient = product >> b.shift;
  const uint128 remainder = product - (quotient << b.shift);
  const uint128 half = static_cast<uint128>(1) << (b.shift - 1);
  if (remainder > half || (remainder == half && (quotient & 1) != 0))
    return {quotient + 1, (static_cast<uint128>(1) << b.shift) - remainder};
  return {quotient, remainder};
}

// Whether n decimals reproduce the value, decided in integers where the
// answer is clear, which is nearly always; else by reading back in
// floating point. width is the significand's: 53, or 24 for a single.
bool reproduces(double magnitude, Binary b, int width, int n, const Rounded &r,
                bool single) noexcept {
  if (r.digits > kExactDigits)
    return true; // the text is nearer than half an ulp: it reads back exactly
  // In units of 2^-shift * 10^-n, the read-back value lies within one unit
  // of the text (half an ulp of a double, or of a single rounded twice).
  const uint128 unit = kPow10[n];
  // Within an eighth of an ulp of the value the text reads back as the
  // value itself, whatever binade and rounding.
  const int spare = width - static_cast<int>(std::bit_width(b.mantissa));
  if (r.error < unit && ((r.error * 8) << spare) < unit)
    return true;
  const int down = kMidpointShift - b.shift;
  const uint128 limit = (static_cast<uint128>(kMidpoint) * unit) >> down;
  if (r.error + 2 * unit <= limit)
    return true;
  if (r.error > limit + 1 + 2 * unit)
    return false;
  return reads_back(magnitude, r.digits, n, single);
}

// The fewest decimals that can possibly qualify. A count n qualifies only
// if round(magnitude * 10^9) lies within a few units of a multiple of
// 10^(9-n): the read-back value is within the tolerance of the value and
// within an ulp of the text, and the rounding to nine decimals adds half a
// unit. slack covers all three.
int first_candidate(Binary b, int width, std::uint64_t nine) noexcept {
  const int ulp_shift = b.shift + width - static_cast<int>(std::bit_width(b.mantissa));
  const std::uint64_t slack = 3 + (ulp_shift < 32 ? 2000000000u >> ulp_shift : 0);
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
  const auto bits = std::bit_cast<std::uint64_t>(value) & ~(std::uint64_t{1} << 63);
  if (bits >= std::bit_cast<std::uint64_t>(kTwoTo63))
    return false; // also infinities and NaN
  if (bits < kToleranceBits) {
    // Printed with no decimals it is 0, within the tolerance.
    out = {0, 0};
    return true;
  }
  const double magnitude = std::bit_cast<double>(bits);
  const Binary b = decompose(magnitude);
  if (b.shift <= 0) {
    // An integer prints exactly with no decimals.
    out = {0, static_cast<uint128>(b.mantissa) << -b.shift};
    return true;
  }
  const int width = single ? kSingleWidth : kDoubleWidth;
  int n = 0;
  if (bits < kNineDecimalsBits)
    n = first_candidate(b, width, static_cast<std::uint64_t>(rounded(b, kMostDecimals).digits));
  for (; n <= kMostDecimals; ++n) {
    const Rounded r = rounded(b, n);
    if (reproduces(magnitude, b, width, n, r, single)) {
      out = {n, r.digits};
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
