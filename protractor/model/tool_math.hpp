// SPDX-License-Identifier: MIT
// What the tools' derivatives share.
#pragma once

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>

namespace protractor {

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

// How far past 1 an arc sine's argument may come by rounding alone (the
// pins' D + S summed, then halved and divided by R), and still stand for
// the end of a span rather than a set-up that cannot be made.
constexpr double kArgumentSlack = 4 * DBL_EPSILON;

// d asin(q) / dq: infinite at a span's end, also where rounding leaves q a
// few ulps short of 1 or beyond it, rather than a huge finite slope.
inline double asin_slope(double q) {
  if (1 - std::fabs(q) <= kArgumentSlack)
    return std::numeric_limits<double>::infinity();
  return 1 / std::sqrt(1 - q * q);
}

// Whether an arc sine's argument stands for a set-up that can be made.
inline bool settable(double q) { return std::fabs(q) <= 1 + kArgumentSlack; }

} // namespace protractor
