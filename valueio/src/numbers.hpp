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
#include <emmintrin.h> // SSE2, which __SSE2_MATH__ below implies
#include <xmmintrin.h>
#endif

namespace valueio::detail {

#ifdef VALUEIO_READS_ROUNDING_REGISTERS
// x86 has two floating-point units: the x87, whose control word the C
// library's conversions read, and SSE, which does the arithmetic on
// doubles and singles. Their control bits can be set apart, and a program
// built with -ffast-math starts with SSE's denormals-are-zero and
// flush-to-zero set, under which a power of ten such as 1e-308 reads as 0.
// The guards below give the library's own arithmetic the default: round
// to nearest, subnormals as they are, and the x87's full precision. Each
// reads and sets the registers itself, without a library call, and puts
// back only the bits it changed, each unit's own: the exception flags
// raised meanwhile stay, and a guard inside another restores what the
// outer one set.
constexpr unsigned short kX87ControlBits = 0x0f00;    // rounding and precision
constexpr unsigned short kX87DefaultBits = 0x0300;    // nearest, 64-bit significand
constexpr unsigned kSseControlBits = 0x6000 | 0x8040; // rounding, flush to zero, DAZ

inline unsigned short x87_control() noexcept {
  unsigned short control_word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control_word));
  return control_word;
}

inline void set_x87_control(unsigned short control_word) noexcept {
  __asm__ volatile("fldcw %0" : : "m"(control_word));
}

inline unsigned short with_x87_bits(unsigned short bits) noexcept {
  return static_cast<unsigned short>((x87_control() & ~kX87ControlBits) | bits);
}

// The SSE unit's bits, for the guards below; all clear is the default.
class SseNearest {
public:
  SseNearest() noexcept : saved_(_mm_getcsr() & kSseControlBits) {
    if (saved_ != 0)
      _mm_setcsr(_mm_getcsr() & ~kSseControlBits);
  }
  ~SseNearest() {
    if (saved_ != 0)
      _mm_setcsr((_mm_getcsr() & ~kSseControlBits) | saved_);
  }
  SseNearest(const SseNearest &) = delete;
  SseNearest &operator=(const SseNearest &) = delete;

private:
  unsigned saved_;
};

// Arithmetic and the C library's conversions in the library work in the
// default environment, whatever the caller has set; the caller's is back
// when the call returns.
class NearestRounding {
public:
  NearestRounding() noexcept : saved_(x87_control() & kX87ControlBits) {
    if (saved_ != kX87DefaultBits)
      set_x87_control(with_x87_bits(kX87DefaultBits));
  }
  ~NearestRounding() {
    if (saved_ != kX87DefaultBits)
      set_x87_control(with_x87_bits(saved_));
  }
  NearestRounding(const NearestRounding &) = delete;
  NearestRounding &operator=(const NearestRounding &) = delete;

private:
  unsigned short saved_;
  SseNearest sse_;
};

#ifdef __SSE2_MATH__
// The same for code that makes no library call: only the SSE unit's bits,
// since that code's arithmetic is all SSE's. Reading the x87 control word
// as well would double the guard's cost, which in the engineering writer
// is a tenth of the call.
using NearestArithmetic = SseNearest;

// Whether SSE's arithmetic rounds to nearest, told by two sums rather than
// by reading the control register, which costs a fifth of a short read:
// 1 + 3/4 ulp and -1 - 3/4 ulp both round away from 1 only to nearest.
// The sums are independent of the caller's work and overlap it. They raise
// the inexact flag, as most of the library's arithmetic does (no guard
// keeps the flags as they were).
// Flush-to-zero and denormals-are-zero change nothing in arithmetic on
// normal operands with normal results, so code of that kind needs no
// more than this to go without the guard.
inline bool arithmetic_rounds_to_nearest() noexcept {
  constexpr double kThreeQuartersUlp = 0x1.8p-53;
  constexpr double kAboveOne = 1 + 0x1p-52;
  // Both sums in one instruction, then one test of both results. The
  // operands are computed here, not by the compiler, and the second sum
  // not as the first's negation, which it is only when rounding to
  // nearest. (_mm_set_pd takes the high lane first.)
  __m128d ones = _mm_set_pd(-1.0, 1.0);
  __asm__("" : "+x"(ones));
  const __m128d sums = _mm_add_pd(ones, _mm_set_pd(-kThreeQuartersUlp, kThreeQuartersUlp));
  constexpr int kBothLanes = 3;
  return _mm_movemask_pd(_mm_cmpeq_pd(sums, _mm_set_pd(-kAboveOne, kAboveOne))) == kBothLanes;
}
#else
using NearestArithmetic = NearestRounding; // the arithmetic may be the x87's

inline bool arithmetic_rounds_to_nearest() noexcept { return false; }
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

// The guard is always taken there.
inline bool arithmetic_rounds_to_nearest() noexcept { return false; }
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
