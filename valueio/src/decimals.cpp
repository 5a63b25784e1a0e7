// SPDX-License-Identifier: MIT
#include "decimals.hpp"
#include "unit_decimals.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <valueio/valueio.h>
#include <valueio/valueio.hpp>

#include "entry.hpp"
#include "format.hpp"
#include "kinds.hpp"
#include "numbers.hpp"

namespace valueio::detail {
namespace {

// A value printed back within this counts as reproduced.
constexpr double kTolerance = 1e-9;

// The longest text printed here: -1.8e308 in fixed notation with nine
// decimals (a sign, 309 digits, a point, nine decimals).
constexpr std::size_t kPrintedMax = 320;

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

// Whether the text digits / 10^n reads back within the tolerance, where
// the caller has the arithmetic rounding to nearest. Up to 2^53 the digits
// and 10^n are exact doubles, so their quotient is the correctly rounded
// value that reading the text gives.
[[gnu::noinline]] bool reads_back_at_nearest(double magnitude, uint128 digits, int n,
                                             bool single) noexcept {
  double back = static_cast<double>(static_cast<std::uint64_t>(digits)) / kPow10Real[n];
  if (single)
    back = to_single(back);
  return std::fabs(magnitude - back) < kTolerance;
}

// The same under any rounding mode. Reading the modes costs more than the
// rest; the engineering writer, which holds the guard already, asks the
// other way.
[[gnu::noinline]] bool reads_back(double magnitude, uint128 digits, int n, bool single) noexcept {
  const NearestRounding nearest;
  return reads_back_at_nearest(magnitude, digits, n, single);
}

// The tolerance as the comparison sees it: a difference d counts as below
// 1e-9 when it rounds to a double below it, that is (1e-9 being odd) when d
// is at most the midpoint between 1e-9 and the double before it. That
// midpoint is kMidpoint / 2^kMidpointShift exactly.
constexpr std::uint64_t kToleranceBits = std::bit_cast<std::uint64_t>(kTolerance);
constexpr std::uint64_t kMidpoint =
    2 * ((kToleranceBits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52)) - 1;
constexpr int kMidpointShift = 1076 - static_cast<int>(kToleranceBits >> 52);

constexpr auto kMidpointTimes = [] {
  std::array<uint128, kMostDecimals + 1> t{};
  for (int n = 0; n <= kMostDecimals; ++n)
    t[static_cast<std::size_t>(n)] = static_cast<uint128>(kMidpoint) * kPow10[n];
  return t;
}();

// Above this the printed digits no longer fit a double exactly.
constexpr uint128 kExactDigits = uint128{1} << 53;

enum class Verdict { Reproduces, Fails, Unsure };

// Whether n decimals reproduce the value, from how far the value lies from
// its n-decimal text: error, in units of ulp(value) * 10^-n, where the ulp
// is 2^-ulp_shift. The text reads back within an ulp of itself (half an ulp
// of a double, or of a single rounded twice), so away from the tolerance
// the answer is clear.
[[gnu::always_inline]] inline Verdict judge(uint128 error, int ulp_shift, int n,
                                            bool power_of_two) noexcept {
  const uint128 ulp = kPow10[n];
  const uint128 limit = kMidpointTimes[static_cast<std::size_t>(n)] >> (kMidpointShift - ulp_shift);
  // Each test below settles the verdict on its own, so their order is
  // only a matter of speed: the first decides nearly every value whose ulp
  // lies well below the tolerance.
  if (error + 2 * ulp <= limit)
    return Verdict::Reproduces;
  // Well within half an ulp (a quarter below a power of two, where the
  // doubles below lie twice as close) the text reads back as the value
  // itself, even when a single is rounded twice on the way.
  if (16 * error < (power_of_two ? 3 : 7) * ulp)
    return Verdict::Reproduces;
  // Well beyond half an ulp it reads back as another value, an ulp away or
  // more; when an ulp exceeds the tolerance, that fails.
  if (!power_of_two && 16 * error > 9 * ulp && limit + 1 < ulp)
    return Verdict::Fails;
  if (error > limit + 1 + 2 * ulp)
    return Verdict::Fails;
  return Verdict::Unsure;
}

// round(value * 10^n), to nearest with ties to even, and how far the exact
// product lies from it in units of ulp(value) * 10^-n.
struct Rounded {
  uint128 digits;
  uint128 error;
};

// A value of the form mantissa / 2^shift (shift > 0) with its ulp.
class Scaler {
public:
  Scaler(Binary b, int width) noexcept
      : b_(b), spare_(width - static_cast<int>(std::bit_width(b.mantissa))),
        ulp_shift_(b.shift + spare_) {
    if (b.shift <= kWord) {
      integer_ = b.shift == kWord ? 0 : b.mantissa >> b.shift;
      fraction_ = b.mantissa << (kWord - b.shift);
    }
  }

  int ulp_shift() const noexcept { return ulp_shift_; }

  Rounded at(int n) const noexcept {
    if (b_.shift <= kWord) [[likely]]
      return narrow(n);
    return wide(n);
  }

private:
  // value = integer + fraction / 2^64: one 64-bit product per count.
  Rounded narrow(int n) const noexcept {
    const uint128 product = static_cast<uint128>(fraction_) * kPow10[n];
    const auto high = static_cast<std::uint64_t>(product >> kWord);
    const auto low = static_cast<std::uint64_t>(product);
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    const std::uint64_t last = n == 0 ? integer_ + high : high; // 10^n is even from n = 1
    const bool up = low > kHalf || (low == kHalf && (last & 1) != 0);
    const std::uint64_t error = up ? 0 - low : low;
    const uint128 digits = static_cast<uint128>(integer_) * kPow10[n] + high + (up ? 1 : 0);
    // error / 2^64 is error * 2^(ulp_shift - 64) ulps, an integer either way.
    const int to_ulps = ulp_shift_ - kWord;
    return {digits, to_ulps >= 0 ? static_cast<uint128>(error) << to_ulps : error >> -to_ulps};
  }

  // Any shift: the product shifted as a 128-bit integer.
  [[gnu::noinline]] Rounded wide(int n) const noexcept {
    const uint128 product = static_cast<uint128>(b_.mantissa) * kPow10[n];
    const uint128 quotient = product >> b_.shift;
    const uint128 remainder = product - (quotient << b_.shift);
    const uint128 half = static_cast<uint128>(1) << (b_.shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0))
      return {quotient + 1, ((static_cast<uint128>(1) << b_.shift) - remainder) << spare_};
    return {quotient, remainder << spare_};
  }

  Binary b_;
  int spare_;
  int ulp_shift_;
  std::uint64_t integer_ = 0;
  std::uint64_t fraction_ = 0;
};

// The largest k from K - 1 to 9 such that shifted % 10^j is at most limit
// for every j from K to k, each 10^j a constant, so that no remainder
// takes a division instruction.
template <int K> int near_zeros(std::uint64_t shifted, std::uint64_t limit) noexcept {
  if constexpr (K > kMostDecimals) {
    return kMostDecimals;
  } else {
    if (shifted % kPow10[K] > limit)
      return K - 1;
    return near_zeros<K + 1>(shifted, limit);
  }
}

// The fewest decimals that can possibly qualify. A count n qualifies only
// if nine = round(value * 10^9) lies within slack units of a multiple M of
// 10^(9-n), the text's value times 10^9. In units of 10^-9, with u the ulp
// (2^-ulp_shift) times 10^9: the read-back value is less than 1 (the
// tolerance as a double, 1 + 7e-17) from the value and at most u from the
// text (half an ulp of a value up to twice as large; a single rounded
// twice adds 2^-29 of that), and nine is at most 1/2 from the value. So
// |nine - M| < 1.5 + u + 1e-16, an integer, and slack = 1 + floor(2u)
// bounds it: u is 10^9 / 2^k, never within 0.03 of 1/2, so below 1/2 the
// bound is below 2 and the distance at most 1; from 1.5 on, 1 + floor(2u)
// > 2u exceeds the bound; between, the only u is 0.93, with slack 2
// against a bound of 2.43.
int first_candidate(int ulp_shift, std::uint64_t nine) noexcept {
  const std::uint64_t slack = 1 + (ulp_shift < 32 ? 2000000000u >> ulp_shift : 0);
  std::uint64_t shifted = nine + slack;
  if (shifted >= kPow10[9])
    shifted -= kPow10[9];
  const std::uint64_t limit = 2 * slack;
  if (limit < 10) {
    // The test holds for every k up to the largest that holds; with a
    // small slack that largest k is one more than the zeros ending
    // shifted / 10. Whether any count below 9 qualifies is a coin toss for
    // values of few digits, so all of it is worked out and then selected.
    auto z = static_cast<std::uint32_t>(shifted / 10); // below 10^8
    const bool zero = z == 0;
    const int zeros = zeros_after_one(z);
    const int fewest = zero ? 0 : kMostDecimals - zeros;
    return shifted % 10 > limit ? kMostDecimals : fewest;
  }
  if (shifted % 10 > limit)
    return kMostDecimals; // no count below 9 can qualify
  return kMostDecimals - near_zeros<1>(shifted, limit);
}

// (10^n + 7) / 8: an error below it is below an eighth of an ulp.
constexpr auto kEighths = [] {
  std::array<std::uint64_t, kMostDecimals + 1> t{};
  for (std::size_t n = 0; n < t.size(); ++n)
    t[n] = (kPow10[n] + 7) / 8;
  return t;
}();

// The integers of FixedDecimals from all the digits, for the rare values
// whose digits come whole.
FixedDecimals split_digits(int n, uint128 digits) noexcept {
  const std::uint64_t power = kPow10[n];
  if (digits < power)
    return FixedDecimals(n, 0, static_cast<std::uint32_t>(digits));
  const auto integer = static_cast<std::uint64_t>(digits / power);
  return FixedDecimals(n, integer, static_cast<std::uint32_t>(digits - uint128{integer} * power));
}

// For a value integer + fraction / 2^64: its n decimals,
// round(fraction * 10^n / 2^64) with ties to even (10^n when they round
// up into the integer), and how far they lie from the exact product, in
// units of 2^-64.
struct Step {
  std::uint64_t decimals;
  std::uint64_t error;
};

[[gnu::always_inline]] inline Step step(std::uint64_t integer, std::uint64_t fraction,
                                        int n) noexcept {
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  const uint128 product = static_cast<uint128>(fraction) * kPow10[n];
  const auto high = static_cast<std::uint64_t>(product >> kWord);
  const auto low = static_cast<std::uint64_t>(product);
  // A tie goes to the even last digit; 10^n is even from n = 1, so for
  // n = 0 that digit is the integer's.
  const std::uint64_t odd = (n == 0 ? integer : high) & 1;
  // low + 2^63 - 1 + odd carries exactly when low is above half, or at
  // half with an odd last digit: the rounding without a branch.
  std::uint64_t sum = 0;
  const std::uint64_t up = __builtin_add_overflow(low, kHalf - 1 + odd, &sum) ? 1 : 0;
  // -low where it rounds up, low where it rounds down.
  const std::uint64_t mask = 0 - up;
  return {high + up, (low ^ mask) + up};
}

// Whether n decimals, as step gives them, reproduce the value.
[[gnu::always_inline]] inline bool reproduces(double magnitude, std::uint64_t integer,
                                              const Step &s, int n, int ulp_shift, bool single,
                                              bool power_of_two) noexcept {
  const uint128 digits = static_cast<uint128>(integer) * kPow10[n] + s.decimals;
  // The distance in units of ulp * 10^-n.
  const std::uint64_t error = s.error >> (kWord - ulp_shift);
  // One branch for the quick answers, judge's first among them: which of
  // them holds is as good as random, but nearly always one does.
  const bool nine = n == kMostDecimals && ulp_shift >= kNineAlwaysShift;
  const uint128 limit = kMidpointTimes[static_cast<std::size_t>(n)] >> (kMidpointShift - ulp_shift);
  if (nine | (digits > kExactDigits) | (error < kEighths[static_cast<std::size_t>(n)]) |
      (error + 2 * uint128{kPow10[n]} <= limit))
    return true;
  const Verdict v = judge(error, ulp_shift, n, power_of_two);
  return v == Verdict::Reproduces ||
         (v == Verdict::Unsure && reads_back(magnitude, digits, n, single));
}

// For a double from the tolerance to 2^-12, whose ulp shift passes 64:
// v * 10^9 is the mantissa times 10^9 (below 2^83) over 2^shift, the
// shift below 83 since v is at least 1e-9, so N and F come from one
// 128-bit product. N lies below 10^9. F keeps its top 64 bits and a
// sticky bit for the rest, off by less than a unit, which the margin
// covers, and exactly half only where F is.
void small_decimals(double magnitude, Binary b, int ulp_shift, FixedDecimals &out) noexcept {
  constexpr int kProductBits = 2 * kWord;
  const uint128 product = static_cast<uint128>(b.mantissa) * kPow10[kMostDecimals];
  const auto nine = static_cast<std::uint32_t>(product >> b.shift);
  const uint128 fraction = product << (kProductBits - b.shift);
  const std::uint64_t low = static_cast<std::uint64_t>(fraction >> kWord) |
                            (static_cast<std::uint64_t>(fraction) != 0 ? 1 : 0);
  // Twice the ulp, rounded up, and the margin.
  const std::uint64_t epsilon = (kTwoBillion >> (ulp_shift - kWord)) + 1 + kToleranceMargin;
  settle_decimals(magnitude, 0, nine, low, epsilon, false, false, out);
}

// Up to this ulp shift (ulps of 2^-28 and more) the neighbours of a value
// lie more than the tolerance away, half an ulp even below a power of two,
// so n decimals reproduce exactly when their text reads back as the value
// itself.
constexpr int kOwnValueShift = 28;
// The count where the ulp is wide, for a value that is not a power of two
// (whose rounding interval is lopsided): n = 9 - k decimals reproduce
// exactly when N + F (as in clear_decimals) lies within half an ulp of a
// multiple of 10^k, since its nearest such multiple is their text. In
// units of 2^-(ulp_shift + 1) * 10^-9 half an ulp is exactly 10^9: with
// R = N mod 10^k, the multiple below is near enough when R <= below, the
// one above when 10^k - R <= above, and both come to one test of
// (N + above) mod 10^k against below + above. The distance never shrinks
// as k grows, so the count is ten less the number of k that pass; every k
// is tried, independently of the others, which costs less than a search
// whose steps wait on each other. Nine decimals always pass, half an ulp
// being 1.8 units of 10^-9 or more.
//
// No text lies on the interval's edge or near it, so reading it back
// goes as the distance says. With u the ulp shift, a text other than the
// value itself has n < u decimals (the value has at most u binary places),
// and an edge is an odd multiple of 2^-(u + 1); their difference is
// 2^n (a 2^(u + 1 - n) - b 5^n) / (10^n 2^(u + 1)) with b odd, the
// bracket odd, so it is at least 10^9 / 5^9 = 512 units. A single's text
// is rounded to a double first, which moves it by at most 2^-53 of the
// value, below 2^(-29 - u) or 4 units, never across an edge.
[[gnu::always_inline]] inline FixedDecimals
wide_ulp_decimals(std::uint64_t integer, std::uint64_t fraction, int ulp_shift) noexcept {
  const uint128 product = static_cast<uint128>(fraction) * kPow10[kMostDecimals];
  const auto nine = static_cast<std::uint64_t>(product >> kWord); // N modulo 10^9
  const int to_units = ulp_shift + 1;
  // F in the same units, below 2^29: exact, F having no more than
  // ulp_shift bits.
  const std::uint64_t part = static_cast<std::uint64_t>(product) >> (kWord - to_units);
  constexpr std::uint64_t kHalfUlp = kPow10[kMostDecimals];
  // R 2^(u + 1) + F < 10^9 and (10^k - R) 2^(u + 1) - F < 10^9.
  const std::uint64_t below = (kHalfUlp - 1 - part) >> to_units;
  const std::uint64_t above = (kHalfUlp - 1 + part) >> to_units;
  // Below 2 * 10^9; 10^9 itself needs no taking off, being 0 modulo 10^k.
  const std::uint64_t shifted = nine + above;
  const std::uint64_t limit = below + above;
  int passing = 0;
  for (std::size_t k = 0; k <= kMostDecimals; ++k) {
    // A sign bit rather than a comparison, which the compiler turns into a
    // branch: both terms lie below 2^31.
    passing += static_cast<int>(1 ^ ((limit - shifted % kPow10[k]) >> 63));
  }
  const int n = kMostDecimals + 1 - passing;
  return carried(n, integer, step(integer, fraction, n).decimals);
}

// fixed_decimals for a value whose shift and ulp shift are at most 64,
// which is every value from 2^-11 up that has its full precision: the
// value is integer + fraction / 2^64, and each count takes one 64-bit
// product. Written out in one function so that no 128-bit result passes
// through memory.
bool narrow_decimals(double magnitude, Binary b, int ulp_shift, bool single, bool candidate,
                     FixedDecimals &out) noexcept {
  const std::uint64_t integer = b.shift == kWord ? 0 : b.mantissa >> b.shift;
  const std::uint64_t fraction = b.mantissa << (kWord - b.shift);
  if (candidate && ulp_shift >= kNineAlwaysShift) {
    clear_decimals(magnitude, integer, fraction, ulp_shift, single, false, out);
    return true;
  }
  if (candidate && ulp_shift <= kOwnValueShift && b.mantissa != 1) {
    out = wide_ulp_decimals(integer, fraction, ulp_shift);
    return true;
  }
  int n =
      candidate ? first_candidate(ulp_shift, step(integer, fraction, kMostDecimals).decimals) : 0;
  for (; n <= kMostDecimals; ++n) {
    const Step s = step(integer, fraction, n);
    if (reproduces(magnitude, integer, s, n, ulp_shift, single, b.mantissa == 1)) {
      out = carried(n, integer, s.decimals);
      return true;
    }
  }
  return false;
}

} // namespace

// clear_decimals where one text lies about the tolerance from the value:
// the multiple z of ten at a distance of about 1 from N + F, N - 1 or
// N + 1 near F = 0, N or N + 2 near F = 1. Every count from 9 less z's
// trailing zeros up to 8 prints z, and every other count below 9 lies
// clearly beyond the tolerance, so reading z back once decides between
// its count and nine decimals, which come within the tolerance clearly.
// at_nearest: the caller has the arithmetic rounding to nearest already.
void edge_decimals(double magnitude, std::uint64_t integer, std::uint32_t nine, bool near_one,
                   bool single, bool at_nearest, FixedDecimals &out) noexcept {
  const std::uint32_t last = nine % 10;
  const std::uint32_t z =
      near_one ? (last == 0 ? nine : nine + 2) : (last == 1 ? nine - 1 : nine + 1);
  int n = 0;
  std::uint32_t decimals = z / kPow10[kMostDecimals]; // 0 or 1 where z is 0 or 10^9
  if (z != 0 && z != kPow10[kMostDecimals]) {
    decimals = z / 10;
    n = kMostDecimals - zeros_after_one(decimals);
  }
  const uint128 digits = uint128{integer} * kPow10[n] + decimals;
  const bool shorter = at_nearest ? reads_back_at_nearest(magnitude, digits, n, single)
                                  : reads_back(magnitude, digits, n, single);
  // Else nine decimals: N + F rounds to N near 0 and to N + 1 near 1.
  out = shorter ? carried(n, integer, decimals)
                : carried(kMostDecimals, integer, near_one ? nine + 1 : nine);
}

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

namespace {

// fixed_decimals for what the caller leaves: values that are not integers,
// from the tolerance to 2^63, outside unit_decimals' range for doubles.
// Apart, so that neither way pays for the other's registers.
[[gnu::noinline]] bool fraction_decimals(double magnitude, bool single,
                                         FixedDecimals &out) noexcept {
  const Binary b = decompose(magnitude); // b.shift > 0: not an integer
  const int width = single ? kSingleWidth : kDoubleWidth;
  const int ulp_shift = b.shift + width - static_cast<int>(std::bit_width(b.mantissa));
  if (ulp_shift <= kWord) [[likely]]
    return narrow_decimals(magnitude, b, ulp_shift, single,
                           std::bit_cast<std::uint64_t>(magnitude) < kNineDecimalsBits, out);
  // Only a double below 2^-12 comes here: a single's ulp shift passes 64
  // only below 2^-41, under the tolerance.
  small_decimals(magnitude, b, ulp_shift, out);
  return true;
}

} // namespace

bool fixed_decimals(double value, bool single, FixedDecimals &out) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(value) & ~(std::uint64_t{1} << 63);
  if (bits >= std::bit_cast<std::uint64_t>(kTwoTo63))
    return false; // also infinities and NaN
  if (bits < kToleranceBits) {
    // Printed with no decimals it is 0, within the tolerance.
    out = FixedDecimals(0, 0, 0);
    return true;
  }
  const int binary = binary_exponent(bits);
  if (!single && binary >= kLeastUnitBinary && binary <= kMostUnitBinary) [[likely]] {
    unit_decimals(bits, binary, false, out);
    return true;
  }
  // An integer prints exactly with no decimals.
  if (binary >= 0) {
    const std::uint64_t significand = significand_of(bits);
    if (binary >= kFractionBits) {
      out = FixedDecimals(0, significand << (binary - kFractionBits), 0);
      return true;
    }
    if ((significand << (kWord - kFractionBits + binary)) == 0) {
      out = FixedDecimals(0, significand >> (kFractionBits - binary), 0);
      return true;
    }
  }
  return fraction_decimals(std::bit_cast<double>(bits), single, out);
}

bool mantissa_decimals(double mantissa, bool single, FixedDecimals &out) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(mantissa) & ~(std::uint64_t{1} << 63);
  const int binary = binary_exponent(bits);
  constexpr int kBinaryOf512 = 9;
  if (binary < 0 || binary > kBinaryOf512)
    return fixed_decimals(mantissa, single, out);
  // From 1 to 1024 every single has a wide ulp, so it takes the one way
  // that narrow_decimals would choose after its tests.
  if (!single) {
    unit_decimals(bits, binary, true, out);
    return true;
  }
  const std::uint64_t significand = significand_of(bits);
  const std::uint64_t integer = significand >> (kFractionBits - binary);
  const std::uint64_t fraction = significand << (kWord - kFractionBits + binary);
  if ((bits & kFractionMask) != 0) { // a power of two is lopsided
    out = wide_ulp_decimals(integer, fraction, kSingleWidth - 1 - binary);
    return true;
  }
  return fixed_decimals(mantissa, single, out);
}

FixedDecimals rounded_decimals(double magnitude, int n) noexcept {
  const Binary b = decompose(magnitude);
  if (b.shift <= 0)
    return FixedDecimals(n, b.mantissa << -b.shift, 0);
  if (b.shift <= kWord) {
    const std::uint64_t integer = b.shift == kWord ? 0 : b.mantissa >> b.shift;
    const std::uint64_t fraction = b.mantissa << (kWord - b.shift);
    return carried(n, integer, step(integer, fraction, n).decimals);
  }
  // Below 2^-11: the digits are below 10^n, or 10^n itself; below 1e-10
  // they round to 0, and the shift stays below 128 above it.
  if (magnitude < 1e-10)
    return FixedDecimals(n, 0, 0);
  return split_digits(n, Scaler(b, kDoubleWidth).at(n).digits);
}

int decimal_count(double value, bool single, char letter) noexcept {
  FixedDecimals fixed{};
  if ((letter == 'f' || letter == 'F') && fixed_decimals(value, single, fixed))
    return fixed.decimals;
  return plain_decimal_count(value, single, letter);
}

int decimal_places(const void *value, const char *conv) noexcept {
  // The commonest texts, counted from the value's bits: fixed_decimals
  // needs no guard (where it reads back, it takes its own), and reading
  // the modes would cost more than the count.
  const char *letter = nullptr;
  const int common = value != nullptr && conv != nullptr ? common_real_kind(conv, letter) : -1;
  if (common >= 0 && *letter == 'f') {
    const bool single = common == kKindSingle;
    FixedDecimals fixed;
    if (fixed_decimals(single ? load<float>(value) : load<double>(value), single, fixed))
      return fixed.decimals;
  }
  const NearestRounding nearest;
  const signed char kind = valueio_cf(conv);
  letter = conv == nullptr ? nullptr : summarize(conv).first_real;
  if (letter == nullptr || value == nullptr)
    return 0;
  const bool single = kind == kKindSingle;
  const double v = single ? load<float>(value) : load<double>(value);
  return decimal_count(v, single, *letter);
}

} // namespace valueio::detail
