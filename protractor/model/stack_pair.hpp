// SPDX-License-Identifier: MIT
// Two stacks from one set at the same time, as a compound sine plate sets
// them: together they use each block no more often than the set holds it,
// with the fewest blocks in all.
//
// Among pairs of the fewest blocks in all, the first stack is chosen as
// one stack is (the fewest blocks, then the largest largest block, then
// the largest next, ...), and then the second the same way. Of blocks of
// one size, the first stack takes those listed first.
//
// Where the fewest stacks of each sum alone share no block, they are the
// answer. Otherwise a branch and bound over the sizes the two contend for
// decides: a branch gives the first stack at most k of a size and the
// second the rest of that size, for each k; its bound is the two fewest
// stacks within those limits, each found alone, and where they share no
// block they are the branch's best. A branch whose bound cannot beat the
// best pair so far is dropped, so the pair found is proven the best.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace protractor {

struct StackPairResult {
  bool found = false; // some pair makes both sums
  // Indices of the blocks into the sizes given, largest block first.
  std::vector<std::size_t> first, second;
  // The limits the branch and bound tried, 1 where the fewest stacks alone
  // share no block.
  std::size_t branches = 0;
};

// sizes: each block's length in steps, as StackSearch takes them; first,
// second: the two sums, each 0 (no block) or more; max_blocks: the most
// blocks in either stack (sizes.size() or more: no cap).
StackPairResult find_stack_pair(const std::vector<std::int64_t> &sizes, std::int64_t first,
                                std::int64_t second, std::size_t max_blocks);

} // namespace protractor
