// SPDX-License-Identifier: MIT
// The answer pipeline: the questions answered in order, one table row at a
// time; the stack set, and the nearest below and above, against every
// subset of a small set, with stacks that the tool cannot take left out;
// the budget at the stack set; and no allocation per answer once the first
// stacks are made.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "model/answers.hpp"
#include "model/gauge_set.hpp"
#include "model/tool.hpp"

namespace {

// Every allocation of the test program, counted; every form of new and
// delete is replaced, so that none pairs the library's with these.
std::size_t allocations = 0;

} // namespace

// Not inlined: where g++ sees malloc's pointer reach operator delete, or
// operator new's reach free(), it takes the pair for a mismatch.
[[gnu::noinline]] void *operator new(std::size_t size) {
  ++allocations;
  if (void *p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void *operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept {
  return operator new(size, tag);
}
[[gnu::noinline]] void operator delete(void *p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void *p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void *p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

namespace {

using namespace protractor;

// 0.1, 0.2 and 0.5 in: they make 0.1, 0.2, 0.3, 0.5, 0.6, 0.7 and 0.8.
const std::vector<std::int64_t> kSmallSet = {1000, 2000, 5000}; // ten-thousandths

GaugeBlocks small_blocks() {
  GaugeSet set;
  EXPECT_EQ(read_gauge_set_text("0.1\n0.2\n0.5\n", Unit::inch, set).problem, SetProblem::none);
  return GaugeBlocks(set);
}

// The sums of every subset, in ten-thousandths.
std::vector<std::int64_t> subset_sums() {
  std::vector<std::int64_t> sums;
  for (unsigned mask = 1; mask < 1u << kSmallSet.size(); ++mask) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < kSmallSet.size(); ++i)
      if (mask >> i & 1)
        sum += kSmallSet[i];
    sums.push_back(sum);
  }
  return sums;
}

// What the answer for a length must show, worked out from the subsets: the
// exact sum, else the nearest below and above that the tool takes (-1: none),
// and the one set, the nearer, below on a tie.
struct Expected {
  bool exact;
  std::int64_t below, above, set;
};

Expected expected_for(double length, double longest) {
  const auto target = static_cast<std::int64_t>(std::llround(length * 10000));
  const auto takes = [&](std::int64_t sum) { return sum <= std::llround(longest * 10000); };
  Expected e{false, -1, -1, -1};
  for (const std::int64_t sum : subset_sums()) {
    if (!takes(sum))
      continue;
    if (sum == target)
      e.exact = true;
    if (sum <= target && sum > e.below)
      e.below = sum;
    if (sum >= target && (e.above < 0 || sum < e.above))
      e.above = sum;
  }
  if (e.exact)
    e.set = target;
  else if (e.below >= 0 && (e.above < 0 || target - e.below <= e.above - target))
    e.set = e.below;
  else
    e.set = e.above;
  return e;
}

std::int64_t ten_thousandths(const AnswerStack *stack) {
  return stack == nullptr ? -1 : std::llround(stack->stack.length * 10000);
}

double sine_bar_degrees(double height, double length) {
  return std::asin(height / length) * 180 / std::numbers::pi;
}

TEST(AnswerStream, AnswersEachQuestionInOrderAndEachTableRow) {
  const auto tool = make_sine_bar(5);
  const std::vector<Question> questions = {
      {Question::length_for_angle, 30, {}},
      {Question::table, 0, {10, 11, 0.25, 5, true}},
      {Question::angle_for_length, 2.5, {}},
      {Question::table, 0, {1, 1, 1, 1, true}},
  };
  AnswerStream answers({*tool, questions});
  struct Row {
    Given given;
    double angle, length;
  };
  const Row rows[] = {
      {Given::angle, 30, 5 * std::sin(30 * std::numbers::pi / 180)},
      {Given::angle, 10, 0},
      {Given::angle, 10.25, 0},
      {Given::angle, 10.5, 0},
      {Given::angle, 10.75, 0},
      {Given::angle, 11, 0},
      {Given::length, 30, 2.5},
      {Given::angle, 1, 0},
  };
  for (const Row &row : rows) {
    const Answer *a = answers.next();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->given, row.given);
    EXPECT_NEAR(a->angle, row.angle, 1e-12);
    const double length =
        row.length != 0 ? row.length : 5 * std::sin(row.angle * std::numbers::pi / 180);
    EXPECT_NEAR(a->length, length, 1e-12);
    EXPECT_EQ(a->fit, StackFit::not_asked);
    EXPECT_FALSE(a->budget);
  }
  EXPECT_EQ(answers.next(), nullptr);
  EXPECT_EQ(answers.next(), nullptr);
  AnswerStream none({*tool, {}});
  EXPECT_EQ(none.next(), nullptr);
}

TEST(Answerer, StacksAgainstEverySubset) {
  const GaugeBlocks blocks = small_blocks();
  // Sine bars whose lengths leave out some sums: 0.78 in takes 0.7 but not
  // 0.8, and 0.05 in none at all.
  for (const double bar : {1.0, 0.78, 0.05}) {
    const auto tool = make_sine_bar(bar);
    for (const bool both : {true, false}) {
      Answerer answers({*tool, {}, Unit::inch, &blocks, nullptr, both});
      // The hand-picked lengths, then a sweep over the whole bar.
      std::vector<double> lengths = {0.3, 0.4, 0.45, 0.05, 0.9, 0.78, 0.04, 0.6499, 0.65};
      for (double length = 0; length <= bar; length += 0.0137)
        lengths.push_back(length);
      for (const double length : lengths) {
        if (length > bar)
          continue;
        SCOPED_TRACE(testing::Message()
                     << "bar " << bar << ", length " << length << ", both " << both);
        const Answer &a = answers.for_length(length);
        if (std::llround(length * 10000) == 0) {
          // A height of 0 needs no blocks: the roll rests on the plate.
          EXPECT_EQ(a.fit, StackFit::resting);
          EXPECT_TRUE(a.stack.stack.block_lengths.empty());
          EXPECT_EQ(a.stack.stack.length, 0.0);
          EXPECT_EQ(a.stack.angle, 0.0);
          continue;
        }
        const Expected e = expected_for(length, bar);
        if (e.set < 0) {
          EXPECT_EQ(a.fit, StackFit::none);
          EXPECT_EQ(a.below(), nullptr);
          EXPECT_EQ(a.above(), nullptr);
          continue;
        }
        EXPECT_EQ(a.fit, e.exact ? StackFit::exact : StackFit::nearest);
        EXPECT_EQ(ten_thousandths(&a.stack), e.set);
        EXPECT_NEAR(a.stack.angle, sine_bar_degrees(a.stack.stack.length, bar), 1e-9);
        EXPECT_NEAR(a.stack.stack.deviation, (e.set - std::llround(length * 10000)) / 1e4, 1e-12);
        if (e.exact) {
          EXPECT_EQ(a.below(), nullptr);
          EXPECT_EQ(a.above(), nullptr);
          continue;
        }
        // The side of the stack set is always shown; the other only where
        // both were asked for.
        const bool set_above = e.set == e.above && e.set != e.below;
        EXPECT_EQ(a.stack_above, set_above);
        EXPECT_EQ(set_above ? a.above() : a.below(), &a.stack);
        const AnswerStack *other = set_above ? a.below() : a.above();
        EXPECT_EQ(ten_thousandths(other), both ? (set_above ? e.below : e.above) : -1);
        if (other != nullptr) {
          EXPECT_NEAR(other->angle, sine_bar_degrees(other->stack.length, bar), 1e-9);
        }
      }
    }
  }
}

TEST(Answerer, NoStackForAnAngleBeyondTheTool) {
  // The dialogue takes any angle; a sine bar stands at 90 deg at most.
  const GaugeBlocks blocks = small_blocks();
  const auto tool = make_sine_bar(1);
  Tolerances each;
  each.blocks = Tolerances::Blocks::each;
  each.each = 0.001;
  Answerer answers({*tool, {}, Unit::inch, &blocks, &each});
  const Answer &a = answers.for_angle(95);
  EXPECT_EQ(a.fit, StackFit::none);
  ASSERT_TRUE(a.budget);
  EXPECT_EQ(a.budget->length, a.length);
  EXPECT_EQ(a.budget->components()[0].tolerance, 0); // the length alone: no blocks
}

TEST(Answerer, BudgetAtTheStackSet) {
  const GaugeBlocks blocks = small_blocks();
  const auto tool = make_sine_bar(1);
  Tolerances each;
  each.blocks = Tolerances::Blocks::each;
  each.each = 0.001;
  Answerer answers({*tool, {}, Unit::inch, &blocks, &each});
  const struct {
    double length, at;
    int blocks; // in the stack set
  } cases[] = {
      {0.3, 0.3, 2},    // exact: 0.2 + 0.1
      {0.45, 0.5, 1},   // nearer above
      {0.05, 0.1, 1},   // nothing below
      {0.8001, 0.8, 3}, // nothing above
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    const Answer &a = answers.for_length(c.length);
    ASSERT_TRUE(a.budget);
    EXPECT_NEAR(a.budget->length, c.at, 1e-12);
    EXPECT_NEAR(a.budget_angle, sine_bar_degrees(c.at, 1), 1e-9);
    EXPECT_STREQ(a.budget->components()[0].name, "Gauge blocks");
    EXPECT_NEAR(a.budget->components()[0].tolerance, c.blocks * 0.001, 1e-15);
  }
  // Without blocks, at the length itself.
  Answerer bare({*tool, {}, Unit::inch, nullptr, &each});
  const Answer &a = bare.for_length(0.45);
  EXPECT_EQ(a.budget->length, 0.45);
  EXPECT_NEAR(a.budget_angle, sine_bar_degrees(0.45, 1), 1e-9);
  EXPECT_STREQ(a.budget->components()[0].name, "Stack height");
}

TEST(Answerer, TheDialoguesPairIsTakenAsItIs) {
  // At rest before any pass: the closed separation and an angle of 0,
  // which the formula would give only to within its rounding.
  const auto tool = make_protractor(default_dimensions(Unit::inch));
  const GaugeBlocks blocks = small_blocks();
  Answerer answers({*tool, {}, Unit::inch, &blocks});
  const Answer &a = answers.for_setting(0, 0.22);
  EXPECT_EQ(a.given, Given::setting);
  EXPECT_EQ(a.angle, 0);
  EXPECT_EQ(a.length, 0.22);
  EXPECT_EQ(a.fit, StackFit::nearest); // 0.2 below, 0.3 above
  EXPECT_EQ(ten_thousandths(a.below()), 2000);
  EXPECT_EQ(ten_thousandths(a.above()), 3000);
}

// An indicator reading on the stack set: the length that sets the tool's
// angle less atan(rise / travel), its stacks as for any length, and what
// the indicator reads on the stack so chosen.
TEST(Answerer, IndicatorCorrectionAgainstEverySubset) {
  const GaugeBlocks blocks = small_blocks();
  const auto tool = make_sine_bar(1);
  // The last takes the bar below 0 for the shorter lengths.
  const IndicatorReading readings[] = {{0.01, 1}, {-0.02, 0.5}, {0, 2}, {0.3, 0.4}};
  for (const IndicatorReading &reading : readings) {
    Answerer answers({*tool, {}, Unit::inch, &blocks, nullptr, true, &reading});
    for (const double length : {0.3, 0.45, 0.6499, 0.8}) {
      SCOPED_TRACE(testing::Message() << "rise " << reading.rise << ", length " << length);
      const Answer &a = answers.for_length(length);
      ASSERT_TRUE(a.correction);
      const IndicatorCorrection &c = *a.correction;
      const double error = std::atan(reading.rise / reading.travel) * 180 / std::numbers::pi;
      const double set = a.stack.stack.length;
      EXPECT_NEAR(c.error, error, 1e-12);
      EXPECT_EQ(c.set_length, set);
      const double target = sine_bar_degrees(set, 1) - error;
      EXPECT_NEAR(c.length, std::sin(target * std::numbers::pi / 180), 1e-12);
      EXPECT_NEAR(c.correction, c.length - set, 1e-12);
      if (std::llround(c.length * 10000) == 0 && target > -0.5e-4) {
        EXPECT_EQ(c.fit, StackFit::resting); // a height of 0 needs no blocks
        continue;
      }
      const Expected e = expected_for(c.length, 1);
      if (e.set < 0 || target < 0) { // a sine bar sets no angle below 0
        EXPECT_EQ(c.fit, StackFit::none);
        continue;
      }
      EXPECT_EQ(c.fit, e.exact ? StackFit::exact : StackFit::nearest);
      EXPECT_EQ(ten_thousandths(&c.stack), e.set);
      const double left = sine_bar_degrees(c.stack.stack.length, 1) - target;
      EXPECT_NEAR(c.rise_after, reading.travel * std::tan(left * std::numbers::pi / 180), 1e-12);
    }
  }
  // Without a reading, no correction.
  Answerer plain({*tool, {}, Unit::inch, &blocks});
  EXPECT_FALSE(plain.for_length(0.3).correction);
}

// Answers, stacks and budgets of a long table come without an allocation
// a row: a table of 10 rows and one of 10,000 over the same angles cost
// the same allocations, once the set's search table is built.
TEST(AnswerStream, NoAllocationPerAnswer) {
  GaugeSet set;
  ASSERT_TRUE(builtin_gauge_set("81", set));
  const GaugeBlocks blocks(set, "0.050");
  const auto tool = make_protractor(default_dimensions(Unit::inch));
  Tolerances grade0;
  grade0.blocks = Tolerances::Blocks::grade;
  const IndicatorReading reading{0.0005, 2};
  const auto count = [&](const char *step) {
    const TableCount c =
        table_count(ExactNumber::whole(10), ExactNumber::whole(170), *ExactNumber::decimal(step));
    const std::vector<Question> table = {
        {Question::table, 0, {10, 170, std::stod(step), c.rows, c.ends_at_to}}};
    const std::size_t before = allocations;
    AnswerStream answers({*tool, table, Unit::inch, &blocks, &grade0, true, &reading});
    std::size_t rows = 0;
    while (answers.next() != nullptr)
      ++rows;
    return std::make_pair(rows, allocations - before);
  };
  count("1"); // builds the search's table as far as the longest stack
  const auto few = count("16");
  const auto many = count("0.016");
  EXPECT_EQ(few.first, 11u);
  EXPECT_EQ(many.first, 10001u);
  EXPECT_EQ(many.second, few.second);
}

// So with every input of the budget, and a Monte Carlo evaluation of each
// answer: its trials' room is kept from answer to answer.
TEST(AnswerStream, NoAllocationPerAnswerWithEveryInput) {
  GaugeSet set;
  ASSERT_TRUE(builtin_gauge_set("81", set));
  const GaugeBlocks blocks(set, "0.050");
  const auto tool = make_protractor(default_dimensions(Unit::inch));
  Tolerances all;
  all.blocks = Tolerances::Blocks::grade;
  all.correlation = 0.5;
  all.parameters = {1e-4, 1e-4, 1e-4};
  all.thermal.emplace();
  all.thermal->block_temperature = 21;
  all.thermal->temperature_tolerance = 0.5;
  all.form[static_cast<std::size_t>(FormError::pin_roundness)] = 1e-5;
  all.form[static_cast<std::size_t>(FormError::plate_flatness)] = 1e-5;
  const auto count = [&](const char *step) {
    const TableCount c =
        table_count(ExactNumber::whole(10), ExactNumber::whole(170), *ExactNumber::decimal(step));
    const Question table[] = {
        {Question::table, 0, {10, 170, std::stod(step), c.rows, c.ends_at_to}}};
    const std::size_t before = allocations;
    AnswerStream answers({*tool, table, Unit::inch, &blocks, &all, true, nullptr, nullptr, 0, 200});
    std::size_t rows = 0, evaluated = 0;
    for (const Answer *a; (a = answers.next()) != nullptr; ++rows)
      evaluated += a->monte_carlo ? 1 : 0;
    return std::make_tuple(rows, allocations - before, evaluated);
  };
  count("1");
  const auto few = count("16");
  const auto many = count("0.16");
  EXPECT_EQ(std::get<0>(many), 1001u);
  EXPECT_EQ(std::get<2>(many), 1001u);
  EXPECT_EQ(std::get<1>(many), std::get<1>(few));
}

TEST(Answerer, TheComplementAboveSixtyDegrees) {
  // dθ/dH = 1 / (L cos θ) radians per inch, in arcseconds per 0.0001 in.
  const auto per_step = [](double length, double angle) {
    return 1e-4 * 180 * 3600 / std::numbers::pi /
           (length * std::cos(angle * std::numbers::pi / 180));
  };
  const auto bar = make_sine_bar(5);
  AnswerRequest request{*bar};
  request.complement = true;
  Answerer answers(request);
  for (const double angle : {0.0, 30.0, 60.0, 60.0001, 75.0, 89.9}) {
    SCOPED_TRACE(angle);
    const Answer &a = answers.for_angle(angle);
    if (angle <= 60) {
      EXPECT_FALSE(a.complement);
      continue;
    }
    ASSERT_TRUE(a.complement);
    EXPECT_NEAR(a.complement->angle, 90 - angle, 1e-12);
    EXPECT_NEAR(a.complement->sensitivity, per_step(5, 90 - angle), 1e-9);
    EXPECT_NEAR(a.complement->own, per_step(5, angle), 1e-6 * per_step(5, angle));
    EXPECT_LT(a.complement->sensitivity, a.complement->own);
  }
  // Not asked for, or a tool without one: none.
  Answerer plain({*bar});
  EXPECT_FALSE(plain.for_angle(75).complement);
  for (const auto &tool : {make_sine_centres(5), make_protractor(default_dimensions(Unit::inch))}) {
    AnswerRequest asked{*tool};
    asked.complement = true;
    EXPECT_FALSE(Answerer(asked).for_angle(150).complement);
  }
}

TEST(Answerer, TheTaperOfEachAngle) {
  const auto bar = make_sine_bar(5);
  AnswerRequest request{*bar};
  request.taper = true;
  Answerer answers(request);
  for (const double angle : {0.5, 2.8754, 16.5943, 45.0}) {
    const double half = angle / 2 * std::numbers::pi / 180;
    const Answer &a = answers.for_angle(angle);
    EXPECT_NEAR(a.taper.per_foot, 24 * std::tan(half), 1e-12) << angle;
    EXPECT_NEAR(a.taper.ratio, 1 / (2 * std::tan(half)), 1e-9) << angle;
  }
}

TEST(Answerer, NoBlocksUnderARollAtRest) {
  GaugeSet set;
  ASSERT_TRUE(builtin_gauge_set("81", set));
  const GaugeBlocks worn(set, "0.050");
  for (const auto &tool : {make_sine_bar(5), make_sine_centres(5)}) {
    Answerer answers({*tool, {}, Unit::inch, &worn});
    // 0, and a height that prints as 0: no blocks, not even the wear pair.
    for (const Answer *a : {&answers.for_angle(0), &answers.for_length(0.00004)}) {
      EXPECT_EQ(a->fit, StackFit::resting);
      EXPECT_TRUE(a->stack.stack.block_lengths.empty());
      EXPECT_EQ(a->stack.stack.length, 0.0);
      EXPECT_EQ(a->stack.stack.deviation, 0.0);
    }
    // The least height that prints as more than 0 is stacked as any other.
    EXPECT_EQ(answers.for_length(0.00005).fit, StackFit::nearest);
  }
  // A pin separation of 0 is a stack like any other length.
  const auto protractor = make_protractor(default_dimensions(Unit::inch));
  Answerer pins({*protractor, {}, Unit::inch, &worn});
  EXPECT_EQ(pins.for_length(0).fit, StackFit::nearest);
}

} // namespace
