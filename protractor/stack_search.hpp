// SPDX-License-Identifier: MIT
// The fewest gauge blocks that make a length exactly.
//
// Lengths are whole numbers of steps (the set's resolution), so a stack
// sums exactly or not at all. Each block can be used once; a size listed
// twice is two blocks. The tables are built once for a set; after that each
// target costs one pass over the blocks.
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
};

struct StackResult {
  NoStack missing = NoStack::none;
  // Indices of the blocks into the sizes the search was built with,
  // largest block first.
  std::vector<std::size_t> blocks;
};

class StackSearch {
public:
  // The limits of a set the search takes: the tables hold one count per
  // sum of the whole set and one bit per block and sum up to it.
  static constexpr std::size_t kMaxBlocks = 1000;
  static constexpr std::int64_t kMaxTotal = std::int64_t{1} << 24;
  static constexpr std::int64_t kMaxTableBits = std::int64_t{1} << 28; // 32 MiB

  // Whether the search takes these sizes: 1 to kMaxBlocks of them, each
  // > 0, within kMaxTotal and kMaxTableBits.
  static bool accepts(const std::vector<std::int64_t> &sizes);

  // sizes: each block's length in steps, as accepts() takes them.
  explicit StackSearch(const std::vector<std::int64_t> &sizes);

  // A stack of the fewest blocks that sums exactly to target. Among equally
  // short stacks the one with the largest largest block wins, then the
  // largest second block, and so on; among blocks of equal size, the one
  // listed first.
  StackResult find(std::int64_t target) const;

  std::int64_t total() const { return total_; }

private:
  void build_tables();
  bool taken(std::size_t layer, std::int64_t sum) const;

  std::vector<std::int64_t> sizes_;     // ascending
  std::vector<std::size_t> original_;   // the caller's index of each size
  std::vector<std::int64_t> reach_;     // the sum of sizes_[0..k]
  std::vector<std::size_t> first_word_; // of each layer in taken_
  // Bit (k, s): the fewest blocks among sizes_[0..k] that make s include
  // sizes_[k] (ties taken). One layer per block, over the sums 0..reach_[k],
  // each starting on a word.
  std::vector<std::uint64_t> taken_;
  std::vector<std::uint16_t> fewest_; // over the whole set; kNone where none
  std::int64_t total_ = 0;
};

} // namespace protractor
