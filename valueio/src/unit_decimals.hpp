// SPDX-License-Identifier: MIT
// The decimal count and digits of a double from 2^-11 to 2^13 straight
// from its bits, inline, for the fixed and the engineering writers alike:
// both print values of that range most of the time.
#pragma once

#include <bit>
#include <climits>
#include <cstdint>

#include "decimals.hpp"

namespace valueio::detail {

inline constexpr int kMostDecimals = 9;
inline constexpr int kWord = 64;
inline constexpr std::uint64_t kPow10[] = {1,         10,         100,         1000,
                                           10000,     100000,     1000000,     10000000,
                                           100000000, 1000000000, 10000000000, 100000000000};

// The inverses of 5, 5^2 and 5^4 modulo 2^32.
inline constexpr std::uint32_t kInverse5 = 0xcccccccd;
inline constexpr std::uint32_t kInverse5To2 = 0xc28f5c29;
inline constexpr std::uint32_t kInverse5To4 = 0x3afb7e91;
static_assert(std::uint32_t{5} * kInverse5 == 1 && std::uint32_t{25} * kInverse5To2 == 1 &&
              std::uint32_t{625} * kInverse5To4 == 1);

// Divides z by 10^K where it divides evenly, without a division: z is a
// multiple of 10^K exactly when z times the inverse of 5^K, rotated
// right by K bits, is at most (2^32 - 1) / 10^K, and that is then the
// quotient. Returns the zeros it took off, K or 0; written as selections,
// not branches, since whether it divides is as good as random.
template <int K, std::uint32_t Inverse> inline int strip_zeros(std::uint32_t &z) noexcept {
  constexpr std::uint32_t kBound = UINT32_MAX / static_cast<std::uint32_t>(kPow10[K]);
  const std::uint32_t r = std::rotr(z * Inverse, K);
  // All ones where it divides; masks rather than conditions, which the
  // compiler may turn back into branches.
  const std::uint32_t divides = 0 - static_cast<std::uint32_t>(r <= kBound);
  z = (r & divides) | (z & ~divides);
  return static_cast<int>(divides & K);
}

// The zeros ending 10 q, for q below 10^8 and not 0: one more than those
// ending q, which are stripped off it.
inline int zeros_after_one(std::uint32_t &q) noexcept {
  int zeros = 1 + strip_zeros<4, kInverse5To4>(q);
  zeros += strip_zeros<2, kInverse5To2>(q);
  zeros += strip_zeros<1, kInverse5>(q);
  return zeros;
}

// From this ulp shift on, nine decimals always reproduce: the text lies
// within 5e-10 of the value and reads back within an ulp, 2^-40 at most,
// of itself, well inside the tolerance.
inline constexpr int kNineAlwaysShift = 40;
inline constexpr std::uint64_t kTwoBillion = 2000000000;

// n decimals that may have rounded up to 10^n, carried into the integer.
inline FixedDecimals carried(int n, std::uint64_t integer, std::uint64_t decimals) noexcept {
  const bool carry = decimals == kPow10[n];
  return FixedDecimals(n, integer + (carry ? 1 : 0),
                       carry ? 0 : static_cast<std::uint32_t>(decimals));
}

// clear_decimals where one text lies about the tolerance from the value:
// the multiple z of ten at a distance of about 1 from N + F, N - 1 or
// N + 1 near F = 0, N or N + 2 near F = 1. Every count from 9 less z's
// trailing zeros up to 8 prints z, and every other count below 9 lies
// clearly beyond the tolerance, so reading z back once decides between
// its count and nine decimals, which come within the tolerance clearly.
// at_nearest: the caller has the arithmetic rounding to nearest already.
void edge_decimals(double magnitude, std::uint64_t integer, std::uint32_t nine, bool near_one,
                   bool single, bool at_nearest, FixedDecimals &out) noexcept;

// The count straight from the value's digits, where its ulp lies far
// below the tolerance. Let v * 10^9 = N + F, N an integer and F in [0, 1).
// n = 9 - k decimals come within the tolerance, 1 in units of 10^-9,
// exactly when N + F lies within 1 of a multiple of 10^k: when N ends in
// k zeros (the distance is F), or, F being above 0, N + 1 does (the
// distance is 1 - F). Any distance is F, 1 - F, 1 + F or 2 - F modulo
// 10^k and more, so with F at least epsilon away from 0 and 1 none lies
// within epsilon of 1. With epsilon above twice the read-back's error,
// an ulp at most, every comparison with the tolerance then goes as the
// exact distances say, and the fewest decimals are the most of those
// trailing zeros. Within epsilon of 0 (the value of a short decimal
// text, nearly always), only 1 - F and 1 + F lie near 1, and only where N
// ends in 9 or 1; within epsilon of 1, only F and 2 - F, where N ends in
// 0 or 8: edge_decimals settles those.
// N modulo 10^9 comes as nine, F in units of 2^-64 as low (exactly half
// only where F is), and epsilon in the same units.
[[gnu::always_inline]] inline void settle_decimals(double magnitude, std::uint64_t integer,
                                                   std::uint32_t nine, std::uint64_t low,
                                                   std::uint64_t epsilon, bool single,
                                                   bool at_nearest, FixedDecimals &out) noexcept {
  const std::uint32_t tens = nine / 10;
  const std::uint32_t last = nine - 10 * tens;
  const bool near_zero = low <= epsilon;
  const bool near_one = low >= 0 - epsilon;
  if ((near_zero && (last == 1 || last == 9)) || (near_one && (last == 0 || last == 8)))
      [[unlikely]] {
    edge_decimals(magnitude, integer, nine, near_one, single, at_nearest, out);
    return;
  }
  // The multiple of 10^k comes from N + 1 where F lies near 1, or where N
  // ends in 9 and F lies clear of 0.
  const bool to_next = near_one || (!near_zero && last == 9);
  const std::uint32_t z = to_next ? nine + 1 : nine; // at most 10^9
  // A branch rather than selections: a value of many digits, as scaled
  // mantissas mostly are, seldom comes this way, and its digits then wait
  // on nothing but their rounding. Whether z ends in 0, and z / 10, come
  // from N's own last digit and tens, with no second division.
  if (to_next ? last == 9 : last == 0) {
    // Fewer than nine decimals: the trailing zeros of z, all nine digits
    // where z is 0 or 10^9.
    const bool all = z == 0 || z == kPow10[kMostDecimals];
    std::uint32_t q = tens + (to_next ? 1 : 0);
    const int n = all ? 0 : kMostDecimals - zeros_after_one(q);
    out = carried(n, integer, all ? (z != 0 ? 1 : 0) : q);
    return;
  }
  // Nine decimals: N + F rounded, ties to even, which near 0 and 1 is z.
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  const std::uint32_t up = low > kHalf || (low == kHalf && (nine & 1) != 0);
  out = carried(kMostDecimals, integer, nine + up);
}

// 2^-49 in units of 2^-64, for the tolerance lying a hair above 1e-9 and
// for the rounding of the difference.
inline constexpr std::uint64_t kToleranceMargin = std::uint64_t{1} << 15;

// For a value integer + fraction / 2^64 whose ulp shift is at most 64.
[[gnu::always_inline]] inline void clear_decimals(double magnitude, std::uint64_t integer,
                                                  std::uint64_t fraction, int ulp_shift,
                                                  bool single, bool at_nearest,
                                                  FixedDecimals &out) noexcept {
  const uint128 product = static_cast<uint128>(fraction) * kPow10[kMostDecimals];
  const auto low = static_cast<std::uint64_t>(product); // F in units of 2^-64
  // Twice the ulp, in units of 10^-9, and the margin.
  const std::uint64_t epsilon = (kTwoBillion << (kWord - ulp_shift)) + kToleranceMargin;
  const auto nine = static_cast<std::uint32_t>(product >> kWord); // N modulo 10^9
  settle_decimals(magnitude, integer, nine, low, epsilon, single, at_nearest, out);
}

inline constexpr int kExponentBias = 1023;
inline constexpr int kFractionBits = 52;
inline constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;

// Of a normal double's bits, without the sign.
inline int binary_exponent(std::uint64_t bits) noexcept {
  return static_cast<int>(bits >> kFractionBits) - kExponentBias;
}
inline std::uint64_t significand_of(std::uint64_t bits) noexcept {
  return (bits & kFractionMask) | (std::uint64_t{1} << kFractionBits);
}

// The binary exponents of the doubles that unit_decimals takes: from
// 2^-11 to below 2^13.
inline constexpr int kLeastUnitBinary = -11;
inline constexpr int kMostUnitBinary = 12;
static_assert(kFractionBits - kMostUnitBinary >= kNineAlwaysShift);

// fixed_decimals for a double of such an exponent (its bits without the
// sign), integers among them: each has its full precision, an ulp shift
// from 40 to 63 and at most 13 integer bits, so it takes the way that
// narrow_decimals would choose after its tests, with the value's parts
// straight from its bits. An integer comes out with no decimals, as
// fixed_decimals gives it.
[[gnu::always_inline]] inline void unit_decimals(std::uint64_t bits, int binary, bool at_nearest,
                                                 FixedDecimals &out) noexcept {
  const std::uint64_t significand = significand_of(bits);
  const int ulp_shift = kFractionBits - binary;
  clear_decimals(std::bit_cast<double>(bits), significand >> ulp_shift,
                 significand << (kWord - ulp_shift), ulp_shift, false, at_nearest, out);
}

} // namespace valueio::detail
