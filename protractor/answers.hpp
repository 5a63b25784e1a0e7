// SPDX-License-Identifier: MIT
// Answer mode: the questions of the command line and their answers, as
// numbers; printing them is answer_output's business.
#pragma once

#include <cstddef>
#include <vector>

#include "gauge_set.hpp"
#include "units.hpp"

namespace protractor {

// A protractor with its closed angle worked out.
struct PinGeometry {
  Dimensions dimensions;
  double closed; // deg
};

PinGeometry make_geometry(const Dimensions &dimensions);

// The openings and separations the protractor can take: the full angle
// θ + θ0 within 0 to 180 deg, and D + S within 0 to 2R.
struct Span {
  double low, high;
};
Span opening_span(const PinGeometry &geometry);
Span separation_span(const PinGeometry &geometry);
bool opening_in_span(const PinGeometry &geometry, double angle);
bool separation_in_span(const PinGeometry &geometry, double separation);

// Openings from `from` to `to` by `step` (> 0, from <= to). The last row is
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
  enum Kind { separation_for_angle, angle_for_separation, table } kind;
  double value;     // the angle or separation given
  TableSteps steps; // for a table
};

struct Answer {
  double angle;
  double separation;
  GaugeStack stack;   // when asked for blocks
  double stack_angle; // the opening that a found stack gives
};

// One answer per angle or separation and one per table row, in order; the
// stacks only when blocks is not null. The values are in the spans.
std::vector<Answer> answer_all(const PinGeometry &geometry, const std::vector<Question> &questions,
                               const GaugeBlocks *blocks);

} // namespace protractor
