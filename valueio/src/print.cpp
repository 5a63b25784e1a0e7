#include <cstdio>
#include <cstring>

#include <valueio/valueio.h>

#include "engineering.hpp"
#include "format.hpp"
#include "grouping.hpp"
#include "kinds.hpp"

namespace {

using namespace valueio::detail;

constexpr std::size_t kFormatSize = VALUEIO_FORMAT_MAX + 1;
constexpr std::size_t kValueTextSize = VALUEIO_VALUE_TEXT_MAX + 1;
constexpr int kFirstGroupedKind = 4;

// The format text: conv itself when it holds a '%', else "%" and conv.
bool build_format(char (&format)[kFormatSize], const char *conv) noexcept {
  TextWriter out(format, sizeof format);
  if (std::strchr(conv, '%') == nullptr)
    out.put('%');
  out.append(conv);
  return out.ok();
}

// A floating-point conversion without '%' keeps only its first
// floating-point letter and what follows it, and prints with the value's
// decimal count.
Conversion decimal_conversion(const void *value, const char *conv) noexcept {
  const char *letter = find_real_letter(conv);
  Conversion c;
  c.letter = *letter;
  c.precision = ndp(value, conv);
  c.suffix = Span{letter + 1, std::strlen(letter + 1)};
  return c;
}

// Prints the value into out; false for every case that prints "vpr ERROR".
bool render(TextWriter &out, const void *value, const char *conv, int kind) noexcept {
  char format[kFormatSize];
  if (!is_valid_kind(kind) || !build_format(format, conv) || value == nullptr)
    return false;
  const Argument argument = load_argument(value, kind);
  Conversion c;
  if (is_real_kind(kind) && std::strchr(conv, '%') == nullptr)
    c = decimal_conversion(value, conv);
  else if (!parse_format(format, c) || !fits(c, argument.type))
    return false;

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

} // namespace

extern "C" void vpr(const char *label, const void *value, const char *conv) noexcept {
  const signed char kind = cf(conv);
  if (conv == nullptr)
    conv = "";
  char text[kValueTextSize];
  TextWriter out(text, sizeof text);
  if (!render(out, value, conv, kind)) {
    std::fputs("vpr ERROR\n", stdout);
    return;
  }
  if (label != nullptr && *label != '\0') {
    std::fputs(label, stdout);
    std::fputs(" = ", stdout);
  }
  std::fputs(text, stdout);
  // A newline that the conversion asks for is printed even where the
  // rebuilt format dropped it.
  if (std::strchr(conv, '\n') != nullptr && std::strchr(text, '\n') == nullptr)
    std::fputc('\n', stdout);
}
