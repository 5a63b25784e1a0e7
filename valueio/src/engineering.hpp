// SPDX-License-Identifier: MIT
// Engineering notation: a mantissa from 1 to below 1000 with the fewest
// exact decimals, then " E" and an exponent that is a multiple of three.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decimals.hpp"
#include "grouping.hpp"
#include "numbers.hpp"
#include "scaling.hpp"
#include "text.hpp"
#include "unit_decimals.hpp"

namespace valueio::detail {

// Writes the engineering text of the single (kind 8) or double (kind 9) at
// value, its mantissa grouped. letter is the caller's conversion letter; it
// sets the case of inf and nan.
void write_engineering(TextWriter &out, const void *value, int kind, char letter) noexcept;

// The longest engineering text of a finite value: a mantissa of up to
// 9999 with ten decimals and a sign, then " E-324".
constexpr std::size_t kEngineeringMax = 32;

// The same for a finite value, at text, which has room for
// kEngineeringMax characters; returns the end. Bytes past the end, within
// that room, may be written as scratch.
char *write_engineering(char *text, const void *value, int kind) noexcept;

// A finite value's engineering text in parts, found before anything is
// written, as fixed_decimals finds the fixed notation's: the mantissa's
// decimals, the exponent's index and the sign. scaled, which only
// engineering_parts sets, is the mantissa's magnitude itself, for the rare
// one that only the formatter can print.
struct EngineeringParts {
  FixedDecimals mantissa;
  int exponent_index;
  bool negative;
  double scaled;
};

// The parts of the finite single (kind 8) or double (kind 9) at value;
// false where the mantissa needs the formatter, which write_engineering
// then calls.
bool engineering_parts(const void *value, int kind, EngineeringParts &out) noexcept;

// engineering_parts for a double, given by its bits (read as an integer,
// so that the scaling's table index need not wait for them to move out of
// a floating-point register), inline, where its scaling is quick (see
// scale_quickly) and the arithmetic rounds to nearest; false for every
// other value, which engineering_parts then takes.
[[gnu::always_inline]] inline bool quick_engineering_parts(std::uint64_t value_bits,
                                                           EngineeringParts &out) noexcept {
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  double m;
  if (!scale_quickly(value_bits & ~kSign, m, out.exponent_index) || !arithmetic_rounds_to_nearest())
    return false;
  // From 1 to 1000 the mantissa is one of the doubles unit_decimals takes.
  const std::uint64_t bits = bits_of(m);
  unit_decimals(bits, binary_exponent(bits), true, out.mantissa);
  out.negative = (value_bits & kSign) != 0;
  return true;
}

// " E" and the exponent, a plain signed decimal, for every exponent the
// walk leaves: the text padded to kExponentRoom bytes, its length in the
// last.
constexpr std::size_t kExponentRoom = 8;

inline constexpr auto kExponentTexts = [] {
  std::array<std::array<char, kExponentRoom>, kExponents> t{};
  for (int i = 0; i < kExponents; ++i) {
    std::array<char, kExponentRoom> &text = t[static_cast<std::size_t>(i)];
    const int e = kLeastExponent + 3 * i;
    std::size_t n = 0;
    text[n++] = ' ';
    text[n++] = 'E';
    if (e < 0)
      text[n++] = '-';
    const int u = e < 0 ? -e : e;
    if (u >= 100)
      text[n++] = static_cast<char>('0' + u / 100);
    if (u >= 10)
      text[n++] = static_cast<char>('0' + u / 10 % 10);
    text[n++] = static_cast<char>('0' + u % 10);
    text[kExponentRoom - 1] = static_cast<char>(n);
  }
  return t;
}();

// Writes all kExponentRoom bytes, the length among them, and returns the
// end of the text: the bytes past it are scratch, within kEngineeringMax
// of the mantissa's start.
inline char *write_exponent(char *p, int index) noexcept {
  const auto &text = kExponentTexts[static_cast<std::size_t>(index)];
  std::memcpy(p, text.data(), kExponentRoom);
  return p + text[kExponentRoom - 1];
}

// The text of the parts at text, with the room and scratch of
// write_engineering.
inline char *write_engineering_parts(char *text, const EngineeringParts &parts) noexcept {
  return write_exponent(write_grouped_fixed(text, parts.negative, parts.mantissa),
                        parts.exponent_index);
}

// 10^k for k from -308 to 308, as the math library's pow(10, k) gives it.
double power_of_ten(int k) noexcept;

// floor(log10(a)) as the math library's log10 gives it, for a finite a > 0.
int decimal_exponent(double a) noexcept;

} // namespace valueio::detail
