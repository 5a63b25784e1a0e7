// SPDX-License-Identifier: MIT
// Tapers: each conversion against tan(α/2) = (change of diameter) / (2 ·
// length) worked in long double, the named tapers against the handbook's
// tapers per foot written out here, the nearest named taper, a measurement
// over rolls, and tapers read as text where angles are read.
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "model/tapers.hpp"
#include "text/angle_text.hpp"

namespace {

using namespace protractor;

constexpr long double kDegrees = 180 / std::numbers::pi_v<long double>;

double included(long double change, long double length) {
  return static_cast<double>(2 * std::atan(change / (2 * length)) * kDegrees);
}

TEST(Tapers, ConversionsBothWays) {
  for (const double t : {0.0, 0.5, 0.6, 0.60235, 1.0, 3.5, 24.0, 100.0}) {
    SCOPED_TRACE(t);
    EXPECT_NEAR(taper_per_foot_angle(t), included(t, 12), 1e-12);
    EXPECT_NEAR(taper_per_inch_angle(t), included(t, 1), 1e-12);
    EXPECT_NEAR(angle_taper_per_foot(taper_per_foot_angle(t)), t, 1e-12 * (1 + t));
  }
  // The steep taper 7:24, 16°35'39.4" included as its tables give it, and
  // the metric 1:20.
  EXPECT_NEAR(taper_ratio_angle(7, 24), included(7, 24), 1e-12);
  EXPECT_NEAR(taper_ratio_angle(7, 24) * 3600, 16 * 3600 + 35 * 60 + 39.4, 0.05);
  EXPECT_NEAR(taper_ratio_angle(1, 20), included(1, 20), 1e-12);
  EXPECT_NEAR(angle_taper_ratio(taper_ratio_angle(1, 20)), 20, 1e-12);
  EXPECT_EQ(taper_per_foot_angle(0), 0.0);
  EXPECT_TRUE(std::isinf(angle_taper_ratio(0))); // 1:x with no taper at all
  // A taper per foot is twelve times one per inch.
  EXPECT_NEAR(taper_per_foot_angle(0.6), taper_per_inch_angle(0.05), 1e-12);
}

TEST(Tapers, TheNamedOnes) {
  const struct {
    const char *name;
    double per_foot;
  } handbook[] = {
      {"MT0", 0.62460}, {"MT1", 0.59858}, {"MT2", 0.59941}, {"MT3", 0.60235},
      {"MT4", 0.62326}, {"MT5", 0.63151}, {"MT6", 0.62565}, {"MT7", 0.62400},
      {"Jarno", 0.600}, {"BS", 0.500},    {"BS10", 0.5161}, {"metric", 0.600},
  };
  ASSERT_EQ(named_tapers().size(), std::size(handbook));
  for (std::size_t i = 0; i < std::size(handbook); ++i) {
    EXPECT_STREQ(named_tapers()[i].name, handbook[i].name);
    EXPECT_EQ(named_tapers()[i].per_foot, handbook[i].per_foot);
  }
  // Any case; nothing else.
  for (const char *name : {"mt3", "MT3", "Mt3", "JARNO", "Metric", "bs10"})
    EXPECT_NE(find_taper(name), nullptr) << name;
  for (const char *name : {"MT8", "MT", "M3", "MT3 ", "Jarno2", ""})
    EXPECT_EQ(find_taper(name), nullptr) << name;
  // Morse 3's included angle, 2°52'31.5" to 0.05".
  EXPECT_NEAR(taper_per_foot_angle(find_taper("MT3")->per_foot) * 3600, 2 * 3600 + 52 * 60 + 31.5,
              0.05);
  // Where the Brown & Sharpe series departs from its rule, it says so.
  EXPECT_STRNE(find_taper("BS10")->remark, "");
  EXPECT_STRNE(find_taper("BS")->remark, "");
}

TEST(Tapers, TheNearestNamedOne) {
  const double mt3 = included(0.60235L, 12);
  const NearestTaper exact = nearest_taper(mt3);
  EXPECT_STREQ(exact.taper->name, "MT3");
  EXPECT_EQ(exact.also, nullptr);
  EXPECT_NEAR(exact.deviation, 0, 1e-15);
  // A little above MT3 and below MT2's way: still MT3, by that much.
  const NearestTaper above = nearest_taper(mt3 + 0.0003);
  EXPECT_STREQ(above.taper->name, "MT3");
  EXPECT_NEAR(above.deviation, 0.0003, 1e-12);
  // Halfway between MT1 and MT2 goes to whichever is nearer: worked here.
  const double mt1 = included(0.59858L, 12), mt2 = included(0.59941L, 12);
  const NearestTaper between = nearest_taper(mt1 + 0.4 * (mt2 - mt1));
  EXPECT_STREQ(between.taper->name, "MT1");
  // 1:20 is Jarno's taper and the metric one: the first listed, with the other.
  const NearestTaper twentieth = nearest_taper(included(1, 20));
  EXPECT_STREQ(twentieth.taper->name, "Jarno");
  ASSERT_NE(twentieth.also, nullptr);
  EXPECT_STREQ(twentieth.also->name, "metric");
  // Far off every one: the nearest still, with its deviation.
  const NearestTaper steep = nearest_taper(16.26);
  EXPECT_STREQ(steep.taper->name, "MT5");
  EXPECT_NEAR(steep.deviation, 16.26 - included(0.63151L, 12), 1e-12);
}

TEST(Tapers, MeasuredOverRolls) {
  // MT3: a diameter change of 0.60235 in a foot, so 0.0502 over an inch.
  const struct {
    double m1, m2, dh;
  } cases[] = {{1.0, 1.0502, 1.0}, {1.0502, 1.0, 1.0}, {25.4, 27.0, 31.75}, {2, 2, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.m2);
    const long double change = std::fabs(static_cast<long double>(c.m2) - c.m1);
    const MeasuredTaper m = measure_taper({c.m1, c.m2, c.dh});
    EXPECT_NEAR(m.included, included(change, c.dh), 1e-12);
    EXPECT_NEAR(m.per_foot, static_cast<double>(12 * change / c.dh), 1e-12);
    EXPECT_EQ(m.nearest.deviation, nearest_taper(m.included).deviation);
  }
  EXPECT_STREQ(measure_taper({1.0, 1.0502, 1.0}).nearest.taper->name, "MT3");
  EXPECT_NEAR(rolls_angle(1.0, 1.0502, 1.0), included(0.0502L, 1), 1e-12);
  EXPECT_NEAR(rolls_angle(1.0502, 1.0, 1.0), -included(0.0502L, 1), 1e-12);
}

TEST(TaperText, ReadWhereAnAngleIsRead) {
  const struct {
    const char *text;
    double degrees;
  } cases[] = {
      {"MT3", included(0.60235L, 12)},
      {"mt0", included(0.62460L, 12)},
      {" Jarno ", included(0.6L, 12)},
      {"bs", included(0.5L, 12)},
      {"1:20", included(1, 20)},
      {"7:24", included(7, 24)},
      {" 1 : 50 ", included(1, 50)},
      {"1/2:10", included(0.5L, 10)}, // each side a number as the prompts read one
      {"0:1", 0},
  };
  for (const auto &c : cases) {
    double degrees = -1;
    EXPECT_TRUE(read_taper(c.text, degrees)) << c.text;
    EXPECT_NEAR(degrees, c.degrees, 1e-12) << c.text;
  }
  for (const char *text : {"1:0", "-1:20", "1:", ":20", "1:20:3", "x:2", "MT9", "7/24", "30"}) {
    double degrees = -1;
    EXPECT_FALSE(read_taper(text, degrees)) << text;
    EXPECT_EQ(degrees, -1) << text;
  }
  // A name of a series with a number it lacks looks as a taper would.
  for (const char *text : {"MT9", "mt12", "BS11"})
    EXPECT_TRUE(looks_like_taper(text)) << text;
  for (const char *text : {"MT", "MTx", "metre", "30", "bs 10"})
    EXPECT_FALSE(looks_like_taper(text)) << text;
}

TEST(TaperText, TheAnglePromptTakesThemToo) {
  double degrees = 0;
  ASSERT_TRUE(read_typed_angle("MT3\n", degrees));
  EXPECT_NEAR(degrees, included(0.60235L, 12), 1e-12);
  ASSERT_TRUE(read_typed_angle("1:20\n", degrees));
  EXPECT_NEAR(degrees, included(1, 20), 1e-12);
  // A fraction stays a fraction, and degrees, minutes and seconds as they were.
  ASSERT_TRUE(read_typed_angle("7/24\n", degrees));
  EXPECT_NEAR(degrees, 7.0 / 24, 1e-15);
  ASSERT_TRUE(read_typed_angle("2d52m31.5s\n", degrees));
  EXPECT_NEAR(degrees, 2 + 52 / 60.0 + 31.5 / 3600, 1e-12);
}

} // namespace
