// SPDX-License-Identifier: MIT
// How well an angle is set: its sensitivity to the length across the tool,
// and an uncertainty budget in the manner of the GUM from the gauge blocks'
// tolerances and the tool's own. Each tolerance is a ± half-width of a
// rectangular distribution, so its standard uncertainty is t / √3; the
// stack's is the root sum of squares over its blocks. Contributions are
// |c|·u with c the partial derivative of the angle at the point evaluated;
// u_c is their root sum of squares, U = 2·u_c, and the worst case is
// W = Σ |c|·t. Angles in the budget are in arcseconds, lengths in the run's
// unit. What is not in it: temperature, wringing films, the surface plate.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "gauge_set.hpp"
#include "tool.hpp"
#include "units.hpp"

namespace protractor {

// The coverage factor k of the expanded uncertainty U = k·u_c: about 95 %.
constexpr double kCoverageFactor = 2;

enum class BlockGrade { k, g00, g0, g1, g2 };

// "K", "00", "0", "1" or "2"; lower-case "k" too.
bool read_grade(std::string_view text, BlockGrade &grade);

// The grade table's longest nominal length, in mm.
constexpr double kLongestGradedBlock = 500;

// A block's limit deviation te in µm (±) for its nominal length in mm;
// nothing beyond kLongestGradedBlock.
std::optional<double> grade_deviation(BlockGrade grade, double nominal_mm);

struct Tolerances {
  enum class Blocks { none, grade, each } blocks = Blocks::none;
  BlockGrade grade = BlockGrade::g0;
  double each = 0; // one ± for every block, in the run's unit
  // A ± for each of the tool's parameters, in the order of parameters().
  std::array<double, kMaxToolParameters> parameters{};
};

// A block's ± in the run's unit, from its nominal length in that unit; 0
// without block tolerances.
double block_tolerance(const Tolerances &tolerances, double nominal, Unit unit);

// The length resolution a sensitivity is given for: 0.0001 in or 0.001 mm.
double resolution_step(Unit unit);

struct BudgetComponent {
  const char *name;    // "Gauge blocks", a parameter's symbol, or the tool's length
  double tolerance;    // t, in the unit (for the stack the plain sum over its blocks)
  double standard;     // u, in the unit (for the stack the root sum of squares)
  double coefficient;  // c, in arcseconds per unit
  double contribution; // |c|·u, in arcseconds
};

struct Budget {
  double length;      // where it is evaluated, in the unit
  double sensitivity; // arcseconds per resolution step, |c| of the length
  std::array<BudgetComponent, 1 + kMaxToolParameters> items{};
  std::size_t count = 0;
  double combined = 0; // u_c
  double expanded = 0; // U, k = 2
  double worst = 0;    // W

  std::span<const BudgetComponent> components() const { return {items.data(), count}; }
};

// The budget at a length across the tool. stack_blocks holds the nominal
// length of each block of the stack set there; empty where none is, when
// the length itself is taken as having no tolerance.
Budget make_budget(const Tool &tool, double length, std::span<const double> stack_blocks, Unit unit,
                   const Tolerances &tolerances);

// The budget of a length to be set: at the length of its stack where
// blocks are given and a stack makes it, else at the length itself.
// lengths: room for the stack's block lengths, reused from call to call.
Budget budget_for_setting(const Tool &tool, double length, const GaugeBlocks *blocks,
                          const GaugeStack &stack, Unit unit, const Tolerances &tolerances,
                          std::vector<double> &lengths);

// The one place where a stack's blocks become lengths: each block's
// nominal length in the set's unit, wear blocks included, in the stack's
// order, into lengths (cleared first, so that one vector serves every
// answer). Nothing for a missing stack.
void stack_block_lengths(const GaugeStack &stack, std::vector<double> &lengths);

// The first block of the set that the grade table does not reach, if any;
// the set's count of blocks stands for a wear block beyond it.
std::optional<std::size_t> block_beyond_grades(const GaugeBlocks &blocks);

// Whether the wear blocks, where there are any, lie beyond the grade table.
bool wear_beyond_grades(const GaugeBlocks &blocks);

} // namespace protractor
