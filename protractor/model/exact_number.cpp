// SPDX-License-Identifier: MIT
#include "exact_number.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "decimals.hpp"

namespace protractor {
namespace {

using Whole = ExactNumber::Whole;

constexpr std::uint32_t kBillion = 1000000000;
constexpr int kBillionDigits = 9;
constexpr int kLimbBits = 32;

void trim(Whole &w) {
  while (!w.empty() && w.back() == 0)
    w.pop_back();
}

// w = w * factor + addend
void multiply_add(Whole &w, std::uint32_t factor, std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (std::uint32_t &limb : w) {
    const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
    limb = static_cast<std::uint32_t>(product);
    carry = product >> kLimbBits;
  }
  if (carry != 0)
    w.push_back(static_cast<std::uint32_t>(carry));
  trim(w);
}

Whole multiply(const Whole &a, const Whole &b) {
  if (a.empty() || b.empty())
    return {};
  Whole product(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      const std::uint64_t sum = static_cast<std::uint64_t>(a[i]) * b[j] + product[i + j] + carry;
      product[i + j] = static_cast<std::uint32_t>(sum);
      carry = sum >> kLimbBits;
    }
    product[i + b.size()] = static_cast<std::uint32_t>(carry);
  }
  trim(product);
  return product;
}

Whole add(const Whole &a, const Whole &b) {
  Whole sum(std::max(a.size(), b.size()) + 1, 0);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i + 1 < sum.size(); ++i) {
    carry += (i < a.size() ? a[i] : 0ULL) + (i < b.size() ? b[i] : 0ULL);
    sum[i] = static_cast<std::uint32_t>(carry);
    carry >>= kLimbBits;
  }
  sum.back() = static_cast<std::uint32_t>(carry);
  trim(sum);
  return sum;
}

// a - b, for a >= b.
Whole subtract(const Whole &a, const Whole &b) {
  Whole difference = a;
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < difference.size(); ++i) {
    std::int64_t d = static_cast<std::int64_t>(difference[i]) - (i < b.size() ? b[i] : 0) - borrow;
    borrow = d < 0;
    difference[i] = static_cast<std::uint32_t>(d + (borrow << kLimbBits));
  }
  trim(difference);
  return difference;
}

std::strong_ordering compare(const Whole &a, const Whole &b) {
  if (a.size() != b.size())
    return a.size() <=> b.size();
  for (std::size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i])
      return a[i] <=> b[i];
  return std::strong_ordering::equal;
}

Whole power_of_ten_whole(std::size_t exponent) {
  Whole w{1};
  for (; exponent >= kBillionDigits; exponent -= kBillionDigits)
    multiply_add(w, kBillion, 0);
  multiply_add(w, static_cast<std::uint32_t>(power_of_ten(static_cast<int>(exponent))), 0);
  return w;
}

Whole power_of_two_whole(int exponent) {
  Whole w(static_cast<std::size_t>(exponent / kLimbBits) + 1, 0);
  w.back() = 1U << (exponent % kLimbBits);
  return w;
}

// Appends the digits to w, as its lower decimal places.
void append_digits(Whole &w, std::string_view digits) {
  for (const char c : digits)
    multiply_add(w, 10, static_cast<std::uint32_t>(c - '0'));
}

std::size_t digit_run(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n]))
    ++n;
  return n;
}

} // namespace

ExactNumber::ExactNumber(bool negative, Whole numerator, Whole denominator)
    : negative_(negative && !numerator.empty()), numerator_(std::move(numerator)),
      denominator_(std::move(denominator)) {}

ExactNumber ExactNumber::whole(std::uint32_t value) {
  Whole w{value};
  trim(w);
  return {false, std::move(w), Whole{1}};
}

std::optional<ExactNumber> ExactNumber::decimal(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+'))
    text.remove_prefix(1);
  const std::size_t whole_digits = digit_run(text);
  const std::string_view integer = text.substr(0, whole_digits);
  text.remove_prefix(whole_digits);
  std::string_view fraction;
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    fraction = text.substr(0, digit_run(text));
    text.remove_prefix(fraction.size());
  }
  if (integer.empty() && fraction.empty())
    return std::nullopt;
  // The exponent, held only as far as the limit reaches.
  std::size_t exponent = 0;
  bool exponent_negative = false;
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    exponent_negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
      text.remove_prefix(1);
    const std::size_t digits = digit_run(text);
    if (digits == 0)
      return std::nullopt;
    for (const char c : text.substr(0, digits))
      exponent = std::min(exponent * 10 + static_cast<std::size_t>(c - '0'), kMaxExactDigits + 1);
    text.remove_prefix(digits);
  }
  if (!text.empty())
    return std::nullopt;
  // The value is digits * 10^shift.
  const std::size_t digits = integer.size() + fraction.size();
  const bool shift_negative = exponent_negative || exponent < fraction.size();
  const std::size_t shift = exponent_negative ? exponent + fraction.size()
                            : shift_negative  ? fraction.size() - exponent
                                              : exponent - fraction.size();
  if (digits + shift > kMaxExactDigits)
    return std::nullopt;
  Whole numerator;
  append_digits(numerator, integer);
  append_digits(numerator, fraction);
  if (shift_negative)
    return ExactNumber(negative, std::move(numerator), power_of_ten_whole(shift));
  return ExactNumber(negative, multiply(numerator, power_of_ten_whole(shift)), Whole{1});
}

ExactNumber ExactNumber::of(double value) {
  constexpr int kMantissaBits = 53;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, kMantissaBits));
  exponent -= kMantissaBits;
  Whole numerator{static_cast<std::uint32_t>(mantissa),
                  static_cast<std::uint32_t>(mantissa >> kLimbBits)};
  trim(numerator);
  if (exponent >= 0)
    return {value < 0, multiply(numerator, power_of_two_whole(exponent)), Whole{1}};
  return {value < 0, std::move(numerator), power_of_two_whole(-exponent)};
}

ExactNumber operator+(const ExactNumber &a, const ExactNumber &b) {
  Whole left = multiply(a.numerator_, b.denominator_);
  Whole right = multiply(b.numerator_, a.denominator_);
  Whole denominator = multiply(a.denominator_, b.denominator_);
  if (a.negative_ == b.negative_)
    return {a.negative_, add(left, right), std::move(denominator)};
  if (compare(left, right) >= 0)
    return {a.negative_, subtract(left, right), std::move(denominator)};
  return {b.negative_, subtract(right, left), std::move(denominator)};
}

ExactNumber operator-(const ExactNumber &a, const ExactNumber &b) {
  ExactNumber negated = b;
  negated.negative_ = !b.negative_ && !b.numerator_.empty();
  return a + negated;
}

ExactNumber operator*(const ExactNumber &a, const ExactNumber &b) {
  return {a.negative_ != b.negative_, multiply(a.numerator_, b.numerator_),
          multiply(a.denominator_, b.denominator_)};
}

ExactNumber operator/(const ExactNumber &a, const ExactNumber &b) {
  return {a.negative_ != b.negative_, multiply(a.numerator_, b.denominator_),
          multiply(a.denominator_, b.numerator_)};
}

std::strong_ordering operator<=>(const ExactNumber &a, const ExactNumber &b) {
  if (a.negative_ != b.negative_)
    return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
  const std::strong_ordering magnitude =
      compare(multiply(a.numerator_, b.denominator_), multiply(b.numerator_, a.denominator_));
  return a.negative_ ? 0 <=> magnitude : magnitude;
}

ExactNumber::WholePart ExactNumber::whole_part(std::uint32_t limit) const {
  // n * denominator <= numerator for the largest n: found by halving,
  // as n is small and a product by it cheap.
  const auto fits = [&](std::uint32_t n) {
    Whole product = denominator_;
    multiply_add(product, n, 0);
    return compare(product, numerator_);
  };
  if (fits(limit + 1) <= 0)
    return {limit + 1, false};
  std::uint32_t low = 0, high = limit + 1;
  while (high - low > 1) {
    const std::uint32_t middle = low + (high - low) / 2;
    (fits(middle) <= 0 ? low : high) = middle;
  }
  return {low, fits(low) == 0};
}

} // namespace protractor
