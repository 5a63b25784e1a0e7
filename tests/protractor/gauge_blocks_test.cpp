// SPDX-License-Identifier: MIT
// The gauge-block sets and the stack search, against searches of the
// test's own: every subset of a small set, and for the built-in sets a
// plain recurrence over the blocks for the fewest count.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <strings.h>
#include <tuple>

#include <gtest/gtest.h>

#include "model/gauge_set.hpp"
#include "model/stack_pair.hpp"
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
constexpr std::uint16_t kNone16 = 0xFFFF;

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

// The ways the search can take: the kept table with its descent; the
// table with a descent given no steps, so that the one-length search
// answers every stack; that search alone; that search with no swap
// proofs, so that its tables answer; with proofs that run out part of
// the way; and the kept table only once the other ways have earned it.
const StackSearch::Limits kEveryWay[] = {
    {},
    {std::uint64_t{1} << 40, 0},
    {0, 0, std::uint64_t{1} << 26, 0},
    {0, 0, 0, 0},
    {0, 0, 3000, 0},
    {0, std::uint64_t{1} << 16, std::uint64_t{1} << 26, std::uint64_t{1} << 40},
};

// The limits as a name for a failure's message.
std::string way_name(const StackSearch::Limits &limits) {
  return "limits " + std::to_string(limits.table_cells) + "/" +
         std::to_string(limits.descent_steps) + "/" + std::to_string(limits.swap_words) + "/" +
         std::to_string(limits.earned_table_cells);
}

TEST(StackSearch, EveryWayMatchesEverySubsetOfRandomSets) {
  std::mt19937 random(2024);
  for (int round = 0; round < 60; ++round) {
    // Up to 12 blocks, some of one size, from a narrow or a wide range.
    const std::size_t n = 1 + random() % 12;
    const std::int64_t widest = round % 3 == 0 ? 6 : round % 3 == 1 ? 40 : 900;
    std::vector<std::int64_t> sizes;
    for (std::size_t i = 0; i < n; ++i)
      sizes.push_back(1 + static_cast<std::int64_t>(random() % widest));
    const std::int64_t total = std::accumulate(sizes.begin(), sizes.end(), std::int64_t{0});
    // Every sum some subset makes.
    std::vector<bool> made(static_cast<std::size_t>(total) + 1, false);
    for (std::uint32_t subset = 0; subset < (1u << n); ++subset) {
      std::int64_t sum = 0;
      for (std::size_t i = 0; i < n; ++i)
        sum += subset & (1u << i) ? sizes[i] : 0;
      made[static_cast<std::size_t>(sum)] = true;
    }
    std::vector<std::int64_t> targets;
    for (std::int64_t t = -1; t <= total + 1; t += total > 400 ? 1 + total / 300 : 1)
      targets.push_back(t);
    targets.push_back(total);
    std::vector<std::vector<std::size_t>> best;
    for (const std::int64_t t : targets)
      best.push_back(best_of_all_subsets(sizes, t));
    for (const StackSearch::Limits &limits : kEveryWay) {
      const StackSearch search(sizes, limits);
      for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::int64_t t = targets[i];
        const std::string at = "round " + std::to_string(round) + " target " + std::to_string(t) +
                               " " + way_name(limits);
        const std::vector<std::size_t> &expected = best[i];
        const auto found = search.find(t);
        ASSERT_EQ(found.blocks, expected) << at;
        const bool makes = t >= 0 && t <= total && made[static_cast<std::size_t>(t)];
        EXPECT_EQ(search.fewest_blocks(t), makes ? static_cast<int>(expected.size()) : -1) << at;
        // The nearest made sums either side, by scanning the subsets' sums.
        std::int64_t below = -1, above = -1;
        for (std::int64_t s = std::min(t, total); s >= 0; --s)
          if (made[static_cast<std::size_t>(s)]) {
            below = s;
            break;
          }
        for (std::int64_t s = std::max<std::int64_t>(t, 0); s <= total; ++s)
          if (made[static_cast<std::size_t>(s)]) {
            above = s;
            break;
          }
        EXPECT_EQ(search.reachable_at_most(t, 0), below) << at;
        EXPECT_EQ(search.reachable_at_most(t, t),
                  made[std::clamp<std::int64_t>(t, 0, total)] && t >= 0 && t <= total ? t : -1)
            << at;
        EXPECT_EQ(search.reachable_at_least(t), above) << at;
      }
    }
  }
}

// The best stack by a plain greedy over tables of the test's own: for
// each rank j (largest first, the first listed first among equal sizes)
// the fewest blocks of ranks j.. for every sum; the stack takes each rank
// whose rest the ranks below it still make with one block fewer.
std::vector<std::size_t> best_by_rank_tables(const std::vector<std::int64_t> &sizes,
                                             std::int64_t target) {
  std::vector<std::size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  const std::size_t n = sizes.size(), width = static_cast<std::size_t>(target) + 1;
  std::vector<std::vector<std::uint16_t>> fewest(n + 1, std::vector<std::uint16_t>(width, kNone16));
  fewest[n][0] = 0;
  for (std::size_t j = n; j-- > 0;) {
    const auto w = static_cast<std::size_t>(sizes[order[j]]);
    for (std::size_t s = 0; s < width; ++s) {
      fewest[j][s] = fewest[j + 1][s];
      if (s >= w && fewest[j + 1][s - w] != kNone16)
        fewest[j][s] = std::min<std::uint16_t>(fewest[j][s], fewest[j + 1][s - w] + 1);
    }
  }
  std::vector<std::size_t> stack;
  std::size_t left = width - 1;
  if (fewest[0][left] == kNone16)
    return stack;
  unsigned count = fewest[0][left];
  for (std::size_t j = 0; j < n && count > 0; ++j) {
    const auto w = static_cast<std::size_t>(sizes[order[j]]);
    if (w <= left && fewest[j + 1][left - w] + 1u == count) {
      stack.push_back(order[j]);
      left -= w;
      --count;
    }
  }
  return stack;
}

TEST(StackSearch, CappedSumsMatchEverySubsetOfRandomSets) {
  std::mt19937 random(31);
  for (int round = 0; round < 24; ++round) {
    const std::size_t n = 2 + random() % 10;
    const std::int64_t widest = round % 2 == 0 ? 12 : 300;
    std::vector<std::int64_t> sizes;
    for (std::size_t i = 0; i < n; ++i)
      sizes.push_back(1 + static_cast<std::int64_t>(random() % widest));
    const std::int64_t total = std::accumulate(sizes.begin(), sizes.end(), std::int64_t{0});
    // fewest[s]: the fewest blocks of any subset that sums to s.
    std::vector<int> fewest(static_cast<std::size_t>(total) + 1, kNever);
    for (std::uint32_t subset = 0; subset < (1u << n); ++subset) {
      std::int64_t sum = 0;
      for (std::size_t i = 0; i < n; ++i)
        sum += subset & (1u << i) ? sizes[i] : 0;
      int &f = fewest[static_cast<std::size_t>(sum)];
      f = std::min(f, __builtin_popcount(subset));
    }
    const std::int64_t step = total > 300 ? total / 150 : 1;
    for (const StackSearch::Limits &limits : kEveryWay) {
      const StackSearch search(sizes, limits);
      for (std::size_t cap = 0; cap <= n; ++cap) {
        for (std::int64_t t = -1; t <= total + 1; t += step) {
          std::int64_t below = -1, above = -1;
          for (std::int64_t s = 0; s <= std::min(t, total); ++s)
            if (fewest[static_cast<std::size_t>(s)] <= static_cast<int>(cap))
              below = s;
          for (std::int64_t s = total; s >= std::max<std::int64_t>(t, 0); --s)
            if (fewest[static_cast<std::size_t>(s)] <= static_cast<int>(cap))
              above = s;
          const std::string at = "round " + std::to_string(round) + " cap " + std::to_string(cap) +
                                 " target " + std::to_string(t) + " " + way_name(limits);
          ASSERT_EQ(search.reachable_at_most(t, 0, cap), below) << at;
          ASSERT_EQ(search.reachable_at_least(t, cap), above) << at;
          EXPECT_EQ(search.reachable_at_most(t, t, cap), below == t ? t : -1) << at;
          // The stack for a sum found keeps within the cap.
          for (const std::int64_t sum : {below, above}) {
            if (sum <= 0)
              continue;
            std::vector<std::size_t> blocks;
            search.find_reachable(sum, blocks);
            EXPECT_EQ(static_cast<int>(blocks.size()), fewest[static_cast<std::size_t>(sum)]) << at;
            EXPECT_LE(blocks.size(), cap) << at;
          }
        }
      }
    }
  }
}

TEST(StackSearch, SetsThatDefeatTheDescentAndTheBounds) {
  // A close arithmetic run (0.1000 to 0.1237 in by 0.0003), where the
  // descent alone had taken minutes; sizes of one remainder apart from a
  // few (multiples of 100 and sizes 100k + 1), where a length of another
  // remainder needs many more blocks than the largest ones suggest; and a
  // run of equal blocks with a few others.
  std::vector<std::int64_t> run, remainders, equal(40, 700);
  for (int i = 0; i < 80; ++i)
    run.push_back(1000 + 3 * i);
  std::mt19937 random(7);
  for (int i = 1; i <= 50; ++i) {
    remainders.push_back(100 * i + 1);
    remainders.push_back(100 * (1 + static_cast<std::int64_t>(random() % 60)));
  }
  for (const std::int64_t size : {701, 699, 1400, 13, 350})
    equal.push_back(size);
  const struct {
    const char *name;
    const std::vector<std::int64_t> &sizes;
    std::vector<std::int64_t> targets;
  } sets[] = {
      {"run", run, {66429, 70233, 1000, 2003, 45000, 89480 - 1001}},
      {"remainders", remainders, {4550, 12345, 77777, 100050}},
      {"equal", equal, {7000, 7013, 14001, 20000, 28000 + 701 + 699 + 350 - 7}},
  };
  for (const auto &set : sets) {
    const std::size_t n = set.sizes.size();
    for (const StackSearch::Limits &limits : kEveryWay) {
      const StackSearch search(set.sizes, limits);
      for (const std::int64_t t : set.targets) {
        const std::string at =
            std::string(set.name) + " " + std::to_string(t) + " " + way_name(limits);
        EXPECT_EQ(search.find(t).blocks, best_by_rank_tables(set.sizes, t)) << at;
      }
      // Work and memory grow with blocks times the length, never beyond:
      // a few passes over that table and a few bytes a sum.
      const std::int64_t longest = *std::max_element(set.targets.begin(), set.targets.end());
      const auto cells = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(longest + 1);
      EXPECT_LE(search.cost().cells, 8 * cells * set.targets.size()) << set.name;
      EXPECT_LE(search.cost().words, cells * set.targets.size()) << set.name;
      if (limits.table_cells == 0) {
        EXPECT_LE(search.cost().peak_bytes, 16 * static_cast<std::size_t>(longest + 1) + 4096)
            << set.name;
      }
    }
  }
}

// The best pair by every way of giving each block to the first stack, the
// second or neither (3^n of them): the fewest blocks in all, then the
// first stack by one stack's rule (fewest, then its sizes largest first
// compare greatest), then the second; of equal sizes the first stack
// takes those listed first, then the second.
struct PairByAll {
  bool found = false;
  std::vector<std::size_t> first, second;
};

PairByAll pair_by_every_assignment(const std::vector<std::int64_t> &sizes, std::int64_t first,
                                   std::int64_t second, std::size_t max_blocks) {
  const std::size_t n = sizes.size();
  const auto by_size = [&](std::vector<std::size_t> &blocks) {
    std::stable_sort(blocks.begin(), blocks.end(),
                     [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  };
  const auto sizes_of = [&](const std::vector<std::size_t> &blocks) {
    std::vector<std::int64_t> these;
    for (const std::size_t b : blocks)
      these.push_back(sizes[b]);
    return these;
  };
  // Less is better.
  const auto key = [&](const std::vector<std::size_t> &a, const std::vector<std::size_t> &b) {
    std::vector<std::int64_t> a_sizes = sizes_of(a), b_sizes = sizes_of(b);
    for (std::int64_t &size : a_sizes)
      size = -size;
    for (std::int64_t &size : b_sizes)
      size = -size;
    return std::make_tuple(a.size() + b.size(), a.size(), a_sizes, b_sizes, a, b);
  };
  PairByAll best;
  std::size_t ways = 1;
  for (std::size_t i = 0; i < n; ++i)
    ways *= 3;
  for (std::size_t way = 0; way < ways; ++way) {
    std::vector<std::size_t> a, b;
    std::int64_t a_sum = 0, b_sum = 0;
    for (std::size_t i = 0, w = way; i < n; ++i, w /= 3) {
      if (w % 3 == 1) {
        a.push_back(i);
        a_sum += sizes[i];
      } else if (w % 3 == 2) {
        b.push_back(i);
        b_sum += sizes[i];
      }
    }
    if (a_sum != first || b_sum != second || a.size() > max_blocks || b.size() > max_blocks)
      continue;
    by_size(a);
    by_size(b);
    if (!best.found || key(a, b) < key(best.first, best.second))
      best = {true, a, b};
  }
  return best;
}

TEST(StackPair, MatchesEveryAssignmentOfRandomSets) {
  std::mt19937 random(99);
  int shared = 0, apart = 0;
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = 1 + random() % 8;
    const std::int64_t widest = round % 4 == 0 ? 4 : round % 4 == 1 ? 9 : 30;
    std::vector<std::int64_t> sizes;
    for (std::size_t i = 0; i < n; ++i)
      sizes.push_back(1 + static_cast<std::int64_t>(random() % widest));
    const std::int64_t total = std::accumulate(sizes.begin(), sizes.end(), std::int64_t{0});
    const std::int64_t first = static_cast<std::int64_t>(random() % (total + 1));
    const std::int64_t second = static_cast<std::int64_t>(random() % (total + 1));
    const std::size_t cap = round % 3 == 0 ? 1 + random() % 3 : n;
    const std::string at = "round " + std::to_string(round) + " sums " + std::to_string(first) +
                           ", " + std::to_string(second) + " cap " + std::to_string(cap);
    const PairByAll expected = pair_by_every_assignment(sizes, first, second, cap);
    const protractor::StackPairResult found =
        protractor::find_stack_pair(sizes, first, second, cap);
    ASSERT_EQ(found.found, expected.found) << at;
    EXPECT_EQ(found.first, expected.first) << at;
    EXPECT_EQ(found.second, expected.second) << at;
    // Where each sum's own best stack leaves room for the other's (by
    // sizes), that pair is the answer with no branching.
    const std::vector<std::size_t> alone_first = best_of_all_subsets(sizes, first),
                                   alone_second = best_of_all_subsets(sizes, second);
    if (first == 0 || second == 0 || alone_first.empty() || alone_second.empty() ||
        alone_first.size() > cap || alone_second.size() > cap)
      continue;
    std::vector<std::int64_t> left = sizes;
    bool fits = true;
    for (const std::size_t b : alone_first)
      left.erase(std::find(left.begin(), left.end(), sizes[b]));
    for (const std::size_t b : alone_second) {
      const auto at_size = std::find(left.begin(), left.end(), sizes[b]);
      fits = fits && at_size != left.end();
      if (at_size != left.end())
        left.erase(at_size);
    }
    ++(fits ? apart : shared);
    if (fits) {
      EXPECT_EQ(found.branches, 1u) << at;
      EXPECT_EQ(found.first.size() + found.second.size(), alone_first.size() + alone_second.size())
          << at;
    }
  }
  // Both kinds came up.
  EXPECT_GT(shared, 20);
  EXPECT_GT(apart, 20);
}

TEST(StackPair, ContendedBlocks) {
  const std::vector<std::int64_t> sizes = {5, 3, 2, 5, 4, 1};
  const struct {
    std::int64_t first, second;
    std::size_t cap;
    std::vector<std::size_t> a, b; // worked out by hand
  } cases[] = {
      // Both want a 5: there are two, the first stack takes the one listed first.
      {5, 5, 6, {0}, {3}},
      // Three 5s wanted, two held: four blocks in all either way, and the
      // first stack takes the one of fewer; 4 + 1 beats 3 + 2 by its
      // larger block.
      {5, 10, 6, {0}, {3, 4, 5}},
      {10, 5, 6, {0, 3}, {4, 5}},
      // The whole set between them: 5 + 5 + 2 beats 5 + 4 + 3.
      {12, 8, 6, {0, 3, 2}, {4, 1, 5}},
      // A cap of one block: 5 and 4 alone, one 5 each.
      {5, 5, 1, {0}, {3}},
      {9, 5, 1, {}, {}},
      // No block at all for a sum of 0.
      {0, 20, 6, {}, {0, 3, 4, 1, 2, 5}},
  };
  for (const auto &c : cases) {
    const auto found = protractor::find_stack_pair(sizes, c.first, c.second, c.cap);
    const std::string at = std::to_string(c.first) + ", " + std::to_string(c.second);
    EXPECT_EQ(found.found, !c.a.empty() || !c.b.empty() || c.first == 0) << at;
    EXPECT_EQ(found.first, c.a) << at;
    EXPECT_EQ(found.second, c.b) << at;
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

// The nearest totals either side of target, the wear blocks included, of
// the subsets of at most max_blocks blocks, and their best stacks.
Expected by_every_subset(const std::vector<std::int64_t> &sizes, std::int64_t wear,
                         std::int64_t target, std::size_t max_blocks = 64) {
  Expected e;
  for (std::uint32_t subset = 0; subset < (1u << sizes.size()); ++subset) {
    if ((subset == 0 && wear == 0) ||
        static_cast<std::size_t>(__builtin_popcount(subset)) > max_blocks)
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

TEST(GaugeBlocks, CappedStacksMatchEverySubsetOfSmallSets) {
  const struct {
    const char *file;
    const char *wear;
  } sets[] = {
      {"1.000\n0.500\n0.250\n0.125\n0.125\n0.0625\n2\n", ""},
      {"0.3\n0.7\n0.7\n1.1\n0.35\n2.05\n0.003\n", "0.1"},
  };
  for (const auto &s : sets) {
    GaugeSet set;
    ASSERT_EQ(protractor::read_gauge_set_text(s.file, Unit::inch, set).problem, SetProblem::none);
    std::vector<std::int64_t> sizes; // in ten-thousandths
    for (const std::int64_t size : set.sizes)
      sizes.push_back(size * static_cast<std::int64_t>(std::pow(10, 4 - set.decimals)));
    const std::int64_t wear = *s.wear != '\0' ? std::llround(std::stod(s.wear) * 1e4) : 0;
    const std::int64_t total = std::accumulate(sizes.begin(), sizes.end(), 2 * wear);
    for (const std::size_t cap : {1, 2, 3}) {
      const GaugeBlocks blocks(set, s.wear, cap);
      EXPECT_EQ(blocks.max_blocks(), cap);
      for (std::int64_t t = -100; t <= total + 300; t += 7) {
        const Expected e = by_every_subset(sizes, wear, t, cap);
        GaugeStack stack, other;
        const bool exact = blocks.stacks_for(static_cast<double>(t) / 1e4, stack, &other);
        const std::string at =
            std::string(s.file) + " cap " + std::to_string(cap) + " at " + std::to_string(t);
        ASSERT_EQ(exact, e.exact) << at;
        if (exact) {
          EXPECT_EQ(stack.blocks, e.below) << at;
          continue;
        }
        const bool below_first =
            e.below_found && (!e.above_found || t - e.below_total <= e.above_total - t);
        const GaugeStack &below = below_first ? stack : other;
        const GaugeStack &above = below_first ? other : stack;
        ASSERT_EQ(below.missing == NoStack::none, e.below_found) << at;
        ASSERT_EQ(above.missing == NoStack::none, e.above_found) << at;
        if (e.below_found) {
          EXPECT_EQ(below.blocks, e.below) << at;
          EXPECT_NEAR(below.deviation, static_cast<double>(e.below_total - t) / 1e4, 1e-12) << at;
        }
        if (e.above_found) {
          EXPECT_EQ(above.blocks, e.above) << at;
          EXPECT_NEAR(above.deviation, static_cast<double>(e.above_total - t) / 1e4, 1e-12) << at;
        }
      }
    }
  }
}

// The nearer of the nearest totals (below on a tie), as stacks_for takes
// a length: its total and its blocks; found false where neither side has
// one.
struct Nearer {
  bool found = false, exact = false;
  std::int64_t total = 0;
  std::vector<std::size_t> blocks;
};

Nearer nearer_of(const Expected &e, std::int64_t t) {
  if (e.exact)
    return {true, true, t, e.below};
  const bool below = e.below_found && (!e.above_found || t - e.below_total <= e.above_total - t);
  if (below)
    return {true, false, e.below_total, e.below};
  if (e.above_found)
    return {true, false, e.above_total, e.above};
  return {};
}

TEST(GaugeBlocks, StackPairsMatchEveryAssignment) {
  const struct {
    const char *file;
    const char *wear;
    std::size_t cap; // 0: none
  } sets[] = {
      {"1.000\n0.500\n0.250\n0.125\n0.125\n0.0625\n2\n", "", 0},
      {"1.000\n0.500\n0.250\n0.125\n0.125\n0.0625\n2\n", "0.050", 0},
      {"0.3\n0.7\n0.7\n1.1\n0.35\n0.3\n", "", 2},
  };
  for (const auto &s : sets) {
    GaugeSet set;
    ASSERT_EQ(protractor::read_gauge_set_text(s.file, Unit::inch, set).problem, SetProblem::none);
    const GaugeBlocks blocks(set, s.wear, s.cap);
    std::vector<std::int64_t> sizes; // in ten-thousandths
    for (const std::int64_t size : set.sizes)
      sizes.push_back(size * static_cast<std::int64_t>(std::pow(10, 4 - set.decimals)));
    const std::int64_t wear = *s.wear != '\0' ? std::llround(std::stod(s.wear) * 1e4) : 0;
    const std::size_t cap = s.cap == 0 ? sizes.size() : s.cap;
    const std::int64_t total = std::accumulate(sizes.begin(), sizes.end(), 2 * wear);
    int together = 0, apart = 0;
    for (std::int64_t t1 = 0; t1 <= total + 500; t1 += total / 13 + 7) {
      for (std::int64_t t2 = 0; t2 <= total + 500; t2 += total / 11 + 3) {
        const std::string at =
            std::string(s.file) + s.wear + " at " + std::to_string(t1) + ", " + std::to_string(t2);
        const Nearer n1 = nearer_of(by_every_subset(sizes, wear, t1, cap), t1);
        const Nearer n2 = nearer_of(by_every_subset(sizes, wear, t2, cap), t2);
        protractor::StackPair pair;
        const bool exact = blocks.stack_pair_for(static_cast<double>(t1) / 1e4,
                                                 static_cast<double>(t2) / 1e4, pair);
        ASSERT_EQ(pair.first.missing == NoStack::none, n1.found) << at;
        if (!n1.found || !n2.found) {
          // One stack at most, as stacks_for gives it: nothing to share.
          EXPECT_EQ(pair.second.missing == NoStack::none, n2.found) << at;
          continue;
        }
        EXPECT_EQ(exact, n1.exact && pair.second_exact) << at;
        EXPECT_EQ(pair.first_exact, n1.exact) << at;
        EXPECT_NEAR(pair.first.length, static_cast<double>(n1.total) / 1e4, 1e-12) << at;
        EXPECT_NEAR(pair.first.deviation, static_cast<double>(n1.total - t1) / 1e4, 1e-12) << at;
        const PairByAll both =
            pair_by_every_assignment(sizes, n1.total - 2 * wear, n2.total - 2 * wear, cap);
        ASSERT_EQ(pair.together, both.found) << at;
        if (both.found) {
          ++together;
          ASSERT_EQ(pair.second.missing, NoStack::none) << at;
          EXPECT_EQ(pair.second_exact, n2.exact) << at;
          EXPECT_EQ(pair.first.blocks, both.first) << at;
          EXPECT_EQ(pair.second.blocks, both.second) << at;
          EXPECT_NEAR(pair.second.length, static_cast<double>(n2.total) / 1e4, 1e-12) << at;
          EXPECT_EQ(pair.first.block_lengths.size(), both.first.size() + (wear > 0 ? 2 : 0)) << at;
          continue;
        }
        // The second from the blocks the first leaves.
        ++apart;
        std::vector<std::size_t> left;
        std::vector<std::int64_t> left_sizes;
        for (std::size_t b = 0; b < sizes.size(); ++b)
          if (std::find(n1.blocks.begin(), n1.blocks.end(), b) == n1.blocks.end()) {
            left.push_back(b);
            left_sizes.push_back(sizes[b]);
          }
        EXPECT_EQ(pair.first.blocks, n1.blocks) << at;
        const Nearer second = nearer_of(by_every_subset(left_sizes, wear, t2, cap), t2);
        ASSERT_EQ(pair.second.missing == NoStack::none, second.found) << at;
        if (!second.found)
          continue;
        std::vector<std::size_t> mapped;
        for (const std::size_t b : second.blocks)
          mapped.push_back(left[b]);
        EXPECT_EQ(pair.second.blocks, mapped) << at;
        EXPECT_EQ(pair.second_exact, second.exact) << at;
        EXPECT_NEAR(pair.second.length, static_cast<double>(second.total) / 1e4, 1e-12) << at;
      }
    }
    EXPECT_GT(together, 20) << s.file;
    EXPECT_GT(apart, 5) << s.file;
  }
}

TEST(GaugeBlocks, StackPairsFromThe81Set) {
  // A compound plate's two stacks, 2.5000 and 1.5031 in, and pairs that
  // contend for the 2 in and 0.5 in blocks, of which the set holds one each.
  const GaugeBlocks blocks(builtin("81"));
  const std::vector<std::int64_t> steps = steps_of(blocks.set());
  const std::vector<int> fewest = fewest_by_recurrence(steps, 60000);
  for (const auto &[first, second] : std::vector<std::pair<double, double>>{
           {2.5, 1.5031}, {2.5, 2.5}, {2.5, 2.6}, {4.25, 3.75}}) {
    protractor::StackPair pair;
    const std::string at = std::to_string(first) + ", " + std::to_string(second);
    ASSERT_TRUE(blocks.stack_pair_for(first, second, pair)) << at;
    EXPECT_TRUE(pair.together) << at;
    // Each sums to its length, and no block is in both.
    for (const auto &[stack, length] :
         {std::pair{&pair.first, first}, std::pair{&pair.second, second}}) {
      std::int64_t sum = 0;
      for (const std::size_t b : stack->blocks)
        sum += steps[b];
      EXPECT_EQ(sum, std::llround(length * 1e4)) << at;
    }
    for (const std::size_t b : pair.first.blocks)
      EXPECT_EQ(std::count(pair.second.blocks.begin(), pair.second.blocks.end(), b), 0) << at;
    // Never fewer than the two fewest stacks alone.
    const int alone = fewest[static_cast<std::size_t>(std::llround(first * 1e4))] +
                      fewest[static_cast<std::size_t>(std::llround(second * 1e4))];
    EXPECT_GE(static_cast<int>(pair.blocks()), alone) << at;
    if (first == 2.5 && second == 1.5031) {
      EXPECT_EQ(static_cast<int>(pair.blocks()), alone) << at;
    }
  }
  // One 0.1001 block and no other way to make it: the second stack is the
  // nearer of 0.1000 and 0.1002 from the rest, below on the tie.
  protractor::StackPair pair;
  EXPECT_FALSE(blocks.stack_pair_for(0.1001, 0.1001, pair));
  EXPECT_FALSE(pair.together);
  EXPECT_TRUE(pair.first_exact);
  EXPECT_FALSE(pair.second_exact);
  EXPECT_EQ(blocks.blocks_text(pair.first, " + "), "0.1001");
  EXPECT_EQ(blocks.blocks_text(pair.second, " + "), "0.100");
  EXPECT_NEAR(pair.second.deviation, -0.0001, 1e-12);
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
  const std::int64_t total = std::accumulate(sizes.begin(), sizes.end(), std::int64_t{0});
  const std::vector<int> fewest = fewest_by_recurrence(sizes, total);
  for (const StackSearch::Limits &limits : kEveryWay) {
    const StackSearch search(sizes, limits);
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
