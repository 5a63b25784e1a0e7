// SPDX-License-Identifier: MIT
#include "monte_carlo.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace protractor {
namespace {

// xoshiro256** (Blackman and Vigna), seeded through splitmix64: fast, with
// a period far beyond any run, and the same on every platform, which the
// standard library's distributions do not promise.
class Generator {
public:
  explicit Generator(std::uint64_t seed) {
    for (std::uint64_t &word : state_) {
      seed += 0x9e3779b97f4a7c15ULL;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      word = z ^ (z >> 31);
    }
  }

  std::uint64_t next() {
    const std::uint64_t result = rotate(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotate(state_[3], 45);
    return result;
  }

  // Uniform on (0, 1): 53 random bits, centred in their step.
  double open_unit() { return (static_cast<double>(next() >> 11) + 0.5) * 0x1p-53; }

  // Uniform on (-1, 1).
  double symmetric() { return 2 * open_unit() - 1; }

  // Standard normal, by Box and Muller, both values of a pair used.
  double normal() {
    if (spare_) {
      spare_ = false;
      return spare_value_;
    }
    const double radius = std::sqrt(-2 * std::log(open_unit()));
    const double turn = 2 * std::numbers::pi * open_unit();
    spare_value_ = radius * std::sin(turn);
    spare_ = true;
    return radius * std::cos(turn);
  }

private:
  static std::uint64_t rotate(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  std::uint64_t state_[4]{};
  bool spare_ = false;
  double spare_value_ = 0;
};

constexpr double kSqrt3 = 1.7320508075688772;

// A draw of unit variance from a block's distribution.
double unit_draw(Generator &g, Distribution distribution) {
  return distribution == Distribution::normal ? g.normal() : kSqrt3 * g.symmetric();
}

// The stack's deviation: each block's, with the correlation r between any
// two by a share √r of one draw common to them all.
double stack_draw(Generator &g, std::span<const StackBlock> blocks, double correlation) {
  if (blocks.empty())
    return 0;
  const double common_share = std::sqrt(correlation), own_share = std::sqrt(1 - correlation);
  const double common = correlation != 0 ? unit_draw(g, blocks.front().distribution) : 0;
  double sum = 0;
  for (const StackBlock &b : blocks) {
    if (b.standard == 0)
      continue;
    const double own = correlation != 1 ? unit_draw(g, b.distribution) : 0;
    sum += b.standard * (common_share * common + own_share * own);
  }
  return sum;
}

double input_draw(Generator &g, const BudgetComponent &input) {
  switch (input.distribution) {
  case Distribution::normal: return input.standard * g.normal();
  case Distribution::triangular: return input.tolerance / 2 * (g.symmetric() + g.symmetric());
  default: return input.tolerance * g.symmetric();
  }
}

// The q = pM values of a coverage interval, rounded as the Supplement
// rounds them (7.7.1).
std::size_t covered(std::size_t trials) {
  const double q = kCoverageProbability * static_cast<double>(trials);
  return q == std::floor(q) ? static_cast<std::size_t>(q)
                            : static_cast<std::size_t>(std::floor(q + 0.5));
}

} // namespace

MonteCarloResult monte_carlo(const SettingModel &model, std::size_t trials, std::uint64_t seed,
                             std::vector<double> &moves) {
  MonteCarloResult result;
  result.trials = trials;
  Generator g(seed);
  moves.clear();
  moves.reserve(trials);
  const std::span<const BudgetComponent> inputs = model.inputs();
  const double correlation = model.tolerances().correlation;
  for (std::size_t trial = 0; trial < trials; ++trial) {
    InputDeviations d;
    for (const BudgetComponent &input : inputs) {
      if (input.kind == InputKind::blocks)
        d.length = stack_draw(g, model.stack(), correlation);
      else if (input.tolerance != 0)
        SettingModel::move(d, input, input_draw(g, input));
    }
    const std::optional<double> angle = model.angle(d);
    if (angle)
      moves.push_back((*angle - model.estimate()) * kArcsecondsPerDegree);
  }
  result.unsettable = trials - moves.size();
  const std::size_t m = moves.size();
  if (m == 0)
    return result;
  std::sort(moves.begin(), moves.end());
  double sum = 0;
  for (const double y : moves)
    sum += y;
  result.mean = sum / static_cast<double>(m);
  double squares = 0;
  for (const double y : moves)
    squares += (y - result.mean) * (y - result.mean);
  result.standard = m > 1 ? std::sqrt(squares / static_cast<double>(m - 1)) : 0;
  result.minimum = moves.front();
  result.maximum = moves.back();
  // The interval from y_(r) to y_(r+q), counting from 1.
  const std::size_t q = std::max<std::size_t>(1, std::min(covered(m), m));
  const std::size_t r = (m - q) % 2 == 0 ? (m - q) / 2 : (m - q + 1) / 2;
  const std::size_t first = std::max<std::size_t>(r, 1) - 1;
  result.low = moves[first];
  result.high = moves[std::min(first + q, m - 1)];
  std::size_t shortest = 0;
  for (std::size_t i = 0; i + q < m; ++i)
    if (moves[i + q] - moves[i] < moves[shortest + q] - moves[shortest])
      shortest = i;
  result.shortest_low = moves[shortest];
  result.shortest_high = moves[std::min(shortest + q, m - 1)];
  result.coverage_factor =
      result.standard > 0 ? (result.high - result.low) / (2 * result.standard) : 0;
  return result;
}

} // namespace protractor
