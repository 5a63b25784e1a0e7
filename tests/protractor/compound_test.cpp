// SPDX-License-Identifier: MIT
// The compound sine plate: its tilts against the normal of the work turned
// by the two plates' rotations, worked here in long double; the true angle
// and its direction; the worked example; the plain sine plate where one
// angle is 0; the true angle's slopes against central differences; and the
// answers (both stacks, each the fewest blocks for its own length by a
// search over every subset of a small set, and the true angle's budget
// against slopes taken here of the formulas in long double).
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "model/compound.hpp"
#include "model/compound_answers.hpp"
#include "model/gauge_set.hpp"
#include "model/tool.hpp"

namespace {

using namespace protractor;

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kRadians = kPi / 180;

long double rad(double degrees) { return static_cast<long double>(degrees) * kRadians; }
double deg(long double radians) { return static_cast<double>(radians / kRadians); }

// The work's normal, straight up on the plates at rest, turned by the
// upper plate's tilt about its hinge (along x) and then by the lower's
// about its own (along y).
std::array<long double, 3> turned_normal(const AxisTilts &t) {
  const long double c = rad(t.upper), a = rad(t.lower);
  const long double x = 0, y = std::sin(c), z = std::cos(c);
  return {x * std::cos(a) + z * std::sin(a), y, -x * std::sin(a) + z * std::cos(a)};
}

const std::vector<double> kAngles = {-89.9, -60, -30, -1e-3, 0, 1e-3, 15, 45, 75, 89.9};

TEST(CompoundPlate, TheWorkedExample) {
  // Two 5 in plates, a face at 30 deg in front and 20 deg at the side.
  const auto plate = make_compound_plate(5, 5);
  const AxisTilts t = plate->tilts_for({30, 20});
  EXPECT_EQ(t.lower, 30.0);
  EXPECT_NEAR(t.upper, 17.4952, 0.00005);
  EXPECT_NEAR(plate->axis(0).length_for(t.lower), 2.5000, 0.00005);
  EXPECT_NEAR(plate->axis(1).length_for(t.upper), 1.5031, 0.00005);
  EXPECT_NEAR(plate->true_angle(t), 34.31, 0.005);
  EXPECT_NEAR(true_slope({30, 20}).tilt, 34.31, 0.005);
}

TEST(CompoundPlate, TiltsTurnTheWorkToTheFace) {
  // The plates' tilts turn the normal so that the face shows |A| and |B|
  // in the two views, and its true angle is the normal's angle from the
  // vertical: each against the turned normal, over both signs and near the
  // ends of the angles taken.
  const auto plate = make_compound_plate(5, 3);
  for (const double front : kAngles)
    for (const double side : kAngles) {
      SCOPED_TRACE(testing::Message() << "front " << front << ", side " << side);
      const AxisTilts t = plate->tilts_for({front, side});
      const auto n = turned_normal(t);
      EXPECT_NEAR(std::tan(rad(t.lower)), std::fabs(std::tan(rad(front))),
                  1e-12L * (1 + std::fabs(std::tan(rad(front)))));
      EXPECT_NEAR(static_cast<double>(n[1] / n[2]), std::fabs(std::tan(rad(side))),
                  1e-9 * (1 + std::fabs(std::tan(rad(side)))));
      const double gamma = deg(std::acos(n[2]));
      EXPECT_NEAR(plate->true_angle(t), gamma, 1e-9);
      EXPECT_NEAR(true_slope({front, side}).tilt, gamma, 1e-9);
      // Back from the tilts: the face's angles as the plates set them.
      const FaceAngles back = plate->face_for(t);
      EXPECT_NEAR(back.front, std::fabs(front), 1e-12);
      EXPECT_NEAR(back.side, std::fabs(side), 1e-9);
    }
}

TEST(CompoundPlate, APlainSinePlateWhereOneAngleIsZero) {
  const auto plate = make_compound_plate(5, 10);
  for (const double angle : {0.0, 1e-6, 10.0, 45.0, 89.9}) {
    SCOPED_TRACE(angle);
    // Only the upper plate tilts: the side angle itself, on its own length.
    const AxisTilts side_only = plate->tilts_for({0, angle});
    EXPECT_EQ(side_only.lower, 0.0);
    EXPECT_NEAR(side_only.upper, angle, 1e-12);
    EXPECT_NEAR(plate->axis(1).length_for(side_only.upper),
                static_cast<double>(10 * std::sin(rad(angle))), 1e-12);
    EXPECT_NEAR(plate->true_angle(side_only), angle, 1e-12);
    // Only the lower: the upper lies flat, with no stack.
    const AxisTilts front_only = plate->tilts_for({angle, 0});
    EXPECT_EQ(front_only.lower, angle);
    EXPECT_EQ(front_only.upper, 0.0);
    EXPECT_EQ(plate->axis(1).length_for(front_only.upper), 0.0);
    EXPECT_NEAR(plate->true_angle(front_only), angle, 1e-12);
  }
}

TEST(FaceGeometry, TrueSlopeAndDirectionBothWays) {
  for (const double front : kAngles)
    for (const double side : kAngles) {
      SCOPED_TRACE(testing::Message() << "front " << front << ", side " << side);
      const long double a = std::tan(rad(front)), b = std::tan(rad(side));
      const TrueSlope s = true_slope({front, side});
      EXPECT_NEAR(s.tilt, deg(std::atan(std::sqrt(a * a + b * b))), 1e-9);
      if (front != 0 || side != 0) {
        EXPECT_NEAR(s.direction, deg(std::atan2(b, a)), 1e-9);
      }
      // The quadrant: a face falling to the front (A < 0) looks back.
      EXPECT_EQ(std::fabs(s.direction) > 90, front < 0);
      const FaceAngles back = face_angles(s);
      EXPECT_NEAR(back.front, front, 1e-9);
      EXPECT_NEAR(back.side, side, 1e-9);
    }
  // A level face in any direction, and one nearly upright.
  EXPECT_EQ(face_angles({0, 123}).front, 0.0);
  EXPECT_EQ(face_angles({0, 123}).side, 0.0);
  const FaceAngles steep = face_angles({89.999, 30});
  EXPECT_NEAR(steep.front, deg(std::atan(std::tan(rad(89.999)) * std::cos(rad(30)))), 1e-9);
  EXPECT_NEAR(steep.side, deg(std::atan(std::tan(rad(89.999)) * std::sin(rad(30)))), 1e-9);
}

TEST(CompoundPlate, TrueAngleSlopesAgainstCentralDifferences) {
  const auto plate = make_compound_plate(5, 5);
  const double h = 1e-6;
  for (const double lower : {0.5, 10.0, 30.0, 60.0, 89.0})
    for (const double upper : {0.5, 17.5, 45.0, 80.0}) {
      SCOPED_TRACE(testing::Message() << lower << ", " << upper);
      const TiltSlopes s = plate->true_angle_slopes({lower, upper});
      const double by_lower =
          (plate->true_angle({lower + h, upper}) - plate->true_angle({lower - h, upper})) / (2 * h);
      const double by_upper =
          (plate->true_angle({lower, upper + h}) - plate->true_angle({lower, upper - h})) / (2 * h);
      EXPECT_NEAR(s.lower, by_lower, 1e-6);
      EXPECT_NEAR(s.upper, by_upper, 1e-6);
    }
  // One plate flat: the true angle is the other's tilt, slope 1 and 0.
  const TiltSlopes upper_only = plate->true_angle_slopes({0, 20});
  EXPECT_NEAR(upper_only.lower, 0, 1e-15);
  EXPECT_NEAR(upper_only.upper, 1, 1e-15);
  // Level: no slope is defined, and each is taken as its largest, 1.
  const TiltSlopes level = plate->true_angle_slopes({0, 0});
  EXPECT_EQ(level.lower, 1.0);
  EXPECT_EQ(level.upper, 1.0);
}

// 0.1, 0.2, 0.25, 0.5, 1 and 2 in.
GaugeBlocks small_blocks() {
  GaugeSet set;
  EXPECT_EQ(read_gauge_set_text("0.1\n0.2\n0.25\n0.5\n1\n2\n", Unit::inch, set).problem,
            SetProblem::none);
  return GaugeBlocks(set);
}

// The fewest blocks of the small set that sum to the length in ten
// thousandths, by every subset; -1 where none does.
int fewest_blocks(std::int64_t target) {
  const std::int64_t sizes[] = {1000, 2000, 2500, 5000, 10000, 20000};
  int best = -1;
  for (unsigned mask = 1; mask < 1u << 6; ++mask) {
    std::int64_t sum = 0;
    int count = 0;
    for (int i = 0; i < 6; ++i)
      if (mask >> i & 1)
        sum += sizes[i], ++count;
    if (sum == target && (best < 0 || count < best))
      best = count;
  }
  return best;
}

std::int64_t ten_thousandths(double length) { return std::llround(length * 10000); }

TEST(CompoundAnswers, BothStacksEachTheFewestForItsLength) {
  const GaugeBlocks blocks = small_blocks();
  const auto plate = make_compound_plate(5, 5);
  CompoundAnswerer answers({*plate, {}, Unit::inch, &blocks});
  // Heights whose fewest stacks need no block twice, so that each is the
  // fewest for its own plate however the two are sought: 2.5 in (2 + 0.5)
  // and 1.35 (1 + 0.25 + 0.1), by the heights and by the face's angles;
  // 3.1 (2 + 1 + 0.1) and 0.45 (0.25 + 0.2).
  const double upper_for_135 = deg(std::asin(1.35L / 5));
  const double side_for_135 = deg(std::atan(std::tan(rad(upper_for_135)) / std::cos(rad(30))));
  const CompoundQuestion questions[] = {
      {CompoundGiven::lengths, 2.5, 1.35},
      {CompoundGiven::face, 30, side_for_135},
      {CompoundGiven::lengths, 3.1, 0.45},
  };
  for (const CompoundQuestion &q : questions) {
    const CompoundAnswer &a = answers.answer(q);
    std::size_t total = 0;
    for (const Answer &axis : a.axes) {
      SCOPED_TRACE(axis.length);
      ASSERT_EQ(axis.fit, StackFit::exact);
      const std::int64_t target = ten_thousandths(axis.length);
      EXPECT_EQ(ten_thousandths(axis.stack.stack.length), target);
      EXPECT_EQ(static_cast<int>(axis.stack.stack.block_lengths.size()), fewest_blocks(target));
      total += axis.stack.stack.block_lengths.size();
    }
    ASSERT_TRUE(a.blocks);
    EXPECT_EQ(*a.blocks, total);
  }
  // The side angle 0 leaves the upper plate flat: no blocks under it.
  const CompoundAnswer &flat = answers.answer({CompoundGiven::face, 30, 0});
  EXPECT_EQ(flat.axes[1].fit, StackFit::resting);
  EXPECT_TRUE(flat.axes[1].stack.stack.block_lengths.empty());
  ASSERT_TRUE(flat.blocks);
  EXPECT_EQ(*flat.blocks, flat.axes[0].stack.stack.block_lengths.size());
  // A height that no blocks make: the nearer stack, the one below.
  const CompoundAnswer &near = answers.answer({CompoundGiven::lengths, 2.5, 0.123});
  EXPECT_EQ(near.axes[1].fit, StackFit::nearest);
  EXPECT_EQ(ten_thousandths(near.axes[1].stack.stack.length), 1000);
}

TEST(TwoStacks, EachTheFewestWhereTheyNeedNoBlockTwice) {
  const GaugeBlocks blocks = small_blocks();
  std::array<FoundStacks, kAxes> found;
  for (const std::array<double, kAxes> lengths :
       {std::array<double, kAxes>{2.5, 1.35}, {0.35, 1.2}, {0.3, 0.123}, {3.8, 0.25}}) {
    two_stacks(blocks, lengths, found);
    for (std::size_t i = 0; i < kAxes; ++i) {
      const std::int64_t target = ten_thousandths(lengths[i]);
      const int fewest = fewest_blocks(target);
      EXPECT_EQ(found[i].exact, fewest > 0) << lengths[i];
      if (fewest > 0) {
        EXPECT_EQ(static_cast<int>(found[i].stack.block_lengths.size()), fewest) << lengths[i];
      }
    }
  }
}

TEST(CompoundAnswers, TheWayInMakesNoDifference) {
  // The same face by its projected angles, by its true slope and by the
  // two stack heights.
  const auto plate = make_compound_plate(5, 4);
  CompoundAnswerer answers({*plate});
  const CompoundAnswer by_face = answers.answer({CompoundGiven::face, 25, -40});
  const CompoundAnswer by_slope =
      answers.answer({CompoundGiven::slope, by_face.slope.tilt, by_face.slope.direction});
  const CompoundAnswer by_heights =
      answers.answer({CompoundGiven::lengths, by_face.axes[0].length, by_face.axes[1].length});
  EXPECT_LT(by_face.slope.direction, 0); // the face looks toward -side
  for (const CompoundAnswer *a : {&by_slope, &by_heights})
    for (std::size_t i = 0; i < kAxes; ++i) {
      EXPECT_NEAR(a->axes[i].angle, by_face.axes[i].angle, 1e-9);
      EXPECT_NEAR(a->axes[i].length, by_face.axes[i].length, 1e-12);
    }
  EXPECT_NEAR(by_slope.face.front, 25, 1e-9);
  EXPECT_NEAR(by_slope.face.side, -40, 1e-9);
  // Heights give the magnitudes: the plates tilt one way only.
  EXPECT_NEAR(by_heights.face.front, 25, 1e-9);
  EXPECT_NEAR(by_heights.face.side, 40, 1e-9);
  EXPECT_NEAR(by_heights.slope.tilt, by_face.slope.tilt, 1e-9);
}

// γ from the stacks and the plates' lengths, in long double.
long double true_angle_of(long double h1, long double l1, long double h2, long double l2) {
  const long double a = std::asin(h1 / l1), c = std::asin(h2 / l2);
  return std::acos(std::cos(a) * std::cos(c)) / kRadians;
}

TEST(CompoundAnswers, TheTrueAnglesBudget) {
  // One ± for every block, and one for both lengths; each t counts as t/√3.
  const GaugeBlocks blocks = small_blocks();
  const auto plate = make_compound_plate(5, 5);
  Tolerances t;
  t.blocks = Tolerances::Blocks::each;
  t.each = 0.00002;
  t.parameters = {0.0001, 0.0001};
  CompoundAnswerer answers({*plate, {}, Unit::inch, &blocks, &t});
  const CompoundAnswer &a = answers.answer({CompoundGiven::lengths, 2.5, 1.35});
  ASSERT_TRUE(a.true_budget);
  const long double h1 = a.axes[0].stack.stack.length, h2 = a.axes[1].stack.stack.length;
  const long double n1 = static_cast<long double>(a.axes[0].stack.stack.block_lengths.size());
  const long double n2 = static_cast<long double>(a.axes[1].stack.stack.block_lengths.size());
  // The slopes of γ by each input, by central differences in long double,
  // in arcseconds per inch.
  const long double step = 1e-7L;
  const auto slope = [&](int input) {
    long double up[] = {h1, 5, h2, 5}, down[] = {h1, 5, h2, 5};
    up[input] += step;
    down[input] -= step;
    return (true_angle_of(up[0], up[1], up[2], up[3]) -
            true_angle_of(down[0], down[1], down[2], down[3])) /
           (2 * step) * 3600;
  };
  const long double tolerance[] = {n1 * 0.00002L, 0.0001L, n2 * 0.00002L, 0.0001L};
  const long double standard[] = {
      std::sqrt(n1) * 0.00002L / std::sqrt(3.0L), 0.0001L / std::sqrt(3.0L),
      std::sqrt(n2) * 0.00002L / std::sqrt(3.0L), 0.0001L / std::sqrt(3.0L)};
  long double squares = 0, worst = 0;
  for (int i = 0; i < 4; ++i) {
    squares += std::pow(slope(i) * standard[i], 2);
    worst += std::fabs(slope(i)) * tolerance[i];
  }
  EXPECT_NEAR(a.true_budget->expanded, static_cast<double>(2 * std::sqrt(squares)),
              1e-6 * a.true_budget->expanded);
  EXPECT_NEAR(a.true_budget->worst, static_cast<double>(worst), 1e-6 * a.true_budget->worst);
  EXPECT_NEAR(a.true_budget->angle, static_cast<double>(true_angle_of(h1, 5, h2, 5)), 1e-9);
  // Its components are both plates', named for the compound plate.
  ASSERT_EQ(a.true_budget->count, 4u);
  const char *names[] = {"Lower stack", "L1", "Upper stack", "L2"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(a.true_budget->items[i].name, names[i]);
    EXPECT_NEAR(a.true_budget->items[i].coefficient, static_cast<double>(slope(int(i))),
                1e-6 * std::fabs(a.true_budget->items[i].coefficient));
  }
  // Each plate's own budget is a sine plate's, its length's ± its own.
  for (const Answer &axis : a.axes) {
    ASSERT_TRUE(axis.budget);
    EXPECT_EQ(axis.budget->items[1].tolerance, 0.0001);
  }
}

TEST(CompoundAnswers, ATemperatureBothPlatesShareCountsOnce) {
  // Both stacks at one temperature, both plates at another: in the true
  // angle's budget each temperature and expansion is one input, its
  // coefficient the plates' own times the slope of γ by each tilt (worked
  // here by central differences of γ), so that the two parts add before
  // they are squared.
  const GaugeBlocks blocks = small_blocks();
  const auto plate = make_compound_plate(5, 5);
  Tolerances t;
  t.blocks = Tolerances::Blocks::each;
  t.each = 0.00002;
  t.thermal.emplace();
  t.thermal->block_temperature = 22;
  t.thermal->temperature_tolerance = 0.5;
  CompoundAnswerer answers({*plate, {}, Unit::inch, &blocks, &t});
  const CompoundAnswer &a = answers.answer({CompoundGiven::lengths, 2.5, 1.35});
  ASSERT_TRUE(a.true_budget);
  const AxisTilts at{a.axes[0].budget_angle, a.axes[1].budget_angle};
  const double h = 1e-6;
  const double slopes[kAxes] = {
      (plate->true_angle({at.lower + h, at.upper}) - plate->true_angle({at.lower - h, at.upper})) /
          (2 * h),
      (plate->true_angle({at.lower, at.upper + h}) - plate->true_angle({at.lower, at.upper - h})) /
          (2 * h)};
  std::size_t shared = 0;
  for (const BudgetComponent &c : a.true_budget->components()) {
    if (c.kind == InputKind::blocks || c.kind == InputKind::length ||
        c.kind == InputKind::parameter)
      continue;
    ++shared;
    double expected = 0;
    for (std::size_t i = 0; i < kAxes; ++i)
      for (const BudgetComponent &own : a.axes[i].budget->components())
        if (own.kind == c.kind)
          expected += own.coefficient * slopes[i];
    EXPECT_NEAR(c.coefficient, expected, 1e-6 * (1 + std::fabs(expected))) << c.name;
    for (const BudgetComponent &other : a.true_budget->components()) {
      if (&other != &c) {
        EXPECT_NE(other.kind, c.kind) << c.name; // once
      }
    }
  }
  EXPECT_GT(shared, 0u);
}

} // namespace
