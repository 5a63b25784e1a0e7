// SPDX-License-Identifier: MIT
// Answer mode: the questions of the command line and their answers, as
// numbers, one at a time so that no count of questions fills the memory;
// printing them is answer_output's business.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "gauge_set.hpp"
#include "tool.hpp"

namespace protractor {

// Angles from `from` to `to` by `step` (> 0, from <= to). The last row is
// `to` itself when the steps land within kTableLanding of it.
struct TableSteps {
  double from, to, step;
};
constexpr std::size_t kMaxTableRows = 100000;
constexpr double kTableLanding = 1e-9;

// The count of rows, or kMaxTableRows + 1 for any count above the limit.
std::size_t table_rows(const TableSteps &table);
double table_angle(const TableSteps &table, std::size_t row, std::size_t rows);

struct Question {
  enum Kind { length_for_angle, angle_for_length, table } kind;
  double value;     // the angle or length given
  TableSteps steps; // for a table
};

struct Answer {
  double angle = 0;
  double length = 0;      // across the tool: the pin separation or stack height
  GaugeStack stack;       // when asked for blocks: the stack to set, as stacks_for gives it
  double stack_angle = 0; // the angle that a found stack gives
  bool exact = false;     // stack makes the length as printed
  GaugeStack other;       // not exact: the second of the nearest two, or missing
  double other_angle = 0; // the angle that a found other stack gives
};

// The stacks of an answer for its length, each with the angle it sets;
// other too when both is true.
void find_stacks(const Tool &tool, const GaugeBlocks &blocks, Answer &answer, bool both = true);

// Takes each answer in turn; returns false to stop there.
using AnswerVisit = std::function<bool(const Answer &)>;

// One answer per angle or length and one per table row, in order, each
// made and handed to visit before the next, in one Answer that each
// overwrites; the stacks only when blocks is not null, and the second of
// the nearest two only when both is true. The values given lie in the
// tool's spans.
void for_each_answer(const Tool &tool, const std::vector<Question> &questions,
                     const GaugeBlocks *blocks, const AnswerVisit &visit, bool both = true);

} // namespace protractor
