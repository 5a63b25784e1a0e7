#include "engineering.hpp"

#include <charconv>
#include <cmath>

#include <valueio/valueio.h>

#include "format.hpp"
#include "kinds.hpp"

namespace valueio::detail {
namespace {

template <class T> struct Scaled {
  T mantissa;
  int exponent;
};

// Below this exponent 10^-e leaves the double range, so the scaling goes
// in two steps.
constexpr int kSplitExponent = -300;

// Scales a finite, non-zero value. Every intermediate is stored into T, so
// a single mantissa is rounded to single precision at every step.
template <class T> Scaled<T> scale(T v) noexcept {
  const T a = v >= 0 ? v : -v;
  int e = static_cast<int>(std::floor(std::log10(static_cast<double>(a))));
  T m;
  if (e < kSplitExponent)
    m = static_cast<T>(static_cast<double>(a) * std::pow(10.0, -kSplitExponent) *
                       std::pow(10.0, kSplitExponent - e));
  else
    m = static_cast<T>(static_cast<double>(a) * std::pow(10.0, -e));
  // An estimate one too high (log10 of 999.9999999999999 is 3) leaves m
  // below 1; the walk only ever lowers the exponent.
  while (e % 3 != 0 || m < 1) {
    m = static_cast<T>(m * 10);
    --e;
  }
  m = static_cast<T>(m * (v > 0 ? 1 : -1));
  return {m, e};
}

template <class T>
std::size_t write_scaled(TextWriter &out, T v, const char *mantissa_conv) noexcept {
  const Scaled<T> s = scale(v);
  write_real(out, s.mantissa, 'f', ndp(&s.mantissa, mantissa_conv));
  const std::size_t mantissa_end = out.length();
  out.append(" E");
  char digits[8];
  const auto r = std::to_chars(digits, digits + sizeof digits, s.exponent);
  out.append(Span{digits, static_cast<std::size_t>(r.ptr - digits)});
  return mantissa_end;
}

} // namespace

std::size_t write_engineering(TextWriter &out, const void *value, int kind, char letter) noexcept {
  const bool single = kind == kKindSingle;
  const double v = single ? load<float>(value) : load<double>(value);
  if (!std::isfinite(v)) {
    write_real(out, v, letter, 0);
    return out.length();
  }
  if (v == 0) {
    // No exponent to find, and no sign worth keeping.
    out.append("0");
    const std::size_t mantissa_end = out.length();
    out.append(" E0");
    return mantissa_end;
  }
  if (single)
    return write_scaled(out, load<float>(value), "f");
  return write_scaled(out, v, "lf");
}

} // namespace valueio::detail
