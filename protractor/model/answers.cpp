// SPDX-License-Identifier: MIT
#include "answers.hpp"

#include <cmath>
#include <utility>

namespace protractor {
namespace {

// The visitor and the one answer that every answer is made in, so that a
// long run allocates nothing after its first stacks.
struct Visit {
  const Tool &tool;
  const GaugeBlocks *blocks;
  const AnswerVisit &visit;
  bool both;
  Answer answer;
};

bool visit_one(Visit &v, double angle, double length) {
  Answer &a = v.answer;
  a.angle = angle;
  a.length = length;
  if (v.blocks != nullptr)
    find_stacks(v.tool, *v.blocks, a, v.both);
  return v.visit(a);
}

bool for_angle(Visit &v, double angle) { return visit_one(v, angle, v.tool.length_for(angle)); }

bool for_length(Visit &v, double length) { return visit_one(v, v.tool.angle_for(length), length); }

// From `from` each time rather than step by step, so that no error adds up.
double row_angle(const TableSteps &t, std::size_t row) {
  return t.from + static_cast<double>(row) * t.step;
}

bool lands_on_to(const TableSteps &t, std::size_t row) {
  return std::fabs(row_angle(t, row) - t.to) <= kTableLanding;
}

bool visit_table(Visit &v, const TableSteps &steps) {
  const std::size_t rows = table_rows(steps);
  for (std::size_t row = 0; row < rows; ++row)
    if (!for_angle(v, table_angle(steps, row, rows)))
      return false;
  return true;
}

bool visit_question(Visit &v, const Question &q) {
  switch (q.kind) {
  case Question::length_for_angle: return for_angle(v, q.value);
  case Question::angle_for_length: return for_length(v, q.value);
  default: return visit_table(v, q.steps);
  }
}

// A stack that the tool cannot take (a wear pair wider than the pins can
// open, a block longer than the sine bar) is no stack for it.
bool drop_beyond(const Tool &tool, GaugeStack &stack) {
  if (stack.missing != NoStack::none || tool.length_span().accepts(stack.length))
    return false;
  stack.missing = NoStack::beyond_tool;
  return true;
}

} // namespace

void find_stacks(const Tool &tool, const GaugeBlocks &blocks, Answer &a, bool both) {
  a.exact = false;
  a.other.missing = NoStack::above_set; // none, unless the search finds one
  if (!tool.angle_span().accepts(a.angle)) {
    // The dialogue takes any angle; a stack would set another one.
    a.stack.missing = NoStack::beyond_tool;
    return;
  }
  const bool exact = blocks.stacks_for(a.length, a.stack, both ? &a.other : nullptr);
  if (!drop_beyond(tool, a.stack)) {
    a.exact = exact;
  } else if (!exact) {
    // The nearer stack does not fit; the other side may, and is then set.
    if (!both)
      blocks.stacks_for(a.length, a.stack, &a.other);
    std::swap(a.stack, a.other);
    a.other.missing = NoStack::beyond_tool;
    drop_beyond(tool, a.stack);
  }
  drop_beyond(tool, a.other);
  if (a.stack.missing == NoStack::none)
    a.stack_angle = tool.angle_for(a.stack.length);
  if (!a.exact && a.other.missing == NoStack::none)
    a.other_angle = tool.angle_for(a.other.length);
}

std::size_t table_rows(const TableSteps &t) {
  const double steps = std::floor((t.to - t.from) / t.step);
  if (!(steps < static_cast<double>(kMaxTableRows)))
    return kMaxTableRows + 1;
  auto rows = static_cast<std::size_t>(steps) + 1;
  // A quotient just short of a whole number still lands on `to`; but a
  // step finer than the landing may put the last row counted there already.
  if (lands_on_to(t, rows) && !lands_on_to(t, rows - 1))
    ++rows;
  return rows;
}

double table_angle(const TableSteps &t, std::size_t row, std::size_t rows) {
  if (row + 1 == rows && lands_on_to(t, row))
    return t.to;
  return row_angle(t, row);
}

void for_each_answer(const Tool &tool, const std::vector<Question> &questions,
                     const GaugeBlocks *blocks, const AnswerVisit &visit, bool both) {
  Visit v{tool, blocks, visit, both, {}};
  for (const Question &q : questions)
    if (!visit_question(v, q))
      return;
}

} // namespace protractor
