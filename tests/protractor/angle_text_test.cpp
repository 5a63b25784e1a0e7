// SPDX-License-Identifier: MIT
// Degrees, minutes and seconds: texts read against decimal degrees worked
// out by hand, malformed texts refused, the prompt's rule for a typed line,
// and angles written to 0.1" with their rounding, carry, sign and ASCII form.
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "text/angle_text.hpp"

namespace {

using protractor::AngleNotation;
using protractor::AngleStyle;

constexpr AngleStyle kUtf8{AngleNotation::dms, true};
constexpr AngleStyle kAscii{AngleNotation::dms, false};
constexpr AngleStyle kDecimal{AngleNotation::decimal, true};

TEST(ReadDms, WellFormedTexts) {
  const struct {
    const char *text;
    double degrees; // by hand: degrees + minutes / 60 + seconds / 3600
  } cases[] = {
      {"30°15'20\"", 30.2555555555556},
      {"30°15'20.5\"", 30.2556944444444},
      {"30°15'", 30.25},
      {"30°", 30.0},
      {"30d15m20s", 30.2555555555556},
      {"30d15m", 30.25},
      {"30d15'20\"", 30.2555555555556},
      {"30°15\xE2\x80\xB2"
       "20\xE2\x80\xB3",
       30.2555555555556}, // ′ and ″
      {"-8°59'08\"", -8.98555555555556},
      {"+8°59'08\"", 8.98555555555556},
      {"  1°00'00.1\"", 1.00002777777778},
      {"30°15.5'", 30.2583333333333},
      {"12.25d", 12.25},
      {"0°0'0\"", 0.0},
      {"359°59'59.9\"", 359.999972222222},
      {"7d0m59.99s", 7.01666388888889},
  };
  for (const auto &c : cases) {
    double degrees = -1;
    EXPECT_TRUE(protractor::read_dms(c.text, degrees)) << c.text;
    EXPECT_NEAR(degrees, c.degrees, 1e-12) << c.text;
    EXPECT_TRUE(protractor::looks_like_dms(c.text)) << c.text;
  }
}

TEST(ReadDms, MalformedTexts) {
  const char *cases[] = {
      "30°75'",       // minutes from 0 to below 60
      "30°60'",       //
      "30°15'60\"",   // seconds too
      "30°15'20\"x",  // nothing after the last mark
      "°15'",         // degrees first
      "30°20\"",      // seconds without minutes
      "30.5°15'",     // decimals only in the last field
      "30°15.5'20\"", //
      "30°15'20\"5",  //
      "30d15",        // every field marked
      "30 ° 15'",     // no blanks inside
      "30°-15'",      // one sign, in front
      "1e3°",         // no exponent
      "30'",          // degrees first
      "--30°",        //
      "30°15'20\"'",  //
      "30",           // a number, not degrees, minutes and seconds
      "",             //
  };
  for (const char *text : cases) {
    double degrees = -1;
    EXPECT_FALSE(protractor::read_dms(text, degrees)) << text;
    EXPECT_EQ(degrees, -1) << text;
  }
}

TEST(ReadDms, WhatLooksLikeDegreesMinutesAndSeconds) {
  for (const char *text : {"30°75'", "30d", "-30d1x", "°15'", "30'"})
    EXPECT_TRUE(protractor::looks_like_dms(text)) << text;
  for (const char *text : {"30", "30 deg", "30deg", "22-1/2", "abc", "", "3e1"})
    EXPECT_FALSE(protractor::looks_like_dms(text)) << text;
}

TEST(TypedAngle, DegreesMinutesSecondsOrANumberAsTheValuePromptReadsIt) {
  const struct {
    const char *line;
    double degrees;
  } read[] = {{"30°15'", 30.25},      {" 30d15m ", 30.25}, {"45 deg", 45.0}, {"30deg", 30.0},
              {"22-1/2", 22.5},       {" 45", 45.0},       {"15abc", 15.0},  {"-8d", -8.0},
              {"1e1 and more", 10.0}, {"3/16", 0.1875}};
  for (const auto &c : read) {
    double degrees = -1;
    EXPECT_TRUE(protractor::read_typed_angle(c.line, degrees)) << c.line;
    EXPECT_EQ(degrees, c.degrees) << c.line;
  }
  for (const char *line : {"30°75'", "30°15'20\"x", "°15'", "abc", "", "3/0", "30d15"}) {
    double degrees = -1;
    EXPECT_FALSE(protractor::read_typed_angle(line, degrees)) << line;
    EXPECT_EQ(degrees, -1) << line;
  }
}

TEST(AngleText, DegreesMinutesSecondsToATenthOfASecond) {
  const struct {
    double degrees;
    const char *text;
  } cases[] = {
      {30.2555555555556, "30°15'20.0\""},
      {30.2556944444444, "30°15'20.5\""},
      {29.99999999, "30°00'00.0\""},        // 0.036" short: the carry reaches the degrees
      {0.0166666666, "0°01'00.0\""},        // and the minutes
      {8.985544200240868, "8°59'08.0\""},   // 07.96" rounds up
      {-8.985544200240868, "-8°59'08.0\""}, //
      {-0.00001, "0°00'00.0\""},            // no sign on what rounds to 0
      {0.0, "0°00'00.0\""},
      {1.0 / 36000, "0°00'00.1\""},
      {171.01445799759913, "171°00'52.0\""},
      {-188.9855442, "-188°59'08.0\""},
      {5e10, "50000000000°00'00.0\""},
      {HUGE_VAL, "inf°"},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(protractor::angle_text(c.degrees, kUtf8).c_str(), c.text) << c.degrees;
    EXPECT_STREQ(protractor::angle_with_unit(c.degrees, kUtf8).c_str(), c.text) << c.degrees;
  }
}

TEST(AngleText, HugeAnglesWholeInDecimalDegrees) {
  for (const double degrees : {-1e300, 1.7976931348623157e308}) {
    char expected[400];
    std::snprintf(expected, sizeof expected, "%.4f°", degrees);
    EXPECT_STREQ(protractor::angle_text(degrees, kUtf8).c_str(), expected);
    std::snprintf(expected, sizeof expected, "%.4f deg", degrees);
    EXPECT_STREQ(protractor::angle_with_unit(degrees, kDecimal).c_str(), expected);
  }
}

TEST(AngleText, AsciiDecimalAndColumns) {
  EXPECT_STREQ(protractor::angle_text(-8.9855442, kAscii).c_str(), "-8d59'08.0\"");
  EXPECT_EQ(protractor::angle_text(-8.9855442, kAscii).columns, 11);
  EXPECT_EQ(protractor::angle_text(-8.9855442, kUtf8).columns, 11); // '°' is two bytes
  EXPECT_STREQ(protractor::angle_text(30, kDecimal).c_str(), "30.0000");
  EXPECT_STREQ(protractor::angle_text(-0.00004, kDecimal).c_str(), "-0.0000"); // as printf
  EXPECT_STREQ(protractor::angle_with_unit(15.06394, kDecimal).c_str(), "15.0639 deg");
  EXPECT_EQ(protractor::angle_text(171.0145, kDecimal).columns, 8);
}

} // namespace
