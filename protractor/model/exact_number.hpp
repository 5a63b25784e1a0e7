// SPDX-License-Identifier: MIT
// Numbers exactly as they were written: a fraction of two whole numbers of
// any size. A table counts its rows with them, since in doubles 0.1 + 0.1
// + 0.1 falls short of 0.3 and a row on TO could be lost to that rounding.
// The text layer makes them from what was typed (grouped digits, fractions,
// degrees, minutes and seconds), from decimals and sums; the model reads
// only plain decimals itself.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace protractor {

// A decimal longer than this many digits (its digits and its exponent's
// reach counted together), or a fraction whose digits are, is not held
// exactly: where a text holds one, its double stands for it.
constexpr std::size_t kMaxExactDigits = 1000;

class ExactNumber {
public:
  ExactNumber() = default; // 0

  static ExactNumber whole(std::uint32_t value);
  // "[+-]digits[.digits][(e|E)[+-]digits]", a point needing a digit on one
  // side at least; none beyond kMaxExactDigits.
  static std::optional<ExactNumber> decimal(std::string_view text);
  // The double's own value, exactly (finite only).
  static ExactNumber of(double value);

  bool negative() const { return negative_; }

  friend ExactNumber operator+(const ExactNumber &a, const ExactNumber &b);
  friend ExactNumber operator-(const ExactNumber &a, const ExactNumber &b);
  friend ExactNumber operator*(const ExactNumber &a, const ExactNumber &b);
  friend ExactNumber operator/(const ExactNumber &a, const ExactNumber &b); // b not 0
  friend std::strong_ordering operator<=>(const ExactNumber &a, const ExactNumber &b);
  friend bool operator==(const ExactNumber &a, const ExactNumber &b) {
    return (a <=> b) == std::strong_ordering::equal;
  }

  // The whole part of a value of 0 or more, or limit + 1 where it is above
  // limit (below 2^32 - 1); and whether the value is that whole number.
  struct WholePart {
    std::uint32_t value;
    bool exact;
  };
  WholePart whole_part(std::uint32_t limit) const;

  // Little-endian 32-bit limbs, without high zero limbs: 0 has none.
  using Whole = std::vector<std::uint32_t>;

private:
  ExactNumber(bool negative, Whole numerator, Whole denominator);

  bool negative_ = false; // never for 0
  Whole numerator_;
  Whole denominator_{1};
};

} // namespace protractor
