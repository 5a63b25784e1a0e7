// SPDX-License-Identifier: MIT
#include "geometry.hpp"

#include <cmath>
#include <numbers>

namespace {

constexpr double kHalf = 0.5;
constexpr double kTwo = 2.0;
// Degrees of full angle per radian of half angle, and radians per degree.
// Both are the program's historical constants, a few ulps off 360/pi and
// pi/180; they are kept so that every printed digit stays the same.
constexpr double kDegreesPerHalfRadian = 0x1.ca5dc1a63c1e6p+6; // 114.59155902616439
constexpr double kRadiansPerDegree = 0x1.1df46a2529d44p-6;     // 0.017453292519943334

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;
constexpr double kRadiansPerDegreeExact = std::numbers::pi / 180;

// The full angle between the pin centres, in degrees.
double full_angle(double radius, double diameter, double separation) {
  const double q = ((diameter + separation) * kHalf) / radius;
  return std::asin(unit_clamp(q)) * kDegreesPerHalfRadian;
}

} // namespace

double unit_clamp(double q) {
  if (std::fabs(q) < 1)
    return q;
  if (q > 0)
    return 1;
  if (q < 0)
    return -1;
  return 0; // not a number: no angle can be found, so none is taken
}

double closed_angle(double radius, double diameter, double closed_separation) {
  return full_angle(radius, diameter, closed_separation);
}

double angle_from_separation(double radius, double diameter, double closed, double separation) {
  return full_angle(radius, diameter, separation) - closed;
}

double separation_from_angle(double radius, double diameter, double closed, double angle) {
  const double t = radius * kTwo;
  const double u = ((angle + closed) * kHalf) * kRadiansPerDegree;
  const double separation = (t * std::sin(u)) - diameter;
  return std::isnan(separation) ? 0.0 : separation;
}

double sine_bar_angle(double length, double height) {
  return std::asin(unit_clamp(height / length)) * kDegreesPerRadian;
}

double sine_bar_height(double length, double angle) {
  const double height = length * std::sin(angle * kRadiansPerDegreeExact);
  return std::isnan(height) ? 0.0 : height;
}
