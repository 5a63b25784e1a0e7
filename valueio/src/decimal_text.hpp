// SPDX-License-Identifier: MIT
// Reading the decimal form of a number exactly, in integers only, so that
// no floating-point environment can change the result.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decimals.hpp" // uint128
#include "text.hpp"
#include "triples.hpp" // kPowers, of ten

namespace valueio::detail {

// Eight characters as one integer, the first in the lowest byte.
inline std::uint64_t eight_bytes(const char *p) noexcept {
  std::uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big)
    v = __builtin_bswap64(v);
  return v;
}

// Eight digits as their number, the first the most significant: each
// byte less '0', then pairs, then fours, combined in the lanes of one
// 64-bit integer.
inline std::uint32_t eight_digits(std::uint64_t v) noexcept {
  v -= 0x3030303030303030;
  v = v * 10 + (v >> 8); // bytes 0, 2, 4 and 6: two digits each
  constexpr std::uint64_t kLanes = 0x000000ff000000ff;
  constexpr std::uint64_t kFirst = 100 + (std::uint64_t{1000000} << 32);
  constexpr std::uint64_t kSecond = 1 + (std::uint64_t{10000} << 32);
  return static_cast<std::uint32_t>(((v & kLanes) * kFirst + ((v >> 16) & kLanes) * kSecond) >> 32);
}

// The digits of the run at p appended to digits (modulo 2^64), one at a
// time and none from limit on; returns the run's end.
inline const char *append_digits_before(const char *p, const char *limit,
                                        std::uint64_t &digits) noexcept {
  for (; p < limit && is_digit(*p); ++p)
    digits = digits * 10 + static_cast<unsigned>(*p - '0');
  return p;
}

// The digits of a run and where it ends.
struct DigitRun {
  const char *end;
  std::uint64_t digits;
};

// The digits of the run at p appended to digits (modulo 2^64). The run
// goes by eight characters at a time: a character is looked at only once
// the one before it has shown that the text goes on, and eight digits
// found so are converted at once, which is shorter work than eight steps
// that each wait on the one before; fewer, at the run's end, one by one.
// With Bounded, no character from limit on is looked at: the run then
// ends there. The limit is minded eight characters at a time, and
// character by character only within eight of it.
template <bool Bounded>
DigitRun append_long_run(const char *p, const char *limit, std::uint64_t digits) noexcept {
  constexpr int kBlock = 8;
  for (;;) {
    if (Bounded && limit - p < kBlock)
      return {append_digits_before(p, limit, digits), digits};
    int n = 0;
    while (n < kBlock && is_digit(p[n]))
      ++n;
    if (n < kBlock) {
      for (const char *end = p + n; p < end; ++p)
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
      return {p, digits};
    }
    digits = digits * kPowers[kBlock] + eight_digits(eight_bytes(p));
    p += kBlock;
  }
}

// append_long_run, with the commonest runs, of fewer than eight digits,
// taken inline and the longer ones in a call of their own, which keeps
// the registers that only they need out of a short read's way. The
// digits are found first and then converted; AsFound converts each as it
// is found, which suits the integer digits, a short run whose end is its
// only uncertain turn.
template <bool Bounded, bool AsFound = false>
[[gnu::always_inline]] inline const char *append_digits(const char *p, const char *limit,
                                                        std::uint64_t &digits) noexcept {
  constexpr int kBlock = 8;
  if (Bounded && limit - p < kBlock) [[unlikely]]
    return append_digits_before(p, limit, digits);
  if constexpr (AsFound) {
    int n = 0;
    for (; n < kBlock && is_digit(p[n]); ++n)
      digits = digits * 10 + static_cast<unsigned>(p[n] - '0');
    if (n == kBlock) [[unlikely]] {
      const DigitRun run = append_long_run<Bounded>(p + n, limit, digits);
      digits = run.digits;
      return run.end;
    }
    return p + n;
  } else {
    int n = 0;
    while (n < kBlock && is_digit(p[n]))
      ++n;
    if (n == kBlock) [[unlikely]] {
      const DigitRun run = append_long_run<Bounded>(p, limit, digits);
      digits = run.digits;
      return run.end;
    }
    for (const char *end = p + n; p < end; ++p)
      digits = digits * 10 + static_cast<unsigned>(*p - '0');
    return p;
  }
}

// The decimal form at a text's start, split into its digits and their
// power of ten: digits with at most one point and one digit at least, then
// an exponent where digits follow its letter and its sign.
struct DecimalText {
  const char *end = nullptr;         // where the form ends
  const char *integer_end = nullptr; // where its leading digits end
  std::uint64_t significand = 0;     // the digits, leading zeros left out
  long exponent = 0;                 // the power of ten that scales them
  bool is_long = false;              // more than 19 digits after the leading zeros
};

// The form at p, which starts with a digit, or a point and a digit. The
// exponent saturates far beyond the double range, keeping its sign.
DecimalText split_decimal(const char *p) noexcept;

// The powers of five kept, 5^kMinPower to 5^kMaxPower: below, even the
// largest 19 digits give a subnormal; above, every nonzero text overflows.
inline constexpr int kMinPower = -342;
inline constexpr int kMaxPower = 308;
inline constexpr int kFivePowers = kMaxPower - kMinPower + 1;

// 5^q as the 128 bits high:low, the top one set, times 2^-shift: the
// bits below those kept are cut off, so the entry is never above 5^q and
// less than one unit of its last bit below it.
struct PowerOfFive {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  int shift = 0;
};

// 5^kMinPower to 5^kMaxPower, built at compile time (decimal_text.cpp).
extern const std::array<PowerOfFive, kFivePowers> kPowersOfFive;

inline constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 52;
inline constexpr int kExponentBias = 1023;
inline constexpr std::uint64_t kInfinityBits = std::uint64_t{0x7ff} << 52;

// nearest_double from the whole 192-bit product of the significand and
// the entry, for q within the table: what the entry's upper half alone
// leaves open.
bool nearest_double_by_both_halves(std::uint64_t significand, int q, double &value) noexcept;

// significand * 10^exponent rounded to the nearest double, ties to even,
// for texts that are not long and whose value is a normal double; false
// for the others and for the rare ones where the 128 bits of the power of
// five kept here cannot decide, which need a longer computation.
//
// The significand, shifted up to its top bit, times the entry's upper
// half is H, a 128-bit product; the exact product's top 64 bits are H's
// or one more (the entry's lower half and the bits cut off below it add
// less than 2^128 to H * 2^64). Unless the bits under the rounding bit
// are all ones there (where the one more would carry into it) or all
// zeros (where the product may lie on the half-way point or just above
// it), both round alike: to the 53 bits, plus one where the rounding bit
// is set, the rest being above zero. Inline: it is most of a long read.
[[gnu::always_inline]] inline bool nearest_double(std::uint64_t significand, long exponent,
                                                  double &value) noexcept {
  if (significand == 0 || exponent < kMinPower || exponent > kMaxPower)
    return false;
  const int q = static_cast<int>(exponent);
  const PowerOfFive &power = kPowersOfFive[static_cast<std::size_t>(q - kMinPower)];
  const int leading = std::countl_zero(significand);
  const uint128 high = static_cast<uint128>(significand << leading) * power.high;
  const auto head = static_cast<std::uint64_t>(high >> 64);
  // The bits of head under the 53 and the rounding bit.
  const int dropped = 9 + static_cast<int>(head >> 63);
  const std::uint64_t rest_mask = (std::uint64_t{1} << dropped) - 1;
  const std::uint64_t rest = head & rest_mask;
  if (rest == 0 || rest == rest_mask) [[unlikely]]
    return nearest_double_by_both_halves(significand, q, value);
  const std::uint64_t kept = head >> dropped;
  const std::uint64_t mantissa = (kept >> 1) + (kept & 1);
  // head's top bit is worth 2^(63 + 128 + q - leading - shift), its
  // 53 bits' unit 2^(dropped + 1 + 128 + q - leading - shift).
  const int biased = dropped + 1 + 128 + q - leading - power.shift + 52 + kExponentBias;
  if (biased < 1)
    return false;
  // A mantissa that rounded up to 2^53 carries into the exponent.
  const std::uint64_t bits = (static_cast<std::uint64_t>(biased) << 52) + mantissa - kHiddenBit;
  if (bits >= kInfinityBits)
    return false;
  value = std::bit_cast<double>(bits);
  return true;
}

// The two together: where the form at p ends, and its magnitude where the
// integers decide it; decided is false where [p, end) needs that longer
// computation.
struct DecimalValue {
  const char *end = nullptr;
  const char *integer_end = nullptr;
  double magnitude = 0.0;
  bool decided = true;
};

DecimalValue read_decimal(const char *p) noexcept;

} // namespace valueio::detail
