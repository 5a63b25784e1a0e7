// SPDX-License-Identifier: MIT
// The fewest gauge blocks that make a length exactly, and the reachable
// lengths nearest to one that no stack makes.
//
// Lengths are whole numbers of steps (the set's resolution), so a stack
// sums exactly or not at all. Each block can be used once; a size listed
// twice is two blocks. Blocks are ranked largest first, the first listed
// first among equal sizes; the stack wanted has the fewest blocks and,
// among those, the lowest ranks (the largest largest block, then the
// largest next, ...).
//
// Three ways to a stack, all exact, each bounded:
// - For sets whose table is small (blocks times sums), a table of the
//   fewest blocks of the whole set for each sum, built once as far as
//   asked and kept, with a search down from the largest block that the
//   table bounds. That search is quick for nearly every length, but can
//   take very long on some sets (sizes in a close arithmetic run): it is
//   given a fixed number of steps, and past them the one-length search
//   answers.
// - For one length, swap proofs: the count largest blocks make the length
//   plus an excess D, and any other stack of count blocks swaps some of
//   them for as many others, so only blocks within D of the border take
//   part; a bit set of the differences, one for each count of swaps,
//   decides whether count blocks make the length. The fewest count is the
//   first that does, and its best stack follows from more proofs: whether
//   a stack of that count holds the p largest blocks falls from true to
//   false as p grows, and the last p it holds for is found in steps. The
//   proofs cost about n times the swaps times D/64 words, little where
//   the largest blocks come near the length, and are given a budget.
// - Past that budget, tables: a stack that misses rank p first holds the
//   p largest blocks and makes the rest from ranks below p; the fewest
//   count over p comes from a table of the rest's counts, and a p whose
//   lower bound (the rest from the next largest blocks) cannot beat the
//   best so far is passed over. The rest's own stack is then found by
//   halving the blocks (the larger half's best part against what the
//   smaller half can add to it), so memory stays linear in the length.
// The nearest sums that the blocks make come from a bit set of the sums
// reachable, from the shorter end: up to a block past the length, or the
// set less it (a stack's blocks left out make the rest of the set).
// Time is at most a few passes over blocks times sums of the length, and
// memory a few bytes a sum, whatever the set.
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

// What the searches cost so far: cells of the count tables and words of
// the reachability sets computed, and the most bytes of tables held at
// once. The tests bound these by the set and the length.
struct SearchCost {
  std::uint64_t cells = 0;
  std::uint64_t words = 0;
  std::size_t peak_bytes = 0;
};

class StackSearch {
public:
  // The limits of a set the search takes.
  static constexpr std::size_t kMaxBlocks = 1000;
  static constexpr std::int64_t kMaxTotal = std::int64_t{1} << 24;

  // The kept table is built at once while blocks times sums stays within
  // table_cells, and within earned_table_cells once the other ways have
  // spent that much work (a cell or an eighth of a word each); the search
  // down it gives up after descent_steps steps; the swap proofs of one
  // length may cost swap_words words of bit sets. The defaults suit the
  // program; the tests force each way with 0 or a large value.
  struct Limits {
    std::uint64_t table_cells = std::uint64_t{1} << 26;
    std::uint64_t descent_steps = std::uint64_t{1} << 16;
    std::uint64_t swap_words = std::uint64_t{1} << 26;
    std::uint64_t earned_table_cells = std::uint64_t{1} << 28;
  };

  // Whether the search takes these sizes: 1 to kMaxBlocks of them, each
  // > 0, in all within kMaxTotal.
  static bool accepts(const std::vector<std::int64_t> &sizes);

  // sizes: each block's length in steps, as accepts() takes them, or none
  // (then only the sum 0 is made, of no block).
  explicit StackSearch(const std::vector<std::int64_t> &sizes);
  StackSearch(const std::vector<std::int64_t> &sizes, Limits limits);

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

  // The same within a cap: the largest sum from high down to low, or the
  // smallest from low up, that at most max_blocks blocks make (0 counts,
  // made of no block), or -1 where there is none. Its fewest stack, from
  // find_reachable, then has max_blocks blocks at most. A cap of size()
  // or more is none.
  std::int64_t reachable_at_most(std::int64_t high, std::int64_t low, std::size_t max_blocks) const;
  std::int64_t reachable_at_least(std::int64_t low, std::size_t max_blocks) const;

  // The fewest blocks that make sum, or -1 where none do.
  int fewest_blocks(std::int64_t sum) const;

  std::int64_t total() const { return total_; }
  std::size_t size() const { return sizes_.size(); }
  const SearchCost &cost() const { return cost_; }

private:
  struct Scratch;
  enum class Swaps { none, some, unknown };
  Swaps count_makes(std::size_t low, unsigned count, std::int64_t sum,
                    std::uint64_t &words_left) const;
  bool use_table(std::int64_t sum) const;
  std::uint8_t fewest(std::int64_t sum) const;
  void cover(std::int64_t sum) const;
  bool descend(std::size_t from, std::int64_t left, unsigned count,
               std::vector<std::size_t> &blocks) const;
  bool descend_within_steps(std::int64_t sum, std::vector<std::size_t> &blocks) const;
  bool one_length(std::int64_t sum, std::vector<std::size_t> &ranks) const;
  bool rest_by_swaps(std::size_t low, std::int64_t rest, unsigned count, std::uint64_t &words_left,
                     std::vector<std::size_t> &ranks) const;
  void rest_stack(std::size_t low, std::int64_t rest, unsigned count,
                  std::vector<std::size_t> &ranks) const;
  void part_stack(std::size_t low, std::size_t high, const std::uint16_t *cost, std::int64_t width,
                  unsigned count, std::vector<std::size_t> &ranks) const;
  std::vector<std::uint64_t> reachable_bits(std::int64_t high) const;
  void count_table(std::int64_t width, std::vector<std::uint16_t> &table) const;
  std::int64_t reachable_below(std::int64_t high, std::int64_t low) const;
  std::int64_t reachable_above(std::int64_t low) const;
  std::vector<std::uint16_t> take_counts(std::size_t size) const;
  void release_spares() const;
  void track(std::size_t bytes) const;
  void untrack(std::size_t bytes) const;

  Limits limits_;
  std::vector<std::int64_t> sizes_;   // descending: the ranks
  std::vector<std::size_t> original_; // the caller's index of each rank
  std::vector<std::int64_t> prefix_;  // prefix_[k]: the sum of sizes_[0..k-1]
  std::int64_t total_ = 0;
  // The kept table of fewest counts over the sums 0..covered_, grown on
  // demand: a cache that the const queries fill.
  mutable std::vector<std::uint8_t> fewest_;
  // For each sum, the rank of the largest block that a stack of the fewest
  // blocks holds (the first listed among equal sizes); only for sets of at
  // most kMaxPlaces blocks, whose places a byte holds.
  static constexpr std::size_t kMaxPlaces = 256;
  mutable std::vector<std::uint8_t> largest_;
  mutable std::int64_t covered_ = -1;
  mutable std::uint64_t table_cells_built_ = 0; // of cost_.cells, the kept table's
  mutable std::uint64_t steps_left_ = 0;
  // The last length found the second way, kept for the stack asked for
  // right after its reachability.
  mutable std::int64_t last_sum_ = -1;
  mutable std::vector<std::size_t> last_ranks_;
  // Tables of counts given back, for the next that fits; emptied at the
  // end of each one-length search.
  mutable std::vector<std::vector<std::uint16_t>> spare_;
  mutable SearchCost cost_;
  mutable std::size_t held_bytes_ = 0;
};

} // namespace protractor
