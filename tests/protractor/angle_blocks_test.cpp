// SPDX-License-Identifier: MIT
// Angle gauge blocks against an exhaustive search of every sign pattern
// (each block added, subtracted or left out: 3^n of them), and the
// uncertainty of a built angle against its closed form.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/angle_blocks.hpp"

namespace {

using protractor::AngleBlocks;
using protractor::AngleStack;
using protractor::kArcminute;
using protractor::kDegree;
using protractor::SignedBlock;

// A sign pattern's place in the tie rule, less being better: the count,
// the count subtracted, then for each block largest first (the first
// listed first among equal sizes) 0 where used, 1 where not, then for each
// 0 where added, 1 where subtracted or not used.
struct Key {
  std::size_t count = 0, subtracted = 0;
  std::vector<int> unused, not_added;
  auto tie() const { return std::tie(count, subtracted, unused, not_added); }
  bool operator<(const Key &other) const { return tie() < other.tie(); }
};

struct Best {
  bool found = false;
  Key key;
  std::vector<SignedBlock> blocks; // largest first
};

// For every sum from -total to total, the best sign pattern that makes it.
std::vector<Best> best_by_every_pattern(const std::vector<std::int64_t> &sizes) {
  const std::size_t n = sizes.size();
  std::vector<std::size_t> ranked(n);
  std::iota(ranked.begin(), ranked.end(), std::size_t{0});
  std::stable_sort(ranked.begin(), ranked.end(),
                   [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  const std::int64_t total = std::accumulate(sizes.begin(), sizes.end(), std::int64_t{0});
  std::vector<Best> best(static_cast<std::size_t>(2 * total + 1));
  std::size_t patterns = 1;
  for (std::size_t i = 0; i < n; ++i)
    patterns *= 3;
  for (std::size_t pattern = 0; pattern < patterns; ++pattern) {
    Key key;
    std::vector<SignedBlock> blocks;
    std::int64_t sum = 0;
    std::size_t rest = pattern;
    for (std::size_t r = 0; r < n; ++r, rest /= 3) {
      const std::size_t block = ranked[r];
      const std::size_t sign = rest % 3; // 0 out, 1 added, 2 subtracted
      key.unused.push_back(sign == 0 ? 1 : 0);
      key.not_added.push_back(sign == 1 ? 0 : 1);
      if (sign == 0)
        continue;
      ++key.count;
      key.subtracted += sign == 2 ? 1 : 0;
      sum += sign == 1 ? sizes[block] : -sizes[block];
      blocks.push_back({block, sign == 2});
    }
    Best &b = best[static_cast<std::size_t>(sum + total)];
    if (!b.found || key < b.key)
      b = {true, key, blocks};
  }
  return best;
}

std::int64_t stack_sum(const std::vector<std::int64_t> &sizes, const AngleStack &stack) {
  std::int64_t sum = 0;
  for (const SignedBlock &b : stack.blocks)
    sum += b.subtracted ? -sizes[b.block] : sizes[b.block];
  return sum;
}

TEST(AngleBlocks, BuiltinSets) {
  // Totals by hand: 1+3+5+15+30+45 = 99 degrees, 1+3+5+20+30 = 59 minutes,
  // and as many seconds.
  const struct {
    const char *name;
    std::size_t count;
    std::int64_t total;
  } sets[] = {
      {"16", 16, 99 * kDegree + 59 * kArcminute + 59},
      {"11", 11, 99 * kDegree + 59 * kArcminute},
      {"6", 6, 99 * kDegree},
  };
  for (const auto &s : sets) {
    std::vector<std::int64_t> blocks;
    ASSERT_TRUE(protractor::builtin_angle_block_set(s.name, blocks)) << s.name;
    EXPECT_EQ(blocks.size(), s.count) << s.name;
    EXPECT_EQ(std::accumulate(blocks.begin(), blocks.end(), std::int64_t{0}), s.total) << s.name;
    EXPECT_TRUE(protractor::accepts_angle_blocks(blocks)) << s.name;
  }
  std::vector<std::int64_t> blocks;
  EXPECT_FALSE(protractor::builtin_angle_block_set("12", blocks));
  EXPECT_EQ(protractor::builtin_angle_block_set_names(),
            (std::vector<std::string_view>{"16", "11", "6"}));
}

TEST(AngleBlocks, SetsTaken) {
  const struct {
    std::vector<std::int64_t> blocks;
    bool taken;
  } cases[] = {
      {{}, false},
      {{0}, false},
      {{-5, 10}, false},
      {{90 * kDegree}, true},
      {{90 * kDegree + 1}, false},
      {std::vector<std::int64_t>(24, 7), true},
      {std::vector<std::int64_t>(25, 7), false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(protractor::accepts_angle_blocks(c.blocks), c.taken) << c.blocks.size();
}

TEST(AngleBlocks, MatchEveryPatternOfRandomSets) {
  std::mt19937 random(17);
  for (int round = 0; round < 40; ++round) {
    // Up to 9 blocks, some of one size, from narrow or wide ranges.
    const std::size_t n = 1 + random() % 9;
    const std::int64_t widest = round % 3 == 0 ? 5 : round % 3 == 1 ? 40 : 3000;
    std::vector<std::int64_t> sizes;
    for (std::size_t i = 0; i < n; ++i)
      sizes.push_back(1 + static_cast<std::int64_t>(random() % widest));
    const AngleBlocks blocks(sizes);
    const std::int64_t total = blocks.total();
    const std::vector<Best> best = best_by_every_pattern(sizes);
    const auto made = [&](std::int64_t s) {
      return s >= -total && s <= total && best[static_cast<std::size_t>(s + total)].found;
    };
    const std::int64_t step = total > 2000 ? total / 700 : 1;
    for (std::int64_t t = 0; t <= total + 3; t += step) {
      const std::string at = "round " + std::to_string(round) + " angle " + std::to_string(t);
      AngleStack stack, other;
      const bool exact = blocks.stacks_for(t, stack, &other);
      ASSERT_EQ(exact, made(t)) << at;
      // The nearest made angles from 0 up either side.
      std::int64_t below = t, above = t;
      while (!made(below))
        --below;
      while (above <= total && !made(above))
        ++above;
      const bool above_found = above <= total;
      const std::int64_t nearer = exact                                    ? t
                                  : !above_found || t - below <= above - t ? below
                                                                           : above;
      ASSERT_TRUE(stack.found) << at;
      EXPECT_EQ(stack.angle, nearer) << at;
      EXPECT_EQ(stack.deviation, nearer - t) << at;
      EXPECT_EQ(stack_sum(sizes, stack), nearer) << at;
      EXPECT_EQ(stack.blocks, best[static_cast<std::size_t>(nearer + total)].blocks) << at;
      if (exact)
        continue;
      const bool other_found = nearer == below ? above_found : true;
      ASSERT_EQ(other.found, other_found) << at;
      if (other_found) {
        const std::int64_t second = nearer == below ? above : below;
        EXPECT_EQ(other.angle, second) << at;
        EXPECT_EQ(other.deviation, second - t) << at;
        EXPECT_EQ(other.blocks, best[static_cast<std::size_t>(second + total)].blocks) << at;
      }
    }
  }
}

TEST(AngleBlocks, SixteenPieceSetMakesEverySecondTo90Degrees) {
  std::vector<std::int64_t> sizes;
  ASSERT_TRUE(protractor::builtin_angle_block_set("16", sizes));
  const std::int64_t top = 90 * kDegree;
  // The fewest blocks, and of those the fewest subtracted, for each angle
  // from 0 to 90 degrees, over every sign pattern of the 16 blocks.
  constexpr int kUnmade = 99;
  std::vector<int> fewest(static_cast<std::size_t>(top) + 1, kUnmade),
      subtracted(fewest.size(), kUnmade);
  const auto visit = [&](auto &&self, std::size_t i, std::int64_t sum, int count,
                         int minus) -> void {
    if (i == sizes.size()) {
      if (sum < 0 || sum > top)
        return;
      int &f = fewest[static_cast<std::size_t>(sum)],
          &m = subtracted[static_cast<std::size_t>(sum)];
      if (count < f || (count == f && minus < m)) {
        f = count;
        m = minus;
      }
      return;
    }
    self(self, i + 1, sum, count, minus);
    self(self, i + 1, sum + sizes[i], count + 1, minus);
    self(self, i + 1, sum - sizes[i], count + 1, minus + 1);
  };
  visit(visit, 0, 0, 0, 0);
  EXPECT_EQ(*std::max_element(fewest.begin(), fewest.end()), 11);
  // The search agrees on a sample: every 89th second and the first and
  // last minute.
  const AngleBlocks blocks(sizes);
  std::vector<std::int64_t> sample;
  for (std::int64_t t = 0; t <= top; t += 89)
    sample.push_back(t);
  for (std::int64_t t = 0; t <= 60; ++t) {
    sample.push_back(t);
    sample.push_back(top - t);
  }
  for (const std::int64_t t : sample) {
    const AngleStack stack = blocks.stack_of(t);
    ASSERT_TRUE(stack.found) << t;
    EXPECT_EQ(stack_sum(sizes, stack), t) << t;
    EXPECT_EQ(static_cast<int>(stack.blocks.size()), fewest[static_cast<std::size_t>(t)]) << t;
    EXPECT_EQ(static_cast<int>(stack.subtracted()), subtracted[static_cast<std::size_t>(t)]) << t;
  }
}

TEST(AngleBlocks, WorkedStacks) {
  std::vector<std::int64_t> sixteen, six;
  protractor::builtin_angle_block_set("16", sixteen);
  protractor::builtin_angle_block_set("6", six);
  const auto text = [](const std::vector<std::int64_t> &sizes, const AngleStack &stack) {
    std::string t;
    for (const SignedBlock &b : stack.blocks) {
      if (!t.empty() || b.subtracted)
        t += b.subtracted ? "-" : "+";
      t += std::to_string(sizes[b.block]);
    }
    return t;
  };
  const AngleBlocks blocks16(sixteen), blocks6(six);
  // 31°17'04" = 30° + 1° + 20' - 3' + 3" + 1": six blocks, one subtracted
  // (20' - 3' = 17' has no way with fewer; 4" = 3" + 1" or 5" - 1").
  EXPECT_EQ(text(sixteen, blocks16.stack_of(31 * kDegree + 17 * kArcminute + 4)),
            "108000+3600+1200-180+3+1");
  // 2° = 3° - 1° or 5° - 3°, two blocks and one subtracted either way:
  // the second has the larger largest block.
  EXPECT_EQ(text(six, blocks6.stack_of(2 * kDegree)), "18000-10800");
  // 0: no block.
  EXPECT_TRUE(blocks6.stack_of(0).found);
  EXPECT_TRUE(blocks6.stack_of(0).blocks.empty());
  // 30' with the 6-piece set: 0 and 1° are as near, and 0 is below.
  AngleStack stack, other;
  EXPECT_FALSE(blocks6.stacks_for(30 * 60, stack, &other));
  EXPECT_EQ(stack.angle, 0);
  EXPECT_EQ(stack.deviation, -1800);
  EXPECT_EQ(other.angle, kDegree);
  EXPECT_EQ(other.deviation, 1800);
  // Beyond the set: all of it, nothing above.
  EXPECT_FALSE(blocks6.stacks_for(100 * kDegree, stack, &other));
  EXPECT_EQ(stack.angle, 99 * kDegree);
  EXPECT_EQ(stack.blocks.size(), 6u);
  EXPECT_FALSE(other.found);
}

TEST(AngleBlocks, UncertaintyOfABuiltAngle) {
  const struct {
    protractor::AngleGrade grade;
    const char *name;
    double t;
  } grades[] = {
      {protractor::AngleGrade::laboratory, "laboratory", 0.25},
      {protractor::AngleGrade::inspection, "Inspection", 0.5},
      {protractor::AngleGrade::toolroom, "toolroom", 1.0},
  };
  for (const auto &g : grades) {
    protractor::AngleGrade read{};
    ASSERT_TRUE(protractor::read_angle_grade(g.name, read)) << g.name;
    EXPECT_EQ(read, g.grade);
    EXPECT_EQ(protractor::angle_grade_tolerance(g.grade), g.t);
    for (const std::size_t n : {0, 1, 6, 11}) {
      // n equal rectangular terms: u_c = t * sqrt(n / 3).
      const auto u = protractor::angle_stack_uncertainty(n, g.t);
      const double combined = g.t * std::sqrt(static_cast<double>(n) / 3);
      EXPECT_NEAR(u.combined, combined, 1e-15) << g.name << n;
      EXPECT_NEAR(u.expanded, 2 * combined, 1e-15) << g.name << n;
      EXPECT_NEAR(u.worst, g.t * static_cast<double>(n), 1e-15) << g.name << n;
    }
  }
  protractor::AngleGrade read{};
  EXPECT_FALSE(protractor::read_angle_grade("lab", read));
  // Mixed: 0.25, 0.5 and 1: u_c^2 = (0.0625 + 0.25 + 1) / 3 = 0.4375.
  const auto u = protractor::angle_stack_uncertainty(std::vector<double>{0.25, 0.5, 1});
  EXPECT_NEAR(u.combined, std::sqrt(0.4375), 1e-15);
  EXPECT_NEAR(u.worst, 1.75, 1e-15);
}

} // namespace
