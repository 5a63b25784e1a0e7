// SPDX-License-Identifier: MIT
// The uncertainty budget: every coefficient against a central difference
// of the geometry written out here in long double, across the span and
// near its ends; the grade table at each of its boundaries, for metric and
// inch blocks; the worked example of a 5 in sine bar at 30 deg from its own
// formulas; and the stack's blocks as lengths.
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "model/gauge_set.hpp"
#include "model/tool.hpp"
#include "model/uncertainty.hpp"
#include "span_lengths.hpp"

namespace {

using namespace protractor;

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kArcsecondsPerRadian = 180 * 3600 / kPi;

// The angle in arcseconds, from the geometry: the protractor's pins on R,
// their centres D + S apart; the sine bar's rolls L apart, one lifted H.
using Geometry = long double (*)(long double length, const std::vector<long double> &p);

long double protractor_angle(long double s, const std::vector<long double> &p) {
  const long double r = p[0], d = p[1], s0 = p[2];
  return 2 * kArcsecondsPerRadian * (std::asin((d + s) / (2 * r)) - std::asin((d + s0) / (2 * r)));
}

long double sine_bar_angle(long double h, const std::vector<long double> &p) {
  return kArcsecondsPerRadian * std::asin(h / p[0]);
}

struct ToolCase {
  std::unique_ptr<Tool> tool;
  Geometry angle;
  std::vector<long double> parameters;
};

std::vector<ToolCase> tool_cases() {
  std::vector<ToolCase> cases;
  const auto protractor = [&](long double r, long double d, long double s0) {
    cases.push_back(
        {make_protractor({static_cast<double>(r), static_cast<double>(d), static_cast<double>(s0)}),
         protractor_angle,
         {r, d, s0}});
  };
  protractor(3.0L, 0.25L, 0.22L);
  protractor(76.2L, 6.35L, 5.588L);
  protractor(1.0L, 0.5L, 1.2L);
  for (const long double length : {5.0L, 200.0L})
    cases.push_back({make_sine_bar(static_cast<double>(length)), sine_bar_angle, {length}});
  return cases;
}

// d angle / d x by a central difference, x the length (index -1) or a
// parameter, with a step well inside the room left to the span's ends.
long double central_difference(const ToolCase &c, long double length, int index, long double h) {
  auto moved = [&](long double by) {
    std::vector<long double> p = c.parameters;
    if (index < 0)
      return c.angle(length + by, p);
    p[static_cast<std::size_t>(index)] += by;
    return c.angle(length, p);
  };
  return (moved(h) - moved(-h)) / (2 * h);
}

TEST(Budget, EveryCoefficientAgainstTheGeometry) {
  const Tolerances none;
  for (const ToolCase &c : tool_cases()) {
    const Span span = c.tool->length_span();
    const double width = span.high - span.low;
    for (const Unit unit : {Unit::inch, Unit::millimetre}) {
      for (const double length : lengths_across(span)) {
        const long double room = std::min(length - span.low, span.high - length);
        const long double h = std::min<long double>(1e-7L * width, room * 1e-4L);
        const Budget budget = make_budget(*c.tool, length, {}, unit, none);
        ASSERT_EQ(budget.count, 1 + c.parameters.size());
        const std::span<const BudgetComponent> items = budget.components();
        const long double by_length = central_difference(c, length, -1, h);
        EXPECT_NEAR(items[0].coefficient, by_length, 1e-7L * std::fabs(by_length)) << length;
        EXPECT_NEAR(budget.sensitivity, std::fabs(by_length) * (unit == Unit::inch ? 1e-4 : 1e-3),
                    1e-7L * std::fabs(by_length))
            << length;
        for (std::size_t i = 0; i < c.parameters.size(); ++i) {
          const long double by_parameter = central_difference(c, length, static_cast<int>(i), h);
          EXPECT_NEAR(items[1 + i].coefficient, by_parameter,
                      1e-7L * std::fabs(by_parameter) + 1e-6L)
              << items[1 + i].name << " at " << length;
        }
      }
    }
  }
}

TEST(Budget, CombinesTheToolsTolerancesAsTheDefinitionsSay) {
  // On each tool, every parameter with its own tolerance and the stack of
  // three blocks of one tolerance: U and W from central differences.
  for (const ToolCase &c : tool_cases()) {
    const Span span = c.tool->length_span();
    const double length = span.low + 0.37 * (span.high - span.low);
    const double h = 1e-7 * (span.high - span.low);
    Tolerances t;
    t.blocks = Tolerances::Blocks::each;
    t.each = 0.0002;
    long double squares = 0, worst = 0;
    const long double by_length = central_difference(c, length, -1, h);
    squares += 3 * std::pow(by_length * t.each, 2) / 3; // three blocks
    worst += 3 * std::fabs(by_length) * t.each;
    for (std::size_t i = 0; i < c.parameters.size(); ++i) {
      t.parameters[i] = 0.001 * static_cast<double>(i + 1);
      const long double ci = central_difference(c, length, static_cast<int>(i), h);
      squares += std::pow(ci * t.parameters[i], 2) / 3;
      worst += std::fabs(ci) * t.parameters[i];
    }
    const std::vector<double> stack = {length / 2, length / 3, length / 6};
    const Budget budget = make_budget(*c.tool, length, stack, Unit::inch, t);
    EXPECT_STREQ(budget.components()[0].name, "Gauge blocks");
    EXPECT_NEAR(budget.components()[0].tolerance, 3 * t.each, 1e-15);
    EXPECT_NEAR(budget.components()[0].standard, t.each, 1e-15); // sqrt(3 t² / 3)
    EXPECT_NEAR(budget.expanded, 2 * std::sqrt(squares), 1e-6L * std::sqrt(squares));
    EXPECT_NEAR(budget.worst, worst, 1e-6L * worst);
  }
}

TEST(Budget, WithoutAStackTheLengthHasNoTolerance) {
  const auto bar = make_sine_bar(5.0);
  Tolerances t;
  t.blocks = Tolerances::Blocks::each;
  t.each = 0.001;
  t.parameters[0] = 0.0001;
  const Budget budget = make_budget(*bar, 2.5, {}, Unit::inch, t);
  EXPECT_STREQ(budget.components()[0].name, "Stack height");
  EXPECT_EQ(budget.components()[0].tolerance, 0.0);
  EXPECT_EQ(budget.components()[0].contribution, 0.0);
  const long double c_length = kArcsecondsPerRadian * std::tan(kPi / 6) / 5;
  EXPECT_NEAR(budget.worst, c_length * 0.0001L, 1e-9);
  EXPECT_NEAR(budget.expanded, 2 * c_length * 0.0001L / std::sqrt(3.0L), 1e-9);
}

TEST(Budget, AtTheEndOfTheSpanNothingIsNotANumber) {
  // At 90 deg a sine bar's angle no longer moves with H: an infinite
  // slope. With no tolerance it adds nothing; with one, infinitely much.
  const auto bar = make_sine_bar(5.0);
  Tolerances t;
  const Budget none = make_budget(*bar, 5.0, {}, Unit::inch, t);
  EXPECT_TRUE(std::isinf(none.sensitivity));
  EXPECT_EQ(none.expanded, 0.0);
  EXPECT_EQ(none.worst, 0.0);
  t.blocks = Tolerances::Blocks::each;
  t.each = 0.0001;
  const Budget stacked = make_budget(*bar, 5.0, std::vector<double>{4.0, 1.0}, Unit::inch, t);
  EXPECT_TRUE(std::isinf(stacked.expanded));
  EXPECT_TRUE(std::isinf(stacked.worst));
  const auto protractor = make_protractor({3.0, 0.25, 0.22});
  const Budget open = make_budget(*protractor, 5.75, {}, Unit::inch, Tolerances{});
  EXPECT_FALSE(std::isnan(open.expanded) || std::isnan(open.worst));
}

// The published limit deviations te (µm) by nominal length (mm), as the
// test's own copy: 00 (DIN 861-1, to 500 mm; 0 marks none), 0, 1 and K, 2
// (ISO 3650, 0.5 to 1000 mm).
struct Row {
  double up_to, g00, g0, g1, g2;
};
constexpr Row kTable[] = {
    {10, 0.06, 0.12, 0.20, 0.45},  {25, 0.07, 0.14, 0.30, 0.60},  {50, 0.10, 0.20, 0.40, 0.80},
    {75, 0.12, 0.25, 0.50, 1.00},  {100, 0.14, 0.30, 0.60, 1.20}, {150, 0.20, 0.40, 0.80, 1.60},
    {200, 0.25, 0.50, 1.00, 2.00}, {250, 0.30, 0.60, 1.20, 2.40}, {300, 0.35, 0.70, 1.40, 2.80},
    {400, 0.45, 0.90, 1.80, 3.60}, {500, 0.50, 1.10, 2.20, 4.40}, {600, 0, 1.30, 2.60, 5.00},
    {700, 0, 1.50, 3.00, 6.00},    {800, 0, 1.70, 3.40, 6.50},    {900, 0, 1.90, 3.80, 7.50},
    {1000, 0, 2.00, 4.20, 8.00},
};

// A table value as grade_deviation gives it: none where the column ends.
std::optional<double> listed(double te) {
  return te == 0 ? std::nullopt : std::optional<double>(te);
}

struct GradeColumn {
  BlockGrade grade;
  double Row::*column;
};
constexpr GradeColumn kColumns[] = {{BlockGrade::g00, &Row::g00},
                                    {BlockGrade::g0, &Row::g0},
                                    {BlockGrade::g1, &Row::g1},
                                    {BlockGrade::k, &Row::g1},
                                    {BlockGrade::g2, &Row::g2}};

Tolerances graded(BlockGrade grade) {
  Tolerances t;
  t.blocks = Tolerances::Blocks::grade;
  t.grade = grade;
  return t;
}

TEST(GradeTable, AtEachBoundaryMetricAndInch) {
  for (std::size_t i = 0; i < std::size(kTable); ++i) {
    const Row &row = kTable[i];
    const Row *next = i + 1 < std::size(kTable) ? &kTable[i + 1] : nullptr;
    // Inch blocks of 4 decimals on either side of the bound, in mm.
    const double inch_below = std::floor(row.up_to / 25.4 * 1e4) / 1e4;
    const double inch_above = inch_below + 1e-4;
    for (const GradeColumn &g : kColumns) {
      const Tolerances t = graded(g.grade);
      const double te = row.*g.column;
      EXPECT_EQ(grade_deviation(g.grade, row.up_to), listed(te))
          << row.up_to; // "up to" includes it
      EXPECT_EQ(grade_deviation(g.grade, row.up_to - 0.0005), listed(te)) << row.up_to;
      EXPECT_NEAR(block_tolerance(t, row.up_to, Unit::millimetre), te / 1000, 1e-15);
      EXPECT_NEAR(block_tolerance(t, inch_below, Unit::inch), te / 25400, 1e-15) << inch_below;
      const double above = std::nextafter(row.up_to, 1e9);
      if (next == nullptr) {
        EXPECT_EQ(grade_deviation(g.grade, above), std::nullopt);
        EXPECT_EQ(grade_deviation(g.grade, inch_above * 25.4), std::nullopt);
        continue;
      }
      EXPECT_EQ(grade_deviation(g.grade, above), listed((*next).*g.column)) << row.up_to;
      EXPECT_NEAR(block_tolerance(t, inch_above, Unit::inch), (*next).*g.column / 25400, 1e-15)
          << inch_above;
    }
  }
  EXPECT_EQ(grade_deviation(BlockGrade::g0, 0.5), 0.12); // the smallest blocks too
}

TEST(GradeTable, BlocksUnderHalfAMillimetreAreOutsideTheStandard) {
  for (const GradeColumn &g : kColumns) {
    EXPECT_EQ(grade_deviation(g.grade, std::nextafter(0.5, 0.0)), std::nullopt);
    EXPECT_EQ(grade_deviation(g.grade, 0.0), std::nullopt);
    EXPECT_EQ(grade_deviation(g.grade, std::nan("")), std::nullopt);
    // Outside the table a block has no tolerance to give, not the nearest band's.
    EXPECT_EQ(block_tolerance(graded(g.grade), 0.0196, Unit::inch), 0.0); // 0.498 mm
    EXPECT_EQ(grade_reach(g.grade, 0.4999), GradeReach::below_shortest);
    EXPECT_EQ(grade_reach(g.grade, 0.5), GradeReach::within);
    EXPECT_EQ(grade_reach(g.grade, 500), GradeReach::within);
  }
  for (const BlockGrade grade : {BlockGrade::k, BlockGrade::g0, BlockGrade::g1, BlockGrade::g2}) {
    EXPECT_EQ(grade_reach(grade, 1000), GradeReach::within);
    EXPECT_EQ(grade_reach(grade, 1000.0005), GradeReach::beyond_longest);
  }
  EXPECT_EQ(grade_reach(BlockGrade::g00, 500.0005), GradeReach::beyond_longest);
}

TEST(AsmeTable, InchBandsInWholeMicroinches) {
  // Grades 0, AS-1 and AS-2 are ISO 3650's 0, 1 and 2 over inch bands,
  // each µm value taken up to the next whole µin; grade 00 keeps the
  // earlier US grade 1, to 20 in.
  const double bands[] = {0.4, 1, 2, 3, 4, 6, 8, 10, 12, 16, 20, 24, 28, 32, 36, 40};
  const double g00[] = {2, 2, 4, 5, 6, 8, 10, 12, 14, 18, 20};
  static_assert(std::size(bands) == std::size(kTable));
  const struct {
    AsmeGrade grade;
    double Row::*iso;
  } columns[] = {{AsmeGrade::g0, &Row::g0}, {AsmeGrade::as1, &Row::g1}, {AsmeGrade::as2, &Row::g2}};
  for (std::size_t i = 0; i < std::size(bands); ++i) {
    const double below = i == 0 ? 0.010 : std::nextafter(bands[i - 1], 1e9);
    for (const auto &c : columns) {
      const double microinches = std::ceil(kTable[i].*c.iso / 0.0254 - 1e-9);
      for (const double at : {below, bands[i]})
        EXPECT_EQ(asme_deviation(c.grade, at), microinches) << at;
      Tolerances t;
      t.blocks = Tolerances::Blocks::asme_grade;
      t.asme_grade = c.grade;
      EXPECT_NEAR(block_tolerance(t, bands[i], Unit::inch), microinches * 1e-6, 1e-18);
      EXPECT_NEAR(block_tolerance(t, bands[i] * 25.4, Unit::millimetre), microinches * 25.4e-6,
                  1e-15);
    }
    const std::optional<double> grade00 =
        i < std::size(g00) ? std::optional<double>(g00[i]) : std::nullopt;
    EXPECT_EQ(asme_deviation(AsmeGrade::g00, bands[i]), grade00) << bands[i];
  }
  // 0.75 in of grade 0: ±6 µin, as published.
  EXPECT_EQ(asme_deviation(AsmeGrade::g0, 0.75), 6.0);
  for (const auto &c : columns) {
    EXPECT_EQ(asme_deviation(c.grade, 0.0099), std::nullopt);
    EXPECT_EQ(asme_deviation(c.grade, std::nextafter(40.0, 41.0)), std::nullopt);
    EXPECT_EQ(grade_reach(c.grade, 0.0099), GradeReach::below_shortest);
    EXPECT_EQ(grade_reach(c.grade, 40.0001), GradeReach::beyond_longest);
  }
  EXPECT_EQ(grade_reach(AsmeGrade::g00, 20.0001), GradeReach::beyond_longest);
}

TEST(AsmeTable, GradeNames) {
  const std::pair<const char *, AsmeGrade> good[] = {
      {"00", AsmeGrade::g00},   {"0", AsmeGrade::g0},     {"AS-1", AsmeGrade::as1},
      {"as-1", AsmeGrade::as1}, {"AS-2", AsmeGrade::as2}, {"as-2", AsmeGrade::as2}};
  for (const auto &[text, grade] : good) {
    AsmeGrade read = grade == AsmeGrade::as2 ? AsmeGrade::g00 : AsmeGrade::as2;
    EXPECT_TRUE(read_asme_grade(text, read)) << text;
    EXPECT_EQ(read, grade) << text;
  }
  for (const char *bad : {"", "1", "2", "K", "AS1", "AS-3", " 0", "As-1"}) {
    AsmeGrade read = AsmeGrade::as1;
    EXPECT_FALSE(read_asme_grade(bad, read)) << bad;
    EXPECT_EQ(read, AsmeGrade::as1);
  }
}

TEST(GradeTable, GradeNames) {
  const std::pair<const char *, BlockGrade> good[] = {
      {"K", BlockGrade::k},  {"k", BlockGrade::k},  {"00", BlockGrade::g00},
      {"0", BlockGrade::g0}, {"1", BlockGrade::g1}, {"2", BlockGrade::g2}};
  for (const auto &[text, grade] : good) {
    BlockGrade read = BlockGrade::g2 == grade ? BlockGrade::g00 : BlockGrade::g2;
    EXPECT_TRUE(read_grade(text, read)) << text;
    EXPECT_EQ(read, grade) << text;
  }
  for (const char *bad : {"", "3", "000", "01", " 0", "0 ", "K1", "A"}) {
    BlockGrade read = BlockGrade::g1;
    EXPECT_FALSE(read_grade(bad, read)) << bad;
    EXPECT_EQ(read, BlockGrade::g1);
  }
}

GaugeBlocks blocks_of(const char *sizes, Unit unit) {
  std::istringstream in(sizes);
  GaugeSet set;
  EXPECT_EQ(read_gauge_set([&] { return in.get(); }, unit, set).problem, SetProblem::none);
  return GaugeBlocks(std::move(set));
}

// Which block of a set a grade's table leaves out, and why: the set's
// index, or a wear block; none for a set within it.
struct Outside {
  bool wear;
  std::size_t block;
  GradeReach reach;
  double limit;
};

std::optional<Outside> outside(const GaugeBlocks &blocks, const Tolerances &t) {
  const std::optional<OutsideGrade> o = block_outside_grade(blocks, t);
  if (!o)
    return std::nullopt;
  return Outside{o->wear, o->block, o->reach, o->limit};
}

bool operator==(const Outside &a, const Outside &b) {
  return a.wear == b.wear && a.block == b.block && a.reach == b.reach && a.limit == b.limit;
}

std::ostream &operator<<(std::ostream &out, const Outside &o) {
  return out << (o.wear ? "wear" : "block ") << o.block << " limit " << o.limit;
}

TEST(GradeTable, SetsBeyondIt) {
  const Tolerances g0 = graded(BlockGrade::g0), g00 = graded(BlockGrade::g00);
  constexpr auto kLong = GradeReach::beyond_longest, kShort = GradeReach::below_shortest;
  EXPECT_EQ(outside(blocks_of("0.5\n1000\n", Unit::millimetre), g0), std::nullopt);
  EXPECT_EQ(outside(blocks_of("1\n1100\n1000.0005\n", Unit::millimetre), g0),
            (Outside{false, 1, kLong, 1000}));
  EXPECT_EQ(outside(blocks_of("1\n0.4\n", Unit::millimetre), g0), (Outside{false, 1, kShort, 0.5}));
  // Grade 00's table ends at 500 mm.
  EXPECT_EQ(outside(blocks_of("1\n500\n", Unit::millimetre), g00), std::nullopt);
  EXPECT_EQ(outside(blocks_of("1\n500.0005\n", Unit::millimetre), g00),
            (Outside{false, 1, kLong, 500}));
  EXPECT_EQ(outside(blocks_of("39.37\n", Unit::inch), g0), std::nullopt); // 999.998 mm
  EXPECT_EQ(outside(blocks_of("0.5\n39.3701\n", Unit::inch), g0),
            (Outside{false, 1, kLong, 1000})); // 1000.0005 mm
  EXPECT_EQ(outside(blocks_of("0.0196\n0.5\n", Unit::inch), g0),
            (Outside{false, 0, kShort, 0.5})); // 0.498 mm
  // A tolerance for every block takes any block.
  Tolerances each;
  each.blocks = Tolerances::Blocks::each;
  EXPECT_EQ(outside(blocks_of("0.0196\n0.5\n", Unit::inch), each), std::nullopt);
  GaugeSet set;
  ASSERT_TRUE(builtin_gauge_set("M112", set));
  EXPECT_EQ(outside(GaugeBlocks(std::move(set)), g0), std::nullopt);
  ASSERT_TRUE(builtin_gauge_set("81", set));
  EXPECT_EQ(outside(GaugeBlocks(set, "0.050"), g0), std::nullopt);
  EXPECT_EQ(outside(GaugeBlocks(set, "0.010"), g0), (Outside{true, 0, kShort, 0.5})); // 0.254 mm
  EXPECT_EQ(outside(GaugeBlocks(set, "40"), g0), (Outside{true, 0, kLong, 1000}));    // 1016 mm
}

TEST(WorkedExample, FiveInchSineBarAt30DegreesGrade0) {
  // 2.000 + 0.500 in: 50.8 mm (te 0.25 µm) and 12.7 mm (te 0.14 µm).
  const auto bar = make_sine_bar(5.0);
  GaugeSet set;
  ASSERT_TRUE(builtin_gauge_set("81", set));
  const GaugeBlocks blocks(std::move(set));
  const GaugeStack stack = blocks.stack_for(2.5);
  std::vector<StackBlock> lengths(1); // replaced, not added to
  const Budget budget =
      budget_for_setting(*bar, 2.5, &blocks, stack, Unit::inch, graded(BlockGrade::g0), lengths);
  ASSERT_EQ(lengths.size(), 2u);
  EXPECT_EQ(lengths[0].nominal, 2.0);
  EXPECT_EQ(lengths[1].nominal, 0.5);

  const long double per_inch = kArcsecondsPerRadian / (5 * std::cos(kPi / 6));
  const long double u = std::sqrt((0.25L * 0.25L + 0.14L * 0.14L) / 3) / 25400;
  EXPECT_NEAR(u * 25400, 0.1654L, 5e-5L);
  EXPECT_NEAR(budget.sensitivity, per_inch * 1e-4L, 1e-9);
  EXPECT_NEAR(budget.components()[0].standard, u, 1e-15);
  EXPECT_NEAR(budget.expanded, 2 * per_inch * u, 1e-9);
  EXPECT_NEAR(budget.worst, per_inch * 0.39L / 25400, 1e-9);
  EXPECT_EQ(std::round(budget.sensitivity * 10), 48);
  EXPECT_EQ(std::round(budget.expanded * 10), 6);
  EXPECT_EQ(std::round(budget.worst * 10), 7);

  Tolerances with_length = graded(BlockGrade::g0);
  with_length.parameters[0] = 0.0001;
  const Budget both =
      budget_for_setting(*bar, 2.5, &blocks, stack, Unit::inch, with_length, lengths);
  const long double per_length = kArcsecondsPerRadian * std::tan(kPi / 6) / 5;
  const long double u_length = 0.0001L / std::sqrt(3.0L);
  EXPECT_NEAR(both.expanded, 2 * std::hypot(per_inch * u, per_length * u_length), 1e-9);
  EXPECT_NEAR(both.worst, per_inch * 0.39L / 25400 + per_length * 0.0001L, 1e-9);
  EXPECT_EQ(std::round(both.expanded * 10), 28);
  EXPECT_EQ(std::round(both.worst * 10), 31);
}

TEST(Setting, AtTheStackWhereOneIsSet) {
  // 169.8997 deg needs 5.74965... in; the stack sets 5.7497, well away.
  const auto protractor = make_protractor({3.0, 0.25, 0.22});
  GaugeSet set;
  ASSERT_TRUE(builtin_gauge_set("81", set));
  const GaugeBlocks blocks(std::move(set));
  const double length = protractor->length_for(169.8997);
  const GaugeStack stack = blocks.stack_for(length);
  ASSERT_EQ(stack.missing, NoStack::none);
  std::vector<StackBlock> lengths;
  const Tolerances t = graded(BlockGrade::g1);
  const Budget at_stack =
      budget_for_setting(*protractor, length, &blocks, stack, Unit::inch, t, lengths);
  EXPECT_EQ(at_stack.length, stack.length);
  EXPECT_NE(at_stack.length, length);
  long double sum = 0;
  for (const StackBlock &block : lengths)
    sum += block.nominal;
  EXPECT_NEAR(sum, stack.length, 1e-12);
  EXPECT_EQ(budget_for_setting(*protractor, length, nullptr, stack, Unit::inch, t, lengths).length,
            length);
  EXPECT_TRUE(lengths.empty());
  // No combination makes 0.0501 in: the nearer stack, 0.050, is set.
  const GaugeStack nearer = blocks.stack_for(0.0501);
  ASSERT_EQ(nearer.missing, NoStack::none);
  EXPECT_EQ(budget_for_setting(*protractor, 0.0501, &blocks, nearer, Unit::inch, t, lengths).length,
            0.05);
  GaugeStack none;
  none.missing = NoStack::below_smallest;
  const Budget unset =
      budget_for_setting(*protractor, 0.0501, &blocks, none, Unit::inch, t, lengths);
  EXPECT_EQ(unset.length, 0.0501);
  EXPECT_EQ(unset.worst, 0.0);
}

} // namespace
