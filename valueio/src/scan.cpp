#include "scan.hpp"

#include <charconv>
#include <limits>

#include "text.hpp"

namespace valueio::detail {
namespace {

const char *skip_space(const char *p) noexcept {
  while (is_space(*p))
    ++p;
  return p;
}

const char *skip_digits(const char *p) noexcept {
  while (is_digit(*p))
    ++p;
  return p;
}

// Reads an optional sign; true when it is a minus.
bool take_sign(const char *&p) noexcept {
  if (*p != '+' && *p != '-')
    return false;
  return *p++ == '-';
}

// Whether an out-of-range decimal number is too large (rather than too
// small): its decimal magnitude, the digits ahead of the point plus the
// exponent, is positive.
bool is_too_large(const char *number, const char *end) noexcept {
  const char *p = number;
  while (*p == '0')
    ++p;
  long magnitude = 0;
  const char *integer_end = skip_digits(p);
  magnitude = integer_end - p;
  p = integer_end;
  if (magnitude == 0 && *p == '.') {
    const char *fraction = p + 1;
    const char *q = fraction;
    while (*q == '0')
      ++q;
    magnitude = -(q - fraction);
  }
  while (p < end && *p != 'e' && *p != 'E')
    ++p;
  if (p < end) {
    ++p;
    const bool negative = take_sign(p);
    long exponent = 0;
    constexpr long kSaturate = 100000;
    for (; p < end; ++p)
      exponent = exponent < kSaturate ? exponent * 10 + (*p - '0') : kSaturate;
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

} // namespace

bool scan_integer(const char *line, std::uint64_t &bits) noexcept {
  const char *p = skip_space(line);
  const bool negative = take_sign(p);
  if (!is_digit(*p))
    return false;
  std::uint64_t magnitude = 0; // wraps modulo 2^64 on purpose
  for (; is_digit(*p); ++p)
    magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
  bits = negative ? 0 - magnitude : magnitude;
  return true;
}

bool scan_real(const char *line, double &value) noexcept {
  const char *p = skip_space(line);
  const bool negative = take_sign(p);
  const char *number = p;
  const char *integer_end = skip_digits(p);
  const char *end = integer_end;
  bool has_digit = integer_end != number;
  if (*end == '.') {
    const char *fraction_end = skip_digits(end + 1);
    has_digit = has_digit || fraction_end != end + 1;
    end = fraction_end;
  }
  if (!has_digit)
    return false;
  if (*end == 'e' || *end == 'E') {
    const char *exponent = end + 1;
    take_sign(exponent);
    if (is_digit(*exponent))
      end = skip_digits(exponent);
  }
  double magnitude = 0.0;
  const auto r = std::from_chars(number, end, magnitude);
  if (r.ec == std::errc::result_out_of_range)
    magnitude = is_too_large(number, end) ? std::numeric_limits<double>::infinity() : 0.0;
  value = negative ? -magnitude : magnitude;
  return true;
}

} // namespace valueio::detail
