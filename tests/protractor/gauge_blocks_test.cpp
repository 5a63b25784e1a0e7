// SPDX-License-Identifier: MIT
// The gauge-block sets and the stack search, against searches of the
// test's own: every subset of a small set, and for the built-in sets a
// plain recurrence over the blocks for the fewest count.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <strings.h>

#include <gtest/gtest.h>

#include "model/gauge_set.hpp"
#include "model/stack_search.hpp"

namespace {

using protractor::GaugeBlocks;
using protractor::GaugeSet;
using protractor::GaugeStack;
using protractor::NoStack;
using protractor::SetProblem;
using protractor::StackSearch;
using protractor::Unit;

GaugeSet builtin(const char *name) {
  GaugeSet set;
  EXPECT_TRUE(protractor::builtin_gauge_set(name, set)) << name;
  return set;
}

std::vector<std::int64_t> steps_of(const GaugeSet &set) {
  std::vector<std::int64_t> steps;
  for (const std::int64_t size : set.sizes)
    steps.push_back(size / set.resolution);
  return steps;
}

TEST(GaugeSets, BuiltinSetsHoldTheirBlocks) {
  // Totals worked out from the series by hand, e.g. for 81:
  // 9 x 0.1005 + 49 x 0.125 + 19 x 0.5 + (1 + 2 + 3 + 4) = 26.5295 in.
  const struct {
    const char *name;
    std::size_t count;
    Unit unit;
    double step;      // the resolution, in the unit
    double total;     // all the blocks, in the unit
    const char *text; // one block as written
  } sets[] = {
      {"81", 81, Unit::inch, 0.0001, 26.5295, "0.1001"},
      {"M87", 87, Unit::millimetre, 0.001, 715.295, "1.49"},
      {"M103", 103, Unit::millimetre, 0.005, 924.755, "24.5"},
      {"M112", 112, Unit::millimetre, 0.0005, 933.7955, "1.0005"},
  };
  for (const auto &s : sets) {
    const GaugeSet set = builtin(s.name);
    const double scale = std::pow(10.0, set.decimals);
    EXPECT_EQ(set.sizes.size(), s.count) << s.name;
    EXPECT_EQ(set.texts.size(), s.count) << s.name;
    EXPECT_EQ(set.unit, s.unit) << s.name;
    EXPECT_DOUBLE_EQ(static_cast<double>(set.resolution) / scale, s.step) << s.name;
    const std::int64_t total = std::accumulate(set.sizes.begin(), set.sizes.end(), std::int64_t{0});
    EXPECT_EQ(total, std::llround(s.total * scale)) << s.name;
    EXPECT_NE(std::find(set.texts.begin(), set.texts.end(), s.text), set.texts.end()) << s.name;
  }
  GaugeSet unknown;
  EXPECT_FALSE(protractor::builtin_gauge_set("M88", unknown));
  EXPECT_FALSE(protractor::builtin_gauge_set("M112 ", unknown));
  // Names in any case, each the same set as its own name gives.
  for (const char *name : {"m112", "M112", "m87", "m103", "M103"}) {
    GaugeSet set;
    ASSERT_TRUE(protractor::builtin_gauge_set(name, set)) << name;
    const std::string own = protractor::builtin_gauge_set_name(name).data();
    EXPECT_EQ(set.texts, builtin(own.c_str()).texts) << name;
    EXPECT_EQ(strcasecmp(own.c_str(), name), 0) << name;
  }
  EXPECT_EQ(protractor::builtin_gauge_set_name("nope"), "");
  EXPECT_EQ(protractor::builtin_gauge_set_names(),
            (std::vector<std::string_view>{"81", "M87", "M103", "M112"}));
}

// The fewest blocks for each sum 0..limit, by the recurrence over the
// blocks one at a time: fewest[i][s] uses blocks i.. only. kNever where no
// subset makes s.
constexpr int kNever = 1 << 20;

std::vector<int> fewest_by_recurrence(const std::vector<std::int64_t> &sizes, std::int64_t limit) {
  const auto width = static_cast<std::size_t>(limit) + 1;
  std::vector<int> next(width, kNever), here(width);
  next[0] = 0;
  for (std::size_t i = sizes.size(); i-- > 0;) {
    for (std::size_t s = 0; s < width; ++s) {
      const auto w = static_cast<std::size_t>(sizes[i]);
      here[s] = next[s];
      if (s >= w && next[s - w] + 1 < here[s])
        here[s] = next[s - w] + 1;
    }
    std::swap(here, next);
  }
  return next;
}

// The stack is made of distinct blocks of the set that sum to target,
// largest first.
void expect_valid_stack(const std::vector<std::int64_t> &sizes,
                        const std::vector<std::size_t> &blocks, std::int64_t target,
                        const char *name) {
  std::int64_t sum = 0;
  std::vector<bool> used(sizes.size(), false);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_LT(blocks[i], sizes.size()) << name;
    ASSERT_FALSE(used[blocks[i]]) << name << " uses block " << blocks[i] << " twice";
    used[blocks[i]] = true;
    sum += sizes[blocks[i]];
    if (i > 0) {
      EXPECT_GE(sizes[blocks[i - 1]], sizes[blocks[i]]) << name << ": not largest first";
    }
  }
  EXPECT_EQ(sum, target) << name;
}

TEST(StackSearch, FewestBlocksMatchTheRecurrenceForEveryTargetOfEachSet) {
  // Every target from 0 to the limit, in steps: 6 in of the 81 set, and
  // 20 to 60 mm of the metric ones.
  const struct {
    const char *name;
    std::int64_t limit;
  } sets[] = {{"81", 60000}, {"M87", 40000}, {"M103", 12000}, {"M112", 60000}};
  for (const auto &s : sets) {
    const std::vector<std::int64_t> sizes = steps_of(builtin(s.name));
    const StackSearch search(sizes);
    const std::vector<int> fewest = fewest_by_recurrence(sizes, s.limit);
    int unreachable = 0;
    for (std::int64_t target = 1; target <= s.limit; ++target) {
      const auto found = search.find(target);
      const int expected = fewest[static_cast<std::size_t>(target)];
      if (expected == kNever) {
        ++unreachable;
        EXPECT_NE(found.missing, NoStack::none) << s.name << " " << target;
        EXPECT_TRUE(found.blocks.empty());
        continue;
      }
      ASSERT_EQ(found.missing, NoStack::none) << s.name << " " << target;
      ASSERT_EQ(found.blocks.size(), static_cast<std::size_t>(expected)) << s.name << " " << target;
      expect_valid_stack(sizes, found.blocks, target, s.name);
    }
    EXPECT_GT(unreachable, 0) << s.name; // the small ones below the smallest block, at least
  }
}

TEST(StackSearch, EndsOfTheRange) {
  const std::vector<std::int64_t> sizes = steps_of(builtin("81"));
  const StackSearch search(sizes);
  const std::int64_t total = std::accumulate(sizes.begin(), sizes.end(), std::int64_t{0});
  EXPECT_EQ(search.find(total).blocks.size(), sizes.size()); // every block
  EXPECT_EQ(search.find(total + 1).missing, NoStack::above_set);
  EXPECT_EQ(search.find(0).missing, NoStack::below_smallest);
  EXPECT_EQ(search.find(-5).missing, NoStack::below_smallest);
  EXPECT_EQ(search.find(499).missing, NoStack::below_smallest); // 0.0499 in
  // 0.0501 in: only the 0.100x blocks end in a ten-thousandth, and each is
  // longer than that.
  EXPECT_EQ(search.find(501).missing, NoStack::not_representable);
}

// Every subset of a small set: the fewest count, and among those the stack
// whose sizes, largest first, compare greatest; equal sizes taken in the
// order listed.
std::vector<std::size_t> best_of_all_subsets(const std::vector<std::int64_t> &sizes,
                                             std::int64_t target) {
  std::vector<std::size_t> best;
  std::vector<std::int64_t> best_sizes;
  bool found = false;
  for (std::uint32_t subset = 0; subset < (1u << sizes.size()); ++subset) {
    std::vector<std::size_t> blocks;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i)
      if (subset & (1u << i)) {
        blocks.push_back(i);
        sum += sizes[i];
      }
    if (sum != target || blocks.empty())
      continue;
    std::stable_sort(blocks.begin(), blocks.end(),
                     [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    std::vector<std::int64_t> these;
    for (const std::size_t b : blocks)
      these.push_back(sizes[b]);
    const bool better = !found || blocks.size() < best.size() ||
                        (blocks.size() == best.size() &&
                         (these > best_sizes || (these == best_sizes && blocks < best)));
    if (better) {
      best = blocks;
      best_sizes = these;
      found = true;
    }
  }
  return best;
}

TEST(StackSearch, TieRuleMatchesEverySubsetOfASmallSetWithDuplicates) {
  const std::vector<std::int64_t> sizes = {5, 3, 7, 5, 2, 11, 3, 3, 9, 1, 5, 20, 14};
  const StackSearch search(sizes);
  const std::int64_t total = std::accumulate(sizes.begin(), sizes.end(), std::int64_t{0});
  for (std::int64_t target = 1; target <= total; ++target) {
    const std::vector<std::size_t> expected = best_of_all_subsets(sizes, target);
    const auto found = search.find(target);
    EXPECT_EQ(found.blocks, expected) << "target " << target;
    EXPECT_EQ(found.missing == NoStack::none, !expected.empty()) << "target " << target;
  }
}

std::vector<std::string> stack_texts(const GaugeBlocks &blocks, double length) {
  std::vector<std::string> texts;
  for (const std::size_t b : blocks.stack_for(length).blocks)
    texts.push_back(blocks.set().texts[b]);
  return texts;
}

TEST(GaugeBlocks, WorkedExampleAndThePrintedLength) {
  const GaugeBlocks inch(builtin("81"));
  // 4.3301: the last digit needs a 0.100x block; 3 blocks cannot make it
  // (4.23 is no block pair, and 0.100x + 0.100y ends in .2011 or more,
  // leaving 4.129), so 4 is the fewest; 4.000 + 0.130 is the largest start.
  const std::vector<std::string> worked = {"4.000", "0.130", "0.1001", "0.100"};
  EXPECT_EQ(stack_texts(inch, 4.3301), worked);
  EXPECT_EQ(inch.blocks_text(inch.stack_for(4.3301).blocks, " + "),
            "4.000 + 0.130 + 0.1001 + 0.100");
  // The stack aims at the length as 4 decimals print it, never at a coarser
  // step of the set: M103 (step 0.005 mm) and M112 (0.0005 mm) then have
  // no exact stack for most lengths, M87 (0.001 mm) none for 12.3456.
  const struct {
    const char *set;
    double length;
    bool exact;
    double stack; // the exact or the nearer
  } aims[] = {
      {"81", 4.33006, true, 4.3301},      {"81", 4.33014, true, 4.3301},
      {"M103", 2.0024, false, 2.0},       {"M103", 2.0026, false, 2.005},
      {"M103", 2.0025, false, 2.0}, // equally near: the one below
      {"M112", 30.00074, false, 30.0005}, {"M112", 30.0005, true, 30.0005},
      {"M87", 12.3456, false, 12.346},
  };
  for (const auto &a : aims) {
    const GaugeBlocks blocks(builtin(a.set));
    GaugeStack stack, other;
    EXPECT_EQ(blocks.stacks_for(a.length, stack, &other), a.exact) << a.set << " " << a.length;
    ASSERT_EQ(stack.missing, NoStack::none) << a.set << " " << a.length;
    EXPECT_EQ(stack.length, a.stack) << a.set << " " << a.length;
  }
  EXPECT_EQ(inch.step_decimals(), 4);
  EXPECT_EQ(GaugeBlocks(builtin("M87")).step_decimals(), 4);
  EXPECT_EQ(GaugeBlocks(builtin("M112")).step_decimals(), 4);
  EXPECT_EQ(GaugeBlocks(builtin("M87"), "0.00005").step_decimals(), 5);
}

TEST(GaugeBlocks, PrintedCountMatchesPrintf) {
  // Around every kind of rounding: exact ties (odd multiples of 1/32, which
  // printf rounds to even), values a hair either side, negatives and
  // large ones.
  std::vector<double> values = {0, -0.0, 1.7521, 44.504, 1e9 + 0.00005, -123.45675};
  for (int k = -400; k <= 400; ++k) {
    const double tie = (2 * k + 1) / 32.0;
    values.insert(values.end(), {tie, std::nextafter(tie, 1e9), std::nextafter(tie, -1e9),
                                 k * 0.01234567, k / 3.0, k * 1e-5});
  }
  for (const double value : values) {
    std::int64_t count = 0;
    ASSERT_TRUE(protractor::printed_count(value, count)) << value;
    char printed[64], from_count[64];
    std::snprintf(printed, sizeof printed, "%.4f", value);
    const std::int64_t whole = count < 0 ? -count : count;
    std::snprintf(from_count, sizeof from_count, "%s%lld.%04lld", std::signbit(value) ? "-" : "",
                  static_cast<long long>(whole / 10000), static_cast<long long>(whole % 10000));
    EXPECT_STREQ(from_count, printed) << value;
  }
  std::int64_t count = 0;
  EXPECT_FALSE(protractor::printed_count(1e300, count));
  EXPECT_FALSE(protractor::printed_count(-1e11, count));
}

// What every subset of a small set gives for a length in ten-thousandths,
// with wear blocks of wear ten-thousandths at the ends: the exact stack, or
// the nearest below and above, each the fewest for its length by the tie
// rule. A stack is the blocks' indices, largest first; with wear blocks no
// block of the set at all is a stack too.
struct Expected {
  bool exact = false;
  bool below_found = false, above_found = false;
  std::vector<std::size_t> below, above; // exact: below
  std::int64_t below_total = 0, above_total = 0;
};

Expected by_every_subset(const std::vector<std::int64_t> &sizes, std::int64_t wear,
                         std::int64_t target) {
  Expected e;
  for (std::uint32_t subset = 0; subset < (1u << sizes.size()); ++subset) {
    if (subset == 0 && wear == 0)
      continue;
    std::int64_t total = 2 * wear;
    for (std::size_t i = 0; i < sizes.size(); ++i)
      total += subset & (1u << i) ? sizes[i] : 0;
    const bool below = total <= target, above = total >= target;
    if (below && (!e.below_found || total > e.below_total)) {
      e.below_found = true;
      e.below_total = total;
    }
    if (above && (!e.above_found || total < e.above_total)) {
      e.above_found = true;
      e.above_total = total;
    }
  }
  e.exact = e.below_found && e.below_total == target;
  if (e.below_found)
    e.below = best_of_all_subsets(sizes, e.below_total - 2 * wear);
  if (e.above_found)
    e.above = best_of_all_subsets(sizes, e.above_total - 2 * wear);
  return e;
}

TEST(GaugeBlocks, NearestStacksMatchEverySubsetOfSmallSets) {
  const struct {
    const char *file;
    const char *wear; // empty: none
  } sets[] = {
      {"1.000\n0.500\n0.250\n0.125\n0.125\n0.0625\n2\n", ""}, // coarse, 0.0625 in
      {"1.000\n0.500\n0.250\n0.125\n0.125\n0.0625\n2\n", "0.050"},
      {"0.3\n0.7\n0.7\n1.1\n0.35\n2.05\n0.003\n", "0.1"},
      {"5\n3\n5\n2\n", "0.00005"}, // a wear block finer than the printed digits
  };
  for (const auto &s : sets) {
    std::istringstream file(s.file);
    GaugeSet set;
    ASSERT_EQ(protractor::read_gauge_set([&] { return file.get(); }, Unit::inch, set).problem,
              SetProblem::none);
    const GaugeBlocks blocks(set, s.wear);
    // Everything in hundred-thousandths, so that the finest wear fits.
    std::vector<std::int64_t> sizes;
    for (const std::int64_t size : set.sizes)
      sizes.push_back(size * static_cast<std::int64_t>(std::pow(10, 5 - set.decimals)));
    std::int64_t wear = 0;
    if (*s.wear != '\0')
      wear = std::llround(std::stod(s.wear) * 1e5);
    const std::int64_t total = std::accumulate(sizes.begin(), sizes.end(), 2 * wear);
    for (std::int64_t t = -500; t <= total + 2000; t += 10) { // by 0.0001
      const double length = static_cast<double>(t) / 1e5;
      const Expected e = by_every_subset(sizes, wear, t);
      GaugeStack stack, other;
      const bool exact = blocks.stacks_for(length, stack, &other);
      const std::string at = std::string(s.file) + s.wear + " at " + std::to_string(length);
      ASSERT_EQ(exact, e.exact) << at;
      // The nearer (below on a tie) first, then the other side.
      const bool below_first =
          e.below_found && (!e.above_found || t - e.below_total <= e.above_total - t);
      const GaugeStack *below = below_first ? &stack : &other;
      const GaugeStack *above = below_first ? &other : &stack;
      if (exact) {
        EXPECT_EQ(stack.blocks, e.below) << at;
        EXPECT_EQ(stack.deviation, 0) << at;
        continue;
      }
      ASSERT_EQ(below->missing == NoStack::none, e.below_found) << at;
      ASSERT_EQ(above->missing == NoStack::none, e.above_found) << at;
      if (e.below_found) {
        EXPECT_EQ(below->blocks, e.below) << at;
        EXPECT_NEAR(below->deviation, static_cast<double>(e.below_total - t) / 1e5, 1e-12) << at;
        EXPECT_NEAR(below->length, static_cast<double>(e.below_total) / 1e5, 1e-12) << at;
      }
      if (e.above_found) {
        EXPECT_EQ(above->blocks, e.above) << at;
        EXPECT_NEAR(above->deviation, static_cast<double>(e.above_total - t) / 1e5, 1e-12) << at;
      }
      for (const GaugeStack *found : {below, above}) {
        if (found->missing != NoStack::none)
          continue;
        // Every block's length, the wear blocks first and last.
        ASSERT_EQ(found->wear, wear > 0) << at;
        std::vector<double> lengths;
        if (wear > 0)
          lengths.push_back(static_cast<double>(wear) / 1e5);
        for (const std::size_t b : found->blocks)
          lengths.push_back(static_cast<double>(sizes[b]) / 1e5);
        if (wear > 0)
          lengths.push_back(static_cast<double>(wear) / 1e5);
        EXPECT_EQ(found->block_lengths, lengths) << at;
      }
    }
  }
}

TEST(GaugeBlocks, CoarseSetAndWearBlocks) {
  std::istringstream file("1.000\n0.500\n0.250\n0.125\n0.125\n0.0625\n2\n");
  GaugeSet set;
  ASSERT_EQ(protractor::read_gauge_set([&] { return file.get(); }, Unit::inch, set).problem,
            SetProblem::none);
  const GaugeBlocks coarse(set);
  GaugeStack stack, other;
  // 0.04: shorter than every block, so only the one above.
  EXPECT_FALSE(coarse.stacks_for(0.04, stack, &other));
  EXPECT_EQ(coarse.blocks_text(stack, " + "), "0.0625");
  EXPECT_DOUBLE_EQ(stack.deviation, 0.0225);
  EXPECT_EQ(other.missing, NoStack::below_smallest);
  // 1.7521 (30 deg): 0.0021 under against 0.0604 over.
  EXPECT_FALSE(coarse.stacks_for(1.7521, stack, &other));
  EXPECT_EQ(coarse.blocks_text(stack, "+"), "1.000+0.500+0.250");
  EXPECT_EQ(coarse.blocks_text(other, "+"), "1.000+0.500+0.250+0.0625");
  EXPECT_DOUBLE_EQ(stack.deviation, -0.0021);
  EXPECT_DOUBLE_EQ(other.deviation, 0.0604);

  const GaugeBlocks worn(builtin("81"), "0.050");
  EXPECT_TRUE(worn.stacks_for(1.7521, stack, &other));
  EXPECT_EQ(worn.blocks_text(stack, " + "), "0.050w + 1.000 + 0.450 + 0.102 + 0.1001 + 0.050w");
  EXPECT_EQ(stack.block_lengths.size(), 6u);
  EXPECT_TRUE(worn.stacks_for(0.1, stack, &other)); // the two wear blocks alone
  EXPECT_EQ(worn.blocks_text(stack, "+"), "0.050w+0.050w");
  // Below 2W: no stack below, the wear blocks alone above.
  EXPECT_FALSE(worn.stacks_for(0.07, stack, &other));
  EXPECT_EQ(worn.blocks_text(stack, "+"), "0.050w+0.050w");
  EXPECT_DOUBLE_EQ(stack.deviation, 0.03);
  EXPECT_EQ(other.missing, NoStack::below_smallest);
  EXPECT_FALSE(worn.stacks_for(-1, stack, &other));
  EXPECT_DOUBLE_EQ(stack.deviation, 1.1);
  // Far above the set: the whole set and the wear blocks, below.
  EXPECT_FALSE(worn.stacks_for(1e300, stack, &other));
  EXPECT_EQ(stack.block_lengths.size(), 83u);
  EXPECT_DOUBLE_EQ(stack.length, 26.6295);
  EXPECT_EQ(other.missing, NoStack::above_set);
}

TEST(StackSearch, LongStacksOfALargeSet) {
  // 300 blocks, beyond the places a byte holds, and stacks of more blocks
  // than the table counts (254): against the recurrence.
  std::vector<std::int64_t> sizes(290, 1);
  for (const std::int64_t size : {7, 11, 13, 250, 500, 3, 3, 97, 1000, 2})
    sizes.push_back(size);
  const StackSearch search(sizes);
  const std::int64_t total = std::accumulate(sizes.begin(), sizes.end(), std::int64_t{0});
  const std::vector<int> fewest = fewest_by_recurrence(sizes, total);
  for (std::int64_t target = 1; target <= total; target += target < 600 ? 1 : 37) {
    const auto found = search.find(target);
    ASSERT_EQ(found.missing, NoStack::none) << target;
    ASSERT_EQ(found.blocks.size(),
              static_cast<std::size_t>(fewest[static_cast<std::size_t>(target)]))
        << target;
    expect_valid_stack(sizes, found.blocks, target, "large");
  }
  EXPECT_EQ(search.find(total).blocks.size(), sizes.size());
}

TEST(GaugeSets, SetFiles) {
  std::istringstream file("# my blocks\n\n0.500\n0.25   # worn\r\n  1\n0.25\n\t\n.75\n");
  GaugeSet set;
  const auto reading =
      protractor::read_gauge_set([&] { return file.get(); }, Unit::millimetre, set);
  ASSERT_EQ(reading.problem, SetProblem::none);
  EXPECT_EQ(set.unit, Unit::millimetre);
  EXPECT_EQ(set.texts, (std::vector<std::string>{"0.500", "0.25", "1", "0.25", ".75"}));
  EXPECT_EQ(set.decimals, 3);
  EXPECT_EQ(set.resolution, 250); // 0.25
  std::istringstream marked("\xEF\xBB\xBF"
                            "0.5\r\n0.25\r\n"); // UTF-8 from a Windows editor
  GaugeSet from_windows;
  ASSERT_EQ(
      protractor::read_gauge_set([&] { return marked.get(); }, Unit::inch, from_windows).problem,
      SetProblem::none);
  EXPECT_EQ(from_windows.texts, (std::vector<std::string>{"0.5", "0.25"}));
  const GaugeBlocks blocks(set);
  // Two 0.25 blocks make 0.5, but the 0.500 block alone is fewer.
  EXPECT_EQ(stack_texts(blocks, 0.5), (std::vector<std::string>{"0.500"}));
  EXPECT_EQ(stack_texts(blocks, 1.5), (std::vector<std::string>{"1", "0.500"}));
  EXPECT_EQ(stack_texts(blocks, 2.75),
            (std::vector<std::string>{"1", ".75", "0.500", "0.25", "0.25"})); // all of them
  // Beyond the set: the whole set, the nearest below.
  EXPECT_EQ(stack_texts(blocks, 3), stack_texts(blocks, 2.75));
}

TEST(GaugeSets, BadSetFiles) {
  const struct {
    const char *file;
    SetProblem problem;
    std::size_t line;
  } files[] = {
      {"0.1\nabc\n", SetProblem::bad_line, 2},
      {"0.1\n\n# x\n1.2.3\n", SetProblem::bad_line, 4},
      {"-1\n", SetProblem::bad_line, 1},
      {"0\n", SetProblem::bad_line, 1},
      {"0.000\n", SetProblem::bad_line, 1},
      {"1e3\n", SetProblem::bad_line, 1},
      {"3/16\n", SetProblem::bad_line, 1},
      {"1 2\n", SetProblem::bad_line, 1},
      {".\n", SetProblem::bad_line, 1},
      {"0.1234567\n", SetProblem::bad_line, 1}, // 7 decimals
      {"1234567\n", SetProblem::bad_line, 1},   // 7 whole digits
      {"", SetProblem::no_blocks, 0},
      {"# only a comment\n\n", SetProblem::no_blocks, 0},
      {"999999\n0.000001\n", SetProblem::too_large, 0}, // 10^12 steps
  };
  for (const auto &f : files) {
    std::istringstream in(f.file);
    GaugeSet set;
    const auto reading = protractor::read_gauge_set([&] { return in.get(); }, Unit::inch, set);
    EXPECT_EQ(reading.problem, f.problem) << f.file;
    EXPECT_EQ(reading.line, f.line) << f.file;
  }
  // A line longer than the limit ends the reading there, without taking
  // the rest of the file in (as a device without line ends would give).
  for (const std::size_t length : {protractor::kMaxSetLine, protractor::kMaxSetLine + 1}) {
    std::istringstream in("0.1\n# " + std::string(length - 2, 'x') + "\nabc\n" +
                          std::string(5000, '7'));
    GaugeSet set;
    const auto reading = protractor::read_gauge_set([&] { return in.get(); }, Unit::inch, set);
    if (length == protractor::kMaxSetLine) {
      EXPECT_EQ(reading.problem, SetProblem::bad_line); // abc
      EXPECT_EQ(reading.line, 3u);
    } else {
      EXPECT_EQ(reading.problem, SetProblem::long_line);
      EXPECT_EQ(reading.line, 2u);
      EXPECT_LE(static_cast<std::size_t>(in.tellg()), 4 + protractor::kMaxSetLine + 1);
    }
  }
  std::string many;
  for (std::size_t i = 0; i <= StackSearch::kMaxBlocks; ++i)
    many += "1\n";
  std::istringstream in(many + "not read\n");
  GaugeSet set;
  const auto reading = protractor::read_gauge_set([&] { return in.get(); }, Unit::inch, set);
  EXPECT_EQ(reading.problem, SetProblem::too_many_blocks);
  EXPECT_EQ(reading.line, StackSearch::kMaxBlocks + 1);
}

} // namespace
