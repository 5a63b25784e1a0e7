// SPDX-License-Identifier: MIT
#include "stack_pair.hpp"

#include <algorithm>
#include <map>
#include <numeric>

#include "stack_search.hpp"

namespace protractor {
namespace {

// How many blocks of each size, the largest size first.
using Counts = std::vector<std::size_t>;

struct Single {
  bool found = false;
  Counts use;             // of each size
  std::size_t blocks = 0; // in all
};

// The set by size: each size once, largest first, with the indices of its
// blocks in the order listed.
struct BySize {
  std::vector<std::int64_t> sizes;
  std::vector<std::vector<std::size_t>> blocks;
  Counts held; // blocks of each size
};

BySize by_size(const std::vector<std::int64_t> &sizes) {
  std::vector<std::size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  BySize set;
  for (const std::size_t i : order) {
    if (set.sizes.empty() || set.sizes.back() != sizes[i]) {
      set.sizes.push_back(sizes[i]);
      set.blocks.emplace_back();
    }
    set.blocks.back().push_back(i);
  }
  for (const auto &blocks : set.blocks)
    set.held.push_back(blocks.size());
  return set;
}

// Which of two stacks of one sum one stack would choose: fewer blocks,
// then of as many, the larger first size where they differ.
int compare_stacks(const Single &a, const Single &b) {
  if (a.blocks != b.blocks)
    return a.blocks < b.blocks ? -1 : 1;
  for (std::size_t j = 0; j < a.use.size(); ++j)
    if (a.use[j] != b.use[j])
      return a.use[j] > b.use[j] ? -1 : 1;
  return 0;
}

class PairSearch {
public:
  PairSearch(const BySize &set, std::int64_t first, std::int64_t second, std::size_t max_blocks)
      : set_(set), sums_{first, second}, max_blocks_(max_blocks) {}

  StackPairResult run() {
    branch(set_.held, set_.held);
    StackPairResult result;
    result.branches = branches_;
    if (!have_best_)
      return result;
    result.found = true;
    // Of each size, the first stack takes the blocks listed first.
    for (std::size_t j = 0; j < set_.sizes.size(); ++j) {
      const std::vector<std::size_t> &blocks = set_.blocks[j];
      for (std::size_t c = 0; c < best_[0].use[j]; ++c)
        result.first.push_back(blocks[c]);
      for (std::size_t c = 0; c < best_[1].use[j]; ++c)
        result.second.push_back(blocks[best_[0].use[j] + c]);
    }
    return result;
  }

private:
  // The fewest stack of one sum within limits, the blocks of each size it
  // may take; remembered, as branches meet the same limits again.
  const Single &single(int which, const Counts &limits) {
    const auto known = memo_[which].find(limits);
    if (known != memo_[which].end())
      return known->second;
    Single s;
    s.use.assign(limits.size(), 0);
    if (sums_[which] == 0) {
      s.found = true;
    } else {
      std::vector<std::int64_t> sizes;
      std::vector<std::size_t> size_of; // each block's place in set_.sizes
      for (std::size_t j = 0; j < limits.size(); ++j)
        for (std::size_t c = 0; c < limits[j]; ++c) {
          sizes.push_back(set_.sizes[j]);
          size_of.push_back(j);
        }
      if (!sizes.empty()) {
        const StackResult found = StackSearch(sizes).find(sums_[which]);
        if (found.missing == NoStack::none && found.blocks.size() <= max_blocks_) {
          s.found = true;
          s.blocks = found.blocks.size();
          for (const std::size_t b : found.blocks)
            ++s.use[size_of[b]];
        }
      }
    }
    return memo_[which].emplace(limits, std::move(s)).first->second;
  }

  // Whether the pair (a, b) comes before the best so far: fewer blocks in
  // all, then the first stack as one stack is chosen, then the second.
  bool beats_best(const Single &a, const Single &b) const {
    if (!have_best_)
      return true;
    const std::size_t total = a.blocks + b.blocks, best_total = best_[0].blocks + best_[1].blocks;
    if (total != best_total)
      return total < best_total;
    const int first = compare_stacks(a, best_[0]);
    return first != 0 ? first < 0 : compare_stacks(b, best_[1]) < 0;
  }

  // The pairs whose first stack takes at most limits[0][j] blocks of size
  // j, and the second at most limits[1][j].
  void branch(const Counts &first_limits, const Counts &second_limits) {
    ++branches_;
    const Single a = single(0, first_limits);
    if (!a.found)
      return;
    const Single b = single(1, second_limits);
    // No pair here has fewer blocks, nor, with as many, a better first
    // stack or, with that one, a better second.
    if (!b.found || !beats_best(a, b))
      return;
    const Counts &held = set_.held;
    std::size_t j = 0;
    while (j < held.size() && a.use[j] + b.use[j] <= held[j])
      ++j;
    if (j == held.size()) {
      best_[0] = a;
      best_[1] = b;
      have_best_ = true;
      return;
    }
    // The two want more of size j than the set holds: the first gets k of
    // them at most and the second the rest, the first as many as it may
    // first. Below k = held - second's limit the second's limit holds
    // anyway, and above the first's limit the first's.
    for (std::size_t k = first_limits[j] + 1; k-- > held[j] - second_limits[j];) {
      Counts first = first_limits, second = second_limits;
      first[j] = k;
      second[j] = held[j] - k;
      branch(first, second);
    }
  }

  const BySize &set_;
  std::int64_t sums_[2];
  std::size_t max_blocks_;
  std::map<Counts, Single> memo_[2];
  Single best_[2];
  bool have_best_ = false;
  std::size_t branches_ = 0;
};

} // namespace

StackPairResult find_stack_pair(const std::vector<std::int64_t> &sizes, std::int64_t first,
                                std::int64_t second, std::size_t max_blocks) {
  if (first < 0 || second < 0)
    return {};
  const BySize set = by_size(sizes);
  return PairSearch(set, first, second, max_blocks).run();
}

} // namespace protractor
