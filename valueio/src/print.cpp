#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <valueio/valueio.h>
#include <valueio/valueio.hpp>

#include "decimals.hpp"
#include "engineering.hpp"
#include "format.hpp"
#include "grouping.hpp"
#include "kinds.hpp"
#include "numbers.hpp"
#include "render.hpp"

namespace {

using namespace valueio::detail;

constexpr std::size_t kFormatSize = VALUEIO_FORMAT_MAX + 1;
constexpr std::size_t kValueTextSize = VALUEIO_VALUE_TEXT_MAX + 1;
constexpr int kFirstGroupedKind = 4;

// Room for a label on the same line as the value, written in one go.
constexpr std::size_t kLabelRoom = 256;
constexpr const char *kEquals = " = ";
constexpr std::size_t kEqualsLength = 3;

// The format text: conv itself when it holds a '%', else "%" and conv. The
// caller has checked that it fits.
void build_format(char (&format)[kFormatSize], const char *conv, bool percent) noexcept {
  TextWriter out(format, sizeof format);
  if (!percent)
    out.put('%');
  out.append(conv);
}

// A floating-point conversion without '%' keeps only its first
// floating-point letter and what follows it, and prints with the value's
// decimal count.
Conversion decimal_conversion(double value, bool single, const char *letter, bool fast) noexcept {
  Conversion c;
  c.letter = *letter;
  c.precision =
      fast ? decimal_count(value, single, *letter) : plain_decimal_count(value, single, *letter);
  c.suffix = Span{letter + 1, std::strlen(letter + 1)};
  return c;
}

// The decimal digits of an unsigned 128-bit integer; returns their count.
std::size_t write_decimal(char *text, uint128 value) noexcept {
  constexpr std::uint64_t kTen19 = 10000000000000000000u;
  if (value <= UINT64_MAX)
    return static_cast<std::size_t>(
        std::to_chars(text, text + 20, static_cast<std::uint64_t>(value)).ptr - text);
  const std::size_t high = write_decimal(text, value / kTen19);
  const auto low = static_cast<std::uint64_t>(value % kTen19);
  char *end = std::to_chars(text + high, text + high + 19, low).ptr;
  const auto written = static_cast<std::size_t>(end - (text + high));
  // The low part always takes 19 digits.
  std::memmove(text + high + 19 - written, text + high, written);
  std::memset(text + high, '0', 19 - written);
  return high + 19;
}

// A value in fixed notation, integer digits grouped, straight from the
// integer that holds its digits.
void write_grouped_fixed(TextWriter &out, bool negative, const FixedDecimals &fixed) noexcept {
  // At least one digit ahead of the point: the digits of 0.05 are 005.
  constexpr std::size_t kLead = 10;
  char digits[kLead + 40];
  std::memset(digits, '0', kLead);
  const auto decimals = static_cast<std::size_t>(fixed.decimals);
  std::size_t count = write_decimal(digits + kLead, fixed.digits);
  const char *first = digits + kLead;
  if (count <= decimals) {
    first -= decimals + 1 - count;
    count = decimals + 1;
  }
  const std::size_t integer_digits = count - decimals;
  // A sign, 39 digits with 12 commas, a point.
  char text[64];
  char *p = text;
  if (negative)
    *p++ = '-';
  for (std::size_t i = 0, left = integer_digits; i < integer_digits; ++i) {
    *p++ = first[i];
    if (--left > 0 && left % 3 == 0)
      *p++ = ',';
  }
  if (decimals > 0) {
    *p++ = '.';
    std::memcpy(p, first + integer_digits, decimals);
    p += decimals;
  }
  out.append(Span{text, static_cast<std::size_t>(p - text)});
}

// The fast way for a floating-point conversion without '%' whose letter is
// 'f' or 'F' and whose trailing text holds no 'e' (which would call for
// engineering notation); false where it does not apply.
bool render_fixed(TextWriter &out, const void *value, const char *letter, int kind) noexcept {
  if ((*letter != 'f' && *letter != 'F') || std::strpbrk(letter + 1, "eE") != nullptr)
    return false;
  const double v = load_argument(value, kind).real;
  FixedDecimals fixed{};
  if (!fixed_decimals(v, kind == kKindSingle, fixed))
    return false;
  write_grouped_fixed(out, std::signbit(v), fixed);
  out.append(letter + 1);
  return true;
}

// The fast way for 'e' and 'E' without '%': a finite value printed with
// them always carries an exponent, so it goes straight to engineering
// notation and the text it would have been printed as first is not needed.
bool render_exponent(TextWriter &out, const void *value, const char *letter, int kind) noexcept {
  if ((*letter != 'e' && *letter != 'E') || !std::isfinite(load_argument(value, kind).real))
    return false;
  const std::size_t end = write_engineering(out, value, kind, *letter);
  out.append(letter + 1);
  group_digits(out, 0, end);
  return true;
}

} // namespace

bool valueio::detail::render_value(TextWriter &out, const void *value, const char *conv,
                                   bool fast) noexcept {
  const conversion_summary summary = summarize(conv);
  const int kind = kind_of(summary);
  const std::size_t format_length = summary.length + (summary.percent ? 0 : 1);
  if (!is_valid_kind(kind) || format_length > VALUEIO_FORMAT_MAX || value == nullptr)
    return false;
  const bool decimal = is_real_kind(kind) && !summary.percent;
  if (decimal && fast &&
      (render_fixed(out, value, summary.first_real, kind) ||
       render_exponent(out, value, summary.first_real, kind)))
    return out.ok();
  const Argument argument = load_argument(value, kind);
  char format[kFormatSize];
  Conversion c;
  if (decimal) {
    c = decimal_conversion(argument.real, kind == kKindSingle, summary.first_real, fast);
  } else {
    build_format(format, conv, summary.percent);
    if (!parse_format(format, c) || !fits(c, argument.type))
      return false;
  }

  write_literal(out, c.prefix);
  const std::size_t begin = out.length();
  write_field(out, c, argument);
  std::size_t end = out.length();
  write_literal(out, c.suffix);
  if (is_real_kind(kind) && std::strpbrk(out.data(), "eE") != nullptr) {
    out.truncate(begin);
    end = write_engineering(out, value, kind, c.letter);
    write_literal(out, c.suffix);
  }
  if (kind >= kFirstGroupedKind)
    group_digits(out, begin, end);
  return out.ok();
}

extern "C" void vpr(const char *label, const void *value, const char *conv) noexcept {
  const NearestRounding nearest;
  cf(conv); // for its error line; render_value refuses the same texts
  if (conv == nullptr)
    conv = "";
  if (label == nullptr)
    label = "";
  // The label, " = ", the value text and any newline, written at once.
  char line[kLabelRoom + kEqualsLength + kValueTextSize + 1];
  const std::size_t label_length = std::strlen(label);
  const bool label_inline = label_length <= kLabelRoom;
  const std::size_t start = label_length > 0 && label_inline ? label_length + kEqualsLength : 0;
  TextWriter out(line + start, kValueTextSize);
  if (!render_value(out, value, conv)) {
    std::fputs("vpr ERROR\n", stdout);
    return;
  }
  if (label_length > 0 && !label_inline) {
    std::fputs(label, stdout);
    std::fputs(kEquals, stdout);
  } else if (label_length > 0) {
    std::memcpy(line, label, label_length);
    std::memcpy(line + label_length, kEquals, kEqualsLength);
  }
  // The value text ends at its first NUL, as a C text does.
  const std::size_t text_length = strnlen(line + start, out.length());
  std::size_t total = start + text_length;
  // A newline that the conversion asks for is printed even where the
  // rebuilt format dropped it.
  if (std::strchr(conv, '\n') != nullptr && std::memchr(line + start, '\n', text_length) == nullptr)
    line[total++] = '\n';
  std::fwrite(line, 1, total, stdout);
}
