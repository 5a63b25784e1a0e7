// SPDX-License-Identifier: MIT
#include "format.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <valueio/valueio.h>

namespace valueio::detail {
namespace {

// Widths and precisions saturate here: anything larger cannot fit the
// value text anyway, and saturating keeps the arithmetic from overflowing.
// Saturated, they print the same where that text fits: an engineering
// text drops them, and %g keeps no more digits than a double has.
constexpr int kNumberCap = VALUEIO_VALUE_TEXT_MAX + 1;

// Room for the body of one field before padding, its terminating NUL
// included.
constexpr std::size_t kBodySize = kFieldMax + 1;
static_assert(kFieldMax >= kNumberCap + 311, "the widest precision on the longest fixed double");

bool is_flag(char c) noexcept { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }

// Without digits at p the result is 0, so "%.f" gets precision 0, while a format with no point
// keeps the -1 that means none given.
const char *parse_number(const char *p, int &value) noexcept {
  value = 0;
  for (; is_digit(*p); ++p) {
    value = value * 10 + (*p - '0');
    // Clamping inside the loop, not after it, bounds value before the next multiplication, so a
    // digit run of whatever length cannot overflow int.
    if (value > kNumberCap)
      value = kNumberCap;
  }
  return p;
}

// Parses the conversion that follows a '%'; returns the position after its
// letter, or nullptr when it is not one the formatter supports.
const char *parse_spec(const char *p, Conversion &c) noexcept {
  // Flags may repeat and come in any order. A leading '0' is taken here, so "%08d" gives the zero
  // flag and then width 8.
  for (; is_flag(*p); ++p) {
    switch (*p) {
    case '-': c.left = true; break;
    case '+': c.plus = true; break;
    case ' ': c.space = true; break;
    case '#': c.alternate = true; break;
    default: c.zero = true; break;
    }
  }
  p = parse_number(p, c.width);
  if (*p == '.')
    p = parse_number(p + 1, c.precision);
  // A single 'l' is accepted; in "%lld" the second one reaches the letter test below and the
  // format is rejected.
  if (*p == 'h') {
    ++p;
    c.length = Length::Half;
    if (*p == 'h') {
      ++p;
      c.length = Length::HalfHalf;
    }
  } else if (*p == 'l') {
    ++p;
    c.length = Length::Long;
  }
  // strchr also finds the terminating zero of its string, so a format that ends here has to be
  // caught first.
  if (*p == '\0' || std::strchr("diucsfFeEgG", *p) == nullptr)
    return nullptr;
  c.letter = *p;
  return p + 1;
}

// Skips literal text up to the next lone '%'; returns it, or the end.
const char *skip_literal(const char *p) noexcept {
  while (*p != '\0') {
    // A '%' at the very end of the text is followed by the zero byte, not by another '%', so it
    // counts as lone and parse_spec then rejects it.
    if (*p == '%') {
      if (p[1] != '%')
        return p;
      ++p;
    }
    ++p;
  }
  return p;
}

bool is_integer_letter(char c) noexcept { return c == 'd' || c == 'i' || c == 'u'; }

bool is_real_letter(char c) noexcept { return std::strchr("fFeEgG", c) != nullptr && c != '\0'; }

// Alternate form, and for 'c' also a precision, zero padding or a length, is undefined in printf,
// so such formats are refused here.
bool fits_int(const Conversion &c) noexcept {
  if (c.letter == 'c')
    return c.length == Length::None && c.precision < 0 && !c.zero && !c.alternate;
  return is_integer_letter(c.letter) && c.length != Length::Long && !c.alternate;
}

// A body and how to pad it: the sign stands apart so that zeros can go
// between it and the digits.
struct Field {
  char sign = 0;
  Span body;
  bool zero_pad = false;
};

// For -42 in width 6 the three layouts are "-42   ", "-00042" and "   -42". Left alignment is
// tested first and so wins over zero padding.
void pad_field(TextWriter &out, const Conversion &c, const Field &f) noexcept {
  const std::size_t used = f.body.size + (f.sign != 0 ? 1 : 0);
  const std::size_t width = static_cast<std::size_t>(c.width);
  // The sizes are unsigned: subtracting without the comparison would wrap to a huge fill when the
  // body is wider than the field.
  const std::size_t fill = width > used ? width - used : 0;
  if (c.left) {
    if (f.sign != 0)
      out.put(f.sign);
    out.append(f.body);
    out.put(' ', fill);
  } else if (f.zero_pad) {
    if (f.sign != 0)
      out.put(f.sign);
    out.put('0', fill);
    out.append(f.body);
  } else {
    out.put(' ', fill);
    if (f.sign != 0)
      out.put(f.sign);
    out.append(f.body);
  }
}

// The value as the length modifier narrows it, and whether it is negative.
std::uint64_t integer_magnitude(const Conversion &c, long long v, bool &negative) noexcept {
  negative = false;
  // An unsigned conversion reinterprets the value in the narrowed type: -1 with "%hhu" gives 255,
  // and negative stays false.
  if (c.letter == 'u') {
    switch (c.length) {
    case Length::HalfHalf: return static_cast<unsigned char>(v);
    case Length::Half: return static_cast<unsigned short>(v);
    case Length::None: return static_cast<unsigned int>(v);
    case Length::Long: return static_cast<unsigned long>(v);
    }
  }
  // Signed narrowing can change both size and sign: with "%hhd" 300 becomes 44 and 200 becomes
  // -56. The sign is therefore read after it.
  long long narrowed = v;
  switch (c.length) {
  case Length::HalfHalf: narrowed = static_cast<signed char>(v); break;
  case Length::Half: narrowed = static_cast<short>(v); break;
  case Length::None: narrowed = static_cast<int>(v); break;
  case Length::Long: break;
  }
  negative = narrowed < 0;
  const auto bits = static_cast<std::uint64_t>(narrowed);
  // Negating in unsigned arithmetic also works for the least long long, whose magnitude 2^63 has
  // no signed counterpart.
  return negative ? 0 - bits : bits;
}

void write_integer(TextWriter &out, const Conversion &c, long long v) noexcept {
  bool negative = false;
  const std::uint64_t magnitude = integer_magnitude(c, v, negative);
  char digits[24];
  std::size_t count = 0;
  // As in printf, zero with an explicit precision of 0 has no digits; a sign and the padding are
  // still written.
  if (!(magnitude == 0 && c.precision == 0)) {
    const auto r = std::to_chars(digits, digits + sizeof digits, magnitude);
    count = static_cast<std::size_t>(r.ptr - digits);
  }
  char body[kBodySize];
  TextWriter text(body, sizeof body);
  const auto precision = static_cast<std::size_t>(c.precision < 0 ? 0 : c.precision);
  // Precision is a minimum digit count: "%.5d" of 42 puts three zeros here, ahead of the digits
  // and after the sign kept in Field.
  if (precision > count)
    text.put('0', precision - count);
  text.append(Span{digits, count});
  if (!text.ok()) {
    out.fail();
    return;
  }
  Field f;
  if (negative)
    f.sign = '-';
  else if (c.letter != 'u')
    f.sign = c.plus ? '+' : (c.space ? ' ' : 0);
  f.body = Span{body, text.length()};
  // A precision or left alignment cancels the zero flag for integers, so "%08.3d" of 5 is padded
  // with spaces to "     005".
  f.zero_pad = c.zero && c.precision < 0 && !c.left;
  pad_field(out, c, f);
}

// Converts straight into the writer's free room. The length moves on commit, so a conversion that
// does not fit adds no partial text and marks the writer failed.
void to_chars_into(TextWriter &out, double v, std::chars_format format, int precision) noexcept {
  const auto r = std::to_chars(out.end(), out.limit(), v, format, precision);
  if (r.ec != std::errc{}) {
    out.fail();
    return;
  }
  out.commit(r.ptr);
}

// Inserts a character at a position of a writer's text.
void insert_at(TextWriter &out, std::size_t position, char c) noexcept {
  const std::size_t length = out.length();
  // The space grows the text by one and is then overwritten by the shift. length was taken before
  // it, so the move covers just the old characters.
  out.put(' ');
  if (!out.ok())
    return;
  char *data = out.data();
  std::memmove(data + position + 1, data + position, length - position);
  data[position] = c;
}

// Absence is reported as the text's length, which callers also use as the end: with no 'e', the
// exponent part is simply empty.
std::size_t find_in(TextWriter &out, std::size_t from, char c) noexcept {
  const char *data = out.data();
  for (std::size_t i = from; i < out.length(); ++i)
    if (data[i] == c)
      return i;
  return out.length();
}

// Removes the zeros that end the fraction (ahead of any exponent) and then
// a point left with nothing after it, as %g does without '#'.
void strip_fraction_zeros(TextWriter &out, std::size_t start) noexcept {
  const std::size_t point = find_in(out, start, '.');
  if (point == out.length())
    return;
  const std::size_t exponent = find_in(out, start, 'e');
  std::size_t end = exponent;
  // In "1.500e+10" the point is at 1 and the exponent at 5; end moves back to 3, and closing the
  // gap gives "1.5e+10". For "2.000" end reaches 2, just after the point, so the point goes too.
  while (end > point + 1 && out.data()[end - 1] == '0')
    --end;
  if (end == point + 1)
    end = point;
  char *data = out.data();
  const std::size_t tail = out.length() - exponent;
  std::memmove(data + end, data + exponent, tail);
  out.truncate(end + tail);
}

// %g: the exponent of the value rounded to the precision decides between
// the fixed and the exponent form.
void write_general(TextWriter &out, double v, int precision, bool alternate) noexcept {
  const int p = precision == 0 ? 1 : precision;
  const std::size_t start = out.length();
  // Printing in exponent form first makes the rounding settle the exponent: 999999.7 at precision
  // 6 becomes 1.00000e+06, so its exponent is 6, not 5.
  to_chars_into(out, v, std::chars_format::scientific, p - 1);
  if (!out.ok())
    return;
  const std::size_t e = find_in(out, start, 'e');
  int exponent = 0;
  // from_chars accepts a minus sign but not a plus, so a '+' is stepped over.
  std::from_chars(out.data() + e + (out.data()[e + 1] == '+' ? 2 : 1), out.data() + out.length(),
                  exponent);
  if (p > exponent && exponent >= -4) {
    out.truncate(start);
    // This keeps p significant digits: 1234.5 with p 6 has exponent 3, so two decimals, "1234.50".
    // The test above keeps the count from going below zero.
    to_chars_into(out, v, std::chars_format::fixed, p - 1 - exponent);
    if (!out.ok())
      return;
  }
  if (!alternate) {
    strip_fraction_zeros(out, start);
  } else if (find_in(out, start, '.') == out.length()) {
    // With '#' the zeros stay and a point is required: "5" becomes "5." and "3e+10" becomes
    // "3.e+10".
    insert_at(out, find_in(out, start, 'e'), '.');
  }
}

// The digits of a finite or non-finite magnitude, lower case.
void write_magnitude(TextWriter &out, double v, char letter, int precision,
                     bool alternate) noexcept {
  if (std::isinf(v)) {
    out.append("inf");
    return;
  }
  if (std::isnan(v)) {
    out.append("nan");
    return;
  }
  const int p = precision < 0 ? 6 : precision;
  const std::size_t start = out.length();
  switch (to_upper(letter)) {
  case 'F':
    to_chars_into(out, v, std::chars_format::fixed, p);
    if (alternate && p == 0)
      out.put('.');
    break;
  case 'E':
    to_chars_into(out, v, std::chars_format::scientific, p);
    // v has no sign here, so the single leading digit is at start and the point follows it:
    // "5e+00" becomes "5.e+00".
    if (alternate && p == 0 && out.ok())
      insert_at(out, start + 1, '.');
    break;
  default: write_general(out, v, p, alternate); break;
  }
}

void upper_case_from(TextWriter &out, std::size_t start) noexcept {
  char *data = out.data();
  for (std::size_t i = start; i < out.length(); ++i)
    data[i] = to_upper(data[i]);
}

void write_real_field(TextWriter &out, const Conversion &c, double v) noexcept {
  char body[kBodySize];
  TextWriter text(body, sizeof body);
  // The magnitude goes in without its sign, which the Field carries, so that zero padding can come
  // between them.
  write_magnitude(text, std::fabs(v), c.letter, c.precision, c.alternate);
  if (c.letter >= 'A' && c.letter <= 'Z')
    upper_case_from(text, 0);
  if (!text.ok()) {
    out.fail();
    return;
  }
  Field f;
  // NaN carries no sign worth showing: never "-nan".
  if (std::signbit(v) && !std::isnan(v))
    f.sign = '-';
  else
    f.sign = c.plus ? '+' : (c.space ? ' ' : 0);
  f.body = Span{body, text.length()};
  // Zeros before "inf" or "nan" would make no sense, so those are padded with spaces. Unlike for
  // integers, a precision does not cancel the zero flag.
  f.zero_pad = c.zero && !c.left && std::isfinite(v);
  pad_field(out, c, f);
}

void write_text_field(TextWriter &out, const Conversion &c, const char *text) noexcept {
  // A caller's text buffer is read no further than its size, nor than the
  // precision asks: a buffer without a zero byte prints all of it.
  constexpr std::size_t kBuffer = VALUEIO_TEXT_BUFFER_SIZE;
  // An absent precision of -1 turns into a huge number here, so the next line tests the signed
  // value before using this one.
  const auto precision = static_cast<std::size_t>(c.precision);
  const std::size_t limit = c.precision >= 0 && precision < kBuffer ? precision : kBuffer;
  const std::size_t length = strnlen(text, limit);
  Field f;
  f.body = Span{text, length};
  pad_field(out, c, f);
}

} // namespace

bool parse_format(const char *format, Conversion &out) noexcept {
  // Parsing fills a local, so out is left untouched when the format is rejected.
  Conversion c;
  const char *start = skip_literal(format);
  if (*start != '%')
    return false;
  const char *after = parse_spec(start + 1, c);
  if (after == nullptr)
    return false;
  const char *end = skip_literal(after);
  // A stop before the end means a second lone '%', hence a second conversion.
  if (*end != '\0')
    return false;
  // Both spans point into format, which must outlive the Conversion. "Load %5d%%" gives the prefix
  // "Load " and the suffix "%%", still doubled.
  c.prefix = Span{format, static_cast<std::size_t>(start - format)};
  c.suffix = Span{after, static_cast<std::size_t>(end - after)};
  out = c;
  return true;
}

bool is_literal(const char *format) noexcept { return *skip_literal(format) == '\0'; }

bool fits(const Conversion &c, ArgType type) noexcept {
  switch (type) {
  case ArgType::Int:
  case ArgType::UnsignedInt: return fits_int(c);
  case ArgType::Long:
  case ArgType::UnsignedLong:
    return is_integer_letter(c.letter) && c.length == Length::Long && !c.alternate;
  case ArgType::Double:
    // 'l' has no effect on a real conversion in printf, so "%lf" is accepted like "%f".
    return is_real_letter(c.letter) && (c.length == Length::None || c.length == Length::Long);
  case ArgType::Text: return c.letter == 's' && c.length == Length::None && !c.zero && !c.alternate;
  }
  return false;
}

void write_literal(TextWriter &out, Span literal) noexcept {
  for (std::size_t i = 0; i < literal.size; ++i) {
    out.put(literal.data[i]);
    // parse_format leaves percent signs in pairs within its spans, so the second of a pair can be
    // skipped unseen.
    if (literal.data[i] == '%')
      ++i;
  }
}

void write_field(TextWriter &out, const Conversion &c, const Argument &a) noexcept {
  switch (a.type) {
  case ArgType::Double: write_real_field(out, c, a.real); return;
  case ArgType::Text: write_text_field(out, c, a.text); return;
  default:
    if (c.letter == 'c') {
      Field f;
      // The body points at this local, so the field has to be written before it goes out of scope.
      // The value wraps to one byte: 321 gives 'A'.
      const char ch = static_cast<char>(static_cast<unsigned char>(a.integer));
      f.body = Span{&ch, 1};
      pad_field(out, c, f);
    } else {
      write_integer(out, c, a.integer);
    }
    return;
  }
}

// The default width of 0 means pad_field adds nothing, and a negative precision is taken as 6.
void write_real(TextWriter &out, double value, char letter, int precision) noexcept {
  Conversion c;
  c.letter = letter;
  c.precision = precision;
  write_real_field(out, c, value);
}

} // namespace valueio::detail
