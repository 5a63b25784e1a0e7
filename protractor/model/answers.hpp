// SPDX-License-Identifier: MIT
// The answer pipeline. The model answers a request (a tool, the questions,
// the gauge blocks or none, the tolerances or none) with one answer at a
// time, and each answer carries all that a face writes: the angle and the
// length, the stack to set or the nearest stacks, already chosen, with the
// angle each sets, and the budget. The faces (the table, CSV, JSON, the
// dialogue's lines) are sinks that write what they are given and work out
// nothing of it.
//
// One axis: a Question asks for one length across the tool for one angle,
// or the other way round, and an Answer is that one angle and that one
// length on a one-axis Tool. A tool of two axes, such as a compound sine
// plate, is made of two one-axis tools, and its answer of two Answers, one
// an axis. So an Answer stays a plain value that refers to nothing outside
// itself (no request, no other answer) and may be copied and held.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "angle_blocks.hpp"
#include "exact_number.hpp"
#include "gauge_set.hpp"
#include "monte_carlo.hpp"
#include "tool.hpp"
#include "uncertainty.hpp"
#include "units.hpp"

namespace protractor {

// Angles from `from` to `to` by `step` (> 0, from <= to): from + n step
// for each row n, none beyond `to`, and the last row `to` itself where the
// steps land on it. The rows are counted from the numbers as written
// (table_count), not from the doubles, which may be brought into the
// tool's span and are rounded.
struct TableSteps {
  double from, to, step;
  std::size_t rows;
  bool ends_at_to; // the last row is `to`
};
constexpr std::size_t kMaxTableRows = 100000;

struct TableCount {
  std::size_t rows; // kMaxTableRows + 1 for any count above the limit
  bool ends_at_to;
};

// The rows of FROM:TO:STEP as written: floor((TO - FROM) / STEP) + 1,
// ending at TO where that quotient is whole. FROM <= TO, STEP > 0.
TableCount table_count(const ExactNumber &from, const ExactNumber &to, const ExactNumber &step);
double table_angle(const TableSteps &table, std::size_t row);

// One question of the command line: the length for an angle, the angle for
// a length, or the length for each angle of a table.
struct Question {
  enum Kind { length_for_angle, angle_for_length, table } kind;
  double value;     // the angle or length given
  TableSteps steps; // for a table
};

// A dial indicator run along the work on the set-up: it reads `rise` more
// at the far end (away from the tool's hinge or lower roll) than at the
// near end, over `travel` of its movement, both in the run's unit. A rise
// above 0 says that the set-up stands steeper than it should.
struct IndicatorReading {
  double rise = 0;
  double travel = 1; // > 0
};

// What a request asks the model for. The tool, the blocks and the
// tolerances must outlive every answer made from it.
struct AnswerRequest {
  const Tool &tool;
  std::span<const Question> questions = {}; // what AnswerStream answers, in order
  Unit unit = Unit::inch;                   // of the lengths, the tool's and the blocks'
  const GaugeBlocks *blocks = nullptr;      // the stacks for each length (wear blocks included)
  const Tolerances *tolerances = nullptr;   // the budget of each answer
  // Where no stack is exact: the nearest on both sides, not only the nearer.
  bool both_nearest = true;
  // The correction of each answer's set-up from this reading.
  const IndicatorReading *indicator = nullptr;
  // The angle blocks that build each answer's angle, and their ± a block
  // in arcseconds (0: no uncertainty).
  const AngleBlocks *angle_blocks = nullptr;
  double angle_block_tolerance = 0;
  // With tolerances, a Monte Carlo evaluation of each answer's budget with
  // this many trials; none for 0.
  std::size_t monte_carlo_trials = 0;
  // The better setting where the tool has one, with both sensitivities.
  bool complement = false;
  // The taper whose included angle each answer's angle is.
  bool taper = false;
};

// Which of the pair an answer was given.
enum class Given {
  angle,   // the length is worked out from it (a -a, a table row, the dialogue's D)
  length,  // the angle is worked out (-p, the dialogue's A)
  setting, // both, as the dialogue holds them (its tool at rest before any pass)
};

// How the gauge blocks answer the length as printed.
enum class StackFit {
  not_asked, // the request has no blocks
  exact,     // stack makes the length as printed
  nearest,   // none does: stack is the nearer of the nearest two (the one below when
             // equally near), other the second
  none,      // no stack that the tool can take
  resting,   // a length of 0 as printed, which needs no blocks (the tool's words say
             // why): stack is empty, its length and deviation 0
};

// One stack of an answer and the angle it sets.
struct AnswerStack {
  GaugeStack stack; // stack.missing says why there is none
  double angle = 0; // deg, where there is a stack: its certified length's, with the thermal shift
  // With a certificate: the stack's length corrected by its blocks'
  // deviations, which angle is set by; else stack.length.
  double length = 0;
};

// Stacks for a length found before the answer is made, as
// GaugeBlocks::stacks_for gives them with both sides: where a tool of two
// axes takes both of its stacks from the one set at once.
struct FoundStacks {
  bool exact = false;
  GaugeStack stack, other;
};

// Another angle that sets the work more accurately (Tool::better_setting),
// and the sensitivity there and at the answer's own setting, in arcseconds
// per resolution step, as a budget gives it.
struct Complement {
  double angle = 0;       // deg
  double sensitivity = 0; // at the complement
  double own = 0;         // at the setting answered: its stack's length where one is set
};

// A taper of the answer's angle as its included angle: inches (or any
// unit) per foot, and the x of 1:x, infinite at 0.
struct TaperOf {
  double per_foot = 0, ratio = 0;
};

// The stacks chosen for one length: the one to set and, where none is
// exact, the other nearest.
struct StackChoice {
  StackFit fit = StackFit::not_asked;
  AnswerStack stack;        // exact or nearest: the stack to set
  AnswerStack other;        // nearest, where both_nearest: the other side's, or missing
  bool stack_above = false; // nearest: stack lies above the length, other below it

  // nearest: the nearest stack below the length and the nearest above,
  // null where that side has none, or where it was not looked for.
  const AnswerStack *below() const { return side(false); }
  const AnswerStack *above() const { return side(true); }
  // The length that is set: the stack's where there is one, else the
  // length asked for.
  double setting_length(double asked) const {
    return fit == StackFit::exact || fit == StackFit::nearest || fit == StackFit::resting
               ? stack.stack.length
               : asked;
  }

private:
  const AnswerStack *side(bool upper) const {
    const AnswerStack &s = stack_above == upper ? stack : other;
    return fit == StackFit::nearest && s.stack.missing == NoStack::none ? &s : nullptr;
  }
};

// What a reading says of a set-up, and how to take its error out: the
// tool set by the length set_length (the stack, or the length itself
// without blocks) is off by error, so the set-up is made again by the
// length across the tool for its angle less the error, with the stacks
// for that length chosen as for an answer. rise_after is what the
// indicator then reads over the same travel: the error of the stack set,
// nothing where the corrected length is set exactly.
struct IndicatorCorrection : StackChoice {
  IndicatorReading reading;
  double error = 0;      // deg, atan(rise / travel)
  double set_length = 0; // in the unit, as the reading was taken
  double length = 0;     // the corrected length
  double correction = 0; // length - set_length: the stack to add (> 0) or take away
  double angle = 0;      // deg: the tool's angle that the corrected length sets
  double rise_after = 0;
};

// The angle blocks for an answer's angle, its size to the whole arcsecond
// (a negative angle is built as its size and set the other way).
struct AngleBlockAnswer {
  std::int64_t aim = 0; // arcseconds
  bool exact = false;
  AngleStack stack; // exact, or the nearer of the nearest two (the one below when equally near)
  AngleStack other; // not exact: the other side's, found false where there is none
  // With a tolerance: of the stack set.
  std::optional<AngleUncertainty> uncertainty;

  const AngleStack *below() const { return side(false); }
  const AngleStack *above() const { return side(true); }

private:
  const AngleStack *side(bool upper) const {
    if (exact)
      return nullptr;
    for (const AngleStack *s : {&stack, &other})
      if (s->found && (s->deviation > 0) == upper)
        return s;
    return nullptr;
  }
};

struct Answer : StackChoice {
  Given given = Given::angle;
  double angle = 0;  // deg
  double length = 0; // across the tool: the pin separation or the stack height, in the unit
  // With tolerances: the budget of the length to set, at the stack's length
  // where one is set, else at the answer's length; and the angle there.
  // Where temperatures shift it, the angle of a given length (and each
  // stack's) is the angle at those temperatures.
  std::optional<Budget> budget;
  double budget_angle = 0;
  std::optional<MonteCarloResult> monte_carlo; // where the request asks for one
  // With an indicator reading: how the set-up of this answer is corrected.
  std::optional<IndicatorCorrection> correction;
  // With angle blocks: the stack of them that builds the angle.
  std::optional<AngleBlockAnswer> angle_blocks;
  std::optional<Complement> complement; // where asked for and the tool has one
  TaperOf taper;                        // where asked for
};

// Makes answers for a request, each in the one Answer that every answer
// overwrites, so that a long run allocates nothing after its first stacks.
// An answer stays as it is until the next is asked for.
class Answerer {
public:
  explicit Answerer(const AnswerRequest &request) : request_(request) {}

  const AnswerRequest &request() const { return request_; }

  // The length across the tool that sets the angle. Angles and lengths
  // beyond the tool's spans are answered by the dialogue's rules (see
  // Tool), with no stack. found, where given, holds the stacks for the
  // length, already searched; the answer takes them over.
  const Answer &for_angle(double angle, FoundStacks *found = nullptr);
  // The angle that the length sets.
  const Answer &for_length(double length, FoundStacks *found = nullptr);
  // An angle and a length that belong together, as the dialogue holds them.
  const Answer &for_setting(double angle, double length);

private:
  const Answer &complete(Given given, double angle, double length, FoundStacks *found);

  AnswerRequest request_;
  Answer answer_;
  std::vector<StackBlock> stack_blocks_; // room for a stack's blocks, for the budget
  std::vector<double> trials_;           // room for the Monte Carlo's trials
};

// The answers to the request's questions in order, one per angle or length
// and one per table row, each made when asked for: any count of questions
// streams in the memory of one answer.
class AnswerStream {
public:
  explicit AnswerStream(const AnswerRequest &request) : answerer_(request) {}

  // The next answer, or null after the last.
  const Answer *next();

private:
  Answerer answerer_;
  std::size_t question_ = 0;
  std::size_t row_ = 0; // of the table being answered
};

} // namespace protractor
