// SPDX-License-Identifier: MIT
#include "compound_answers.hpp"

#include <cmath>
#include <limits>

#include "tool_description.hpp"

namespace protractor {
namespace {

bool set(const Answer &a) {
  return a.fit == StackFit::exact || a.fit == StackFit::nearest || a.fit == StackFit::resting;
}

// What a budget shows where the angle does not follow a length at all:
// infinite, not nan.
double finite_or_infinite(double figure) {
  return std::isnan(figure) ? std::numeric_limits<double>::infinity() : figure;
}

// The budget of γ: each axis's components, each coefficient c times
// ∂γ/∂tilt of its axis, named for the two-axis tool: the length across the
// axis (its stack, or the length where none is set) by the tool's words,
// the axis's parameters by the tool's own symbols.
TrueAngleBudget true_angle_budget(const CompoundTool &tool, const std::array<Answer, kAxes> &axes,
                                  const TiltSlopes &slopes, double angle) {
  const ToolParameters parameters = tool.parameters();
  const double by_axis[kAxes] = {slopes.lower, slopes.upper};
  TrueAngleBudget b;
  b.angle = angle;
  double squares = 0;
  for (std::size_t i = 0; i < kAxes; ++i) {
    const std::span<const BudgetComponent> components = axes[i].budget->components();
    for (std::size_t k = 0; k < components.size(); ++k) {
      BudgetComponent c = components[k];
      const std::size_t axis_parameters = tool.axis(i).parameters().count;
      if (k == 0)
        c.name = tool.words().budget_lengths[i];
      else if (k <= axis_parameters)
        c.name = parameters.items[tool.parameter_of(i, k - 1)].symbol;
      c.coefficient *= by_axis[i];
      c.contribution = c.standard == 0 ? 0 : std::fabs(c.coefficient) * c.standard;
      b.items[b.count++] = c;
      squares += c.contribution * c.contribution;
      b.worst += c.tolerance == 0 ? 0 : std::fabs(c.coefficient) * c.tolerance;
    }
  }
  b.combined = finite_or_infinite(std::sqrt(squares));
  b.expanded = kCoverageFactor * b.combined;
  b.worst = finite_or_infinite(b.worst);
  return b;
}

// Each axis's share of the tolerances: the blocks' the same, the tool's
// parameters those of the axis.
std::array<Tolerances, kAxes> axis_tolerances(const CompoundRequest &r) {
  std::array<Tolerances, kAxes> shares{};
  if (r.tolerances == nullptr)
    return shares;
  for (std::size_t i = 0; i < kAxes; ++i) {
    shares[i] = *r.tolerances;
    shares[i].parameters = {};
    for (std::size_t k = 0; k < r.tool.axis(i).parameters().count; ++k)
      shares[i].parameters[k] = r.tolerances->parameters[r.tool.parameter_of(i, k)];
  }
  return shares;
}

AnswerRequest axis_request(const CompoundRequest &r, std::size_t axis, const Tolerances &share) {
  return {r.tool.axis(axis), {}, r.unit, r.blocks, r.tolerances != nullptr ? &share : nullptr,
          r.both_nearest};
}

} // namespace

CompoundAnswerer::CompoundAnswerer(const CompoundRequest &request)
    : request_(request),
      tolerances_(axis_tolerances(request)), axes_{
                                                 Answerer(axis_request(request, 0, tolerances_[0])),
                                                 Answerer(
                                                     axis_request(request, 1, tolerances_[1]))} {}

const CompoundAnswer &CompoundAnswerer::answer(const CompoundQuestion &q) {
  const CompoundTool &tool = request_.tool;
  CompoundAnswer &a = answer_;
  a.given = q.given;
  AxisTilts tilts;
  std::array<double, kAxes> lengths{};
  switch (q.given) {
  case CompoundGiven::face:
    a.face = {q.first, q.second};
    a.slope = true_slope(a.face);
    tilts = tool.tilts_for(a.face);
    break;
  case CompoundGiven::slope:
    a.slope = {q.first, q.second};
    a.face = face_angles(a.slope);
    tilts = tool.tilts_for(a.face);
    break;
  case CompoundGiven::lengths:
    lengths = {q.first, q.second};
    tilts = {tool.axis(0).angle_for(q.first), tool.axis(1).angle_for(q.second)};
    a.face = tool.face_for(tilts);
    a.slope = {tool.true_angle(tilts), true_slope(a.face).direction};
    break;
  }
  const double angles[kAxes] = {tilts.lower, tilts.upper};
  const bool given_lengths = q.given == CompoundGiven::lengths;
  if (!given_lengths)
    for (std::size_t i = 0; i < kAxes; ++i)
      lengths[i] = tool.axis(i).length_for(angles[i]);
  if (request_.blocks != nullptr)
    two_stacks(*request_.blocks, lengths, found_);
  for (std::size_t i = 0; i < kAxes; ++i) {
    FoundStacks *found = request_.blocks != nullptr ? &found_[i] : nullptr;
    a.axes[i] = given_lengths ? axes_[i].for_length(lengths[i], found)
                              : axes_[i].for_angle(angles[i], found);
  }
  a.blocks.reset();
  if (request_.blocks != nullptr && set(a.axes[0]) && set(a.axes[1]))
    a.blocks =
        a.axes[0].stack.stack.block_lengths.size() + a.axes[1].stack.stack.block_lengths.size();
  a.true_budget.reset();
  if (request_.tolerances != nullptr) {
    // At the tilts that the stacks set, as each axis's budget is.
    const AxisTilts at{a.axes[0].budget_angle, a.axes[1].budget_angle};
    a.true_budget =
        true_angle_budget(tool, a.axes, tool.true_angle_slopes(at), tool.true_angle(at));
  }
  return a;
}

// Each stack is taken on its own, by a search of its own over the whole
// set, so that the two between them may hold a block more often than the
// set does.
void two_stacks(const GaugeBlocks &blocks, const std::array<double, kAxes> &lengths,
                std::array<FoundStacks, kAxes> &found) {
  for (std::size_t i = 0; i < kAxes; ++i)
    found[i].exact = blocks.stacks_for(lengths[i], found[i].stack, &found[i].other);
}

} // namespace protractor
