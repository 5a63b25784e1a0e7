// SPDX-License-Identifier: MIT
#include "shapes.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "decimals.hpp"
#include "engineering.hpp"
#include "grouping.hpp"
#include "kinds.hpp"
#include "numbers.hpp"
#include "triples.hpp"

namespace valueio::detail {
namespace {

// Wider fields take the general way; the field and the text around it
// then stay within kShapeMax.
constexpr int kWidestWidth = 64;
// The most decimals rounded_decimals gives.
constexpr int kMostPlaces = 9;
// %g's precision when none is given, as for %f.
constexpr int kDefaultPrecision = 6;
constexpr double kTwoTo63 = 9223372036854775808.0;

bool holds_exponent_letter(Span text) noexcept {
  return std::memchr(text.data, 'e', text.size) != nullptr ||
         std::memchr(text.data, 'E', text.size) != nullptr;
}

bool is_integer_letter(char c) noexcept { return c == 'd' || c == 'i' || c == 'u'; }

// The kind that an integer conversion's own letters give.
int integer_kind(char length, char letter) noexcept {
  const int kind = letter == 'u' ? 5 : 4;
  return length == 'h' ? kind - 2 : (length == 'l' ? kind + 2 : kind);
}

bool is_integer_kind(int kind) noexcept { return kind >= 2 && kind <= 7; }

const char *read_count(const char *p, int &n) noexcept {
  n = 0;
  for (; is_digit(*p); ++p)
    n = n < kWidestWidth + 1 ? n * 10 + (*p - '0') : kWidestWidth + 1;
  return p;
}

// Without '%': [h|l](d|i|u) and any text, or "g" with a trailing text
// that calls for no engineering notation.
Shape find_plain_shape(const char *conv, std::size_t length, int kind,
                       const char *first_real) noexcept {
  Shape s;
  s.kind = kind;
  const char *p = conv;
  const char size = *p == 'h' || *p == 'l' ? *p++ : '\0';
  if (is_integer_letter(*p) && is_integer_kind(kind) && kind == integer_kind(size, *p)) {
    s.way = Way::Integer;
    s.letter = *p;
    s.suffix = Span{p + 1, static_cast<std::size_t>(conv + length - p - 1)};
    return s;
  }
  if (first_real == nullptr || !is_real_kind(kind) || (*first_real != 'g' && *first_real != 'G'))
    return s;
  s.suffix = Span{first_real + 1, static_cast<std::size_t>(conv + length - first_real - 1)};
  if (!holds_exponent_letter(s.suffix)) {
    s.way = Way::Count;
    s.letter = *first_real;
  }
  return s;
}

// The way of a '%' conversion already read into s.
Way way_of(const Shape &s, char size) noexcept {
  if (is_integer_letter(s.letter))
    return !s.left && !s.zero && s.precision < 0 && is_integer_kind(s.kind) &&
                   s.kind == integer_kind(size, s.letter)
               ? Way::Integer
               : Way::None;
  if (std::strchr("fFeEgG", s.letter) == nullptr || s.letter == '\0' || size == 'h' ||
      s.kind != (size == 'l' ? kKindDouble : kKindSingle))
    return Way::None;
  // An 'e' anywhere in the text sends every finite value to engineering
  // notation, as the 'e' of the exponent does.
  if (s.letter == 'e' || s.letter == 'E' || holds_exponent_letter(s.prefix) ||
      holds_exponent_letter(s.suffix))
    return Way::Exponent;
  if (s.letter == 'f' || s.letter == 'F')
    return s.precision <= kMostPlaces ? Way::Fixed : Way::None;
  return Way::General;
}

// [prefix]%[-0][width][.precision][h|l]letter[suffix], with no other '%'.
Shape find_percent_shape(const char *conv, std::size_t length, int kind) noexcept {
  Shape s;
  s.kind = kind;
  const auto *percent = static_cast<const char *>(std::memchr(conv, '%', length));
  const char *p = percent + 1;
  for (; *p == '-' || *p == '0'; ++p)
    (*p == '-' ? s.left : s.zero) = true;
  p = read_count(p, s.width);
  if (*p == '.')
    p = read_count(p + 1, s.precision);
  const char size = *p == 'h' || *p == 'l' ? *p++ : '\0';
  s.letter = *p;
  // Beyond the widest width, the general way's own limits may refuse.
  if (s.letter == '\0' || s.width > kWidestWidth || s.precision > kWidestWidth)
    return s;
  s.prefix = Span{conv, static_cast<std::size_t>(percent - conv)};
  s.suffix = Span{p + 1, static_cast<std::size_t>(conv + length - p - 1)};
  if (std::memchr(s.suffix.data, '%', s.suffix.size) == nullptr)
    s.way = way_of(s, size);
  return s;
}

char *put(char *p, Span text) noexcept {
  if (text.size == 1)
    *p = text.data[0];
  else if (text.size > 1)
    std::memcpy(p, text.data, text.size);
  return p + text.size;
}

char *put_spaces(char *p, std::size_t count) noexcept {
  std::memset(p, ' ', count);
  return p + count;
}

// The integer part with zeros ahead of it, grouped across both, as the
// grouping treats the zeros of "%0<width>" padding.
char *write_zero_padded(char *p, std::uint64_t integer, std::size_t zeros) noexcept {
  char digits[kWidestWidth + 24];
  std::memset(digits, '0', zeros);
  const std::size_t count = zeros + decimal_digits(integer);
  char *q = digits + count;
  do {
    *--q = static_cast<char>('0' + integer % 10);
    integer /= 10;
  } while (integer != 0);
  const std::size_t first = count % kGroup == 0 ? kGroup : count % kGroup;
  std::memcpy(p, digits, first);
  p += first;
  for (std::size_t i = first; i < count; i += kGroup) {
    *p++ = ',';
    std::memcpy(p, digits + i, kGroup);
    p += kGroup;
  }
  return p;
}

// A sign, an integer part and decimals, padded to the width as printf
// pads them, then grouped: the padding's blanks take no comma, its zeros
// do. Kinds 2 and 3 (below 1000 in magnitude) are not grouped, and their
// digits are a single group anyway.
char *write_field(char *p, const Shape &s, bool negative, const FixedDecimals &f) noexcept {
  const std::size_t used = (negative ? 1 : 0) + decimal_digits(f.integer) +
                           (f.decimals > 0 ? 1 + static_cast<std::size_t>(f.decimals) : 0);
  const auto width = static_cast<std::size_t>(s.width);
  const std::size_t fill = width > used ? width - used : 0;
  if (s.zero && !s.left && fill > 0) {
    if (negative)
      *p++ = '-';
    p = write_zero_padded(p, f.integer, fill);
    return f.decimals > 0 ? write_point_and_places(p, f.fraction, f.decimals) : p;
  }
  if (!s.left)
    p = put_spaces(p, fill);
  p = write_grouped_fixed(p, negative, f);
  return s.left ? put_spaces(p, fill) : p;
}

char *write_integer_field(char *p, std::int64_t v, const Shape &s) noexcept {
  const auto magnitude = static_cast<std::uint64_t>(v < 0 ? -v : v);
  return write_field(p, s, v < 0, FixedDecimals(0, magnitude, 0));
}

char *write_fixed(char *p, double v, const Shape &s) noexcept {
  const double a = std::fabs(v);
  if (!(a < kTwoTo63))
    return nullptr;
  const int places = s.precision < 0 ? kDefaultPrecision : s.precision;
  return write_field(p, s, std::signbit(v), rounded_decimals(a, places));
}

// The positive doubles order as their bits do, which compares under any
// floating-point environment, subnormals included.
std::uint64_t bits_of(double a) noexcept { return std::bit_cast<std::uint64_t>(a); }

// The doubles nearest 10^-1 to 10^-5 each lie above the power itself, so a
// double at or above one lies above the power.
constexpr double kSmallPowers[] = {1e-1, 1e-2, 1e-3, 1e-4, 1e-5};
constexpr int kNoExponent = -100;

// floor(log10(a)) for a finite a below 2^63 from 1e-5 up; kNoExponent
// below (where %g always takes the exponent form); 0 for 0, as %e gives.
int exponent_of(double a) noexcept {
  const std::uint64_t bits = bits_of(a);
  if (bits == 0)
    return 0;
  if (bits >= bits_of(1.0))
    return static_cast<int>(decimal_digits(static_cast<std::uint64_t>(a))) - 1;
  for (int k = 0; k < 5; ++k)
    if (bits >= bits_of(kSmallPowers[k]))
      return -1 - k;
  return kNoExponent;
}

// The exponent of a rounded value, from its digits; kNoExponent for 0.
int exponent_of(const FixedDecimals &f) noexcept {
  if (f.integer > 0)
    return static_cast<int>(decimal_digits(f.integer)) - 1;
  if (f.fraction > 0)
    return static_cast<int>(decimal_digits(f.fraction)) - 1 - f.decimals;
  return kNoExponent;
}

FixedDecimals without_trailing_zeros(FixedDecimals f) noexcept {
  while (f.decimals > 0 && f.fraction % 10 == 0) {
    f.fraction /= 10;
    --f.decimals;
  }
  return f;
}

// %g: the exponent X of the value rounded to P significant digits picks
// the fixed form with P - 1 - X decimals where P > X >= -4, the exponent
// form (hence engineering notation) elsewhere; the fixed form drops the
// zeros that end its decimals.
char *write_general(char *p, const void *value, const Shape &s) noexcept {
  const double v = load_real(value, s.kind);
  if (!std::isfinite(v))
    return nullptr;
  const double a = std::fabs(v);
  const int precision = s.precision < 0 ? kDefaultPrecision : (s.precision == 0 ? 1 : s.precision);
  const int x = a < kTwoTo63 ? exponent_of(a) : kNoExponent;
  const int places = precision - 1 - x;
  if (x == kNoExponent || places < 0)
    return a < kTwoTo63 || precision <= 18 ? write_engineering(p, value, s.kind) : nullptr;
  if (places > kMostPlaces)
    return nullptr;
  const FixedDecimals f = rounded_decimals(a, places);
  // Rounding up to the next power of ten raises the exponent by one.
  const int rounded = a == 0 ? 0 : exponent_of(f);
  if (rounded >= precision || rounded < -4)
    return write_engineering(p, value, s.kind);
  return write_field(p, s, std::signbit(v), without_trailing_zeros(f));
}

// Whether the value (below 2^63) rounded to a multiple of 10^k, k from 1
// to 18, reads back within the tolerance, as %g's text of fewer digits
// than the integer part has does.
bool multiple_reads_back(double a, int k, bool single) noexcept {
  const auto integer = static_cast<std::uint64_t>(a);
  const double fraction = a - static_cast<double>(integer); // exact
  const std::uint64_t unit = kPowers[k];
  const std::uint64_t below = integer / unit;
  const std::uint64_t rest = integer - below * unit;
  const std::uint64_t half = unit / 2;
  const bool up = rest > half || (rest == half && (fraction > 0 || (below & 1) != 0));
  double back = static_cast<double>((below + (up ? 1 : 0)) * unit);
  if (single)
    back = static_cast<float>(back);
  return std::fabs(a - back) < 1e-9;
}

// "g" without '%': printed with the decimal count as %g's precision. For
// each count N (N = 0 acting as 1) %g rounds to P - 1 - X decimals, so N
// reproduces the value exactly when those decimals do for "f", that is
// when they are at least "f"'s own count; fewer than none round to whole
// tens, hundreds and so on, which are read back as they are. The text of
// the fewest such decimals is then "f"'s own, without trailing zeros,
// unless the exponent form takes over (as it always does for those
// multiples).
char *write_count(char *p, const void *value, const Shape &s) noexcept {
  const double v = load_real(value, s.kind);
  FixedDecimals f;
  if (!std::isfinite(v) || !(std::fabs(v) < kTwoTo63))
    return nullptr;
  const int x = exponent_of(std::fabs(v));
  if (x == kNoExponent)
    return write_engineering(p, value, s.kind);
  // Where no count up to nine reproduces the value, the count is ten.
  Shape ten = s;
  ten.precision = kMostPlaces + 1;
  if (!fixed_decimals(v, s.kind == kKindSingle, f)) {
    // No count of "f" does: from 1 up every count below ten asks %g for
    // nine decimals or fewer, none of which reproduces the value (nor
    // does any multiple of ten that none of them does).
    return x >= 0 ? write_general(p, value, ten) : nullptr;
  }
  int precision = 0;
  int places = 0;
  for (int n = 0;; ++n) {
    if (n > kMostPlaces)
      return write_general(p, value, ten);
    precision = n == 0 ? 1 : n;
    places = precision - 1 - x;
    if (places >= 0 ? places >= f.decimals
                    : multiple_reads_back(std::fabs(v), -places, s.kind == kKindSingle))
      break;
  }
  if (places != f.decimals && places > kMostPlaces - 1)
    return nullptr;
  const int rounded = v == 0 ? 0 : exponent_of(f);
  if (rounded == kNoExponent)
    return nullptr;
  if (rounded >= precision || rounded < -4)
    return write_engineering(p, value, s.kind);
  return write_grouped_fixed(p, std::signbit(v), f);
}

char *write_value(char *p, const void *value, const Shape &s) noexcept {
  if (s.way == Way::Integer)
    return write_integer_field(p, load_integer(value, s.kind), s);
  if (s.way == Way::Count || s.way == Way::General) {
    // Under denormals-are-zero a single's subnormal would widen to 0.
    const NearestArithmetic nearest;
    return s.way == Way::Count ? write_count(p, value, s) : write_general(p, value, s);
  }
  // A subnormal single prints as 0 with at most nine places either way.
  const double v = load_real(value, s.kind);
  if (!std::isfinite(v))
    return nullptr;
  return s.way == Way::Fixed ? write_fixed(p, v, s) : write_engineering(p, value, s.kind);
}

} // namespace

char *write_integer(char *text, std::int64_t value, int width) noexcept {
  Shape s;
  s.width = width;
  return write_integer_field(text, value, s);
}

Shape find_shape(const char *conv, std::size_t length, int kind, bool percent,
                 const char *first_real) noexcept {
  return percent ? find_percent_shape(conv, length, kind)
                 : find_plain_shape(conv, length, kind, first_real);
}

char *write_shape(char *text, const void *value, const Shape &shape) noexcept {
  char *p = write_value(put(text, shape.prefix), value, shape);
  return p == nullptr ? nullptr : put(p, shape.suffix);
}

} // namespace valueio::detail
