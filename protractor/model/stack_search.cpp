// SPDX-License-Identifier: MIT
#include "stack_search.hpp"

#include <algorithm>
#include <numeric>

namespace protractor {
namespace {

// The table is first built this far, so that short sums do not rebuild it
// again and again.
constexpr std::int64_t kFirstCover = 4096;

// A count in the table: the fewest blocks, kMany for that many or more, or
// kNone where no blocks make the sum. A byte keeps the table small and its
// building quick.
constexpr std::uint8_t kMany = 254;
constexpr std::uint8_t kNone = 255;

// One more block, except that kMany and kNone stay as they are.
std::uint8_t one_more(std::uint8_t count) {
  return static_cast<std::uint8_t>(count + (count < kMany ? 1 : 0));
}

// Block w taken into the counts for the sums from w to reach. These loops
// are most of the time a set takes; where the processor has AVX2 they run
// on twice as many sums at once.
[[gnu::target_clones("avx2", "default")]] void add_block(const std::uint8_t *from, std::uint8_t *to,
                                                         std::size_t w, std::size_t reach) {
  for (std::size_t s = w; s <= reach; ++s)
    to[s] = std::min(one_more(from[s - w]), from[s]);
}

// The same, and the block at place is the largest in a fewest stack for
// the sums where some fewest stack takes it; where no stack is found yet,
// what is set here is overwritten later.
[[gnu::target_clones("avx2", "default")]] void add_block(const std::uint8_t *from, std::uint8_t *to,
                                                         std::uint8_t *largest, std::size_t w,
                                                         std::size_t reach, std::uint8_t place) {
  for (std::size_t s = w; s <= reach; ++s) {
    const std::uint8_t with = one_more(from[s - w]);
    largest[s] = with <= from[s] ? place : largest[s];
    to[s] = std::min(with, from[s]);
  }
}

} // namespace

bool StackSearch::accepts(const std::vector<std::int64_t> &sizes) {
  if (sizes.empty() || sizes.size() > kMaxBlocks)
    return false;
  std::int64_t total = 0;
  for (const std::int64_t size : sizes) {
    if (size <= 0 || size > kMaxTotal - total)
      return false;
    total += size;
  }
  return true;
}

StackSearch::StackSearch(const std::vector<std::int64_t> &sizes) : original_(sizes.size()) {
  // Descending by size; among equal sizes the first listed first, so that
  // the search down from the largest meets it first.
  std::iota(original_.begin(), original_.end(), std::size_t{0});
  std::stable_sort(original_.begin(), original_.end(),
                   [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  prefix_.push_back(0);
  for (const std::size_t i : original_) {
    sizes_.push_back(sizes[i]);
    total_ += sizes[i];
    prefix_.push_back(total_);
  }
}

// The 0/1 knapsack for the fewest blocks over the sums 0..covered_, the
// smallest block first, from one buffer into the other so that the loop
// over the sums has no carried dependence. Sums beyond the blocks taken
// so far stay kNone in both buffers.
void StackSearch::cover(std::int64_t sum) const {
  if (sum <= covered_)
    return;
  covered_ = std::min(total_, std::max({sum, 2 * covered_ + 1, kFirstCover}));
  const auto width = static_cast<std::size_t>(covered_) + 1;
  std::vector<std::uint8_t> before(width, kNone), after(width, kNone);
  const bool places = sizes_.size() <= kMaxPlaces;
  std::vector<std::uint8_t> largest(places ? width : 0, 0);
  before[0] = 0;
  std::size_t reach = 0;
  for (std::size_t k = sizes_.size(); k-- > 0;) {
    const auto w = static_cast<std::size_t>(sizes_[k]);
    if (w >= width)
      continue;
    reach = std::min(reach + w, width - 1);
    const std::uint8_t *from = before.data();
    std::uint8_t *to = after.data();
    std::copy(from, from + w, to);
    if (places)
      add_block(from, to, largest.data(), w, reach, static_cast<std::uint8_t>(k));
    else
      add_block(from, to, w, reach);
    before.swap(after);
  }
  fewest_ = std::move(before);
  largest_ = std::move(largest);
}

std::uint8_t StackSearch::fewest(std::int64_t sum) const {
  return fewest_[static_cast<std::size_t>(sum)];
}

// The largest blocks first: at each place the largest block after the last
// one taken such that the sum left can be made with the count left. The
// table's count, of the whole set, never exceeds the count from the blocks
// still free, so no stack is passed over; a size that failed at a place
// fails there again. The first stack found is therefore the fewest with
// the largest blocks.
bool StackSearch::descend(std::size_t from, std::int64_t left, unsigned count,
                          std::vector<std::size_t> &blocks) const {
  if (left == 0)
    return true;
  // A fewest stack of the whole set whose largest block is still free uses
  // free blocks only, and no stack of the free blocks is shorter or has a
  // larger largest block.
  const std::size_t largest = largest_.empty() ? 0 : largest_[static_cast<std::size_t>(left)];
  if (!largest_.empty() && fewest(left) == count && count < kMany && largest >= from) {
    blocks.push_back(largest);
    return descend(largest + 1, left - sizes_[largest], count - 1, blocks);
  }
  const std::size_t n = sizes_.size();
  std::size_t k = static_cast<std::size_t>(
      std::partition_point(sizes_.begin() + static_cast<std::ptrdiff_t>(from), sizes_.end(),
                           [&](std::int64_t size) { return size > left; }) -
      sizes_.begin());
  std::int64_t failed = 0;
  for (; k < n && count > 0; ++k) {
    // The count largest blocks from here on, too short: so are the rest.
    if (prefix_[std::min(n, k + count)] - prefix_[k] < left)
      return false;
    const std::int64_t w = sizes_[k];
    const std::uint8_t rest = w == failed ? kNone : fewest(left - w);
    if (rest == kNone || rest + 1u > count)
      continue;
    blocks.push_back(k);
    if (descend(k + 1, left - w, count - 1, blocks))
      return true;
    blocks.pop_back();
    failed = w;
  }
  return false;
}

void StackSearch::find_reachable(std::int64_t sum, std::vector<std::size_t> &blocks) const {
  cover(sum);
  blocks.clear();
  // Beyond kMany the count is tried upward: the first that makes a stack
  // is the fewest.
  for (unsigned count = fewest(sum); count <= sizes_.size(); ++count) {
    if (descend(0, sum, count, blocks))
      break;
    blocks.clear();
  }
  for (std::size_t &block : blocks)
    block = original_[block];
}

std::int64_t StackSearch::reachable_at_most(std::int64_t high, std::int64_t low) const {
  high = std::min(high, total_);
  low = std::max(low, std::int64_t{0});
  if (high < low)
    return -1;
  cover(high);
  for (std::int64_t s = high; s >= low; --s)
    if (fewest(s) != kNone)
      return s;
  return -1;
}

std::int64_t StackSearch::reachable_at_least(std::int64_t low) const {
  low = std::max(low, std::int64_t{0});
  if (low > total_)
    return -1;
  for (std::int64_t s = low;; ++s) { // ends at total_ at the latest
    cover(s);
    if (fewest(s) != kNone)
      return s;
  }
}

StackResult StackSearch::find(std::int64_t target) const {
  StackResult result;
  if (target <= 0 || target < sizes_.back())
    result.missing = NoStack::below_smallest;
  else if (target > total_)
    result.missing = NoStack::above_set;
  else if (reachable_at_most(target, target) != target)
    result.missing = NoStack::not_representable;
  else
    find_reachable(target, result.blocks);
  return result;
}

} // namespace protractor
