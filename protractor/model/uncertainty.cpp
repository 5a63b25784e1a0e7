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

constexpr double kMillimetresPerInch = 25.4;
constexpr double kMicrometresPerMillimetre = 1000;
constexpr double kMicroinchesPerInch = 1e6;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kSqrt6 = 2.4494897427831781;

// How far the formulas' move at an end may stray from c·t and the budget
// still be linear: 10 %, or half the budget's last printed digit, 0.01",
// whichever is more (so that rounding never calls a budget not linear).
constexpr double kLinearity = 0.1;
constexpr double kNegligible = 0.005; // arcseconds

// No value: a grade's table ends before this row.
constexpr double kNoGrade = -1;

// Limit deviations te of a block's length at any point from its nominal
// length, ± µm, by nominal length in mm: the values of ISO 3650:1998 for
// the grades K, 0, 1 and 2 (K has grade 1's), and of DIN 861-1 for grade
// 00, which ISO 3650 no longer has and which ends at 500 mm. Each row runs
// from above the row before (the first from 0.5 mm) to its own length,
// that length included.
struct GradeRow {
  double up_to; // mm
  double g00, g0, g1, g2;
};
constexpr GradeRow kGradeTable[] = {
    {10, 0.06, 0.12, 0.20, 0.45},      {25, 0.07, 0.14, 0.30, 0.60},
    {50, 0.10, 0.20, 0.40, 0.80},      {75, 0.12, 0.25, 0.50, 1.00},
    {100, 0.14, 0.30, 0.60, 1.20},     {150, 0.20, 0.40, 0.80, 1.60},
    {200, 0.25, 0.50, 1.00, 2.00},     {250, 0.30, 0.60, 1.20, 2.40},
    {300, 0.35, 0.70, 1.40, 2.80},     {400, 0.45, 0.90, 1.80, 3.60},
    {500, 0.50, 1.10, 2.20, 4.40},     {600, kNoGrade, 1.30, 2.60, 5.00},
    {700, kNoGrade, 1.50, 3.00, 6.00}, {800, kNoGrade, 1.70, 3.40, 6.50},
    {900, kNoGrade, 1.90, 3.80, 7.50}, {1000, kNoGrade, 2.00, 4.20, 8.00},
};
static_assert(kGradeTable[std::size(kGradeTable) - 1].up_to == kLongestGradedBlock);

// Limit deviations te of an inch block's length, ± µin, by nominal length
// in inches, after ASME B89.1.9-2002 (Gage Blocks): its grades 0, AS-1 and
// AS-2 are ISO 3650's grades 0, 1 and 2, over its inch bands (0.4 in for
// 10 mm, 1 in for 25 mm, and so on to 40 in for 1000 mm) in whole
// microinches, rounded up; its grade 00, added to keep the earlier US
// grade 1, holds that grade's values and ends at 20 in. Each row runs from
// above the row before (the first from 0.010 in) to its own length.
struct AsmeRow {
  double up_to; // in
  double g00, g0, as1, as2;
};
constexpr AsmeRow kAsmeTable[] = {
    {0.4, 2, 5, 8, 18},
    {1, 2, 6, 12, 24},
    {2, 4, 8, 16, 32},
    {3, 5, 10, 20, 40},
    {4, 6, 12, 24, 48},
    {6, 8, 16, 32, 63},
    {8, 10, 20, 40, 79},
    {10, 12, 24, 48, 95},
    {12, 14, 28, 56, 111},
    {16, 18, 36, 71, 142},
    {20, 20, 44, 87, 174},
    {24, kNoGrade, 52, 103, 197},
    {28, kNoGrade, 60, 119, 237},
    {32, kNoGrade, 67, 134, 256},
    {36, kNoGrade, 75, 150, 296},
    {40, kNoGrade, 79, 166, 315},
};
static_assert(kAsmeTable[std::size(kAsmeTable) - 1].up_to == kLongestAsmeBlock);

double in_grade(const GradeRow &row, BlockGrade grade) {
  switch (grade) {
  case BlockGrade::g00: return row.g00;
  case BlockGrade::g0: return row.g0;
  case BlockGrade::g2: return row.g2;
  default: return row.g1; // K and 1
  }
}

double in_grade(const AsmeRow &row, AsmeGrade grade) {
  switch (grade) {
  case AsmeGrade::g00: return row.g00;
  case AsmeGrade::g0: return row.g0;
  case AsmeGrade::as1: return row.as1;
  default: return row.as2;
  }
}

double millimetres(double length, Unit unit) {
  return unit == Unit::inch ? length * kMillimetresPerInch : length;
}

double inches(double length, Unit unit) {
  return unit == Unit::inch ? length : length / kMillimetresPerInch;
}

double from_micrometres(double micrometres, Unit unit) {
  const double mm = micrometres / kMicrometresPerMillimetre;
  return unit == Unit::inch ? mm / kMillimetresPerInch : mm;
}

double from_microinches(double microinches, Unit unit) {
  const double in = microinches / kMicroinchesPerInch;
  return unit == Unit::inch ? in : in * kMillimetresPerInch;
}

// A block's nominal length in the set's unit, from its exact count of
// 10^-decimals, divided once.
double nominal_length(const GaugeSet &set, std::size_t block) {
  return static_cast<double>(set.sizes[block]) / static_cast<double>(power_of_ten(set.decimals));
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

// A component with a rectangular ±t, made in c.
void rectangular(BudgetComponent &c, const char *name, InputKind kind, std::size_t index,
                 Quantity quantity, double tolerance, double coefficient) {
  c = {};
  c.name = name;
  c.tolerance = tolerance;
  c.standard = tolerance / std::sqrt(3.0);
  c.coefficient = coefficient;
  c.contribution = scaled(coefficient, c.standard);
  c.quantity = quantity;
  c.kind = kind;
  c.index = index;
}

// The stack as one component: t the plain sum over its blocks (U for
// certified ones), u from theirs with the correlation r.
void stack_component(BudgetComponent &c, std::span<const StackBlock> blocks, double correlation,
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
  // Σ u_j² + 2r Σ_{i<j} u_i u_j = (1 - r) Σ u_j² + r (Σ u_j)².
  if (correlation != 0)
    squares = (1 - correlation) * squares + correlation * standards * standards;
  c = {};
  c.name = "Gauge blocks";
  c.tolerance = sum;
  c.standard = std::sqrt(squares);
  c.coefficient = coefficient;
  c.contribution = scaled(coefficient, c.standard);
  c.distribution = distribution;
  c.kind = InputKind::blocks;
}

const char *form_error_name(FormError error) {
  switch (error) {
  case FormError::roll_difference: return "Roll diameters";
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
  if (c.at_minus) // +t cannot be set: -t moves the angle one way, and the other has no end
    return *c.at_minus <= 0 ? Ends{-1, 0} : Ends{0, -1};
  if (c.at_plus)
    return *c.at_plus <= 0 ? Ends{1, 0} : Ends{0, 1};
  return {0, 0};
}

// Every input at the end that moves the angle one way: the formulas'
// interval end. An input whose two ends move the angle alike (an expansion
// at 20 °C, the plate under the protractor's stack) may still move it with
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

// The certified values of a stack's blocks in the order of block_lengths:
// a wear block, the set's blocks, the other wear block; nothing where the
// tolerances have no certificate.
const CertifiedBlock *certified_block(const GaugeStack &stack, const Tolerances &t, std::size_t i) {
  if (t.blocks != Tolerances::Blocks::certificate || t.certificate == nullptr)
    return nullptr;
  const BlockCertificate &c = *t.certificate;
  const std::size_t count = stack.block_lengths.size();
  if (stack.wear && (i == 0 || i + 1 == count))
    return &c.wear[i == 0 ? 0 : 1];
  const std::size_t at = i - (stack.wear ? 1 : 0);
  return at < stack.blocks.size() && stack.blocks[at] < c.set.size() ? &c.set[stack.blocks[at]]
                                                                     : nullptr;
}

// Whether a nominal length in mm lies outside a grade's table, and which
// end it passes.
template <typename Grade> GradeReach reach_of(Grade grade, double nominal, double shortest) {
  if (!(nominal >= shortest))
    return GradeReach::below_shortest;
  if (nominal > longest_graded(grade))
    return GradeReach::beyond_longest;
  return GradeReach::within;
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

bool read_asme_grade(std::string_view text, AsmeGrade &grade) {
  struct Name {
    std::string_view text;
    AsmeGrade grade;
  };
  constexpr Name kNames[] = {{"00", AsmeGrade::g00},   {"0", AsmeGrade::g0},
                             {"AS-1", AsmeGrade::as1}, {"as-1", AsmeGrade::as1},
                             {"AS-2", AsmeGrade::as2}, {"as-2", AsmeGrade::as2}};
  for (const Name &name : kNames)
    if (name.text == text) {
      grade = name.grade;
      return true;
    }
  return false;
}

double longest_graded(BlockGrade grade) {
  return grade == BlockGrade::g00 ? 500 : kLongestGradedBlock;
}

double longest_graded(AsmeGrade grade) { return grade == AsmeGrade::g00 ? 20 : kLongestAsmeBlock; }

GradeReach grade_reach(BlockGrade grade, double nominal_mm) {
  return reach_of(grade, nominal_mm, kShortestGradedBlock);
}

GradeReach grade_reach(AsmeGrade grade, double nominal_inches) {
  return reach_of(grade, nominal_inches, kShortestAsmeBlock);
}

std::optional<double> grade_deviation(BlockGrade grade, double nominal_mm) {
  if (grade_reach(grade, nominal_mm) != GradeReach::within)
    return std::nullopt;
  for (const GradeRow &row : kGradeTable)
    if (nominal_mm <= row.up_to)
      return in_grade(row, grade);
  return std::nullopt;
}

std::optional<double> asme_deviation(AsmeGrade grade, double nominal_inches) {
  if (grade_reach(grade, nominal_inches) != GradeReach::within)
    return std::nullopt;
  for (const AsmeRow &row : kAsmeTable)
    if (nominal_inches <= row.up_to)
      return in_grade(row, grade);
  return std::nullopt;
}

double block_tolerance(const Tolerances &tolerances, double nominal, Unit unit) {
  switch (tolerances.blocks) {
  case Tolerances::Blocks::each: return tolerances.each;
  case Tolerances::Blocks::grade:
    return from_micrometres(
        grade_deviation(tolerances.grade, millimetres(nominal, unit)).value_or(0), unit);
  case Tolerances::Blocks::asme_grade:
    return from_microinches(
        asme_deviation(tolerances.asme_grade, inches(nominal, unit)).value_or(0), unit);
  default: return 0;
  }
}

double resolution_step(Unit unit) { return unit == Unit::inch ? 1e-4 : 1e-3; }

SettingModel::SettingModel(const Tool &tool, double length, std::span<const StackBlock> stack,
                           Unit unit, const Tolerances &tolerances)
    : tool_(tool), unit_(unit), tolerances_(tolerances), stack_(stack), length_(length) {
  for (const StackBlock &b : stack_)
    length_ += b.deviation;
  const ToolParameters parameters = tool.parameters();
  parameter_count_ = parameters.count;
  for (std::size_t i = 0; i < parameters.count; ++i)
    values_[i] = parameters.items[i].value;
  const std::optional<Thermal> &thermal = tolerances.thermal;

  // The estimate: the angle of the (certified) length, shifted where the
  // blocks and the tool expand apart.
  untempered_ = tool.angle_for(length_);
  estimate_ = untempered_;
  const bool shifted = thermal && !expand_alike(*thermal);
  const Expansion k = thermal ? expansion(*thermal, {}) : Expansion{};
  const double ratio = k.blocks / k.tool;
  if (shifted) {
    const std::optional<double> at_estimate = angle(InputDeviations{});
    settable_ = at_estimate.has_value();
    // Past the span's end the formulas clamp, as everywhere else.
    estimate_ = at_estimate ? *at_estimate : tool.angle_for(length_ * ratio);
  }

  // The coefficients, by the angle's homogeneity in all lengths at the
  // tool's own values: θ(kb·H, kt·P, e) = θ(kb/kt·H, P, e/kt).
  const double at = length_ * ratio;
  const AngleDerivatives d = tool.derivatives(at);
  const double per_length = times(d.per_length * kArcsecondsPerDegree, ratio);
  if (stack_.empty())
    rectangular(next(), tool.words().length, InputKind::length, 0, Quantity::length, 0, per_length);
  else
    stack_component(next(), stack_, tolerances.correlation, per_length);
  for (std::size_t i = 0; i < parameters.count; ++i)
    rectangular(next(), parameters.items[i].symbol, InputKind::parameter, i, Quantity::length,
                tolerances.parameters[i], d.per_parameter[i] * kArcsecondsPerDegree);
  const bool any_form = std::any_of(tolerances.form.begin(), tolerances.form.end(),
                                    [](const std::optional<double> &f) { return f.has_value(); });
  const FormErrors per_error = any_form ? tool.per_form_error(at) : FormErrors{};
  for (std::size_t e = 0; e < kFormErrors; ++e) {
    const auto error = static_cast<FormError>(e);
    if (!tolerances.form[e])
      continue;
    const double t = *tolerances.form[e];
    const double c = per_error[e] * kArcsecondsPerDegree / k.tool;
    BudgetComponent &made = next();
    if (error == FormError::pin_roundness) {
      // Both pins, each ±t: their sum is triangular over ±2t.
      rectangular(made, form_error_name(error), InputKind::form_error, e, Quantity::length, 2 * t,
                  c);
      made.standard = 2 * t / kSqrt6;
      made.contribution = scaled(c, made.standard);
      made.distribution = Distribution::triangular;
    } else {
      rectangular(made, form_error_name(error), InputKind::form_error, e, Quantity::length, t, c);
    }
  }
  if (thermal) {
    // d ratio / d T and d ratio / d α, each through dθ/d(ratio) = H·dθ/dH.
    const double per_ratio = times(d.per_length * kArcsecondsPerDegree, length_);
    const double tool_ratio = -ratio / k.tool;
    const double t = thermal->temperature_tolerance, a = thermal->expansion_tolerance;
    rectangular(next(), "Block temperature", InputKind::block_temperature, 0, Quantity::temperature,
                t, times(per_ratio, thermal->block_expansion / k.tool));
    rectangular(next(), "Tool temperature", InputKind::tool_temperature, 0, Quantity::temperature,
                t, times(per_ratio, tool_ratio * thermal->tool_expansion));
    rectangular(next(), "Block expansion", InputKind::block_expansion, 0, Quantity::expansion, a,
                times(per_ratio, (thermal->block_temperature - kReferenceTemperature) / k.tool));
    rectangular(next(), "Tool expansion", InputKind::tool_expansion, 0, Quantity::expansion, a,
                times(per_ratio, tool_ratio * (thermal->tool_temperature - kReferenceTemperature)));
  }
  for (std::size_t i = 0; i < count_; ++i) {
    inputs_[i].coefficient = finite_or_infinite(inputs_[i].coefficient);
    inputs_[i].contribution = finite_or_infinite(inputs_[i].contribution);
  }
}

std::optional<double> SettingModel::angle(const InputDeviations &d) const {
  std::array<double, kMaxToolParameters> values{};
  for (std::size_t i = 0; i < parameter_count_; ++i)
    values[i] = values_[i] + d.parameters[i];
  double length = length_ + d.length;
  FormErrors errors = d.form;
  if (tolerances_.thermal) {
    const Expansion k = expansion(*tolerances_.thermal, d);
    length *= k.blocks / k.tool;
    for (double &e : errors)
      e /= k.tool;
  }
  return tool_.angle_set(length, {values.data(), parameter_count_}, errors);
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

void stack_blocks(const GaugeStack &stack, const GaugeBlocks *gauge_blocks, Unit unit,
                  const Tolerances &tolerances, std::vector<StackBlock> &blocks) {
  blocks.clear();
  if (gauge_blocks == nullptr || stack.missing != NoStack::none)
    return;
  for (std::size_t i = 0; i < stack.block_lengths.size(); ++i) {
    StackBlock b;
    b.nominal = stack.block_lengths[i];
    if (const CertifiedBlock *c = certified_block(stack, tolerances, i)) {
      b.deviation = c->deviation;
      b.standard = c->standard;
      b.tolerance = kCoverageFactor * b.standard;
      b.distribution = Distribution::normal;
    } else {
      b.tolerance = block_tolerance(tolerances, b.nominal, unit);
      b.standard = b.tolerance / kSqrt3;
    }
    blocks.push_back(b);
  }
}

Budget make_budget(const SettingModel &model) {
  Budget budget;
  make_budget(model, budget);
  return budget;
}

void make_budget(const SettingModel &model, Budget &budget) {
  budget.count = 0;
  budget.unstated = Unstated::none;
  budget.thermal.reset();
  budget.limits = {};
  budget.length = model.length();
  double squares = 0, worst = 0;
  bool stated = false, linear = model.settable();
  for (const BudgetComponent &input : model.inputs()) {
    BudgetComponent &c = budget.items[budget.count++];
    c = input;
    if (c.tolerance == 0) {
      c.at_minus = c.at_plus = 0.0;
      c.linear = true;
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
  }
  const std::span<const BudgetComponent> components = budget.components();
  budget.sensitivity = std::fabs(components[0].coefficient) * resolution_step(model.unit());
  budget.combined = std::sqrt(squares);
  budget.expanded = kCoverageFactor * budget.combined;
  budget.worst = worst;
  // Where the angle does not follow the length at all (a tool of no size,
  // as the dialogue may be given), no figure bounds it: infinite, not nan.
  for (double *figure : {&budget.sensitivity, &budget.combined, &budget.expanded, &budget.worst})
    *figure = finite_or_infinite(*figure);

  const Tolerances &t = model.tolerances();
  const bool has_stack = !model.stack().empty();
  // A grade or a tolerance given for the blocks states a budget wherever
  // a stack is set, even of blocks whose tolerance is 0.
  if (!stated && !(t.blocks != Tolerances::Blocks::none && has_stack))
    budget.unstated =
        t.blocks != Tolerances::Blocks::none ? Unstated::no_stack : Unstated::no_tolerance;
  budget.certified = has_stack && t.blocks == Tolerances::Blocks::certificate;
  budget.correlation = has_stack ? t.correlation : 0;
  budget.angle = model.estimate();
  if (t.thermal) {
    ThermalShift &shift = budget.thermal.emplace();
    shift.shifted = !expand_alike(*t.thermal);
    shift.settable = model.settable();
    shift.arcseconds = (model.estimate() - model.at_reference_temperature()) * kArcsecondsPerDegree;
    shift.block_temperature = t.thermal->block_temperature;
    shift.tool_temperature = t.thermal->tool_temperature;
    shift.block_expansion = t.thermal->block_expansion;
    shift.tool_expansion = t.thermal->tool_expansion;
  }
  budget.linear = linear;
  // The formulas' interval stands only where the linear budget does not.
  if (!linear)
    budget.limits = {joint_end(model, components, false), joint_end(model, components, true)};
}

Budget make_budget(const Tool &tool, double length, std::span<const double> stack_lengths,
                   Unit unit, const Tolerances &tolerances) {
  std::vector<StackBlock> blocks;
  for (const double nominal : stack_lengths) {
    StackBlock b;
    b.nominal = nominal;
    b.tolerance = block_tolerance(tolerances, nominal, unit);
    b.standard = b.tolerance / kSqrt3;
    blocks.push_back(b);
  }
  return make_budget(SettingModel(tool, length, blocks, unit, tolerances));
}

Budget budget_for_setting(const Tool &tool, double length, const GaugeBlocks *gauge_blocks,
                          const GaugeStack &stack, Unit unit, const Tolerances &tolerances,
                          std::vector<StackBlock> &blocks) {
  stack_blocks(stack, gauge_blocks, unit, tolerances, blocks);
  const double at = blocks.empty() ? length : stack.length;
  return make_budget(SettingModel(tool, at, blocks, unit, tolerances));
}

double certified_length(const GaugeStack &stack, const Tolerances &tolerances) {
  double length = stack.length;
  for (std::size_t i = 0; i < stack.block_lengths.size(); ++i)
    if (const CertifiedBlock *c = certified_block(stack, tolerances, i))
      length += c->deviation;
  return length;
}

std::optional<OutsideGrade> block_outside_grade(const GaugeBlocks &blocks,
                                                const Tolerances &tolerances) {
  const bool iso = tolerances.blocks == Tolerances::Blocks::grade;
  if (!iso && tolerances.blocks != Tolerances::Blocks::asme_grade)
    return std::nullopt;
  const Unit unit = blocks.set().unit;
  const auto outside = [&](double nominal) {
    return iso ? grade_reach(tolerances.grade, millimetres(nominal, unit))
               : grade_reach(tolerances.asme_grade, inches(nominal, unit));
  };
  const auto limit = [&](GradeReach reach) {
    if (reach == GradeReach::below_shortest)
      return iso ? kShortestGradedBlock : kShortestAsmeBlock;
    return iso ? longest_graded(tolerances.grade) : longest_graded(tolerances.asme_grade);
  };
  const GaugeSet &set = blocks.set();
  for (std::size_t i = 0; i < set.sizes.size(); ++i)
    if (const GradeReach reach = outside(nominal_length(set, i)); reach != GradeReach::within)
      return OutsideGrade{false, i, reach, limit(reach)};
  if (blocks.has_wear())
    if (const GradeReach reach = outside(blocks.wear_length()); reach != GradeReach::within)
      return OutsideGrade{true, 0, reach, limit(reach)};
  return std::nullopt;
}

} // namespace protractor
