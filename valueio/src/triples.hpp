// SPDX-License-Identifier: MIT
// The digit tables that grouped numbers are written from: a group of three
// digits, with or without its comma, in one copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace valueio::detail {

inline constexpr std::size_t kGroup = 3;

inline constexpr std::uint64_t kPowers[] = {1,
                                            10,
                                            100,
                                            1000,
                                            10000,
                                            100000,
                                            1000000,
                                            10000000,
                                            100000000,
                                            1000000000,
                                            10000000000,
                                            100000000000,
                                            1000000000000,
                                            10000000000000,
                                            100000000000000,
                                            1000000000000000,
                                            10000000000000000,
                                            100000000000000000,
                                            1000000000000000000,
                                            10000000000000000000u};

// "000" to "999", so that a group takes one division and one copy.
inline constexpr std::array<char, 3000> kTriples = [] {
  std::array<char, 3000> t{};
  for (int i = 0; i < 1000; ++i) {
    t[3 * i] = static_cast<char>('0' + i / 100);
    t[3 * i + 1] = static_cast<char>('0' + i / 10 % 10);
    t[3 * i + 2] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// ",000" to ",999": a comma and its group, one four-byte copy.
inline constexpr std::size_t kCommaGroup = kGroup + 1;
inline constexpr std::array<char, 4000> kCommaTriples = [] {
  std::array<char, 4000> t{};
  for (std::size_t i = 0; i < 1000; ++i) {
    t[kCommaGroup * i] = ',';
    for (std::size_t d = 0; d < kGroup; ++d)
      t[kCommaGroup * i + 1 + d] = kTriples[kGroup * i + d];
  }
  return t;
}();

// The three groups of a value below 10^9, from the left, with three
// products in place of the divisions: the value times 2^52 / 10^6,
// rounded up, holds the first group in its integer part and the other six
// digits in its 52-bit fraction, which each product by 1000 moves up by a
// group. Rounding the factor up adds less than 10^9 to the product; each
// product by 1000 multiplies that error and the room below the next group
// alike, so it stays below the 2^52 / 10^6 (4.5 * 10^9) that the first
// group leaves, and every group comes out exact.
struct ThreeGroups {
  std::uint32_t high;
  std::uint32_t middle;
  std::uint32_t low;
};

inline ThreeGroups three_groups(std::uint32_t value) noexcept {
  constexpr int kPoint = 52;
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << kPoint) - 1;
  constexpr std::uint64_t kMillion = 1000000;
  constexpr std::uint64_t kFactor = ((std::uint64_t{1} << kPoint) + kMillion - 1) / kMillion;
  std::uint64_t y = std::uint64_t{value} * kFactor;
  const auto high = static_cast<std::uint32_t>(y >> kPoint);
  y = (y & kFraction) * 1000;
  const auto middle = static_cast<std::uint32_t>(y >> kPoint);
  y = (y & kFraction) * 1000;
  return {high, middle, static_cast<std::uint32_t>(y >> kPoint)};
}

} // namespace valueio::detail
