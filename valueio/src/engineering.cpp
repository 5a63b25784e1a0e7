// SPDX-License-Identifier: MIT
#include "engineering.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include <valueio/valueio.h>

#include "decimals.hpp"
#include "format.hpp"
#include "grouping.hpp"
#include "kinds.hpp"
#include "numbers.hpp"
#include "unit_decimals.hpp"

namespace valueio::detail {
namespace {

// The mantissa through the formatter, with the count found by printing and
// reading back: for what fixed_decimals leaves, which below 2^63 is
// nothing, so this stays out of the way. The C library's conversions read
// the x87 unit's rounding mode, which the engineering writer leaves alone.
[[gnu::noinline, gnu::cold]] char *write_plain_mantissa(char *text, double m,
                                                        bool single) noexcept {
  const NearestRounding nearest;
  // Ten decimals: a sign, four digits and a comma, a point, ten decimals.
  char mantissa[kEngineeringMax];
  TextWriter out(mantissa, sizeof mantissa);
  write_real(out, m, 'f', plain_decimal_count(m, single, 'f'));
  group_digits(out, 0, out.length());
  std::memcpy(text, mantissa, out.length());
  return text + out.length();
}

[[gnu::noinline, gnu::cold]] int log10_exponent(double a) noexcept {
  const NearestRounding nearest; // a library call, as above
  return static_cast<int>(std::floor(std::log10(a)));
}

// floor(log10(a)) as the math library's log10 gives it, for a finite a > 0.
[[gnu::always_inline]] inline int exponent_of(double a) noexcept {
  const Estimate guess = estimate(bits_of(a));
  return guess.sure ? guess.exponent : log10_exponent(a);
}

template <class T> struct Scaled {
  T mantissa;         // its magnitude; the sign is the value's
  int exponent_index; // the exponent is kLeastExponent + 3 * exponent_index
};

// From 10^-309 down the factor 10^-e leaves the double range. There the
// factor is the double nearest 10^-e as if the exponent range went on,
// and the product is rounded once, as such a double would give it: the
// value, subnormal there, times 2^64 (exact) and the factor times 2^-64
// (exact too), which lie well inside the range. The factors below, for e
// from -309 to -324, are those scaled ones.
constexpr double kBeyondRangeScale = 0x1p64;
constexpr double kBeyondRangeFactors[] = {
    0x1.640306766bac8p+962,  0x1.bd03c8140697ap+965,  0x1.16225d0c841ecp+969,
    0x1.5baaf44fa5267p+972,  0x1.b295b1638e701p+975,  0x1.0f9d8ede39061p+979,
    0x1.5384f295c7479p+982,  0x1.a8662f3b39197p+985,  0x1.093fdd8503afep+989,
    0x1.4b8fd4e6449bep+992,  0x1.9e73ca1fd5c2dp+995,  0x1.03085e53e599cp+999,
    0x1.43ca75e8df004p+1002, 0x1.94bd136316c04p+1005, 0x1.f9ec583bdc706p+1008,
    0x1.3c33b72569c63p+1012,
};

// a times 10^-e where the estimate was not sure or 10^-e is beyond the
// double range: one rounded product either way.
[[gnu::noinline, gnu::cold]] double scale_slowly(double a, int &e) noexcept {
  const Estimate guess = estimate(bits_of(a));
  e = guess.sure ? guess.exponent : log10_exponent(a);
  if (e < kLeastPower)
    return a * kBeyondRangeScale *
           kBeyondRangeFactors[static_cast<std::size_t>(kLeastPower - 1 - e)];
  return a * power(-e);
}

// Three steps of the walk at a time, for as long as m stays below 1.
template <class T> [[gnu::noinline, gnu::cold]] T walk_on(T m, int &index) noexcept {
  do {
    for (int i = 0; i < 3; ++i)
      m = static_cast<T>(m * 10);
    --index;
  } while (m < 1);
  return m;
}

// Scales the magnitude a of a finite, non-zero value: a times 10^-e, then
// times 10 (each product rounded) until e is a multiple of three and the
// mantissa at least 1. Every intermediate is stored into T, so a single
// mantissa is rounded to single precision at every step.
template <class T> [[gnu::always_inline]] inline Scaled<T> scale(T v) noexcept {
  const T a = std::fabs(v);
  const double wide = a;
  T units;
  if (scale_units(wide, units))
    return {units, kUnitsIndex};
  const Estimate guess = estimate(bits_of(wide));
  int e = guess.exponent;
  T m;
  if (guess.sure) [[likely]]
    m = static_cast<T>(wide * guess.factor);
  else
    m = static_cast<T>(scale_slowly(wide, e));
  int index;
  m = walk_down(m, e, index);
  if (m < 1) [[unlikely]]
    m = walk_on(m, index);
  return {m, index};
}

// The mantissa's decimals (its magnitude, m > 0), as %.<count>f prints
// it; false where only the formatter can say.
[[gnu::always_inline]] inline bool mantissa_parts(double m, bool single,
                                                  FixedDecimals &fixed) noexcept {
  // A double, as nearly every mantissa is, inline, the way that
  // mantissa_decimals takes it.
  const std::uint64_t bits = bits_of(m);
  const int binary = binary_exponent(bits);
  if (!single && binary >= kLeastUnitBinary && binary <= kMostUnitBinary) [[likely]] {
    unit_decimals(bits, binary, true, fixed);
    return true;
  }
  return mantissa_decimals(m, single, fixed);
}

template <class T>
[[gnu::always_inline]] inline bool scaled_parts(T v, EngineeringParts &out) noexcept {
  const Scaled<T> s = scale(v);
  out.exponent_index = s.exponent_index;
  out.negative = std::signbit(v);
  out.scaled = s.mantissa;
  return mantissa_parts(s.mantissa, sizeof(T) == sizeof(float), out.mantissa);
}

// From the least normal T up to 10^307, below which the exponent stays
// under 308 (log10 may round up next to 10^308) and so the factor is never
// the subnormal 10^-308, the scaling takes normal operands to normal
// results, which flush-to-zero and denormals-are-zero leave alone: there
// the arithmetic needs only to round to nearest, which two sums tell for
// less than reading the control register costs.
template <class T> bool scales_normally(T v) noexcept {
  const double magnitude = std::fabs(static_cast<double>(v));
  return magnitude >= std::numeric_limits<T>::min() && magnitude < 1e307;
}

template <class T>
[[gnu::noinline]] bool scaled_parts_guarded(T v, EngineeringParts &out) noexcept {
  const NearestArithmetic nearest;
  return scaled_parts(v, out);
}

template <class T>
[[gnu::always_inline]] inline bool finite_parts(T v, EngineeringParts &out) noexcept {
  // Told by the bits: denormals-are-zero would compare a subnormal equal.
  using Bits = std::conditional_t<sizeof(T) == sizeof(std::uint64_t), std::uint64_t, std::uint32_t>;
  if ((std::bit_cast<Bits>(v) << 1) == 0) [[unlikely]] {
    // Zero has no exponent to find, and no sign worth keeping: "0 E0".
    out.mantissa = FixedDecimals(0, 0, 0);
    out.exponent_index = kUnitsIndex;
    out.negative = false;
    return true;
  }
  if (arithmetic_rounds_to_nearest() && scales_normally(v)) [[likely]]
    return scaled_parts(v, out);
  return scaled_parts_guarded(v, out);
}

} // namespace

double power_of_ten(int k) noexcept { return power(k); }

int decimal_exponent(double a) noexcept { return exponent_of(a); }

bool engineering_parts(const void *value, int kind, EngineeringParts &out) noexcept {
  if (kind == kKindSingle)
    return finite_parts(load<float>(value), out);
  return finite_parts(load<double>(value), out);
}

char *write_engineering(char *text, const void *value, int kind) noexcept {
  EngineeringParts parts;
  if (engineering_parts(value, kind, parts)) [[likely]]
    return write_engineering_parts(text, parts);
  const double m = parts.negative ? -parts.scaled : parts.scaled;
  return write_exponent(write_plain_mantissa(text, m, kind == kKindSingle), parts.exponent_index);
}

void write_engineering(TextWriter &out, const void *value, int kind, char letter) noexcept {
  const bool single = kind == kKindSingle;
  const double v = single ? load<float>(value) : load<double>(value);
  if (!std::isfinite(v)) {
    write_real(out, v, letter, 0);
    return;
  }
  if (static_cast<std::size_t>(out.limit() - out.end()) < kEngineeringMax) {
    out.fail();
    return;
  }
  out.commit(write_engineering(out.end(), value, kind));
}

} // namespace valueio::detail
