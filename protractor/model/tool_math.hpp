// SPDX-License-Identifier: MIT
// What the tools' derivatives share.
#pragma once

#include <cmath>
#include <numbers>

namespace protractor {

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

// d asin(q) / dq.
inline double asin_slope(double q) { return 1 / std::sqrt(1 - q * q); }

} // namespace protractor
