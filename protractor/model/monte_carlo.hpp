// SPDX-License-Identifier: MIT
// The propagation of distributions by a Monte Carlo method (GUM
// Supplement 1, JCGM 101): each trial draws every input of a setting model
// from its distribution (the blocks of a stack with their correlation),
// evaluates the formulas as they are, and keeps the angle. The sorted
// angles give the coverage interval for 95 %, both the probabilistically
// symmetric one and the shortest, with no assumption of linearity or of a
// normal output: where one rectangular input dominates, the interval is
// near ±1.65 u rather than ±2 u. The generator is seeded, so that a run is
// the same each time and on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "uncertainty.hpp"

namespace protractor {

constexpr std::size_t kDefaultTrials = 1000000;
constexpr std::uint64_t kDefaultSeed = 0x5eed5eed5eed5eedULL;
constexpr double kCoverageProbability = 0.95;

struct MonteCarloResult {
  std::size_t trials = 0;     // M, drawn
  std::size_t unsettable = 0; // of them, those whose set-up cannot be made
  // Over the trials that can be set, the angle's move from the estimate in
  // arcseconds:
  double mean = 0;
  double standard = 0;                        // u(y), their standard deviation
  double low = 0, high = 0;                   // the probabilistically symmetric 95 % interval
  double shortest_low = 0, shortest_high = 0; // the shortest 95 % interval
  double coverage_factor = 0;                 // (high - low) / 2u(y); 0 where u(y) is 0
  double minimum = 0, maximum = 0;
};

// trials draws from a generator seeded with seed. moves: room for one
// double a trial, reused from call to call.
MonteCarloResult monte_carlo(const SettingModel &model, std::size_t trials, std::uint64_t seed,
                             std::vector<double> &moves);

} // namespace protractor
