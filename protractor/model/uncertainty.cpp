// SPDX-License-Identifier: MIT
#include "uncertainty.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

namespace protractor {
namespace {

constexpr double kArcsecondsPerDegree = 3600;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kMicrometresPerMillimetre = 1000;
constexpr double kCoverage = 2; // k = 2, about 95 %
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// How far the formulas' move at an end may stray from c·t and the budget
// still be linear: 10 %, or half the budget's last printed digit, 0.01",
// whichever is more (so that rounding never calls a budget not linear).
constexpr double kLinearity = 0.1;
constexpr double kNegligible = 0.005; // arcseconds

// Limit deviations te of a block's length at any point from its nominal
// length, ± µm, by nominal length in mm: the values of ISO 3650:1998 for
// the grades K, 0, 1 and 2 (K has grade 1's), and of DIN 861-1 for grade
// 00, which ISO 3650 no longer has. Each row runs from above the row
// before (the first from 0.5 mm) to its own length, that length included.
struct GradeRow {
  double up_to; // mm
  double g00, g0, g1, g2;
};
constexpr GradeRow kGradeTable[] = {
    {10, 0.06, 0.12, 0.20, 0.45},   {25, 0.07, 0.14, 0.30, 0.60},   {50, 0.10, 0.20, 0.40, 0.80},
    {75, 0.12, 0.25, 0.50, 1.00},   {100, 0.14, 0.30, 0.60, 1.20},  {150, 0.20, 0.40, 0.80, 1.60},
    {200, 0.25, 0.50, 1.00, 2.00},  {250, 0.30, 0.60, 1.20, 2.40},  {300, 0.35, 0.70, 1.40, 2.80},
    {400, 0.45, 0.90, 1.80, 3.60},  {500, 0.50, 1.10, 2.20, 4.40},  {600, 0.60, 1.30, 2.60, 5.00},
    {700, 0.70, 1.50, 3.00, 6.00},  {800, 0.80, 1.70, 3.40, 6.50},  {900, 0.90, 1.90, 3.80, 7.50},
    {1000, 1.00, 2.00, 4.20, 8.00},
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
  std::int64_t scale = 1;
  for (int i = 0; i < set.decimals; ++i)
    scale *= 10;
  return static_cast<double>(set.sizes[block]) / static_cast<double>(scale);
}

// |c|·x, where an x of 0 adds nothing even at an infinite slope (the end
// of a span).
double scaled(double coefficient, double x) { return x == 0 ? 0 : std::fabs(coefficient) * x; }

// c·x, likewise 0 for an x of 0; a slope that is not a number (an infinite
// one less another) is taken as infinite.
double times(double coefficient, double x) {
  if (x == 0)
    return 0;
  const double product = coefficient * x;
  return std::isnan(product) ? kInfinity : product;
}

double finite_or_infinite(double x) { return std::isnan(x) ? kInfinity : x; }

constexpr double kSqrt3 = 1.7320508075688772;

// A component of a length in the unit, with a rectangular ±t.
BudgetComponent rectangular(const char *name, InputKind kind, std::size_t index, Quantity quantity,
                            double tolerance, double coefficient) {
  BudgetComponent c{};
  c.name = name;
  c.tolerance = tolerance;
  c.standard = tolerance / std::sqrt(3.0);
  c.coefficient = coefficient;
  c.contribution = scaled(coefficient, c.standard);
  c.quantity = quantity;
  c.kind = kind;
  c.index = index;
  return c;
}

// The stack as one component: t the plain sum over its blocks (U for
// certified ones), u from theirs with the correlation r.
BudgetComponent stack_component(std::span<const StackBlock> blocks, double correlation,
                                double coefficient) {
  double squares = 0, sum = 0, standards = 0;
  Distribution distribution = Distribution::rectangular;
  for (const StackBlock &b : blocks) {
    // Rectangular blocks square t / 3, as the budget always has, so that
    // its figures stay the same to the last bit.
    squares += b.distribution == Distribution::rectangular ? b.tolerance * b.tolerance / 3
                                                           : b.standard * b.standard;
    sum += b.tolerance;
    standards += b.standard;
    distribution = b.distribution;
  }
  if (correlation != 0)
    squares = (1 - correlation) * squares + correlation * standards * standards;
  BudgetComponent c{};
  c.name = "Gauge blocks";
  c.tolerance = sum;
  c.standard = std::sqrt(squares);
  c.coefficient = coefficient;
  c.contribution = scaled(coefficient, c.standard);
  c.distribution = distribution;
  c.kind = InputKind::blocks;
  return c;
}

const char *form_error_name(FormError error) {
  switch (error) {
  case FormError::roll_difference: return "Roll difference";
  case FormError::parallelism: return "Parallelism";
  case FormError::flatness: return "Flatness";
  case FormError::plate_flatness: return "Plate flatness";
  default: return "Pin roundness";
  }
}

// The factors that temperature puts on the blocks' lengths and the tool's.
struct Expansion {
  double blocks = 1, tool = 1;
};

Expansion expansion(const Thermal &t, const InputDeviations &d) {
  return {expansion_factor(t.block_expansion + d.block_expansion,
                           t.block_temperature + d.block_temperature),
          expansion_factor(t.tool_expansion + d.tool_expansion,
                           t.tool_temperature + d.tool_temperature)};
}

// Whether the formulas' move at one end (x = ±t) agrees with c·x.
bool linear_end(const std::optional<double> &move, double expected) {
  if (!move || !std::isfinite(expected))
    return false;
  return std::fabs(*move - expected) <= std::max(kLinearity * std::fabs(expected), kNegligible);
}

// Which end of each input lowers the angle and which raises it: -1, +1,
// or 0 where that end cannot be set.
struct Ends {
  int lower = -1, raise = 1;
};

Ends ends_of(const BudgetComponent &c) {
  if (c.at_minus && c.at_plus)
    return *c.at_minus <= *c.at_plus ? Ends{-1, 1} : Ends{1, -1};
  if (c.at_minus) // the end beyond +t cannot be set: it lies past the other's direction
    return *c.at_minus <= 0 ? Ends{-1, 0} : Ends{0, -1};
  if (c.at_plus)
    return *c.at_plus <= 0 ? Ends{1, 0} : Ends{0, 1};
  return {0, 0};
}

// Every input at the end that moves the angle one way: the formulas'
// interval end. An input whose two ends move the angle alike (an expansion
// at 20 °C, the plate under the protractor's stack) still moves it with
// the others (α with T): both of its ends are tried, and the farther kept.
IntervalEnd joint_end(const SettingModel &model, std::span<const BudgetComponent> components,
                      bool raise) {
  constexpr std::size_t kMaxTried = 4; // inputs whose ends are both tried
  InputDeviations d;
  std::array<const BudgetComponent *, kMaxTried> tried{};
  std::size_t count = 0;
  for (const BudgetComponent &c : components) {
    if (c.tolerance == 0)
      continue;
    const Ends ends = ends_of(c);
    const int side = raise ? ends.raise : ends.lower;
    if (side == 0)
      return {false, 0};
    if (c.at_minus && c.at_plus && *c.at_minus == *c.at_plus && count < kMaxTried)
      tried[count++] = &c;
    SettingModel::move(d, c, side * c.tolerance);
  }
  IntervalEnd best{false, 0};
  for (std::size_t corner = 0; corner < (std::size_t{1} << count); ++corner) {
    for (std::size_t i = 0; i < count; ++i)
      SettingModel::move(d, *tried[i], ((corner >> i) & 1 ? 1 : -1) * tried[i]->tolerance);
    const std::optional<double> angle = model.angle(d);
    if (!angle)
      return {false, 0};
    const double move = (*angle - model.estimate()) * kArcsecondsPerDegree;
    if (!best.settable || (raise ? move > best.arcseconds : move < best.arcseconds))
      best = {true, move};
  }
  return best;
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

GradeReach grade_reach(double nominal_mm) {
  if (!(nominal_mm >= kShortestGradedBlock))
    return GradeReach::below_shortest;
  if (nominal_mm > kLongestGradedBlock)
    return GradeReach::beyond_longest;
  return GradeReach::within;
}

std::optional<double> grade_deviation(BlockGrade grade, double nominal_mm) {
  if (grade_reach(nominal_mm) != GradeReach::within)
    return std::nullopt;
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

SettingModel::SettingModel(const Tool &tool, double length, std::vector<StackBlock> stack,
                           Unit unit, const Tolerances &tolerances)
    : tool_(tool), unit_(unit), tolerances_(tolerances), stack_(std::move(stack)),
      length_(length) {
  for (const StackBlock &b : stack_)
    length_ += b.deviation;
  const ToolParameters parameters = tool.parameters();
  const std::optional<Thermal> &thermal = tolerances.thermal;

  // The estimate: the angle of the (certified) length, shifted where the
  // blocks and the tool expand apart.
  untempered_ = tool.angle_for(length_);
  estimate_ = untempered_;
  const std::optional<double> at_estimate = angle(InputDeviations{});
  settable_ = at_estimate.has_value();
  const bool shifted = thermal && !expand_alike(*thermal);
  if (shifted && at_estimate)
    estimate_ = *at_estimate;
  const Expansion k = thermal ? expansion(*thermal, {}) : Expansion{};
  const double ratio = k.blocks / k.tool;
  if (shifted && !at_estimate) // past the span's end: the formulas clamp there
    estimate_ = tool.angle_for(length_ * ratio);

  // The coefficients, by the angle's homogeneity in all lengths at the
  // tool's own values: θ(kb·H, kt·P, e) = θ(kb/kt·H, P, e/kt).
  const double at = length_ * ratio;
  const AngleDerivatives d = tool.derivatives(at);
  const double per_length = times(d.per_length * kArcsecondsPerDegree, ratio);
  if (stack_.empty())
    add(rectangular(tool.words().length, InputKind::length, 0, Quantity::length, 0, per_length));
  else
    add(stack_component(stack_, tolerances.correlation, per_length));
  for (std::size_t i = 0; i < parameters.count; ++i)
    add(rectangular(parameters.items[i].symbol, InputKind::parameter, i, Quantity::length,
                    tolerances.parameters[i], d.per_parameter[i] * kArcsecondsPerDegree));
  if (thermal) {
    // d ratio / d T and d ratio / d α, each through dθ/d(ratio) = H·dθ/dH.
    const double per_ratio = times(d.per_length * kArcsecondsPerDegree, length_);
    const double tool_ratio = -ratio / k.tool;
    const double t = thermal->temperature_tolerance, a = thermal->expansion_tolerance;
    add(rectangular("Block temperature", InputKind::block_temperature, 0, Quantity::temperature, t,
                    times(per_ratio, thermal->block_expansion / k.tool)));
    add(rectangular("Tool temperature", InputKind::tool_temperature, 0, Quantity::temperature, t,
                    times(per_ratio, tool_ratio * thermal->tool_expansion)));
    add(rectangular(
        "Block expansion", InputKind::block_expansion, 0, Quantity::expansion, a,
        times(per_ratio, (thermal->block_temperature - kReferenceTemperature) / k.tool)));
    add(rectangular("Tool expansion", InputKind::tool_expansion, 0, Quantity::expansion, a,
                    times(per_ratio,
                          tool_ratio * (thermal->tool_temperature - kReferenceTemperature))));
  }
  const FormErrors per_error = tool.per_form_error(at);
  for (std::size_t e = 0; e < kFormErrors; ++e) {
    const auto error = static_cast<FormError>(e);
    if (!tolerances.form[e] || !tool.has_form_error(error, length_))
      continue;
    const double c = per_error[e] * kArcsecondsPerDegree / k.tool;
    if (error == FormError::pin_roundness) {
      // Both pins, each ±t: their sum is triangular over ±2t.
      BudgetComponent pins = rectangular(form_error_name(error), InputKind::form_error, e,
                                         Quantity::length, 2 * *tolerances.form[e], c);
      pins.standard = 2 * *tolerances.form[e] / std::sqrt(6.0);
      pins.contribution = scaled(c, pins.standard);
      pins.distribution = Distribution::triangular;
      add(pins);
    } else {
      add(rectangular(form_error_name(error), InputKind::form_error, e, Quantity::length,
                      *tolerances.form[e], c));
    }
  }
  for (std::size_t i = 0; i < count_; ++i)
    inputs_[i].coefficient = finite_or_infinite(inputs_[i].coefficient);
}

std::optional<double> SettingModel::angle(const InputDeviations &d) const {
  const ToolParameters parameters = tool_.parameters();
  std::array<double, kMaxToolParameters> values{};
  for (std::size_t i = 0; i < parameters.count; ++i)
    values[i] = parameters.items[i].value + d.parameters[i];
  double length = length_ + d.length;
  FormErrors errors = d.form;
  if (tolerances_.thermal) {
    const Expansion k = expansion(*tolerances_.thermal, d);
    length *= k.blocks / k.tool;
    for (double &e : errors)
      e /= k.tool;
  }
  return tool_.angle_set(length, {values.data(), parameters.count}, errors);
}

void SettingModel::move(InputDeviations &d, const BudgetComponent &input, double x) {
  switch (input.kind) {
  case InputKind::blocks:
  case InputKind::length: d.length = x; break;
  case InputKind::parameter: d.parameters[input.index] = x; break;
  case InputKind::block_temperature: d.block_temperature = x; break;
  case InputKind::tool_temperature: d.tool_temperature = x; break;
  case InputKind::block_expansion: d.block_expansion = x; break;
  case InputKind::tool_expansion: d.tool_expansion = x; break;
  case InputKind::form_error: d.form[input.index] = x; break;
  }
}

std::vector<StackBlock> stack_blocks(const GaugeStack &stack, const GaugeBlocks *blocks, Unit unit,
                                     const Tolerances &tolerances) {
  std::vector<StackBlock> made;
  if (blocks == nullptr || stack.missing != NoStack::none)
    return made;
  const bool certified =
      tolerances.blocks == Tolerances::Blocks::certificate && tolerances.certificate != nullptr;
  // The certificate's blocks in the order of block_lengths: a wear block,
  // the set's blocks, the other wear block.
  std::vector<CertifiedBlock> order;
  if (certified) {
    const BlockCertificate &c = *tolerances.certificate;
    if (stack.wear)
      order.push_back(c.wear[0]);
    for (const std::size_t block : stack.blocks)
      order.push_back(block < c.set.size() ? c.set[block] : CertifiedBlock{});
    if (stack.wear)
      order.push_back(c.wear[1]);
  }
  for (std::size_t i = 0; i < stack.block_lengths.size(); ++i) {
    StackBlock b;
    b.nominal = stack.block_lengths[i];
    if (certified && i < order.size()) {
      b.deviation = order[i].deviation;
      b.standard = order[i].standard;
      b.tolerance = kCoverage * b.standard;
      b.distribution = Distribution::normal;
    } else {
      b.tolerance = block_tolerance(tolerances, b.nominal, unit);
      b.standard = b.tolerance / kSqrt3;
    }
    made.push_back(b);
  }
  return made;
}

SettingModel setting_for(const Tool &tool, double length, const GaugeBlocks *blocks,
                         const GaugeStack &stack, Unit unit, const Tolerances &tolerances) {
  std::vector<StackBlock> made = stack_blocks(stack, blocks, unit, tolerances);
  const double at = made.empty() ? length : stack.length;
  return SettingModel(tool, at, std::move(made), unit, tolerances);
}

Budget make_budget(const SettingModel &model) {
  Budget budget;
  budget.length = model.length();
  double squares = 0, worst = 0;
  bool stated = false, linear = model.settable();
  for (const BudgetComponent &input : model.inputs()) {
    BudgetComponent c = input;
    if (c.tolerance == 0) {
      c.at_minus = c.at_plus = 0.0;
    } else {
      const auto move = [&](double x) -> std::optional<double> {
        InputDeviations d;
        SettingModel::move(d, c, x);
        const std::optional<double> angle = model.angle(d);
        if (!angle)
          return std::nullopt;
        return (*angle - model.estimate()) * kArcsecondsPerDegree;
      };
      c.at_minus = move(-c.tolerance);
      c.at_plus = move(c.tolerance);
      const double expected = times(c.coefficient, c.tolerance);
      c.linear = linear_end(c.at_minus, -expected) && linear_end(c.at_plus, expected);
      stated = true;
    }
    linear = linear && c.linear;
    squares += c.contribution * c.contribution;
    worst += scaled(c.coefficient, c.tolerance);
    budget.items[budget.count++] = c;
  }
  const std::span<const BudgetComponent> components = budget.components();
  budget.sensitivity = std::fabs(components[0].coefficient) * resolution_step(model.unit());
  budget.combined = std::sqrt(squares);
  budget.expanded = kCoverage * budget.combined;
  budget.worst = worst;
  // Where the angle does not follow the length at all (a tool of no size,
  // as the dialogue may be given), no figure bounds it: infinite, not nan.
  for (double *figure : {&budget.sensitivity, &budget.combined, &budget.expanded, &budget.worst})
    *figure = finite_or_infinite(*figure);

  const Tolerances &t = model.tolerances();
  budget.stated = stated || (t.blocks != Tolerances::Blocks::none && !model.stack().empty());
  budget.correlation = model.stack().empty() ? 0 : t.correlation;
  budget.angle = model.estimate();
  if (t.thermal)
    budget.thermal = ThermalShift{
        model.settable(), (model.estimate() - model.at_reference_temperature()) *
                              kArcsecondsPerDegree};
  budget.linear = linear;
  budget.limits = {joint_end(model, components, false), joint_end(model, components, true)};
  return budget;
}

Budget make_budget(const Tool &tool, double length, std::span<const double> stack_blocks, Unit unit,
                   const Tolerances &tolerances) {
  std::vector<StackBlock> blocks;
  for (const double nominal : stack_blocks) {
    StackBlock b;
    b.nominal = nominal;
    b.tolerance = block_tolerance(tolerances, nominal, unit);
    b.standard = b.tolerance / kSqrt3;
    blocks.push_back(b);
  }
  return make_budget(SettingModel(tool, length, std::move(blocks), unit, tolerances));
}

Budget budget_for_setting(const Tool &tool, double length, const GaugeBlocks *blocks,
                          const GaugeStack &stack, Unit unit, const Tolerances &tolerances,
                          std::vector<double> &lengths) {
  lengths.clear();
  if (blocks != nullptr)
    stack_block_lengths(stack, lengths);
  return make_budget(setting_for(tool, length, blocks, stack, unit, tolerances));
}

void stack_block_lengths(const GaugeStack &stack, std::vector<double> &lengths) {
  lengths.clear();
  if (stack.missing == NoStack::none)
    lengths.assign(stack.block_lengths.begin(), stack.block_lengths.end());
}

std::optional<std::size_t> block_beyond_grades(const GaugeBlocks &blocks) {
  const GaugeSet &set = blocks.set();
  for (std::size_t i = 0; i < set.sizes.size(); ++i)
    if (grade_reach(millimetres(nominal_length(set, i), set.unit)) != GradeReach::within)
      return i;
  return std::nullopt;
}

bool wear_beyond_grades(const GaugeBlocks &blocks) {
  return blocks.has_wear() &&
         grade_reach(millimetres(blocks.wear_length(), blocks.set().unit)) != GradeReach::within;
}

} // namespace protractor
