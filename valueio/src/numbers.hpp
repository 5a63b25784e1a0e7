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

#ifdef VALUEIO_READS_ROUNDING_REGISTERS
// x86 has two floating-point units with a rounding mode each: the x87,
// whose mode the C library's conversions read, and SSE, which does the
// arithmetic on doubles and singles. Both are at nearest when their
// rounding bits are clear. Each guard below reads and sets the registers
// itself, without a library call, and puts back only the rounding bits it
// changed, each unit's own: the exception flags raised meanwhile stay, and
// a guard inside another restores what the outer one set.
constexpr unsigned short kX87RoundingBits = 0x0c00;
constexpr unsigned kSseRoundingBits = 0x6000;

inline unsigned short x87_control() noexcept {
  unsigned short control_word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control_word));
  return control_word;
}

inline void set_x87_control(unsigned short control_word) noexcept {
  __asm__ volatile("fldcw %0" : : "m"(control_word));
}

// The SSE unit's mode, for the guards below.
class SseNearest {
public:
  SseNearest() noexcept : saved_(_mm_getcsr() & kSseRoundingBits) {
    if (saved_ != 0)
      _mm_setcsr(_mm_getcsr() & ~kSseRoundingBits);
  }
  ~SseNearest() {
    if (saved_ != 0)
      _mm_setcsr((_mm_getcsr() & ~kSseRoundingBits) | saved_);
  }
  SseNearest(const SseNearest &) = delete;
  SseNearest &operator=(const SseNearest &) = delete;

private:
  unsigned saved_;
};

// Arithmetic and the C library's conversions in the library round to
// nearest, whatever rounding mode the caller has set; the caller's mode is
// back when the call returns.
class NearestRounding {
public:
  NearestRounding() noexcept : saved_(x87_control() & kX87RoundingBits) {
    if (saved_ != 0)
      set_x87_control(static_cast<unsigned short>(x87_control() & ~kX87RoundingBits));
  }
  ~NearestRounding() {
    if (saved_ != 0)
      set_x87_control(static_cast<unsigned short>((x87_control() & ~kX87RoundingBits) | saved_));
  }
  NearestRounding(const NearestRounding &) = delete;
  NearestRounding &operator=(const NearestRounding &) = delete;

private:
  unsigned short saved_;
  SseNearest sse_;
};

#ifdef __SSE2_MATH__
// The same for code that makes no library call: only the SSE unit's mode,
// since that code's arithmetic is all SSE's. Reading the x87 control word
// as well would double the guard's cost, which in the engineering writer
// is a tenth of the call.
using NearestArithmetic = SseNearest;
#else
using NearestArithmetic = NearestRounding; // the arithmetic may be the x87's
#endif

#else
// Elsewhere through the library, which cannot say which unit a mode
// belongs to.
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

using NearestArithmetic = NearestRounding;
#endif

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
