// SPDX-License-Identifier: MIT
#include "answers.hpp"

#include <cmath>

#include "geometry.hpp"

namespace protractor {
namespace {

constexpr double kFullOpening = 180.0;

Answer answer_one(const PinGeometry &g, double angle, double separation,
                  const GaugeBlocks *blocks) {
  Answer answer{angle, separation, {}, 0.0};
  if (blocks == nullptr)
    return answer;
  answer.stack = blocks->stack_for(separation);
  if (answer.stack.missing == NoStack::none)
    answer.stack_angle = angle_from_separation(g.dimensions.radius, g.dimensions.diameter, g.closed,
                                               answer.stack.length);
  return answer;
}

Answer for_angle(const PinGeometry &g, double angle, const GaugeBlocks *blocks) {
  const Dimensions &d = g.dimensions;
  return answer_one(g, angle, separation_from_angle(d.radius, d.diameter, g.closed, angle), blocks);
}

Answer for_separation(const PinGeometry &g, double separation, const GaugeBlocks *blocks) {
  const Dimensions &d = g.dimensions;
  return answer_one(g, angle_from_separation(d.radius, d.diameter, g.closed, separation),
                    separation, blocks);
}

// From `from` each time rather than step by step, so that no error adds up.
double row_angle(const TableSteps &t, std::size_t row) {
  return t.from + static_cast<double>(row) * t.step;
}

bool lands_on_to(const TableSteps &t, std::size_t row) {
  return std::fabs(row_angle(t, row) - t.to) <= kTableLanding;
}

} // namespace

PinGeometry make_geometry(const Dimensions &d) {
  return {d, closed_angle(d.radius, d.diameter, d.closed_separation)};
}

Span opening_span(const PinGeometry &g) { return {-g.closed, kFullOpening - g.closed}; }

Span separation_span(const PinGeometry &g) {
  return {-g.dimensions.diameter, 2 * g.dimensions.radius - g.dimensions.diameter};
}

bool opening_in_span(const PinGeometry &g, double angle) {
  const double full = angle + g.closed;
  return full >= 0 && full <= kFullOpening;
}

bool separation_in_span(const PinGeometry &g, double separation) {
  const double centres = g.dimensions.diameter + separation;
  return centres >= 0 && centres <= 2 * g.dimensions.radius;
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

std::vector<Answer> answer_all(const PinGeometry &g, const std::vector<Question> &questions,
                               const GaugeBlocks *blocks) {
  std::vector<Answer> answers;
  for (const Question &q : questions) {
    if (q.kind == Question::separation_for_angle) {
      answers.push_back(for_angle(g, q.value, blocks));
    } else if (q.kind == Question::angle_for_separation) {
      answers.push_back(for_separation(g, q.value, blocks));
    } else {
      const std::size_t rows = table_rows(q.steps);
      for (std::size_t row = 0; row < rows; ++row)
        answers.push_back(for_angle(g, table_angle(q.steps, row, rows), blocks));
    }
  }
  return answers;
}

} // namespace protractor
