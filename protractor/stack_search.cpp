// SPDX-License-Identifier: MIT
#include "stack_search.hpp"

#include <algorithm>
#include <numeric>

namespace protractor {
namespace {

constexpr std::uint16_t kNone = 0xFFFF;
constexpr std::size_t kWordBits = 64;

} // namespace

bool StackSearch::accepts(const std::vector<std::int64_t> &sizes) {
  if (sizes.empty() || sizes.size() > kMaxBlocks)
    return false;
  std::vector<std::int64_t> ascending = sizes;
  std::sort(ascending.begin(), ascending.end());
  if (ascending.front() <= 0)
    return false;
  std::int64_t total = 0;
  std::int64_t bits = 0;
  for (const std::int64_t size : ascending) {
    if (size > kMaxTotal - total)
      return false;
    total += size;
    bits += total + 1;
    if (bits > kMaxTableBits)
      return false;
  }
  return true;
}

StackSearch::StackSearch(const std::vector<std::int64_t> &sizes) : original_(sizes.size()) {
  // Ascending by size; among equal sizes the first listed comes last, so
  // that the walk down from the largest meets it first.
  std::iota(original_.begin(), original_.end(), std::size_t{0});
  std::stable_sort(original_.begin(), original_.end(), [&](std::size_t a, std::size_t b) {
    return sizes[a] < sizes[b] || (sizes[a] == sizes[b] && a > b);
  });
  std::size_t bits = 0;
  for (const std::size_t i : original_) {
    sizes_.push_back(sizes[i]);
    total_ += sizes[i];
    reach_.push_back(total_);
    first_bit_.push_back(bits);
    bits += static_cast<std::size_t>(total_) + 1;
  }
  taken_.assign((bits + kWordBits - 1) / kWordBits, 0);
  fewest_.assign(static_cast<std::size_t>(total_) + 1, kNone);
  fewest_[0] = 0;
  // The 0/1 knapsack for the fewest blocks, one block at a time; sums are
  // visited downwards so that fewest_[s - w] still excludes this block.
  for (std::size_t k = 0; k < sizes_.size(); ++k) {
    const auto w = static_cast<std::size_t>(sizes_[k]);
    const std::size_t base = first_bit_[k];
    for (auto s = static_cast<std::size_t>(reach_[k]); s >= w; --s) {
      const unsigned with = fewest_[s - w] + 1u; // above kNone when s - w has no stack
      if (with <= fewest_[s]) {
        fewest_[s] = static_cast<std::uint16_t>(with);
        taken_[(base + s) / kWordBits] |= std::uint64_t{1} << ((base + s) % kWordBits);
      }
    }
  }
}

bool StackSearch::taken(std::size_t layer, std::int64_t sum) const {
  const std::size_t bit = first_bit_[layer] + static_cast<std::size_t>(sum);
  return (taken_[bit / kWordBits] >> (bit % kWordBits)) & 1u;
}

StackResult StackSearch::find(std::int64_t target) const {
  StackResult result;
  if (target <= 0 || sizes_.empty() || target < sizes_.front()) {
    result.missing = NoStack::below_smallest;
    return result;
  }
  if (target > total_) {
    result.missing = NoStack::above_set;
    return result;
  }
  if (fewest_[static_cast<std::size_t>(target)] == kNone) {
    result.missing = NoStack::not_representable;
    return result;
  }
  // Down from the largest block: take each block that some fewest stack
  // of the rest can take, which gives the largest blocks first. The sum
  // left always has a stack among the blocks not yet passed.
  std::int64_t left = target;
  for (std::size_t k = sizes_.size(); k-- > 0 && left > 0;) {
    if (left <= reach_[k] && taken(k, left)) {
      result.blocks.push_back(original_[k]);
      left -= sizes_[k];
    }
  }
  return result;
}

} // namespace protractor
