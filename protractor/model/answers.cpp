// SPDX-License-Identifier: MIT
#include "answers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "tapers.hpp"
#include "tool_math.hpp"

namespace protractor {
namespace {

bool found(const GaugeStack &stack) { return stack.missing == NoStack::none; }

// A stack that the tool cannot take (a wear pair wider than the pins can
// open, a block longer than the sine bar) is no stack for it.
bool drop_beyond(const Tool &tool, GaugeStack &stack) {
  if (!found(stack) || tool.length_span().accepts(stack.length))
    return false;
  stack.missing = NoStack::beyond_tool;
  return true;
}

// A length of 0 as printed on a tool that needs no blocks for it: the
// empty stack sets it exactly.
bool rests(const Tool &tool, double length, StackChoice &a) {
  std::int64_t count = 0;
  if (tool.words().resting == nullptr || !printed_count(length, count) || count != 0)
    return false;
  GaugeStack &stack = a.stack.stack;
  stack.missing = NoStack::none;
  stack.blocks.clear();
  stack.block_lengths.clear();
  stack.wear = false;
  stack.length = 0;
  stack.deviation = 0;
  a.stack.angle = tool.angle_for(0);
  a.fit = StackFit::resting;
  return true;
}

// The stacks for the answer's length, each with the angle it sets, and
// which of them is set: searched here, or taken from searched.
void find_stacks(const Tool &tool, const GaugeBlocks &blocks, bool both, double angle,
                 double length, FoundStacks *searched, StackChoice &a) {
  GaugeStack &stack = a.stack.stack;
  GaugeStack &other = a.other.stack;
  other.missing = NoStack::above_set; // none, unless the search finds one
  a.stack_above = false;
  if (!tool.angle_span().accepts(angle)) {
    // The dialogue takes any angle; a stack would set another one.
    stack.missing = NoStack::beyond_tool;
    a.fit = StackFit::none;
    return;
  }
  if (rests(tool, length, a))
    return;
  bool made = false;
  if (searched != nullptr) {
    // Swapped rather than copied: each keeps the other's room.
    std::swap(stack, searched->stack);
    std::swap(other, searched->other);
    made = searched->exact;
  } else {
    made = blocks.stacks_for(length, stack, both ? &other : nullptr);
  }
  const bool have_other = both || searched != nullptr;
  bool exact = false;
  if (!drop_beyond(tool, stack)) {
    exact = made;
  } else if (!made) {
    // The nearer stack does not fit; the other side may, and is then set.
    if (!have_other)
      blocks.stacks_for(length, stack, &other);
    std::swap(stack, other);
    other.missing = NoStack::beyond_tool;
    drop_beyond(tool, stack);
  }
  drop_beyond(tool, other);
  if (!found(stack)) {
    a.fit = StackFit::none;
    return;
  }
  a.fit = exact ? StackFit::exact : StackFit::nearest;
  a.stack.angle = tool.angle_for(stack.length);
  a.stack.length = stack.length;
  if (exact)
    return;
  a.stack_above = stack.deviation > 0;
  if (found(other)) {
    a.other.angle = tool.angle_for(other.length);
    a.other.length = other.length;
  }
}

// The set-up made again so that the indicator reads nothing: the tool's
// angle at the length set, less the error the reading shows.
void correct(const AnswerRequest &r, double set_length, IndicatorCorrection &c) {
  const Tool &tool = r.tool;
  const IndicatorReading &reading = *r.indicator;
  c.reading = reading;
  c.error = kDegreesPerRadian * std::atan2(reading.rise, reading.travel);
  c.set_length = set_length;
  c.angle = tool.angle_for(set_length) - c.error;
  c.length = tool.length_for(c.angle);
  c.correction = c.length - set_length;
  c.fit = StackFit::not_asked;
  if (r.blocks != nullptr)
    find_stacks(tool, *r.blocks, r.both_nearest, c.angle, c.length, nullptr, c);
  const double left = tool.angle_for(c.setting_length(c.length)) - c.angle;
  c.rise_after = reading.travel * std::tan(left / kDegreesPerRadian);
}

// Seconds of arc that one resolution step of the length moves the angle,
// as a budget counts them.
double sensitivity_at(const Tool &tool, double length, Unit unit) {
  return make_budget(tool, length, {}, unit, Tolerances{}).sensitivity;
}

void build_angle(const AnswerRequest &r, double angle, AngleBlockAnswer &b) {
  b.aim = std::llround(std::fabs(angle) * kArcsecondsPerDegree);
  b.exact = r.angle_blocks->stacks_for(b.aim, b.stack, &b.other);
  if (r.angle_block_tolerance > 0 && b.stack.found)
    b.uncertainty = angle_stack_uncertainty(b.stack.blocks.size(), r.angle_block_tolerance);
  else
    b.uncertainty.reset();
}

} // namespace

TableCount table_count(const ExactNumber &from, const ExactNumber &to, const ExactNumber &step) {
  // Steps beyond kMaxTableRows - 1 make more rows than the limit.
  const ExactNumber::WholePart steps =
      ((to - from) / step).whole_part(static_cast<std::uint32_t>(kMaxTableRows - 1));
  return {std::size_t{steps.value} + 1, steps.exact};
}

double table_angle(const TableSteps &t, std::size_t row) {
  if (row + 1 == t.rows && t.ends_at_to)
    return t.to;
  // From `from` each time rather than step by step, so that no error adds
  // up; and never past `to`, which may be the end of the tool's span.
  return std::min(t.from + static_cast<double>(row) * t.step, t.to);
}

const Answer &Answerer::for_angle(double angle, FoundStacks *found) {
  return complete(Given::angle, angle, request_.tool.length_for(angle), found);
}

const Answer &Answerer::for_length(double length, FoundStacks *found) {
  return complete(Given::length, request_.tool.angle_for(length), length, found);
}

const Answer &Answerer::for_setting(double angle, double length) {
  return complete(Given::setting, angle, length, nullptr);
}

// A stack's length as set: corrected by its certificate, where there is one.
void set_length(AnswerStack &s, const Tolerances *t) {
  s.length = t != nullptr ? certified_length(s.stack, *t) : s.stack.length;
}

// The angle at the temperatures of the tolerances: the formulas' at a
// length stretched by the blocks' expansion against the tool's.
double tempered_angle(const Tool &tool, double length, const Tolerances *t) {
  if (t == nullptr || !t->thermal || expand_alike(*t->thermal))
    return tool.angle_for(length);
  const Thermal &thermal = *t->thermal;
  const double ratio = expansion_factor(thermal.block_expansion, thermal.block_temperature) /
                       expansion_factor(thermal.tool_expansion, thermal.tool_temperature);
  return tool.angle_for(length * ratio);
}

const Answer &Answerer::complete(Given given, double angle, double length, FoundStacks *found) {
  const AnswerRequest &r = request_;
  Answer &a = answer_;
  a.given = given;
  a.angle = angle;
  a.length = length;
  a.fit = StackFit::not_asked;
  if (r.blocks != nullptr)
    find_stacks(r.tool, *r.blocks, r.both_nearest, angle, length, found, a);
  if (r.taper)
    a.taper = {angle_taper_per_foot(angle), angle_taper_ratio(angle)};
  a.complement.reset();
  if (r.complement)
    if (const std::optional<double> better = r.tool.better_setting(angle))
      a.complement = Complement{*better, sensitivity_at(r.tool, r.tool.length_for(*better), r.unit),
                                sensitivity_at(r.tool, a.setting_length(length), r.unit)};
  a.monte_carlo.reset();
  if (r.indicator == nullptr) {
    a.correction.reset();
  } else {
    // Made once and then overwritten, so that its stacks keep their room.
    if (!a.correction)
      a.correction.emplace();
    correct(r, a.setting_length(length), *a.correction);
  }
  if (r.angle_blocks == nullptr) {
    a.angle_blocks.reset();
  } else {
    if (!a.angle_blocks)
      a.angle_blocks.emplace();
    build_angle(r, angle, *a.angle_blocks);
  }
  if (r.tolerances == nullptr) {
    a.budget.reset();
    return a;
  }
  const Tolerances &t = *r.tolerances;
  const bool set = a.fit == StackFit::exact || a.fit == StackFit::nearest;
  const bool shifted = t.thermal && !expand_alike(*t.thermal);
  if (set && (shifted || t.blocks == Tolerances::Blocks::certificate)) {
    // The stacks as certified and at the temperatures: what they set.
    set_length(a.stack, &t);
    a.stack.angle = tempered_angle(r.tool, a.stack.length, &t);
    if (a.other.stack.missing == NoStack::none) {
      set_length(a.other, &t);
      a.other.angle = tempered_angle(r.tool, a.other.length, &t);
    }
  }
  if (given == Given::length && shifted)
    a.angle = tempered_angle(r.tool, length, &t);
  // At the stack shown, where one is set; its blocks then carry the
  // length's tolerance.
  stack_blocks(a.stack.stack, r.blocks, r.unit, t, stack_blocks_);
  const double at = stack_blocks_.empty() ? length : a.stack.stack.length;
  const SettingModel model(r.tool, at, stack_blocks_, r.unit, t);
  if (!a.budget)
    a.budget.emplace();
  make_budget(model, *a.budget);
  // A roll resting on the plate is a stack set, of no blocks: its budget
  // is stated as any stack's is.
  if (a.fit == StackFit::resting && a.budget->unstated == Unstated::no_stack)
    a.budget->unstated = Unstated::none;
  a.budget_angle = a.budget->angle;
  if (r.monte_carlo_trials > 0)
    a.monte_carlo = protractor::monte_carlo(model, r.monte_carlo_trials, kDefaultSeed, trials_);
  return a;
}

const Answer *AnswerStream::next() {
  const std::span<const Question> questions = answerer_.request().questions;
  while (question_ < questions.size()) {
    const Question &q = questions[question_];
    switch (q.kind) {
    case Question::length_for_angle: ++question_; return &answerer_.for_angle(q.value);
    case Question::angle_for_length: ++question_; return &answerer_.for_length(q.value);
    case Question::table:
      if (row_ < q.steps.rows) {
        const double angle = table_angle(q.steps, row_);
        ++row_;
        return &answerer_.for_angle(angle);
      }
      row_ = 0;
      ++question_;
      break;
    }
  }
  return nullptr;
}

} // namespace protractor
