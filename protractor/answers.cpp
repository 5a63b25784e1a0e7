// SPDX-License-Identifier: MIT
#include "answers.hpp"

#include <cmath>

namespace protractor {
namespace {

Answer answer_one(const Tool &tool, double angle, double length, const GaugeBlocks *blocks) {
  Answer answer{angle, length, {}, 0.0};
  if (blocks == nullptr)
    return answer;
  answer.stack = blocks->stack_for(length);
  if (answer.stack.missing == NoStack::none)
    answer.stack_angle = tool.angle_for(answer.stack.length);
  return answer;
}

Answer for_angle(const Tool &tool, double angle, const GaugeBlocks *blocks) {
  return answer_one(tool, angle, tool.length_for(angle), blocks);
}

Answer for_length(const Tool &tool, double length, const GaugeBlocks *blocks) {
  return answer_one(tool, tool.angle_for(length), length, blocks);
}

// From `from` each time rather than step by step, so that no error adds up.
double row_angle(const TableSteps &t, std::size_t row) {
  return t.from + static_cast<double>(row) * t.step;
}

bool lands_on_to(const TableSteps &t, std::size_t row) {
  return std::fabs(row_angle(t, row) - t.to) <= kTableLanding;
}

bool visit_table(const Tool &tool, const TableSteps &steps, const GaugeBlocks *blocks,
                 const AnswerVisit &visit) {
  const std::size_t rows = table_rows(steps);
  for (std::size_t row = 0; row < rows; ++row)
    if (!visit(for_angle(tool, table_angle(steps, row, rows), blocks)))
      return false;
  return true;
}

bool visit_question(const Tool &tool, const Question &q, const GaugeBlocks *blocks,
                    const AnswerVisit &visit) {
  switch (q.kind) {
  case Question::length_for_angle: return visit(for_angle(tool, q.value, blocks));
  case Question::angle_for_length: return visit(for_length(tool, q.value, blocks));
  default: return visit_table(tool, q.steps, blocks, visit);
  }
}

} // namespace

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
                     const GaugeBlocks *blocks, const AnswerVisit &visit) {
  for (const Question &q : questions)
    if (!visit_question(tool, q, blocks, visit))
      return;
}

} // namespace protractor
