// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "model/geometry.hpp"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

std::string four_decimals(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", v);
  return text;
}

TEST(Geometry, UnitClamp) {
  const struct {
    double q, clamped;
  } cases[] = {{0.5, 0.5},   {-0.999, -0.999}, {1.0, 1.0},    {-1.0, -1.0}, {1.5, 1.0},
               {-7.0, -1.0}, {kInf, 1.0},      {-kInf, -1.0}, {kNan, 0.0},  {0.0, 0.0}};
  for (const auto &c : cases)
    EXPECT_EQ(unit_clamp(c.q), c.clamped) << c.q;
}

TEST(Geometry, DefaultProtractor) {
  const double closed = closed_angle(3.0, 0.25, 0.22);
  EXPECT_EQ(four_decimals(closed), "8.9855");
  const struct {
    double separation;
    const char *angle;
  } openings[] = {{1.0, "15.0639"},
                  {5.75, "171.0145"},
                  {10, "171.0145"},
                  {-10.25, "-188.9855"},
                  {-0.25, "-8.9855"}};
  for (const auto &o : openings)
    EXPECT_EQ(four_decimals(angle_from_separation(3.0, 0.25, closed, o.separation)), o.angle);
  const struct {
    double angle;
    const char *separation;
  } separations[] = {{15, "0.9967"}, {0, "0.2200"}, {360, "-0.7200"}};
  for (const auto &s : separations)
    EXPECT_EQ(four_decimals(separation_from_angle(3.0, 0.25, closed, s.angle)), s.separation);
}

TEST(Geometry, DegenerateInputsGiveNumbers) {
  EXPECT_EQ(four_decimals(closed_angle(0, 0.25, 0.22)), "180.0000"); // the quotient is infinite
  EXPECT_EQ(closed_angle(0, 0, 0), 0.0);                             // 0 / 0
  EXPECT_EQ(four_decimals(closed_angle(-0.0, 0.25, 0.22)), "-180.0000");
  EXPECT_EQ(separation_from_angle(kInf, 0.25, 0, 0), 0.0);   // inf * sin(0)
  EXPECT_EQ(separation_from_angle(3, 0.25, 0, kInf), 0.0);   // sin(inf)
  EXPECT_EQ(separation_from_angle(kInf, 0.25, 0, 30), kInf); // infinite, but a number
}

} // namespace
