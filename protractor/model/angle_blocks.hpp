// SPDX-License-Identifier: MIT
// Angle gauge blocks: an angle built from a set of blocks, each used once,
// added or subtracted (a subtracted block is turned end for end), and the
// uncertainty of the angle built.
//
// Angles are whole arcseconds throughout, so a stack sums to its angle
// exactly or not at all. The stack wanted has the fewest blocks, then the
// fewest subtracted, then the largest blocks: ranking the blocks largest
// first (the first listed first among equal sizes), the one that uses the
// first block where the two differ; among stacks of the same blocks, the
// one that adds the first block where their signs differ.
//
// The search meets in the middle: every way of taking the larger half of
// the blocks (added, subtracted or not at all) against a table of the best
// way of taking the smaller half for each sum, so a stack costs 3^(n/2)
// steps and no sign pattern is passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace protractor {

// One arcsecond, minute and degree in arcseconds.
constexpr std::int64_t kArcsecond = 1, kArcminute = 60, kDegree = 3600;

// The most blocks a set may hold, and the longest block: 90°.
constexpr std::size_t kMaxAngleBlocks = 24;
constexpr std::int64_t kLongestAngleBlock = 90 * kDegree;

// "16" (1°, 3°, 5°, 15°, 30°, 45°; 1′, 3′, 5′, 20′, 30′; 1″, 3″, 5″, 20″,
// 30″), "11" (its degrees and minutes) and "6" (its degrees): true and the
// blocks in arcseconds, in that order, for these names; false for any other.
bool builtin_angle_block_set(std::string_view name, std::vector<std::int64_t> &arcseconds);

// The built-in sets' names, the largest set first.
std::vector<std::string_view> builtin_angle_block_set_names();

// Whether a set of these blocks (arcseconds) is taken: 1 to
// kMaxAngleBlocks of them, each above 0 and at most kLongestAngleBlock.
bool accepts_angle_blocks(const std::vector<std::int64_t> &arcseconds);

struct SignedBlock {
  std::size_t block;       // index into the set's blocks
  bool subtracted = false; // turned end for end
  bool operator==(const SignedBlock &) const = default;
};

struct AngleStack {
  bool found = false;         // false: no stack on this side
  std::int64_t angle = 0;     // the stack's angle, arcseconds
  std::int64_t deviation = 0; // angle less the angle aimed at, arcseconds
  // Largest block first; empty for an angle of 0.
  std::vector<SignedBlock> blocks;
  std::size_t subtracted() const;
};

class AngleBlocks {
public:
  // arcseconds: each block, as accepts_angle_blocks takes them.
  explicit AngleBlocks(std::vector<std::int64_t> arcseconds);

  const std::vector<std::int64_t> &blocks() const { return sizes_; }
  std::int64_t total() const { return total_; }

  // For an angle in arcseconds (0 or more), true where some stack makes it
  // exactly, with that stack the best there is. Otherwise stack is the
  // nearer of the nearest stack below (0 at the least, of no block) and
  // the nearest above, the one below when they are equally near, and other
  // (where not null) the second, found false where that side has none
  // (above the whole set); each of them the best for its angle.
  bool stacks_for(std::int64_t angle, AngleStack &stack, AngleStack *other) const;

  // The best stack of exactly this angle, found false where none is.
  AngleStack stack_of(std::int64_t angle) const;

private:
  // A way of taking some blocks: the count, the count subtracted, and a
  // bit for each block (the largest the highest) used and added.
  struct Way {
    std::uint32_t count = 0, subtracted = 0;
    std::uint32_t used = 0, added = 0;
  };
  static bool better(const Way &a, const Way &b);
  struct Half {
    std::vector<std::int64_t> sums; // each way's
    std::vector<Way> ways;
  };
  Way combine(const Way &larger, const Way &smaller) const;
  AngleStack stack_from(const Way &way, std::int64_t angle, std::int64_t aim) const;
  std::int64_t nearest_below(std::int64_t angle) const;
  std::int64_t nearest_above(std::int64_t angle) const;

  std::vector<std::int64_t> sizes_; // as given
  std::vector<std::size_t> order_;  // the blocks largest first: rank to index
  std::size_t larger_count_ = 0;    // the ranks of the larger half
  std::int64_t total_ = 0;
  Half larger_; // every way, in no order
  // The best way of the smaller half for each sum it makes, the sums
  // sorted; and where -smaller_total_..smaller_total_ is short, the same
  // as a table by sum (count kNoWay where no way makes it).
  std::int64_t smaller_total_ = 0;
  Half smaller_;
  bool direct_ = false;
  std::vector<Way> direct_table_;
};

// Grades of angle blocks and their ± per block, in arcseconds.
enum class AngleGrade { laboratory, inspection, toolroom };
double angle_grade_tolerance(AngleGrade grade); // 0.25, 0.5, 1

// "laboratory", "inspection" or "toolroom": true and the grade.
bool read_angle_grade(std::string_view text, AngleGrade &grade);

// The uncertainty of an angle built of blocks, each with its ± t in
// arcseconds: a rectangular distribution, u = t/√3 per block, their root
// sum of squares u_c, U = 2·u_c, and the worst case W = Σ t. All 0 for no
// block.
struct AngleUncertainty {
  double combined = 0; // u_c
  double expanded = 0; // U
  double worst = 0;    // W
};
AngleUncertainty angle_stack_uncertainty(const std::vector<double> &tolerances);
// The same for count blocks of one ±.
AngleUncertainty angle_stack_uncertainty(std::size_t count, double tolerance);

} // namespace protractor
