// SPDX-License-Identifier: MIT
#include "stack_search.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

namespace protractor {
namespace {

constexpr std::uint16_t kNone = 0xFFFF;
constexpr std::size_t kWordBits = 64;

// Eight flags of 0 or 1, one per byte, as the eight low bits of a byte
// (the first flag lowest): the multiply gathers them into the top byte.
static_assert(std::endian::native == std::endian::little, "flags are packed little-endian");
std::uint64_t pack_eight(const std::uint8_t *flags) {
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, flags, sizeof bytes);
  return (bytes * 0x0102040810204080u) >> 56;
}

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
  std::size_t words = 0;
  for (const std::size_t i : original_) {
    sizes_.push_back(sizes[i]);
    total_ += sizes[i];
    reach_.push_back(total_);
    first_word_.push_back(words);
    words += static_cast<std::size_t>(total_) / kWordBits + 1;
  }
  taken_.assign(words, 0);
  build_tables();
}

// The 0/1 knapsack for the fewest blocks, one block at a time, from one
// buffer into the other so that the loop over the sums has no carried
// dependence; the taken flags are then packed into the layer's bits.
void StackSearch::build_tables() {
  const std::size_t width = static_cast<std::size_t>(total_) + 1;
  std::vector<std::uint16_t> before(width, kNone), after(width, kNone);
  std::vector<std::uint8_t> flags(width + kWordBits, 0); // zero past each layer's reach
  before[0] = 0;
  for (std::size_t k = 0; k < sizes_.size(); ++k) {
    const auto w = static_cast<std::size_t>(sizes_[k]);
    const auto reach = static_cast<std::size_t>(reach_[k]);
    const std::uint16_t *from = before.data();
    std::uint16_t *to = after.data();
    std::uint8_t *flag = flags.data();
    std::copy(from, from + w, to);
    std::fill(flag, flag + w, 0); // flags of earlier layers below w
    for (std::size_t s = w; s <= reach; ++s) {
      const unsigned with = from[s - w] + 1u; // above kNone when s - w has no stack
      const bool take = with <= from[s];
      to[s] = take ? static_cast<std::uint16_t>(with) : from[s];
      flag[s] = take;
    }
    std::uint64_t *bits = &taken_[first_word_[k]];
    for (std::size_t s = 0; s <= reach; s += 8)
      bits[s / kWordBits] |= pack_eight(flag + s) << (s % kWordBits);
    before.swap(after);
  }
  fewest_ = std::move(before);
}

bool StackSearch::taken(std::size_t layer, std::int64_t sum) const {
  const auto s = static_cast<std::size_t>(sum);
  return (taken_[first_word_[layer] + s / kWordBits] >> (s % kWordBits)) & 1u;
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
