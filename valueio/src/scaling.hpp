// SPDX-License-Identifier: MIT
// The scaling of engineering notation: a magnitude times 10^-e, the factor
// as pow(10, -e) gives it, then times 10 (each product rounded) until the
// exponent is a multiple of three. Inline, so that the printer's direct
// way scales a double with no call; the rare cases go to engineering.cpp.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "numbers.hpp"

namespace valueio::detail {

constexpr std::uint64_t bits_of(double v) noexcept { return std::bit_cast<std::uint64_t>(v); }

// Within this many ulps of a power of ten log10 may round either way, so
// only log10 itself can say what it gives.
inline constexpr std::uint64_t kNearPower = std::uint64_t{1} << 20;

// |bits - p| <= kNearPower in one comparison: below p the difference wraps
// around to far above 2 * kNearPower.
constexpr bool near(std::uint64_t bits, std::uint64_t p) noexcept {
  return bits - p + kNearPower <= 2 * kNearPower;
}

inline constexpr int kLeastPower = -308;
inline constexpr int kGreatestPower = 308;

// The scaling factors, as pow(10, k) has always given them: the double
// nearest to 10^k, except for k = 23 and k = 210, where the math library's
// pow is one ulp above it. A test holds the table to pow.
inline constexpr auto kPowersOfTen = [] {
  std::array<double, kGreatestPower - kLeastPower + 1> t = {
      1e-308, 1e-307, 1e-306, 1e-305, 1e-304, 1e-303, 1e-302, 1e-301, 1e-300, 1e-299, 1e-298,
      1e-297, 1e-296, 1e-295, 1e-294, 1e-293, 1e-292, 1e-291, 1e-290, 1e-289, 1e-288, 1e-287,
      1e-286, 1e-285, 1e-284, 1e-283, 1e-282, 1e-281, 1e-280, 1e-279, 1e-278, 1e-277, 1e-276,
      1e-275, 1e-274, 1e-273, 1e-272, 1e-271, 1e-270, 1e-269, 1e-268, 1e-267, 1e-266, 1e-265,
      1e-264, 1e-263, 1e-262, 1e-261, 1e-260, 1e-259, 1e-258, 1e-257, 1e-256, 1e-255, 1e-254,
      1e-253, 1e-252, 1e-251, 1e-250, 1e-249, 1e-248, 1e-247, 1e-246, 1e-245, 1e-244, 1e-243,
      1e-242, 1e-241, 1e-240, 1e-239, 1e-238, 1e-237, 1e-236, 1e-235, 1e-234, 1e-233, 1e-232,
      1e-231, 1e-230, 1e-229, 1e-228, 1e-227, 1e-226, 1e-225, 1e-224, 1e-223, 1e-222, 1e-221,
      1e-220, 1e-219, 1e-218, 1e-217, 1e-216, 1e-215, 1e-214, 1e-213, 1e-212, 1e-211, 1e-210,
      1e-209, 1e-208, 1e-207, 1e-206, 1e-205, 1e-204, 1e-203, 1e-202, 1e-201, 1e-200, 1e-199,
      1e-198, 1e-197, 1e-196, 1e-195, 1e-194, 1e-193, 1e-192, 1e-191, 1e-190, 1e-189, 1e-188,
      1e-187, 1e-186, 1e-185, 1e-184, 1e-183, 1e-182, 1e-181, 1e-180, 1e-179, 1e-178, 1e-177,
      1e-176, 1e-175, 1e-174, 1e-173, 1e-172, 1e-171, 1e-170, 1e-169, 1e-168, 1e-167, 1e-166,
      1e-165, 1e-164, 1e-163, 1e-162, 1e-161, 1e-160, 1e-159, 1e-158, 1e-157, 1e-156, 1e-155,
      1e-154, 1e-153, 1e-152, 1e-151, 1e-150, 1e-149, 1e-148, 1e-147, 1e-146, 1e-145, 1e-144,
      1e-143, 1e-142, 1e-141, 1e-140, 1e-139, 1e-138, 1e-137, 1e-136, 1e-135, 1e-134, 1e-133,
      1e-132, 1e-131, 1e-130, 1e-129, 1e-128, 1e-127, 1e-126, 1e-125, 1e-124, 1e-123, 1e-122,
      1e-121, 1e-120, 1e-119, 1e-118, 1e-117, 1e-116, 1e-115, 1e-114, 1e-113, 1e-112, 1e-111,
      1e-110, 1e-109, 1e-108, 1e-107, 1e-106, 1e-105, 1e-104, 1e-103, 1e-102, 1e-101, 1e-100,
      1e-99,  1e-98,  1e-97,  1e-96,  1e-95,  1e-94,  1e-93,  1e-92,  1e-91,  1e-90,  1e-89,
      1e-88,  1e-87,  1e-86,  1e-85,  1e-84,  1e-83,  1e-82,  1e-81,  1e-80,  1e-79,  1e-78,
      1e-77,  1e-76,  1e-75,  1e-74,  1e-73,  1e-72,  1e-71,  1e-70,  1e-69,  1e-68,  1e-67,
      1e-66,  1e-65,  1e-64,  1e-63,  1e-62,  1e-61,  1e-60,  1e-59,  1e-58,  1e-57,  1e-56,
      1e-55,  1e-54,  1e-53,  1e-52,  1e-51,  1e-50,  1e-49,  1e-48,  1e-47,  1e-46,  1e-45,
      1e-44,  1e-43,  1e-42,  1e-41,  1e-40,  1e-39,  1e-38,  1e-37,  1e-36,  1e-35,  1e-34,
      1e-33,  1e-32,  1e-31,  1e-30,  1e-29,  1e-28,  1e-27,  1e-26,  1e-25,  1e-24,  1e-23,
      1e-22,  1e-21,  1e-20,  1e-19,  1e-18,  1e-17,  1e-16,  1e-15,  1e-14,  1e-13,  1e-12,
      1e-11,  1e-10,  1e-9,   1e-8,   1e-7,   1e-6,   1e-5,   1e-4,   1e-3,   1e-2,   1e-1,
      1e0,    1e1,    1e2,    1e3,    1e4,    1e5,    1e6,    1e7,    1e8,    1e9,    1e10,
      1e11,   1e12,   1e13,   1e14,   1e15,   1e16,   1e17,   1e18,   1e19,   1e20,   1e21,
      1e22,   1e23,   1e24,   1e25,   1e26,   1e27,   1e28,   1e29,   1e30,   1e31,   1e32,
      1e33,   1e34,   1e35,   1e36,   1e37,   1e38,   1e39,   1e40,   1e41,   1e42,   1e43,
      1e44,   1e45,   1e46,   1e47,   1e48,   1e49,   1e50,   1e51,   1e52,   1e53,   1e54,
      1e55,   1e56,   1e57,   1e58,   1e59,   1e60,   1e61,   1e62,   1e63,   1e64,   1e65,
      1e66,   1e67,   1e68,   1e69,   1e70,   1e71,   1e72,   1e73,   1e74,   1e75,   1e76,
      1e77,   1e78,   1e79,   1e80,   1e81,   1e82,   1e83,   1e84,   1e85,   1e86,   1e87,
      1e88,   1e89,   1e90,   1e91,   1e92,   1e93,   1e94,   1e95,   1e96,   1e97,   1e98,
      1e99,   1e100,  1e101,  1e102,  1e103,  1e104,  1e105,  1e106,  1e107,  1e108,  1e109,
      1e110,  1e111,  1e112,  1e113,  1e114,  1e115,  1e116,  1e117,  1e118,  1e119,  1e120,
      1e121,  1e122,  1e123,  1e124,  1e125,  1e126,  1e127,  1e128,  1e129,  1e130,  1e131,
      1e132,  1e133,  1e134,  1e135,  1e136,  1e137,  1e138,  1e139,  1e140,  1e141,  1e142,
      1e143,  1e144,  1e145,  1e146,  1e147,  1e148,  1e149,  1e150,  1e151,  1e152,  1e153,
      1e154,  1e155,  1e156,  1e157,  1e158,  1e159,  1e160,  1e161,  1e162,  1e163,  1e164,
      1e165,  1e166,  1e167,  1e168,  1e169,  1e170,  1e171,  1e172,  1e173,  1e174,  1e175,
      1e176,  1e177,  1e178,  1e179,  1e180,  1e181,  1e182,  1e183,  1e184,  1e185,  1e186,
      1e187,  1e188,  1e189,  1e190,  1e191,  1e192,  1e193,  1e194,  1e195,  1e196,  1e197,
      1e198,  1e199,  1e200,  1e201,  1e202,  1e203,  1e204,  1e205,  1e206,  1e207,  1e208,
      1e209,  1e210,  1e211,  1e212,  1e213,  1e214,  1e215,  1e216,  1e217,  1e218,  1e219,
      1e220,  1e221,  1e222,  1e223,  1e224,  1e225,  1e226,  1e227,  1e228,  1e229,  1e230,
      1e231,  1e232,  1e233,  1e234,  1e235,  1e236,  1e237,  1e238,  1e239,  1e240,  1e241,
      1e242,  1e243,  1e244,  1e245,  1e246,  1e247,  1e248,  1e249,  1e250,  1e251,  1e252,
      1e253,  1e254,  1e255,  1e256,  1e257,  1e258,  1e259,  1e260,  1e261,  1e262,  1e263,
      1e264,  1e265,  1e266,  1e267,  1e268,  1e269,  1e270,  1e271,  1e272,  1e273,  1e274,
      1e275,  1e276,  1e277,  1e278,  1e279,  1e280,  1e281,  1e282,  1e283,  1e284,  1e285,
      1e286,  1e287,  1e288,  1e289,  1e290,  1e291,  1e292,  1e293,  1e294,  1e295,  1e296,
      1e297,  1e298,  1e299,  1e300,  1e301,  1e302,  1e303,  1e304,  1e305,  1e306,  1e307,
      1e308,
  };
  for (const int k : {23, 210}) {
    double &p = t[static_cast<std::size_t>(k - kLeastPower)];
    p = std::bit_cast<double>(std::bit_cast<std::uint64_t>(p) + 1);
  }
  return t;
}();

// The bits of the powers, from 10^-308 up.
inline constexpr auto kPowerBits = [] {
  std::array<std::uint64_t, kPowersOfTen.size()> t{};
  for (std::size_t i = 0; i < kPowersOfTen.size(); ++i)
    t[i] = bits_of(kPowersOfTen[i]);
  return t;
}();

[[gnu::always_inline]] inline std::uint64_t power_bits(int k) noexcept {
  return kPowerBits[static_cast<std::size_t>(k - kLeastPower)];
}

[[gnu::always_inline]] inline double power(int k) noexcept {
  return std::bit_cast<double>(power_bits(k));
}

// floor(log10(a)) for a finite a > 0 from its bits, with the factor
// 10^-exponent; not sure next to a power of ten and for subnormals, where
// only log10 can say.
struct Estimate {
  int exponent;
  double factor;
  bool sure;
};

inline constexpr int kLog10Of2Times2To18 = 78913;

// k = floor(binary * log10(2)) for every binary exponent of a double.
constexpr int least_exponent_of_binade(int binary) noexcept {
  return (binary * kLog10Of2Times2To18) >> 18;
}

// 10^k <= 2^binary <= a < 2^(binary + 1) < 10^(k + 2), so a power of ten
// lies near a only if it is 10^k or 10^(k + 1), and one comparison with
// 10^(k + 1) settles the exponent. Per binade, the two powers and the two
// factors that comparison picks from, in one entry: the scaling then waits
// on one load, indexed by the bits, where the computation from the powers'
// table waits on a product for its index first.
struct alignas(32) Binade {
  std::uint64_t below; // the bits of 10^k
  std::uint64_t next;  // the bits of 10^(k + 1)
  double factor;       // 10^-k
  double next_factor;  // 10^-(k + 1)
};

// The table covers the binades from 2^-128 to 2^128, a single's range,
// where nearly every printed value lies, in 8 KiB. One for all 2046
// binades would take 64 KiB, more than the first-level cache, and values
// scattered over them would wait on the second level for their entries.
inline constexpr int kLeastTabledBinary = -128;
inline constexpr int kTabledBinades = 256;

inline constexpr auto kBinades = [] {
  std::array<Binade, kTabledBinades> t{};
  for (int i = 0; i < kTabledBinades; ++i) {
    const int k = least_exponent_of_binade(kLeastTabledBinary + i);
    t[static_cast<std::size_t>(i)] = {kPowerBits[static_cast<std::size_t>(k - kLeastPower)],
                                      kPowerBits[static_cast<std::size_t>(k + 1 - kLeastPower)],
                                      kPowersOfTen[static_cast<std::size_t>(-k - kLeastPower)],
                                      kPowersOfTen[static_cast<std::size_t>(-k - 1 - kLeastPower)]};
  }
  return t;
}();

// Outside the table, the same from the powers' own table. Everything the
// comparison picks from is loaded beforehand, so that the scaling waits
// for one load only after the product.
inline Estimate estimate_untabled(std::uint64_t bits) noexcept {
  const int binary = static_cast<int>(bits >> 52) - 1023;
  const int k = least_exponent_of_binade(binary);
  const auto at = static_cast<std::size_t>(k - kLeastPower);
  const auto inverse_at = static_cast<std::size_t>(-k - 1 - kLeastPower);
  const std::uint64_t below = kPowerBits[at];
  const std::uint64_t next = kPowerBits[at + 1];
  const std::uint64_t next_factor = kPowerBits[inverse_at];
  const std::uint64_t factor = kPowerBits[inverse_at + 1];
  const bool up = bits >= next;
  const bool unsure = binary < -1022 || near(bits, below) || near(bits, next);
  return {k + (up ? 1 : 0), std::bit_cast<double>(up ? next_factor : factor), !unsure};
}

[[gnu::always_inline]] inline Estimate estimate(std::uint64_t bits) noexcept {
  const int binary = static_cast<int>(bits >> 52) - 1023;
  const auto tabled = static_cast<unsigned>(binary - kLeastTabledBinary);
  if (tabled >= kTabledBinades) [[unlikely]]
    return estimate_untabled(bits);
  const Binade &b = kBinades[tabled];
  const bool up = bits >= b.next;
  const bool unsure = near(bits, b.below) || near(bits, b.next);
  return {least_exponent_of_binade(binary) + (up ? 1 : 0), up ? b.next_factor : b.factor, !unsure};
}

// The exponent the walk leaves is a multiple of three from -324 to 306;
// it goes by its index among those, counted from the least.
inline constexpr int kLeastExponent = -324;
inline constexpr int kExponents = (kGreatestPower - kLeastExponent) / 3 + 1;
inline constexpr int kUnitsIndex = -kLeastExponent / 3; // of the exponent 0

// The calculator's commonest magnitudes, from 1 to 1000: the exponent is
// 0, 1 or 2 by two comparisons, except next to 1, 10, 100 and 1000, where
// only log10 can say and the general way asks it. The rounded products are
// those of the general way. wide is the magnitude, m its T.
template <class T> [[gnu::always_inline]] inline bool scale_units(double wide, T &m) noexcept {
  const std::uint64_t bits = bits_of(wide);
  if (bits < power_bits(0) + kNearPower || bits > power_bits(3) - kNearPower ||
      near(bits, power_bits(1)) || near(bits, power_bits(2)))
    return false;
  if (wide >= power(2)) {
    m = static_cast<T>(wide * power(-2));
    m = static_cast<T>(m * 10);
    m = static_cast<T>(m * 10);
  } else if (wide >= power(1)) {
    m = static_cast<T>(wide * power(-1));
    m = static_cast<T>(m * 10);
  } else {
    m = static_cast<T>(wide);
  }
  return true;
}

// m, the magnitude times 10^-e, times 10 until the exponent is the
// multiple of three at or below e, one rounded product at a time; index
// is that exponent's.
template <class T> [[gnu::always_inline]] inline T walk_down(T m, int e, int &index) noexcept {
  const auto from_least = static_cast<unsigned>(e - kLeastExponent);
  index = static_cast<int>(from_least / 3);
  for (unsigned i = from_least % 3; i > 0; --i)
    m = static_cast<T>(m * 10);
  return m;
}

// The scaling of a double's magnitude, given by its bits, with the
// products of the general way, where that way is quick: from 1 to 1000,
// and for a normal magnitude below 10^307 whose exponent the estimate is
// sure of (see engineering.cpp for the bound). Normal operands give
// normal results there, which flush-to-zero and denormals-are-zero leave
// alone, so the caller need only check that the arithmetic rounds to
// nearest, or discard the result where it does not. The mantissa m then
// lies from 1 to 1000. False for every other magnitude.
[[gnu::always_inline]] inline bool scale_quickly(std::uint64_t bits, double &m,
                                                 int &index) noexcept {
  const double wide = std::bit_cast<double>(bits);
  if (scale_units(wide, m)) {
    index = kUnitsIndex;
    return true;
  }
  // One comparison of the bits for the range, which leaves out zero,
  // subnormals, infinities and NaN.
  constexpr std::uint64_t kLeastNormalBits = bits_of(std::numeric_limits<double>::min());
  constexpr std::uint64_t kRangeBits = bits_of(1e307) - kLeastNormalBits;
  if (bits - kLeastNormalBits >= kRangeBits)
    return false;
  const Estimate guess = estimate(bits);
  if (!guess.sure) [[unlikely]]
    return false;
  m = walk_down(wide * guess.factor, guess.exponent, index);
  return m >= 1; // below 1 only next to a power of ten, where the estimate is unsure
}

} // namespace valueio::detail
