// SPDX-License-Identifier: MIT
// A locale-independent printf for one argument: the subset of printf
// conversions that the conversion kinds can pass, parsed and checked before
// anything is formatted, so that a mismatched format never meets its
// argument.
#pragma once

#include <cstddef>

#include <valueio/valueio.h>

#include "text.hpp"

namespace valueio::detail {

// The longest field that write_field writes: the widest precision it
// keeps, just past VALUEIO_VALUE_TEXT_MAX, on the longest double in fixed
// notation (a sign, 309 digits and a point ahead of it), padded or not.
// Whether such a field is printed at all, or replaced by engineering
// notation, is known only once it is written, so it is written in full
// first and its length judged by what is printed.
constexpr std::size_t kFieldMax = VALUEIO_VALUE_TEXT_MAX + 1 + 311;

enum class ArgType { Int, UnsignedInt, Long, UnsignedLong, Double, Text };

// One value as the formatter receives it after the default promotions.
struct Argument {
  ArgType type = ArgType::Int;
  long long integer = 0;
  double real = 0.0;
  const char *text = nullptr;
};

enum class Length { HalfHalf, Half, None, Long };

// A format with exactly one conversion, split into the literal text around
// it (where "%%" still stands for '%') and the conversion itself.
struct Conversion {
  Span prefix;
  Span suffix;
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1; // -1: none given
  Length length = Length::None;
  char letter = 0;
};

// Splits a format; false when it has no conversion, more than one, or one
// outside the supported set (d i u c s f F e E g G; no '*', no %n).
bool parse_format(const char *format, Conversion &out) noexcept;

// Whether a format holds only literal text and "%%", no conversion.
bool is_literal(const char *format) noexcept;

// Whether the conversion is defined for an argument of the given type.
bool fits(const Conversion &conversion, ArgType type) noexcept;

// Writes literal format text, turning "%%" into '%'.
void write_literal(TextWriter &out, Span literal) noexcept;

// Writes the converted argument, padded to the field width. Only call with
// a conversion that fits the argument.
void write_field(TextWriter &out, const Conversion &conversion, const Argument &argument) noexcept;

// Writes value as printf's "%.<precision><letter>" would, with no flags.
void write_real(TextWriter &out, double value, char letter, int precision) noexcept;

} // namespace valueio::detail
