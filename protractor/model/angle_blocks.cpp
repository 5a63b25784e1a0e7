// SPDX-License-Identifier: MIT
#include "angle_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace protractor {
namespace {

struct BuiltinAngleSet {
  std::string_view name;
  std::size_t count; // the first count blocks of the 16
};

constexpr std::int64_t kSixteen[] = {
    1 * kDegree,    3 * kDegree,     5 * kDegree,     15 * kDegree,
    30 * kDegree,   45 * kDegree,    1 * kArcminute,  3 * kArcminute,
    5 * kArcminute, 20 * kArcminute, 30 * kArcminute, 1 * kArcsecond,
    3 * kArcsecond, 5 * kArcsecond,  20 * kArcsecond, 30 * kArcsecond,
};

constexpr BuiltinAngleSet kBuiltinAngleSets[] = {{"16", 16}, {"11", 11}, {"6", 6}};

// A table by sum rather than sorted sums, where it has at most this many
// entries.
constexpr std::int64_t kMostDirect = std::int64_t{1} << 22;

constexpr std::uint32_t kNoWay = std::numeric_limits<std::uint32_t>::max();

bool same_name(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

bool builtin_angle_block_set(std::string_view name, std::vector<std::int64_t> &arcseconds) {
  for (const BuiltinAngleSet &set : kBuiltinAngleSets)
    if (name == set.name) {
      arcseconds.assign(kSixteen, kSixteen + set.count);
      return true;
    }
  return false;
}

std::vector<std::string_view> builtin_angle_block_set_names() {
  std::vector<std::string_view> names;
  for (const BuiltinAngleSet &set : kBuiltinAngleSets)
    names.push_back(set.name);
  return names;
}

bool accepts_angle_blocks(const std::vector<std::int64_t> &arcseconds) {
  return !arcseconds.empty() && arcseconds.size() <= kMaxAngleBlocks &&
         std::all_of(arcseconds.begin(), arcseconds.end(),
                     [](std::int64_t a) { return a > 0 && a <= kLongestAngleBlock; });
}

std::size_t AngleStack::subtracted() const {
  return static_cast<std::size_t>(std::count_if(blocks.begin(), blocks.end(),
                                                [](const SignedBlock &b) { return b.subtracted; }));
}

bool AngleBlocks::better(const Way &a, const Way &b) {
  if (a.count != b.count)
    return a.count < b.count;
  if (a.subtracted != b.subtracted)
    return a.subtracted < b.subtracted;
  if (a.used != b.used)
    return a.used > b.used;
  return a.added > b.added;
}

AngleBlocks::Way AngleBlocks::combine(const Way &larger, const Way &smaller) const {
  return {larger.count + smaller.count, larger.subtracted + smaller.subtracted,
          larger.used | smaller.used, larger.added | smaller.added};
}

namespace {

// Every way of taking the ranks [from, to) of sizes (largest first), each
// with its sum, to visit; bits place rank r at bit n - 1 - r.
template <typename Visit>
void each_way(const std::vector<std::int64_t> &ranked, std::size_t from, std::size_t to,
              std::int64_t sum, std::uint32_t count, std::uint32_t subtracted, std::uint32_t used,
              std::uint32_t added, const Visit &visit) {
  if (from == to) {
    visit(sum, count, subtracted, used, added);
    return;
  }
  const std::uint32_t bit = std::uint32_t{1} << (ranked.size() - 1 - from);
  const std::int64_t size = ranked[from];
  each_way(ranked, from + 1, to, sum, count, subtracted, used, added, visit);
  each_way(ranked, from + 1, to, sum + size, count + 1, subtracted, used | bit, added | bit, visit);
  each_way(ranked, from + 1, to, sum - size, count + 1, subtracted + 1, used | bit, added, visit);
}

} // namespace

AngleBlocks::AngleBlocks(std::vector<std::int64_t> arcseconds)
    : sizes_(std::move(arcseconds)), order_(sizes_.size()) {
  std::iota(order_.begin(), order_.end(), std::size_t{0});
  std::stable_sort(order_.begin(), order_.end(),
                   [&](std::size_t a, std::size_t b) { return sizes_[a] > sizes_[b]; });
  std::vector<std::int64_t> ranked;
  for (const std::size_t i : order_)
    ranked.push_back(sizes_[i]);
  const std::size_t n = ranked.size();
  larger_count_ = (n + 1) / 2;
  total_ = std::accumulate(ranked.begin(), ranked.end(), std::int64_t{0});
  smaller_total_ = std::accumulate(ranked.begin() + static_cast<std::ptrdiff_t>(larger_count_),
                                   ranked.end(), std::int64_t{0});

  each_way(ranked, 0, larger_count_, 0, 0, 0, 0, 0,
           [&](std::int64_t sum, std::uint32_t count, std::uint32_t subtracted, std::uint32_t used,
               std::uint32_t added) {
             larger_.sums.push_back(sum);
             larger_.ways.push_back({count, subtracted, used, added});
           });

  // The smaller half's best way for each sum.
  direct_ = 2 * smaller_total_ + 1 <= kMostDirect;
  std::vector<std::pair<std::int64_t, Way>> all;
  each_way(ranked, larger_count_, n, 0, 0, 0, 0, 0,
           [&](std::int64_t sum, std::uint32_t count, std::uint32_t subtracted, std::uint32_t used,
               std::uint32_t added) {
             all.push_back({sum, {count, subtracted, used, added}});
           });
  std::stable_sort(all.begin(), all.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  for (const auto &[sum, way] : all) {
    if (smaller_.sums.empty() || smaller_.sums.back() != sum) {
      smaller_.sums.push_back(sum);
      smaller_.ways.push_back(way);
    } else if (better(way, smaller_.ways.back())) {
      smaller_.ways.back() = way;
    }
  }
  if (direct_) {
    // Indexed by sum + smaller_total_; kNoWay where no way makes the sum.
    std::vector<Way> table(static_cast<std::size_t>(2 * smaller_total_ + 1), Way{kNoWay, 0, 0, 0});
    for (std::size_t i = 0; i < smaller_.sums.size(); ++i)
      table[static_cast<std::size_t>(smaller_.sums[i] + smaller_total_)] = smaller_.ways[i];
    direct_table_ = std::move(table);
  }
}

AngleStack AngleBlocks::stack_from(const Way &way, std::int64_t angle, std::int64_t aim) const {
  AngleStack stack;
  stack.found = true;
  stack.angle = angle;
  stack.deviation = angle - aim;
  const std::size_t n = sizes_.size();
  for (std::size_t r = 0; r < n; ++r) {
    const std::uint32_t bit = std::uint32_t{1} << (n - 1 - r);
    if (way.used & bit)
      stack.blocks.push_back({order_[r], (way.added & bit) == 0});
  }
  return stack;
}

AngleStack AngleBlocks::stack_of(std::int64_t angle) const {
  Way best{kNoWay, 0, 0, 0};
  for (std::size_t i = 0; i < larger_.sums.size(); ++i) {
    const Way &larger = larger_.ways[i];
    // Not even with no more blocks could it beat the best so far.
    if (best.count != kNoWay && larger.count > best.count)
      continue;
    const std::int64_t rest = angle - larger_.sums[i];
    if (rest < -smaller_total_ || rest > smaller_total_)
      continue;
    const Way *smaller = nullptr;
    if (direct_) {
      const Way &entry = direct_table_[static_cast<std::size_t>(rest + smaller_total_)];
      smaller = entry.count == kNoWay ? nullptr : &entry;
    } else {
      const auto at = std::lower_bound(smaller_.sums.begin(), smaller_.sums.end(), rest);
      if (at != smaller_.sums.end() && *at == rest)
        smaller = &smaller_.ways[static_cast<std::size_t>(at - smaller_.sums.begin())];
    }
    if (smaller == nullptr)
      continue;
    const Way way = combine(larger, *smaller);
    if (best.count == kNoWay || better(way, best))
      best = way;
  }
  if (best.count == kNoWay)
    return {};
  return stack_from(best, angle, angle);
}

// The largest angle from 0 up to angle that some stack makes, or -1.
std::int64_t AngleBlocks::nearest_below(std::int64_t angle) const {
  if (angle < 0)
    return -1;
  std::int64_t best = 0; // no block at all
  for (const std::int64_t sum : larger_.sums) {
    // The largest sum of the smaller half at most angle - sum.
    const auto at = std::upper_bound(smaller_.sums.begin(), smaller_.sums.end(), angle - sum);
    if (at != smaller_.sums.begin())
      best = std::max(best, sum + *(at - 1));
  }
  return best;
}

// The smallest angle from angle (and 0) up that some stack makes, or -1
// above the whole set.
std::int64_t AngleBlocks::nearest_above(std::int64_t angle) const {
  angle = std::max<std::int64_t>(angle, 0);
  if (angle > total_)
    return -1;
  std::int64_t best = total_;
  for (const std::int64_t sum : larger_.sums) {
    const auto at = std::lower_bound(smaller_.sums.begin(), smaller_.sums.end(), angle - sum);
    if (at != smaller_.sums.end())
      best = std::min(best, sum + *at);
  }
  return best;
}

bool AngleBlocks::stacks_for(std::int64_t angle, AngleStack &stack, AngleStack *other) const {
  stack = stack_of(angle);
  if (stack.found) {
    if (other != nullptr)
      *other = {};
    return true;
  }
  const std::int64_t below = nearest_below(angle), above = nearest_above(angle);
  // Equally near: the one below; a side without a stack is never nearer.
  const bool below_nearer = below >= 0 && (above < 0 || angle - below <= above - angle);
  const auto side = [&](std::int64_t sum) {
    AngleStack found;
    if (sum >= 0) {
      found = stack_of(sum);
      found.deviation = sum - angle;
    }
    return found;
  };
  stack = side(below_nearer ? below : above);
  if (other != nullptr)
    *other = side(below_nearer ? above : below);
  return false;
}

double angle_grade_tolerance(AngleGrade grade) {
  switch (grade) {
  case AngleGrade::laboratory: return 0.25;
  case AngleGrade::inspection: return 0.5;
  default: return 1;
  }
}

bool read_angle_grade(std::string_view text, AngleGrade &grade) {
  constexpr struct {
    std::string_view name;
    AngleGrade grade;
  } kGrades[] = {{"laboratory", AngleGrade::laboratory},
                 {"inspection", AngleGrade::inspection},
                 {"toolroom", AngleGrade::toolroom}};
  for (const auto &g : kGrades)
    if (same_name(text, g.name)) {
      grade = g.grade;
      return true;
    }
  return false;
}

AngleUncertainty angle_stack_uncertainty(const std::vector<double> &tolerances) {
  AngleUncertainty u;
  double squares = 0;
  for (const double t : tolerances) {
    const double standard = t / std::sqrt(3.0);
    squares += standard * standard;
    u.worst += t;
  }
  u.combined = std::sqrt(squares);
  u.expanded = 2 * u.combined;
  return u;
}

AngleUncertainty angle_stack_uncertainty(std::size_t count, double tolerance) {
  return angle_stack_uncertainty(std::vector<double>(count, tolerance));
}

} // namespace protractor
