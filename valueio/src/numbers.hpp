// SPDX-License-Identifier: MIT
// Conversions between doubles and the narrower types, defined for every
// input: nothing here may overflow or convert out of range.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE__) && defined(__GNUC__)
#define VALUEIO_READS_ROUNDING_REGISTERS 1
#include <xmmintrin.h>
#endif

namespace valueio::detail {

// Whether the floating-point units round to nearest, read from their
// control registers without a library call: on x86 the x87 control word and
// the SSE control register, both at nearest when the bits are clear.
// Elsewhere fegetround says.
inline bool rounds_to_nearest() noexcept {
#ifdef VALUEIO_READS_ROUNDING_REGISTERS
  constexpr unsigned kX87RoundingBits = 0x0c00;
  constexpr unsigned kSseRoundingBits = 0x6000;
  unsigned short control_word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control_word));
  return (control_word & kX87RoundingBits) == 0 && (_mm_getcsr() & kSseRoundingBits) == 0;
#else
  return std::fegetround() == FE_TONEAREST;
#endif
}

// Arithmetic in the library rounds to nearest, whatever rounding mode the
// caller has set; the caller's mode is back when the call returns. Where
// both units round to nearest already, fegetround could say nothing else,
// so the common case costs no call.
class NearestRounding {
public:
  NearestRounding() noexcept : saved_(rounds_to_nearest() ? FE_TONEAREST : std::fegetround()) {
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
