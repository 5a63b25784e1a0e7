// SPDX-License-Identifier: MIT
#include "stack_search.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace protractor {
namespace {

// The kept table is first built this far, so that short sums do not
// rebuild it again and again.
constexpr std::int64_t kFirstCover = 4096;

// A count in the kept table: the fewest blocks, kMany for that many or
// more, or kNone where no blocks make the sum. A byte keeps the table small
// and its building quick.
constexpr std::uint8_t kMany = 254;
constexpr std::uint8_t kNone = 255;

// One more block, except that kMany and kNone stay as they are.
std::uint8_t one_more(std::uint8_t count) {
  return static_cast<std::uint8_t>(count + (count < kMany ? 1 : 0));
}

// The most words of bit sets one swap proof holds (16 MB).
constexpr std::size_t kSwapRowWords = std::size_t{1} << 21;

// Thirty-two byte counts at once, written out: the compiler does not
// vectorise these loops itself at the project's -O2. (The vectors stay
// inside the loops: passed to a function they would change its ABI.)
typedef std::uint8_t Bytes32 __attribute__((vector_size(32)));
constexpr std::size_t kByteLanes = 32;

// The loops below are most of the time a set takes; where the processor
// has AVX2 they run on twice as many sums at once (a choice that only
// x86-64 offers).
#if defined(__x86_64__)
#define WITH_AVX2_CLONE [[gnu::target_clones("avx2", "default")]]
#else
#define WITH_AVX2_CLONE
#endif

// Block w taken into the counts for the sums from w to reach. These loops
// are most of the time a set takes; from and to are different buffers.
WITH_AVX2_CLONE void add_block(const std::uint8_t *from, std::uint8_t *to, std::size_t w,
                               std::size_t reach) {
  std::size_t s = w;
  for (; s + kByteLanes <= reach + 1; s += kByteLanes) {
    Bytes32 with, without;
    std::memcpy(&with, from + s - w, sizeof with);
    std::memcpy(&without, from + s, sizeof without);
    // one_more: a comparison's true is all ones, so subtracting it adds one.
    with -= (Bytes32)(with < kMany);
    without = with < without ? with : without;
    std::memcpy(to + s, &without, sizeof without);
  }
  for (; s <= reach; ++s)
    to[s] = std::min(one_more(from[s - w]), from[s]);
}

// The same, and the block at place is the largest in a fewest stack for
// the sums where some fewest stack takes it; where no stack is found yet,
// what is set here is overwritten later.
WITH_AVX2_CLONE void add_block(const std::uint8_t *from, std::uint8_t *to, std::uint8_t *largest,
                               std::size_t w, std::size_t reach, std::uint8_t place) {
  std::size_t s = w;
  for (; s + kByteLanes <= reach + 1; s += kByteLanes) {
    Bytes32 with, without, taken;
    std::memcpy(&with, from + s - w, sizeof with);
    std::memcpy(&without, from + s, sizeof without);
    std::memcpy(&taken, largest + s, sizeof taken);
    with -= (Bytes32)(with < kMany);
    taken = with <= without ? place + Bytes32{} : taken;
    without = with < without ? with : without;
    std::memcpy(largest + s, &taken, sizeof taken);
    std::memcpy(to + s, &without, sizeof without);
  }
  for (; s <= reach; ++s) {
    const std::uint8_t with = one_more(from[s - w]);
    largest[s] = with <= from[s] ? place : largest[s];
    to[s] = std::min(with, from[s]);
  }
}

// The exact counts of the one-length search: no set holds more blocks
// than kFar, so a count plus one never wraps.
using Count = std::uint16_t;
constexpr Count kFar = 0x7FFF;
static_assert(StackSearch::kMaxBlocks < kFar);

// Sixteen counts at once (the vectoriser cannot see that the in-place
// loops below read only what they have not yet written).
typedef Count Counts16 __attribute__((vector_size(32)));
constexpr std::size_t kLanes = 16;

// Block w taken into exact counts, in place: the sums from high down to w,
// so that each reads the count before the block; sixteen at a time where
// the block is at least that long, so that the sixteen read lie below the
// sixteen written.
WITH_AVX2_CLONE void take_block(Count *table, std::size_t w, std::size_t high) {
  std::size_t s = high + 1; // the sums from w to s - 1 are left
  if (w >= kLanes)
    for (; s >= w + kLanes; s -= kLanes) {
      Counts16 without, with;
      std::memcpy(&without, table + s - kLanes, sizeof without);
      std::memcpy(&with, table + s - kLanes - w, sizeof with);
      with += 1;
      without = with < without ? with : without;
      std::memcpy(table + s - kLanes, &without, sizeof without);
    }
  for (; s-- > w;)
    table[s] = std::min(table[s], static_cast<Count>(table[s - w] + 1));
}

// Block w folded into costs, in place: cost[s] becomes the fewer of the
// cost without the block and one more than the cost with it (at s + w).
// The sums from 0 up, so that each reads the cost before the block.
WITH_AVX2_CLONE void fold_block(Count *cost, std::size_t w, std::size_t width) {
  std::size_t s = 0;
  if (w >= kLanes)
    for (; s + w + kLanes <= width + 1; s += kLanes) {
      Counts16 without, with;
      std::memcpy(&without, cost + s, sizeof without);
      std::memcpy(&with, cost + s + w, sizeof with);
      with += 1;
      without = with < without ? with : without;
      std::memcpy(cost + s, &without, sizeof without);
    }
  for (; s + w <= width; ++s)
    cost[s] = std::min(cost[s], static_cast<Count>(cost[s + w] + 1));
}

// target |= source shifted up by shift bits, over words words (two
// different rows of a bit set); four words at once where AVX2 is there.
WITH_AVX2_CLONE void or_shifted(std::uint64_t *target, const std::uint64_t *source,
                                std::size_t words, std::size_t shift) {
  const std::size_t shift_words = shift / 64, shift_bits = shift % 64;
  if (shift_words >= words)
    return;
  std::size_t i = shift_words;
  // The first word has no word below it to take bits from.
  target[i] |= source[0] << shift_bits;
  ++i;
  if (shift_bits == 0) {
    for (; i < words; ++i)
      target[i] |= source[i - shift_words];
    return;
  }
  typedef std::uint64_t Words4 __attribute__((vector_size(32)));
  for (; i + 4 <= words; i += 4) {
    Words4 high, low, into;
    std::memcpy(&high, source + i - shift_words, sizeof high);
    std::memcpy(&low, source + i - shift_words - 1, sizeof low);
    std::memcpy(&into, target + i, sizeof into);
    into |= high << shift_bits | low >> (64 - shift_bits);
    std::memcpy(target + i, &into, sizeof into);
  }
  for (; i < words; ++i)
    target[i] |=
        source[i - shift_words] << shift_bits | source[i - shift_words - 1] >> (64 - shift_bits);
}

// bits |= bits shifted up by shift bits, over words words, in place:
// from the top down, so that each word reads words not yet changed; four
// words at once where AVX2 is there.
WITH_AVX2_CLONE void or_shifted_in_place(std::uint64_t *bits, std::size_t words,
                                         std::size_t shift) {
  const std::size_t shift_words = shift / 64, shift_bits = shift % 64;
  if (shift_words >= words)
    return;
  std::size_t end = words; // the words from shift_words to end - 1 are left
  typedef std::uint64_t Words4 __attribute__((vector_size(32)));
  if (shift_bits != 0)
    for (; end >= shift_words + 5; end -= 4) {
      Words4 high, low, into;
      std::memcpy(&high, bits + end - 4 - shift_words, sizeof high);
      std::memcpy(&low, bits + end - 5 - shift_words, sizeof low);
      std::memcpy(&into, bits + end - 4, sizeof into);
      into |= high << shift_bits | low >> (64 - shift_bits);
      std::memcpy(bits + end - 4, &into, sizeof into);
    }
  for (std::size_t i = end; i-- > shift_words;) {
    std::uint64_t moved = bits[i - shift_words] << shift_bits;
    if (shift_bits != 0 && i > shift_words)
      moved |= bits[i - shift_words - 1] >> (64 - shift_bits);
    bits[i] |= moved;
  }
}

} // namespace

// A table of exact counts, from the spare tables where one is large
// enough (a fresh table costs a page fault every few thousand sums), and
// given back to them at its end.
struct StackSearch::Scratch {
  // size counts, as a spare table left them.
  Scratch(const StackSearch &search, std::size_t size)
      : search(search), counts(search.take_counts(size)) {}
  Scratch(const StackSearch &search, std::size_t size, Count fill) : Scratch(search, size) {
    std::fill(counts.begin(), counts.end(), fill);
  }
  ~Scratch() { give_back(); }
  void give_back() {
    if (counts.capacity() > 0)
      search.spare_.push_back(std::move(counts));
    counts = {};
  }
  // Another table of size counts, each fill, in place of this one.
  void renew(std::size_t size, Count fill) {
    give_back();
    counts = search.take_counts(size);
    std::fill(counts.begin(), counts.end(), fill);
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  const StackSearch &search;
  std::vector<Count> counts;
};

std::vector<std::uint16_t> StackSearch::take_counts(std::size_t size) const {
  auto fits = spare_.end();
  for (auto spare = spare_.begin(); spare != spare_.end(); ++spare)
    if (spare->capacity() >= size && (fits == spare_.end() || spare->capacity() < fits->capacity()))
      fits = spare;
  std::vector<Count> counts;
  if (fits != spare_.end()) {
    counts = std::move(*fits);
    spare_.erase(fits);
    counts.resize(size);
    return counts;
  }
  // Every spare is too small: none is kept beside the new one.
  release_spares();
  counts.resize(size);
  track(counts.capacity() * sizeof(Count));
  return counts;
}

void StackSearch::release_spares() const {
  for (const std::vector<Count> &spare : spare_)
    untrack(spare.capacity() * sizeof(Count));
  spare_.clear();
}

void StackSearch::track(std::size_t bytes) const {
  held_bytes_ += bytes;
  cost_.peak_bytes = std::max(cost_.peak_bytes, held_bytes_);
}

void StackSearch::untrack(std::size_t bytes) const { held_bytes_ -= bytes; }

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

StackSearch::StackSearch(const std::vector<std::int64_t> &sizes) : StackSearch(sizes, Limits{}) {}

StackSearch::StackSearch(const std::vector<std::int64_t> &sizes, Limits limits)
    : limits_(limits), original_(sizes.size()) {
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

// The kept table for sums up to sum, where it is already there, or its
// cells stay within the limit for a table built at once, or within the
// limit for an earned table and the other ways have spent as much work on
// this set already (so that many lengths pay for the table at most twice
// over, and one length never pays for a table it does not need).
bool StackSearch::use_table(std::int64_t sum) const {
  if (sum <= covered_)
    return true;
  const std::int64_t cover = std::min(total_, std::max({sum, 2 * covered_ + 1, kFirstCover}));
  const std::uint64_t cells = static_cast<std::uint64_t>(cover + 1) * sizes_.size();
  const std::uint64_t spent = cost_.cells + 8 * cost_.words - table_cells_built_;
  return cells <= limits_.table_cells || (cells <= limits_.earned_table_cells && spent >= cells);
}

// The 0/1 knapsack for the fewest blocks over the sums 0..covered_, the
// smallest block first, from one buffer into the other so that the loop
// over the sums has no carried dependence. Sums beyond the blocks taken
// so far stay kNone in both buffers.
void StackSearch::cover(std::int64_t sum) const {
  if (sum <= covered_)
    return;
  untrack(fewest_.capacity() + largest_.capacity());
  std::vector<std::uint8_t>().swap(fewest_);
  std::vector<std::uint8_t>().swap(largest_);
  covered_ = std::min(total_, std::max({sum, 2 * covered_ + 1, kFirstCover}));
  const auto width = static_cast<std::size_t>(covered_) + 1;
  const bool places = sizes_.size() <= kMaxPlaces;
  track(width * (places ? 3 : 2));
  std::vector<std::uint8_t> before(width, kNone), after(width, kNone);
  std::vector<std::uint8_t> largest(places ? width : 0, 0);
  before[0] = 0;
  std::size_t reach = 0;
  for (std::size_t k = sizes_.size(); k-- > 0;) {
    const auto w = static_cast<std::size_t>(sizes_[k]);
    if (w >= width)
      continue;
    reach = std::min(reach + w, width - 1);
    cost_.cells += reach + 1;
    table_cells_built_ += reach + 1;
    const std::uint8_t *from = before.data();
    std::uint8_t *to = after.data();
    std::copy(from, from + w, to);
    if (places)
      add_block(from, to, largest.data(), w, reach, static_cast<std::uint8_t>(k));
    else
      add_block(from, to, w, reach);
    before.swap(after);
  }
  untrack(width);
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
// the largest blocks. Each place tried is a step; with none left, false.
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
    if (steps_left_ == 0)
      return false;
    --steps_left_;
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

// The descent for a sum the kept table covers and some blocks make, count
// by count from the table's (beyond kMany the first count that makes a
// stack is the fewest); false where the steps ran out first.
bool StackSearch::descend_within_steps(std::int64_t sum, std::vector<std::size_t> &ranks) const {
  steps_left_ = limits_.descent_steps;
  for (unsigned count = fewest(sum); count <= sizes_.size(); ++count) {
    ranks.clear();
    if (descend(0, sum, count, ranks))
      return true;
    if (steps_left_ == 0)
      break;
  }
  ranks.clear();
  return false;
}

// Whether exactly count blocks of ranks [low, n) make sum. The count
// largest of them G make sum + D; any other stack of count blocks swaps
// some blocks O of G for as many others I, and sum(O) - sum(I) = D. With a
// size b between the smallest of G and the largest of the rest, that is
// sum over O of (o - b) + sum over I of (b - i) = D, every term at least
// 0: so only blocks within D of b take part, and a bit set of the
// differences made, one for each count of swaps, decides it. Unknown where
// that would cost more than the words left, which it uses up.
StackSearch::Swaps StackSearch::count_makes(std::size_t low, unsigned count, std::int64_t sum,
                                            std::uint64_t &words_left) const {
  const std::size_t n = sizes_.size();
  if (low + count > n)
    return Swaps::none;
  const std::size_t k = low + count; // G is ranks [low, k)
  const std::int64_t excess = prefix_[k] - prefix_[low] - sum;
  if (excess < 0)
    return Swaps::none;
  if (excess == 0)
    return Swaps::some;
  if (k == n)
    return Swaps::none;
  // Of the two sizes either side of the border, the one with fewer blocks
  // near it.
  std::vector<std::int64_t> out, in; // the terms of G's blocks and the rest's
  std::size_t fewest_near = n + 1;
  const auto from = sizes_.begin() + static_cast<std::ptrdiff_t>(low);
  for (const std::int64_t border : {sizes_[k - 1], sizes_[k]}) {
    // Ranks of G with o - border <= excess, and of the rest with
    // border - i <= excess: runs next to the border.
    const auto first_out = static_cast<std::size_t>(
        std::partition_point(from, sizes_.begin() + static_cast<std::ptrdiff_t>(k),
                             [&](std::int64_t o) { return o - border > excess; }) -
        sizes_.begin());
    const auto end_in = static_cast<std::size_t>(
        std::partition_point(sizes_.begin() + static_cast<std::ptrdiff_t>(k), sizes_.end(),
                             [&](std::int64_t i) { return border - i <= excess; }) -
        sizes_.begin());
    if (end_in - first_out >= fewest_near)
      continue;
    fewest_near = end_in - first_out;
    out.clear();
    in.clear();
    for (std::size_t r = first_out; r < k; ++r)
      out.push_back(sizes_[r] - border);
    for (std::size_t r = k; r < end_in; ++r)
      in.push_back(border - sizes_[r]);
  }
  // No more swaps than the cheapest ones can pay for: the m smallest
  // terms of each side (out's are last, in's first) within the excess.
  std::size_t swaps = 0;
  for (std::int64_t paid = 0; swaps < std::min(out.size(), in.size()); ++swaps) {
    paid += out[out.size() - 1 - swaps] + in[swaps];
    if (paid > excess)
      break;
  }
  const std::size_t words = static_cast<std::size_t>(excess) / 64 + 1;
  const std::uint64_t needed = (out.size() + in.size()) * std::max<std::size_t>(swaps, 1) * words;
  // The rows held at once stay within kSwapRowWords too.
  if (needed > words_left || (swaps + 1) * words > kSwapRowWords)
    return Swaps::unknown;
  words_left -= needed;
  // made[m]: the differences made with m more blocks out of G than in.
  track((swaps + 1) * words * 8);
  std::vector<std::uint64_t> made((swaps + 1) * words, 0);
  made[0] = 1;
  const auto add = [&](std::size_t to, std::size_t from, std::int64_t term) {
    or_shifted(&made[to * words], &made[from * words], words, static_cast<std::size_t>(term));
    cost_.words += words;
  };
  std::size_t taken = 0;
  for (const std::int64_t term : out) {
    taken = std::min(taken + 1, swaps);
    for (std::size_t m = taken; m > 0; --m)
      add(m, m - 1, term);
  }
  // With j terms of the rest still to come, only m <= j can come back to
  // no more out than in.
  for (std::size_t i = 0; i < in.size(); ++i)
    for (std::size_t m = 1; m <= std::min(swaps, in.size() - i); ++m)
      add(m - 1, m, in[i]);
  // Bits beyond the excess are never read: a term only adds.
  const bool some = made[static_cast<std::size_t>(excess) / 64] >> (excess % 64) & 1;
  untrack((swaps + 1) * words * 8);
  return some ? Swaps::some : Swaps::none;
}

// The one-length search (see the header), into ranks ascending; false
// where no blocks make sum.
bool StackSearch::one_length(std::int64_t sum, std::vector<std::size_t> &ranks) const {
  if (sum == last_sum_) {
    ranks = last_ranks_;
    return sum == 0 || !ranks.empty();
  }
  ranks.clear();
  const std::size_t n = sizes_.size();
  // The most ranks from the top that fit in sum.
  const auto top = static_cast<std::size_t>(std::upper_bound(prefix_.begin(), prefix_.end(), sum) -
                                            prefix_.begin() - 1);
  // No fewer blocks than the largest ones need, and none where a swap
  // search proves that count cannot make sum: once a stack of the proven
  // least is found, no later p can beat or tie it.
  unsigned least = static_cast<unsigned>(top + (prefix_[top] < sum ? 1 : 0));
  // The proofs may cost a word for eight cells of the tables they spare,
  // and never more than the limit.
  std::uint64_t swap_words = std::min<std::uint64_t>(
      limits_.swap_words, n * static_cast<std::uint64_t>(sum + 1) / 8 + 4096);
  Swaps makes = Swaps::none;
  while (least < n && (makes = count_makes(0, least, sum, swap_words)) == Swaps::none)
    ++least;
  last_sum_ = sum;
  last_ranks_.clear();
  // The fewest count proven: its best stack by the proofs too, where they
  // are cheap enough.
  if (makes == Swaps::some && rest_by_swaps(0, sum, least, swap_words, last_ranks_)) {
    ranks = last_ranks_;
    return true;
  }
  unsigned best = kFar;
  std::size_t best_p = 0;
  // Exact counts of ranks [low, n) for the sums 0..width.
  std::int64_t width = -1;
  std::size_t low = n;
  std::int64_t reach = 0; // the sum of ranks [low, n)
  Scratch table(*this, 0);
  for (std::size_t p = top + 1; p-- > 0 && best > least;) {
    const std::int64_t rest = sum - prefix_[p];
    if (p == n) { // every block
      best = static_cast<unsigned>(n);
      best_p = n;
      continue;
    }
    // The fewest blocks below rank p could need: the next largest ones.
    const auto bound = static_cast<std::size_t>(
        std::lower_bound(prefix_.begin() + static_cast<std::ptrdiff_t>(p) + 1, prefix_.end(),
                         prefix_[p + 1] + rest) -
        prefix_.begin());
    if (bound > n || std::max<std::size_t>(p + (bound - p - 1), least) >= best)
      continue;
    // The swap proofs first, count by count from the bound: where each
    // count is decided, no table is needed for this p.
    bool decided = true;
    for (auto count =
             static_cast<unsigned>(std::max<std::size_t>(bound - p - 1, least > p ? least - p : 0));
         p + count < best; ++count) {
      const Swaps makes = count_makes(p + 1, count, rest, swap_words);
      if (makes == Swaps::unknown) {
        decided = false;
        break;
      }
      if (makes == Swaps::some) {
        best = static_cast<unsigned>(p + count);
        best_p = p;
        break;
      }
    }
    if (decided)
      continue;
    if (rest > width) {
      width = std::min(sum, std::max({rest, 2 * width + 1, kFirstCover}));
      table.renew(static_cast<std::size_t>(width) + 1, kFar);
      table.counts[0] = 0;
      low = n;
      reach = 0;
    }
    for (; low > p + 1; --low) {
      const std::int64_t w = sizes_[low - 1];
      reach = std::min(reach + w, width);
      if (w > width)
        continue;
      take_block(table.counts.data(), static_cast<std::size_t>(w), static_cast<std::size_t>(reach));
      cost_.cells += static_cast<std::uint64_t>(reach - w + 1);
    }
    const Count rest_count = table.counts[static_cast<std::size_t>(rest)];
    if (rest_count != kFar && p + rest_count < best) {
      best = static_cast<unsigned>(p + rest_count);
      best_p = p;
    }
  }
  table.give_back();
  last_sum_ = sum;
  last_ranks_.clear();
  if (best != kFar) {
    for (std::size_t r = 0; r < best_p; ++r)
      last_ranks_.push_back(r);
    if (best_p < n && !rest_by_swaps(best_p + 1, sum - prefix_[best_p],
                                     best - static_cast<unsigned>(best_p), swap_words, last_ranks_))
      rest_stack(best_p + 1, sum - prefix_[best_p], best - static_cast<unsigned>(best_p),
                 last_ranks_);
  }
  release_spares();
  ranks = last_ranks_;
  return best != kFar;
}

// The best stack of count blocks from ranks [low, n) for rest, where
// some such stack is there, by swap proofs alone. Whether some stack holds
// the ranks low..p-1 as well falls from true to false as p grows, so the
// last p where it holds is found by a search in steps; no such stack holds rank p
// then, and the rest below p is a stack of the same kind. False, with
// ranks as they were, where a proof would cost more than the words left.
bool StackSearch::rest_by_swaps(std::size_t low, std::int64_t rest, unsigned count,
                                std::uint64_t &words_left, std::vector<std::size_t> &ranks) const {
  const std::size_t before = ranks.size();
  while (count > 0) {
    // The most ranks from low that fit in rest, and no more than count.
    const std::size_t most = std::min<std::size_t>(
        low + count, static_cast<std::size_t>(
                         std::upper_bound(prefix_.begin() + static_cast<std::ptrdiff_t>(low),
                                          prefix_.end(), prefix_[low] + rest) -
                         prefix_.begin() - 1));
    // Down from the top in growing steps first: there the proofs have
    // few blocks to swap, and the answer is mostly near it.
    std::size_t holds = low, fails = most + 1, step = 1;
    while (fails - holds > 1) {
      const std::size_t p = fails - holds > 2 * step ? fails - step : holds + (fails - holds) / 2;
      step *= 2;
      const auto taken = static_cast<unsigned>(p - low);
      const std::int64_t left = rest - (prefix_[p] - prefix_[low]);
      const Swaps makes = taken == count ? (left == 0 ? Swaps::some : Swaps::none)
                                         : count_makes(p, count - taken, left, words_left);
      if (makes == Swaps::unknown) {
        ranks.resize(before);
        return false;
      }
      (makes == Swaps::some ? holds : fails) = p;
    }
    for (std::size_t r = low; r < holds; ++r)
      ranks.push_back(r);
    rest -= prefix_[holds] - prefix_[low];
    count -= static_cast<unsigned>(holds - low);
    low = holds + 1;
  }
  return true;
}

// The best stack of count blocks (the fewest there are) from ranks
// [low, n) for rest: the larger half's part is the best against what the
// smaller half adds to it, and the smaller half's part is then a stack of
// the same kind for what is left.
void StackSearch::rest_stack(std::size_t low, std::int64_t rest, unsigned count,
                             std::vector<std::size_t> &ranks) const {
  const std::size_t n = sizes_.size();
  while (count > 0) {
    if (n - low == 1) {
      ranks.push_back(low);
      return;
    }
    const std::size_t mid = low + (n - low) / 2;
    const std::int64_t larger = std::min(rest, prefix_[mid] - prefix_[low]);
    Scratch cost(*this, static_cast<std::size_t>(larger) + 1);
    {
      // The fewest of the smaller half for each sum up to rest; the
      // larger half's part s then costs that count at rest - s.
      Scratch smaller(*this, static_cast<std::size_t>(rest) + 1, kFar);
      smaller.counts[0] = 0;
      std::int64_t reach = 0;
      for (std::size_t k = n; k-- > mid;) {
        const std::int64_t w = sizes_[k];
        reach = std::min(reach + w, rest);
        if (w > rest)
          continue;
        take_block(smaller.counts.data(), static_cast<std::size_t>(w),
                   static_cast<std::size_t>(reach));
        cost_.cells += static_cast<std::uint64_t>(reach - w + 1);
      }
      for (std::int64_t s = 0; s <= larger; ++s)
        cost.counts[static_cast<std::size_t>(s)] =
            smaller.counts[static_cast<std::size_t>(rest - s)];
    }
    const std::size_t before = ranks.size();
    part_stack(low, mid, cost.counts.data(), larger, count, ranks);
    for (std::size_t i = before; i < ranks.size(); ++i)
      rest -= sizes_[ranks[i]];
    count -= static_cast<unsigned>(ranks.size() - before);
    low = mid;
  }
}

// Of ranks [low, high), the part X with the lowest ranks among those for
// which |X| + cost[sum of X] is count, the least there is; cost covers the
// sums 0..width (beyond: no stack).
void StackSearch::part_stack(std::size_t low, std::size_t high, const Count *cost,
                             std::int64_t width, unsigned count,
                             std::vector<std::size_t> &ranks) const {
  if (count == 0)
    return;
  if (high - low == 1) {
    const std::int64_t w = sizes_[low];
    if (w <= width && cost[w] + 1u == count)
      ranks.push_back(low);
    return;
  }
  const std::size_t mid = low + (high - low) / 2;
  std::size_t before = ranks.size();
  {
    // What the smaller half [mid, high) can add: the cost of each sum of
    // the larger half's part.
    Scratch folded(*this, static_cast<std::size_t>(width) + 1);
    std::copy(cost, cost + width + 1, folded.counts.begin());
    for (std::size_t k = mid; k < high; ++k) {
      const std::int64_t w = sizes_[k];
      if (w > width)
        continue;
      fold_block(folded.counts.data(), static_cast<std::size_t>(w),
                 static_cast<std::size_t>(width));
      cost_.cells += static_cast<std::uint64_t>(width - w + 1);
    }
    part_stack(low, mid, folded.counts.data(), std::min(width, prefix_[mid] - prefix_[low]), count,
               ranks);
  }
  std::int64_t shift = 0;
  for (std::size_t i = before; i < ranks.size(); ++i)
    shift += sizes_[ranks[i]];
  part_stack(mid, high, cost + shift, std::min(width - shift, prefix_[high] - prefix_[mid]),
             count - static_cast<unsigned>(ranks.size() - before), ranks);
}

// The sums 0..high that some blocks make, a bit each.
std::vector<std::uint64_t> StackSearch::reachable_bits(std::int64_t high) const {
  const std::size_t words = static_cast<std::size_t>(high) / 64 + 1;
  track(words * 8);
  std::vector<std::uint64_t> bits(words, 0);
  bits[0] = 1;
  std::size_t reach = 0; // the last word that can hold a set bit
  for (std::size_t k = sizes_.size(); k-- > 0;) {
    const auto w = static_cast<std::size_t>(sizes_[k]);
    if (sizes_[k] > high)
      continue;
    reach = std::min(reach + w / 64 + 1, words - 1);
    or_shifted_in_place(bits.data(), reach + 1, w);
    cost_.words += reach + 1 - w / 64;
  }
  return bits;
}

// The largest sum from high down to low that some blocks make, or -1. A
// stack's blocks left out make the rest of the set, so that is the set
// less the smallest sum from the set less high up; and some sum lies
// within a block of any sum up to the set (blocks added one by one pass
// it in steps no longer than the largest). Of the two bit sets, the
// shorter.
std::int64_t StackSearch::reachable_below(std::int64_t high, std::int64_t low) const {
  const std::int64_t up_from = total_ - high, up_to = std::min(total_, up_from + sizes_[0]);
  if (up_to < high) {
    const std::vector<std::uint64_t> bits = reachable_bits(up_to);
    untrack(bits.size() * 8);
    for (std::int64_t s = up_from; s <= up_to && total_ - s >= low; ++s)
      if (bits[static_cast<std::size_t>(s) / 64] >> (s % 64) & 1)
        return total_ - s;
    return -1;
  }
  const std::vector<std::uint64_t> bits = reachable_bits(high);
  untrack(bits.size() * 8);
  for (std::int64_t s = high; s >= low; --s)
    if (bits[static_cast<std::size_t>(s) / 64] >> (s % 64) & 1)
      return s;
  return -1;
}

// The smallest sum from low up that some blocks make (low is at most the
// set), the same two ways.
std::int64_t StackSearch::reachable_above(std::int64_t low) const {
  const std::int64_t up_to = std::min(total_, low + sizes_[0]);
  if (up_to > total_ - low)
    return total_ - reachable_below(total_ - low, 0);
  const std::vector<std::uint64_t> bits = reachable_bits(up_to);
  untrack(bits.size() * 8);
  for (std::int64_t s = low;; ++s) // ends by up_to
    if (bits[static_cast<std::size_t>(s) / 64] >> (s % 64) & 1)
      return s;
}

void StackSearch::find_reachable(std::int64_t sum, std::vector<std::size_t> &blocks) const {
  blocks.clear();
  if (sum <= 0)
    return;
  bool found = false;
  if (use_table(sum)) {
    cover(sum);
    found = descend_within_steps(sum, blocks);
  }
  if (!found)
    one_length(sum, blocks);
  for (std::size_t &block : blocks)
    block = original_[block];
}

int StackSearch::fewest_blocks(std::int64_t sum) const {
  if (sum < 0 || sum > total_)
    return -1;
  if (use_table(sum)) {
    cover(sum);
    if (fewest(sum) == kNone)
      return -1;
    if (fewest(sum) < kMany)
      return fewest(sum);
  }
  std::vector<std::size_t> ranks;
  return one_length(sum, ranks) ? static_cast<int>(ranks.size()) : -1;
}

std::int64_t StackSearch::reachable_at_most(std::int64_t high, std::int64_t low) const {
  high = std::min(high, total_);
  low = std::max(low, std::int64_t{0});
  if (high < low)
    return -1;
  if (use_table(high)) {
    cover(high);
    for (std::int64_t s = high; s >= low; --s)
      if (fewest(s) != kNone)
        return s;
    return -1;
  }
  std::vector<std::size_t> ranks;
  if (one_length(high, ranks))
    return high;
  return high > low ? reachable_below(high - 1, low) : -1;
}

std::int64_t StackSearch::reachable_at_least(std::int64_t low) const {
  low = std::max(low, std::int64_t{0});
  if (low > total_)
    return -1;
  for (std::int64_t s = low; use_table(s); ++s) { // ends at total_ at the latest
    cover(s);
    if (fewest(s) != kNone)
      return s;
  }
  std::vector<std::size_t> ranks;
  if (one_length(low, ranks))
    return low;
  return reachable_above(low + 1);
}

// Exact counts for the sums 0..width into table, the smallest block first.
void StackSearch::count_table(std::int64_t width, std::vector<std::uint16_t> &table) const {
  std::fill(table.begin(), table.end(), kFar);
  table[0] = 0;
  std::int64_t reach = 0;
  for (std::size_t k = sizes_.size(); k-- > 0;) {
    const std::int64_t w = sizes_[k];
    reach = std::min(reach + w, width);
    if (w > width)
      continue;
    take_block(table.data(), static_cast<std::size_t>(w), static_cast<std::size_t>(reach));
    cost_.cells += static_cast<std::uint64_t>(reach - w + 1);
  }
}

std::int64_t StackSearch::reachable_at_most(std::int64_t high, std::int64_t low,
                                            std::size_t max_blocks) const {
  if (max_blocks >= sizes_.size())
    return reachable_at_most(high, low);
  // No more than the max_blocks largest blocks make.
  high = std::min(high, prefix_[max_blocks]);
  low = std::max(low, std::int64_t{0});
  if (high < low)
    return -1;
  // The nearest of all, where few enough blocks make it; else the sums
  // below it, counted.
  const std::int64_t nearest = reachable_at_most(high, low);
  if (nearest <= 0 || fewest_blocks(nearest) <= static_cast<int>(max_blocks))
    return nearest;
  if (use_table(nearest) && max_blocks < kMany) {
    cover(nearest);
    for (std::int64_t s = nearest - 1; s >= low; --s)
      if (fewest(s) <= max_blocks)
        return s;
    return -1;
  }
  std::int64_t found = -1;
  {
    Scratch table(*this, static_cast<std::size_t>(nearest));
    count_table(nearest - 1, table.counts);
    for (std::int64_t s = nearest - 1; s >= low && found < 0; --s)
      if (table.counts[static_cast<std::size_t>(s)] <= max_blocks)
        found = s;
  }
  release_spares();
  return found;
}

std::int64_t StackSearch::reachable_at_least(std::int64_t low, std::size_t max_blocks) const {
  if (max_blocks >= sizes_.size())
    return reachable_at_least(low);
  low = std::max(low, std::int64_t{0});
  const std::int64_t most = prefix_[max_blocks]; // the max_blocks largest blocks
  if (low > most)
    return -1;
  const std::int64_t nearest = reachable_at_least(low);
  if (nearest <= 0 || fewest_blocks(nearest) <= static_cast<int>(max_blocks))
    return nearest;
  // Up to the largest blocks' sum at most, which they make.
  for (std::int64_t s = nearest + 1; s <= most && use_table(s) && max_blocks < kMany; ++s) {
    cover(s);
    if (fewest(s) <= max_blocks)
      return s;
  }
  // Tables twice as long each time.
  std::int64_t found = -1;
  std::int64_t width = std::min(most, std::max(nearest + sizes_[0], kFirstCover));
  for (std::int64_t from = nearest + 1; found < 0; width = std::min(most, 2 * width)) {
    Scratch table(*this, static_cast<std::size_t>(width) + 1);
    count_table(width, table.counts);
    for (std::int64_t s = from; s <= width && found < 0; ++s)
      if (table.counts[static_cast<std::size_t>(s)] <= max_blocks)
        found = s;
    from = width + 1;
  }
  release_spares();
  return found;
}

StackResult StackSearch::find(std::int64_t target) const {
  StackResult result;
  if (target <= 0 || sizes_.empty() || target < sizes_.back())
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
