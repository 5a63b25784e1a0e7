// SPDX-License-Identifier: MIT
#include "uncertainty.hpp"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace protractor {
namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kMicrometresPerMillimetre = 1000;

// Limit deviations te of a block's length from its nominal length, ± µm,
// by nominal length in mm: the values ISO 3650 publishes for the grades
// K, 0, 1 and 2 (K has grade 1's), and DIN 861 for grade 00. Each row runs
// from above the row before to its own length, that length included.
struct GradeRow {
  double up_to; // mm
  double g00, g0, g1, g2;
};
constexpr GradeRow kGradeTable[] = {
    {10, 0.06, 0.12, 0.20, 0.45},  {25, 0.07, 0.14, 0.30, 0.60},  {50, 0.10, 0.20, 0.40, 0.80},
    {75, 0.12, 0.25, 0.50, 1.00},  {100, 0.14, 0.30, 0.60, 1.20}, {150, 0.20, 0.40, 0.80, 1.60},
    {200, 0.25, 0.50, 1.00, 2.00}, {250, 0.30, 0.60, 1.20, 2.40}, {300, 0.35, 0.70, 1.40, 2.80},
    {400, 0.45, 0.90, 1.80, 3.60}, {500, 0.50, 1.10, 2.20, 4.40},
};
static_assert(kGradeTable[std::size(kGradeTable) - 1].up_to == kLongestGradedBlock);

double in_grade(const GradeRow &row, BlockGrade grade) {
  switch (grade) {
  case BlockGrade::g00: return row.g00;
  case BlockGrade::g0: return row.g0;
  case BlockGrade::g2: return row.g2;
  default: return row.g1; // K and 1
  }
}

double millimetres(double length, Unit unit) {
  return unit == Unit::inch ? length * kMillimetresPerInch : length;
}

double from_micrometres(double micrometres, Unit unit) {
  const double mm = micrometres / kMicrometresPerMillimetre;
  return unit == Unit::inch ? mm / kMillimetresPerInch : mm;
}

// A block's nominal length in the set's unit, from its exact count of
// 10^-decimals, divided once.
double nominal_length(const GaugeSet &set, std::size_t block) {
  return static_cast<double>(set.sizes[block]) / static_cast<double>(power_of_ten(set.decimals));
}

// |c|·x, where an x of 0 adds nothing even at an infinite slope (the end
// of a span).
double scaled(double coefficient, double x) { return x == 0 ? 0 : std::fabs(coefficient) * x; }

struct Sums {
  double squares = 0, worst = 0;
};

void add(Budget &budget, Sums &sums, const BudgetComponent &component) {
  budget.items[budget.count++] = component;
  sums.squares += component.contribution * component.contribution;
  sums.worst += scaled(component.coefficient, component.tolerance);
}

// The stack as one component: u the root sum of squares, t the plain sum.
BudgetComponent stack_component(std::span<const double> blocks, Unit unit,
                                const Tolerances &tolerances, double coefficient) {
  double squares = 0, sum = 0;
  for (const double nominal : blocks) {
    const double t = block_tolerance(tolerances, nominal, unit);
    squares += t * t / 3;
    sum += t;
  }
  const double u = std::sqrt(squares);
  return {"Gauge blocks", sum, u, coefficient, scaled(coefficient, u)};
}

} // namespace

bool read_grade(std::string_view text, BlockGrade &grade) {
  struct Name {
    std::string_view text;
    BlockGrade grade;
  };
  constexpr Name kNames[] = {{"K", BlockGrade::k},  {"k", BlockGrade::k},  {"00", BlockGrade::g00},
                             {"0", BlockGrade::g0}, {"1", BlockGrade::g1}, {"2", BlockGrade::g2}};
  for (const Name &name : kNames)
    if (name.text == text) {
      grade = name.grade;
      return true;
    }
  return false;
}

std::optional<double> grade_deviation(BlockGrade grade, double nominal_mm) {
  for (const GradeRow &row : kGradeTable)
    if (nominal_mm <= row.up_to)
      return in_grade(row, grade);
  return std::nullopt;
}

double block_tolerance(const Tolerances &tolerances, double nominal, Unit unit) {
  switch (tolerances.blocks) {
  case Tolerances::Blocks::each: return tolerances.each;
  case Tolerances::Blocks::grade:
    return from_micrometres(
        grade_deviation(tolerances.grade, millimetres(nominal, unit)).value_or(0), unit);
  default: return 0;
  }
}

double resolution_step(Unit unit) { return unit == Unit::inch ? 1e-4 : 1e-3; }

Budget make_budget(const Tool &tool, double length, std::span<const double> stack_blocks, Unit unit,
                   const Tolerances &tolerances) {
  const AngleDerivatives d = tool.derivatives(length);
  Budget budget;
  budget.length = length;
  const double per_length = d.per_length * kArcsecondsPerDegree;
  budget.sensitivity = std::fabs(per_length) * resolution_step(unit);
  Sums sums;
  if (stack_blocks.empty())
    add(budget, sums, {tool.words().length, 0, 0, per_length, 0});
  else
    add(budget, sums, stack_component(stack_blocks, unit, tolerances, per_length));
  const ToolParameters parameters = tool.parameters();
  for (std::size_t i = 0; i < parameters.count; ++i) {
    const double c = d.per_parameter[i] * kArcsecondsPerDegree;
    const double t = tolerances.parameters[i];
    const double u = t / std::sqrt(3.0);
    add(budget, sums, {parameters.items[i].symbol, t, u, c, scaled(c, u)});
  }
  budget.combined = std::sqrt(sums.squares);
  budget.expanded = kCoverageFactor * budget.combined;
  budget.worst = sums.worst;
  // Where the angle does not follow the length at all (a tool of no size,
  // as the dialogue may be given), no figure bounds it: infinite, not nan.
  for (double *figure : {&budget.sensitivity, &budget.combined, &budget.expanded, &budget.worst})
    if (std::isnan(*figure))
      *figure = std::numeric_limits<double>::infinity();
  return budget;
}

Budget budget_for_setting(const Tool &tool, double length, const GaugeBlocks *blocks,
                          const GaugeStack &stack, Unit unit, const Tolerances &tolerances,
                          std::vector<double> &lengths) {
  lengths.clear();
  if (blocks != nullptr)
    stack_block_lengths(stack, lengths);
  return make_budget(tool, lengths.empty() ? length : stack.length, lengths, unit, tolerances);
}

void stack_block_lengths(const GaugeStack &stack, std::vector<double> &lengths) {
  lengths.clear();
  if (stack.missing == NoStack::none)
    lengths.assign(stack.block_lengths.begin(), stack.block_lengths.end());
}

std::optional<std::size_t> block_beyond_grades(const GaugeBlocks &blocks) {
  const GaugeSet &set = blocks.set();
  for (std::size_t i = 0; i < set.sizes.size(); ++i)
    if (!grade_deviation(BlockGrade::g0, millimetres(nominal_length(set, i), set.unit)))
      return i;
  return std::nullopt;
}

bool wear_beyond_grades(const GaugeBlocks &blocks) {
  return blocks.has_wear() &&
         !grade_deviation(BlockGrade::g0, millimetres(blocks.wear_length(), blocks.set().unit));
}

} // namespace protractor
