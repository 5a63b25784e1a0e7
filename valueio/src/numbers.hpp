// SPDX-License-Identifier: MIT
// Conversions between doubles and the narrower types, defined for every
// input: nothing here may overflow or convert out of range.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace valueio::detail {

// Arithmetic in the library rounds to nearest, whatever rounding mode the
// caller has set; the caller's mode is back when the call returns.
class NearestRounding {
public:
  NearestRounding() noexcept : saved_(std::fegetround()) {
    if (saved_ != FE_TONEAREST)
      std::fesetround(FE_TONEAREST);
  }
  ~NearestRounding() {
    if (saved_ != FE_TONEAREST)
      std::fesetround(saved_);
  }
  NearestRounding(const NearestRounding &) = delete;
  NearestRounding &operator=(const NearestRounding &) = delete;

private:
  int saved_;
};

// Rounds to the nearest single; beyond the single range gives an infinity.
inline float to_single(double value) noexcept {
  // Halfway between the largest single and 2^128: from here on (ties
  // included, since the largest single is odd) rounding goes to infinity.
  constexpr double kSingleOverflow = 0x1.ffffffp127;
  if (value >= kSingleOverflow)
    return std::numeric_limits<float>::infinity();
  if (value <= -kSingleOverflow)
    return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// The low 32 bits of the value's integer part (truncated toward zero);
// 0 for NaN and infinities. Narrower kinds take the low bits of this.
inline std::uint32_t low_integer_bits(double value) noexcept {
  if (!std::isfinite(value))
    return 0;
  constexpr double kTwoTo32 = 4294967296.0;
  // Exact: the remainder of an integer by 2^32 has at most 32 bits.
  const double remainder = std::fmod(std::trunc(value), kTwoTo32);
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(remainder));
}

} // namespace valueio::detail
