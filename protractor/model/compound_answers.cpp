// SPDX-License-Identifier: MIT
#include "compound_answers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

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

// Inputs that both axes share: the blocks of both stacks stand at one
// temperature, both plates at another, each of one material. The rest are
// each axis's own.
bool shared(InputKind kind) {
  return kind == InputKind::block_temperature || kind == InputKind::tool_temperature ||
         kind == InputKind::block_expansion || kind == InputKind::tool_expansion;
}

std::optional<double> scaled_move(const std::optional<double> &move, double slope) {
  return move ? std::optional<double>(*move * slope) : std::nullopt;
}

// The budget of γ: each axis's components, each coefficient c times
// ∂γ/∂tilt of its axis, named for the two-axis tool (the length across
// the axis, its stack or the length where none is set, by the tool's
// words, the axis's parameters by the tool's own symbols); a shared input
// once, with the sum of both axes' coefficients.
Budget true_angle_budget(const CompoundTool &tool, const std::array<Answer, kAxes> &axes,
                         const TiltSlopes &slopes, double angle) {
  const ToolParameters parameters = tool.parameters();
  const double by_axis[kAxes] = {slopes.lower, slopes.upper};
  Budget b;
  b.angle = angle;
  for (std::size_t i = 0; i < kAxes; ++i) {
    const Budget &axis = *axes[i].budget;
    if (!axis.stated())
      b.unstated = axis.unstated;
    b.linear = b.linear && axis.linear;
    b.certified = b.certified || axis.certified;
    b.correlation = std::max(b.correlation, axis.correlation);
  }
  // Each axis's own inputs first, lengths before temperatures as a budget
  // lists them, then the shared ones.
  for (std::size_t pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < kAxes; ++i) {
      for (const BudgetComponent &c : axes[i].budget->components()) {
        if (shared(c.kind) != (pass == 1))
          continue;
        BudgetComponent scaled = c;
        scaled.coefficient *= by_axis[i];
        scaled.at_minus = scaled_move(c.at_minus, by_axis[i]);
        scaled.at_plus = scaled_move(c.at_plus, by_axis[i]);
        if (c.kind == InputKind::blocks || c.kind == InputKind::length)
          scaled.name = tool.words().budget_lengths[i];
        else if (c.kind == InputKind::parameter)
          scaled.name = parameters.items[tool.parameter_of(i, c.index)].symbol;
        BudgetComponent *same = nullptr;
        for (std::size_t k = 0; shared(c.kind) && k < b.count; ++k)
          if (b.items[k].kind == c.kind)
            same = &b.items[k];
        if (same != nullptr) {
          same->coefficient += scaled.coefficient;
          same->at_minus = same->at_minus && scaled.at_minus
                               ? std::optional<double>(*same->at_minus + *scaled.at_minus)
                               : std::nullopt;
          same->at_plus = same->at_plus && scaled.at_plus
                              ? std::optional<double>(*same->at_plus + *scaled.at_plus)
                              : std::nullopt;
        } else if (b.count < b.items.size()) {
          b.items[b.count++] = scaled;
        }
      }
    }
  double squares = 0;
  for (BudgetComponent &c : std::span(b.items.data(), b.count)) {
    c.contribution = c.standard == 0 ? 0 : std::fabs(c.coefficient) * c.standard;
    squares += c.contribution * c.contribution;
    b.worst += c.tolerance == 0 ? 0 : std::fabs(c.coefficient) * c.tolerance;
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

namespace {

// Whether two stacks hold one of the set's blocks between them (each
// index is one block of the set).
bool share_a_block(const GaugeStack &a, const GaugeStack &b) {
  if (a.missing != NoStack::none || b.missing != NoStack::none)
    return false;
  for (const std::size_t block : a.blocks)
    if (std::find(b.blocks.begin(), b.blocks.end(), block) != b.blocks.end())
      return true;
  return false;
}

} // namespace

// Each stack first by a search of its own, with the nearest on both sides;
// where the two so found share no block, they are the fewest there are.
// Otherwise the pair that the set makes together, using each block no
// more often than it holds it, with the fewest blocks in all; the other
// nearest side of a pair's stack is not looked for.
void two_stacks(const GaugeBlocks &blocks, const std::array<double, kAxes> &lengths,
                std::array<FoundStacks, kAxes> &found) {
  for (std::size_t i = 0; i < kAxes; ++i)
    found[i].exact = blocks.stacks_for(lengths[i], found[i].stack, &found[i].other);
  if (!share_a_block(found[0].stack, found[1].stack))
    return;
  StackPair pair;
  blocks.stack_pair_for(lengths[0], lengths[1], pair);
  found[0].stack = std::move(pair.first);
  found[0].exact = pair.first_exact;
  found[1].stack = std::move(pair.second);
  found[1].exact = pair.second_exact;
  for (FoundStacks &f : found)
    f.other.missing = NoStack::above_set;
}

} // namespace protractor
