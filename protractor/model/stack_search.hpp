// SPDX-License-Identifier: MIT
// The fewest gauge blocks that make a length exactly, and the reachable
// lengths nearest to one that no stack makes.
//
// Lengths are whole numbers of steps (the set's resolution), so a stack
// sums exactly or not at all. Each block can be used once; a size listed
// twice is two blocks. A table holds, for each sum up to the longest asked
// for so far, the fewest blocks of the whole set that make it and the
// largest block found in any such stack; it is built on first need and
// rebuilt twice as long when a longer sum is asked for. A stack is then
// found by a search down from the largest block that the table bounds: a
// branch is followed only where the sum left can still be made with the
// blocks left, so the first stack it meets is the answer; and where the
// table's largest block for the sum left is still free, it is taken at
// once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace protractor {

// Why a length has no stack.
enum class NoStack {
  none,              // there is a stack
  below_smallest,    // zero, negative, or shorter than the smallest block
  above_set,         // longer than all the blocks together
  not_representable, // in range, but no combination sums to it
  beyond_tool,       // a stack the tool cannot take: longer (or shorter) than its lengths
};

struct StackResult {
  NoStack missing = NoStack::none;
  // Indices of the blocks into the sizes the search was built with,
  // largest block first.
  std::vector<std::size_t> blocks;
};

class StackSearch {
public:
  // The limits of a set the search takes: the table holds one count of a
  // byte per sum of the whole set at most.
  static constexpr std::size_t kMaxBlocks = 1000;
  static constexpr std::int64_t kMaxTotal = std::int64_t{1} << 24;

  // Whether the search takes these sizes: 1 to kMaxBlocks of them, each
  // > 0, in all within kMaxTotal.
  static bool accepts(const std::vector<std::int64_t> &sizes);

  // sizes: each block's length in steps, as accepts() takes them.
  explicit StackSearch(const std::vector<std::int64_t> &sizes);

  // A stack of the fewest blocks that sums exactly to target. Among equally
  // short stacks the one with the largest largest block wins, then the
  // largest second block, and so on; among blocks of equal size, the one
  // listed first.
  StackResult find(std::int64_t target) const;

  // The same for a sum that some blocks make (0: no block), into blocks.
  void find_reachable(std::int64_t sum, std::vector<std::size_t> &blocks) const;

  // The largest sum from high down to low that some blocks make (0 counts,
  // made of no block), or -1 where there is none.
  std::int64_t reachable_at_most(std::int64_t high, std::int64_t low) const;
  // The smallest sum from low up that some blocks make, or -1 above the set.
  std::int64_t reachable_at_least(std::int64_t low) const;

  std::int64_t total() const { return total_; }

private:
  std::uint8_t fewest(std::int64_t sum) const;
  void cover(std::int64_t sum) const;
  bool descend(std::size_t from, std::int64_t left, unsigned count,
               std::vector<std::size_t> &blocks) const;

  std::vector<std::int64_t> sizes_;   // descending
  std::vector<std::size_t> original_; // the caller's index of each size
  std::vector<std::int64_t> prefix_;  // prefix_[k]: the sum of sizes_[0..k-1]
  std::int64_t total_ = 0;
  // The table of fewest counts over the sums 0..covered_, grown on demand:
  // it is a cache that the const queries fill.
  mutable std::vector<std::uint8_t> fewest_;
  // For each sum, the place in sizes_ of the largest block that a stack of
  // the fewest blocks holds (the first listed among equal sizes); only for
  // sets of at most kMaxPlaces blocks, whose places a byte holds.
  static constexpr std::size_t kMaxPlaces = 256;
  mutable std::vector<std::uint8_t> largest_;
  mutable std::int64_t covered_ = -1;
};

} // namespace protractor
