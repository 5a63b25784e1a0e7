// SPDX-License-Identifier: MIT
#include "decimal_text.hpp"

#include <array>
#include <bit>

namespace valueio::detail {
namespace {

// Up to here 5^q fits in 128 bits, and its entry holds it whole.
constexpr int kLastWholePower = 55;

// A fixed-size unsigned integer for building the table at compile time,
// its limbs from the least significant.
constexpr int kLimbs = 20;
using Limbs = std::array<std::uint64_t, kLimbs>;

constexpr int bit_length(const Limbs &n) {
  for (int i = kLimbs - 1; i >= 0; --i)
    if (n[i] != 0)
      return 64 * i + 64 - std::countl_zero(n[i]);
  return 0;
}

// The 128 bits of n from bit `from` up (n has no bit at from + 128 or above).
constexpr uint128 bits_from(const Limbs &n, int from) {
  uint128 result = 0;
  for (int bit = 127; bit >= 0; --bit) {
    const int i = from + bit;
    const bool set = i >= 0 && ((n[i / 64] >> (i % 64)) & 1) != 0;
    result = (result << 1) | (set ? 1 : 0);
  }
  return result;
}

// The entry for n * 2^-scale, n being 5^q times 2^scale (cut off below).
constexpr PowerOfFive entry(const Limbs &n, int scale) {
  const int length = bit_length(n);
  const uint128 top = bits_from(n, length - 128);
  return {static_cast<std::uint64_t>(top >> 64), static_cast<std::uint64_t>(top),
          128 - length + scale};
}

constexpr void multiply_by_five(Limbs &n) {
  uint128 carry = 0;
  for (auto &limb : n) {
    const uint128 product = static_cast<uint128>(limb) * 5 + carry;
    limb = static_cast<std::uint64_t>(product);
    carry = product >> 64;
  }
}

constexpr void divide_by_five(Limbs &n) {
  uint128 remainder = 0;
  for (int i = kLimbs - 1; i >= 0; --i) {
    const uint128 dividend = (remainder << 64) | n[i];
    n[i] = static_cast<std::uint64_t>(dividend / 5);
    remainder = dividend % 5;
  }
}

// 5^-m as floor(2^kScale / 5^m), repeated floor divisions by five giving
// that floor exactly; 2^kScale / 5^342 still has more than 128 bits.
constexpr int kScale = 1152;

constexpr std::array<PowerOfFive, kFivePowers> make_powers() {
  std::array<PowerOfFive, kFivePowers> powers{};
  Limbs n{};
  n[0] = 1;
  for (int q = 0; q <= kMaxPower; ++q, multiply_by_five(n))
    powers[q - kMinPower] = entry(n, 0);
  Limbs inverse{};
  inverse[kScale / 64] = std::uint64_t{1} << (kScale % 64);
  for (int q = -1; q >= kMinPower; --q) {
    divide_by_five(inverse);
    powers[q - kMinPower] = entry(inverse, kScale);
  }
  return powers;
}

} // namespace

constexpr std::array<PowerOfFive, kFivePowers> kPowersOfFive = make_powers();

namespace {

static_assert(kPowersOfFive[0 - kMinPower].high == std::uint64_t{1} << 63 &&
              kPowersOfFive[0 - kMinPower].shift == 127);
static_assert(kPowersOfFive[1 - kMinPower].high == std::uint64_t{5} << 61);
static_assert(kPowersOfFive[-1 - kMinPower].high == 0xcccccccccccccccc &&
              kPowersOfFive[-1 - kMinPower].low == 0xcccccccccccccccc);

constexpr int kMaxBiasedExponent = 2046;

// 53 bits rounded from a 192-bit number: mantissa times 2^unit, the
// mantissa from 2^52 up to below 2^53.
struct Rounded {
  std::uint64_t mantissa = 0;
  int unit = 0;

  bool operator==(const Rounded &) const noexcept = default;
};

// top * 2^64 + below, top's top bit being 126 or 127, to nearest with ties
// to even.
[[gnu::always_inline]] inline Rounded rounded(uint128 top, std::uint64_t below) noexcept {
  const auto high = static_cast<std::uint64_t>(top >> 64);
  // The bits of high under the 53 and the rounding bit.
  const int dropped = 9 + static_cast<int>(high >> 63);
  const std::uint64_t kept = high >> dropped;
  const std::uint64_t rest = high & ((std::uint64_t{1} << dropped) - 1);
  const bool beyond_half = (rest | static_cast<std::uint64_t>(top) | below) != 0;
  Rounded r{kept >> 1, dropped + 1 + 128};
  if ((kept & 1) != 0)
    r.mantissa += beyond_half ? 1 : r.mantissa & 1;
  if (r.mantissa == 2 * kHiddenBit) {
    r.mantissa = kHiddenBit;
    ++r.unit;
  }
  return r;
}

// The text with more digits than a 64-bit integer surely holds: those
// after the leading zeros, the point not counted.
bool has_long_digits(const char *p, const char *digits_end) noexcept {
  while (p < digits_end && (*p == '0' || *p == '.'))
    ++p;
  int digits = 0;
  for (; p < digits_end; ++p)
    digits += *p != '.';
  return digits > 19;
}

} // namespace

DecimalText split_decimal(const char *p) noexcept {
  DecimalText text;
  // The digits wrap past 19; is_long then says so.
  std::uint64_t digits = 0;
  const char *q = append_digits<false>(p, nullptr, digits);
  text.integer_end = q;
  long exponent = 0;
  if (*q == '.') {
    const char *fraction = q + 1;
    q = append_digits<false>(fraction, nullptr, digits);
    exponent = -(q - fraction);
  }
  text.is_long = q - p > 19 && has_long_digits(p, q);
  if (*q == 'e' || *q == 'E') {
    const char *e = q + 1;
    const bool negative = *e == '-';
    e += *e == '-' || *e == '+';
    if (is_digit(*e)) {
      // Far beyond any power that a double reaches, whatever the digits.
      constexpr long kSaturated = 100000000;
      long written = 0;
      for (; is_digit(*e); ++e)
        written = written < kSaturated ? written * 10 + (*e - '0') : kSaturated;
      exponent += negative ? -written : written;
      q = e;
    }
  }
  text.end = q;
  text.significand = digits;
  text.exponent = exponent;
  return text;
}

// significand * 10^exponent = significand * 5^exponent * 2^exponent. The
// significand, shifted up to its top bit, times the 128-bit entry for
// 5^exponent is a 192-bit product P; the exact product lies in
// [P, P + 2^64), since the entry lies less than one unit below 5^q times
// its scale, or is P itself where the entry holds 5^q whole. Where both
// ends round alike, so does the exact product; they part only where it
// lies next to a half-way point, rarely.
bool nearest_double_by_both_halves(std::uint64_t significand, int q, double &value) noexcept {
  const PowerOfFive &power = kPowersOfFive[q - kMinPower];
  const int leading = std::countl_zero(significand);
  const std::uint64_t w = significand << leading;
  const uint128 high = static_cast<uint128>(w) * power.high;
  const uint128 low = static_cast<uint128>(w) * power.low;
  const uint128 top = high + (low >> 64); // P / 2^64, below 2^128 - 2^64
  const auto below = static_cast<std::uint64_t>(low);
  const Rounded r = rounded(top, below);
  // Adding 2^64 to P changes neither the 53 bits nor how they round
  // unless it carries into the upper half of top or P's bits under the
  // rounding bit are all zero.
  const bool whole = q >= 0 && q <= kLastWholePower;
  const auto top_low = static_cast<std::uint64_t>(top);
  const bool settled = whole || (top_low != ~std::uint64_t{0} && (top_low | below) != 0);
  if (!settled && !(rounded(top + 1, below) == r))
    return false;
  const int biased = r.unit + q - leading - power.shift + 52 + kExponentBias;
  if (biased < 1 || biased > kMaxBiasedExponent)
    return false;
  const std::uint64_t bits = (static_cast<std::uint64_t>(biased) << 52) | (r.mantissa - kHiddenBit);
  value = std::bit_cast<double>(bits);
  return true;
}

// Flattened: the two calls are the whole of a short read.
__attribute__((flatten)) DecimalValue read_decimal(const char *p) noexcept {
  const DecimalText text = split_decimal(p);
  DecimalValue value;
  value.end = text.end;
  value.integer_end = text.integer_end;
  if (text.is_long)
    value.decided = false;
  else if (text.significand != 0)
    value.decided = nearest_double(text.significand, text.exponent, value.magnitude);
  return value;
}

} // namespace valueio::detail
