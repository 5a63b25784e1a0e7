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

} // namespace valueio::detail
