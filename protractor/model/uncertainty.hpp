// SPDX-License-Identifier: MIT
// How well an angle is set: its sensitivity to the length across the tool,
// and an uncertainty budget in the manner of the GUM (JCGM 100). The angle
// is a function of its input quantities (the setting model): the gauge
// blocks' lengths, the tool's values, the temperatures and expansion
// coefficients of blocks and tool, and the tool's own form errors. Each
// input known to a ± half-width t has a rectangular distribution, u =
// t / √3; a certified block's deviation is normal with u = U / 2; the
// pins' roundness, the sum of two rectangles, is triangular. The blocks of
// one stack combine with a correlation r: u² = Σ u_j² + 2r Σ_{i<j} u_i u_j.
// Contributions are |c|·u with c the partial derivative of the angle at
// the estimate; u_c is their root sum of squares, U = 2·u_c, and the worst
// case W = Σ |c|·t (a certified stack counts its U there).
//
// The linear budget holds where each input, moved to either end of its ±t,
// moves the angle by c·t within 10 %; where it does not, or an end cannot
// be set at all (a sine bar past 90°), the budget says so, and the interval
// from the formulas (every input at the end that lowers or raises the
// angle) stands instead. Angles in the budget are in arcseconds, lengths
// in the run's unit, temperatures in K and coefficients per K. Nothing is
// ever not a number: a slope at a span's end is infinite.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "certificate.hpp"
#include "gauge_set.hpp"
#include "thermal.hpp"
#include "tool.hpp"
#include "units.hpp"

namespace protractor {

// The coverage factor k of the expanded uncertainty U = k·u_c: about 95 %.
constexpr double kCoverageFactor = 2;

// ISO 3650:1998's grades K, 0, 1 and 2 and DIN 861-1's grade 00.
enum class BlockGrade { k, g00, g0, g1, g2 };

// "K", "00", "0", "1" or "2"; lower-case "k" too.
bool read_grade(std::string_view text, BlockGrade &grade);

// ASME B89.1.9's grades for inch blocks.
enum class AsmeGrade { g00, g0, as1, as2 };

// "00", "0", "AS-1" or "AS-2"; lower-case "as-1" too.
bool read_asme_grade(std::string_view text, AsmeGrade &grade);

// The nominal lengths a grade table takes: ISO 3650 grades blocks from
// 0.5 mm to 1000 mm, DIN 861-1's grade 00 to 500 mm; ASME B89.1.9 inch
// blocks from 0.010 in to 40 in, grade 00 to 20 in. A block outside them
// has no grade.
constexpr double kShortestGradedBlock = 0.5; // mm
constexpr double kLongestGradedBlock = 1000; // mm
constexpr double kShortestAsmeBlock = 0.010; // in
constexpr double kLongestAsmeBlock = 40;     // in
double longest_graded(BlockGrade grade);     // mm
double longest_graded(AsmeGrade grade);      // in

enum class GradeReach { within, below_shortest, beyond_longest };
GradeReach grade_reach(BlockGrade grade, double nominal_mm);
GradeReach grade_reach(AsmeGrade grade, double nominal_inches);

// A block's limit deviation te in µm (±) for its nominal length in mm;
// nothing outside the table.
std::optional<double> grade_deviation(BlockGrade grade, double nominal_mm);

// An inch block's limit deviation te in µin (±) for its nominal length in
// inches; nothing outside the table.
std::optional<double> asme_deviation(AsmeGrade grade, double nominal_inches);

struct Tolerances {
  enum class Blocks { none, grade, asme_grade, each, certificate } blocks = Blocks::none;
  BlockGrade grade = BlockGrade::g0;
  AsmeGrade asme_grade = AsmeGrade::g0;
  double each = 0; // one ± for every block, in the run's unit
  // A ± for each of the tool's parameters, in the order of parameters().
  std::array<double, kMaxToolParameters> parameters{};
  // For Blocks::certificate: each block's deviation and u, for the set
  // that the stacks are built of.
  std::shared_ptr<const BlockCertificate> certificate;
  double correlation = 0; // r between the blocks of one stack, 0 to 1
  // Temperatures and expansions; none: temperature is not in the budget.
  std::optional<Thermal> thermal;
  // The ± of each of the tool's own errors, in the run's unit (the pins'
  // roundness is each pin's); none: that error is not in the budget.
  std::array<std::optional<double>, kFormErrors> form{};
};

// A block's ± in the run's unit, from its nominal length in that unit, by
// its grade or the one tolerance; 0 otherwise (certified blocks have theirs
// by their place in the set, and a block outside its grade's table none).
double block_tolerance(const Tolerances &tolerances, double nominal, Unit unit);

// The length resolution a sensitivity is given for: 0.0001 in or 0.001 mm.
double resolution_step(Unit unit);

// What a component's tolerance and u are measured in: the run's unit, K,
// or per K.
enum class Quantity { length, temperature, expansion };
enum class Distribution { rectangular, normal, triangular };

// What moves one component's input: the stack (or the bare length), a
// parameter of the tool, a temperature, an expansion, an own error.
enum class InputKind {
  blocks,
  length,
  parameter,
  block_temperature,
  tool_temperature,
  block_expansion,
  tool_expansion,
  form_error
};

// A plain aggregate, so that the budget's rows cost nothing until made:
// value-initialised (BudgetComponent{}) it is a rectangular length of no
// tolerance, not yet found linear.
struct BudgetComponent {
  const char *name;    // "Gauge blocks", a parameter's symbol, "Block temperature", ...
  double tolerance;    // t, in the quantity's unit (the stack: the plain sum over its blocks)
  double standard;     // u, in the quantity's unit (the stack: with the correlation)
  double coefficient;  // c, arcseconds per unit of the quantity; ±infinity at a span's end
  double contribution; // |c|·u, in arcseconds
  Quantity quantity;
  Distribution distribution;
  InputKind kind;
  std::size_t index; // the parameter or FormError, for those kinds
  // The angle's move in arcseconds with the input at -t and at +t, from the
  // formulas; nothing where that end cannot be set.
  std::optional<double> at_minus, at_plus;
  bool linear; // both ends within 10 % of ∓c·t
};

constexpr std::size_t kMaxBudgetComponents = 1 + kMaxToolParameters + kFormErrors + 4;

// The angle's move from the estimate in arcseconds at one end of an
// interval; settable false where that end cannot be set.
struct IntervalEnd {
  bool settable = true;
  double arcseconds = 0;
};

struct FormulaInterval {
  IntervalEnd low, high;
};

// The temperatures and expansions of a budget, and the shift they put on
// the angle where blocks and tool expand apart.
struct ThermalShift {
  bool shifted = false;  // blocks and tool stretch apart: the angle moves
  bool settable = true;  // false: at these temperatures the set-up cannot be made
  double arcseconds = 0; // the angle set less the angle at 20 °C
  double block_temperature = kReferenceTemperature, tool_temperature = kReferenceTemperature;
  double block_expansion = 0, tool_expansion = 0; // per K
};

// Why a budget has no uncertainty to state.
enum class Unstated {
  none,         // it has one
  no_tolerance, // nothing given has a tolerance
  no_stack,     // the blocks carry the tolerance, and no stack is set
};

struct Budget {
  double length = 0;      // where it is evaluated: the stack, corrected by its certificate
  double sensitivity = 0; // arcseconds per resolution step, |c| of the length; infinite at an end
  std::array<BudgetComponent, kMaxBudgetComponents> items{};
  std::size_t count = 0;
  double combined = 0; // u_c
  double expanded = 0; // U, k = 2
  double worst = 0;    // W

  Unstated unstated = Unstated::none;
  bool certified = false; // the stack's blocks are corrected by a certificate
  double correlation = 0; // r as used for the stack, 0 without one
  // The angle set, in degrees: at the certified stack and with the thermal
  // shift; the tool's angle for the length where neither applies.
  double angle = 0;
  std::optional<ThermalShift> thermal; // with temperatures
  bool linear = true;                  // the linear budget holds
  FormulaInterval limits;              // from the formulas, where it does not

  bool stated() const { return unstated == Unstated::none; }
  std::span<const BudgetComponent> components() const { return {items.data(), count}; }
};

// One block of a stack as the setting model takes it.
struct StackBlock {
  double nominal = 0;   // in the unit
  double deviation = 0; // the estimate's, from a certificate
  double tolerance = 0; // ±t, or U for a certified block
  double standard = 0;  // u
  Distribution distribution = Distribution::rectangular;
};

// Each input's deviation from its estimate, as the setting model takes
// them: the stack's (its blocks' sum), the tool's parameters, the
// temperatures (K), expansions (per K) and own errors.
struct InputDeviations {
  double length = 0;
  std::array<double, kMaxToolParameters> parameters{};
  double block_temperature = 0, tool_temperature = 0;
  double block_expansion = 0, tool_expansion = 0;
  FormErrors form{};
};

// The angle a setting gives as a function of its inputs. The budget
// linearises it; its limits and the Monte Carlo evaluation take it as it
// is. It refers to the tool, the stack's blocks and the tolerances, which
// must outlive it.
class SettingModel {
public:
  // At a length across the tool; stack holds the blocks of the stack set
  // there (empty where none is, when the length itself has no tolerance).
  SettingModel(const Tool &tool, double length, std::span<const StackBlock> stack, Unit unit,
               const Tolerances &tolerances);

  const Tool &tool() const { return tool_; }
  Unit unit() const { return unit_; }
  const Tolerances &tolerances() const { return tolerances_; }
  std::span<const StackBlock> stack() const { return stack_; }
  // The length across the tool: the stack corrected by its certificate.
  double length() const { return length_; }

  // The angle in degrees with the inputs moved from their estimates;
  // nothing where that set-up cannot be made.
  std::optional<double> angle(const InputDeviations &deviations) const;
  // At the estimate: the angle set (with the thermal shift), whether it
  // can be set, and the angle at 20 °C.
  double estimate() const { return estimate_; }
  bool settable() const { return settable_; }
  double at_reference_temperature() const { return untempered_; }

  // The components' inputs in the budget's order, with t, u and c; the
  // formulas' ends and the sums are make_budget's.
  std::span<const BudgetComponent> inputs() const { return {inputs_.data(), count_}; }
  // Sets the deviation of a component's input to x.
  static void move(InputDeviations &deviations, const BudgetComponent &input, double x);

private:
  // The next component's room, made there.
  BudgetComponent &next() { return inputs_[count_++]; }

  const Tool &tool_;
  std::array<double, kMaxToolParameters> values_{}; // the tool's own, in order
  std::size_t parameter_count_ = 0;
  Unit unit_;
  const Tolerances &tolerances_;
  std::span<const StackBlock> stack_;
  double length_;
  double estimate_ = 0, untempered_ = 0;
  bool settable_ = true;
  std::array<BudgetComponent, kMaxBudgetComponents> inputs_; // the first count_ made
  std::size_t count_ = 0;
};

// The stack's blocks for a setting, into blocks (cleared first, so that one
// vector serves every answer): each block's nominal length, wear blocks
// included, in the stack's order, with its tolerance by the tolerances'
// kind (a certified block's deviation and u by its place in the set).
// Nothing for a missing stack or where gauge_blocks is null.
void stack_blocks(const GaugeStack &stack, const GaugeBlocks *gauge_blocks, Unit unit,
                  const Tolerances &tolerances, std::vector<StackBlock> &blocks);

// The budget of a setting; or into budget, every field made again, so that
// one budget serves every answer.
Budget make_budget(const SettingModel &model);
void make_budget(const SettingModel &model, Budget &budget);

// The budget at a length across the tool. stack_lengths holds the nominal
// length of each block of the stack set there; empty where none is, when
// the length itself is taken as having no tolerance. Blocks by nominal
// length only: a grade or one tolerance, not a certificate.
Budget make_budget(const Tool &tool, double length, std::span<const double> stack_lengths,
                   Unit unit, const Tolerances &tolerances);

// The budget of a length to be set: at the length of its stack where
// gauge_blocks are given and a stack makes it, else at the length itself.
// blocks: room for the stack's blocks, as stack_blocks fills it.
Budget budget_for_setting(const Tool &tool, double length, const GaugeBlocks *gauge_blocks,
                          const GaugeStack &stack, Unit unit, const Tolerances &tolerances,
                          std::vector<StackBlock> &blocks);

// A stack's length corrected by its blocks' certified deviations: its
// nominal length where the tolerances have no certificate.
double certified_length(const GaugeStack &stack, const Tolerances &tolerances);

// A block of a set that its grade's table does not take, and why.
struct OutsideGrade {
  bool wear = false;     // a wear block, rather than the set's block
  std::size_t block = 0; // the set's block
  GradeReach reach = GradeReach::within;
  double limit = 0; // the table's end passed, in mm (ISO) or in (ASME)
};

// The first block of the set (then the wear block) outside the table of
// the tolerances' grade, if any; nothing for other tolerances.
std::optional<OutsideGrade> block_outside_grade(const GaugeBlocks &blocks,
                                                const Tolerances &tolerances);

} // namespace protractor
