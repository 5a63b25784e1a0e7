// SPDX-License-Identifier: MIT
// The answers of a tool of two axes: for each question, the face's
// projected angles and true slope, and one Answer an axis (its tilt, the
// length across it, its stacks and its budget), made by that axis's own
// Answerer; with tolerances, the budget of the true angle too.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "answers.hpp"
#include "compound.hpp"
#include "gauge_set.hpp"
#include "uncertainty.hpp"
#include "units.hpp"

namespace protractor {

struct CompoundQuestion {
  CompoundGiven given = CompoundGiven::face;
  // front and side; tilt and direction; or the lower axis's length and the
  // upper's.
  double first = 0, second = 0;
};

struct CompoundAnswer {
  CompoundGiven given = CompoundGiven::face;
  FaceAngles face;
  TrueSlope slope;
  // The lower axis's answer and the upper's: the tilt as the angle, the
  // length across the axis (the stack height), the stacks, the budget.
  std::array<Answer, kAxes> axes;
  // With blocks: the blocks of both stacks together, where both are set.
  std::optional<std::size_t> blocks;
  // With tolerances, the budget of the face's true angle, from both axes'
  // budgets: each of their components with its coefficient times ∂γ/∂tilt
  // of its axis, an input both axes share (the temperatures, the
  // expansions) once, its two parts together; evaluated at the true angle
  // of the tilts set (its angle), with no sensitivity of its own.
  std::optional<Budget> true_budget;
};

// What a request asks of a two-axis tool; the tool, the blocks and the
// tolerances must outlive every answer made from it.
struct CompoundRequest {
  const CompoundTool &tool;
  std::span<const CompoundQuestion> questions = {};
  Unit unit = Unit::inch;
  const GaugeBlocks *blocks = nullptr;
  const Tolerances *tolerances = nullptr; // a ± for each of the tool's parameters
  bool both_nearest = true;
};

// Makes each answer in the one CompoundAnswer that every answer overwrites.
class CompoundAnswerer {
public:
  explicit CompoundAnswerer(const CompoundRequest &request);
  CompoundAnswerer(const CompoundAnswerer &) = delete;
  CompoundAnswerer &operator=(const CompoundAnswerer &) = delete;

  const CompoundRequest &request() const { return request_; }
  const CompoundAnswer &answer(const CompoundQuestion &question);

private:
  CompoundRequest request_;
  std::array<Tolerances, kAxes> tolerances_; // each axis's share of the request's
  std::array<Answerer, kAxes> axes_;
  std::array<FoundStacks, kAxes> found_; // room for the stacks, kept from answer to answer
  CompoundAnswer answer_;
};

// Both stacks of a two-axis setting, from the one set at the same time:
// for each length what GaugeBlocks::stacks_for gives it (the nearest on
// both sides where no stack is exact) where the two share no block, else
// the pair that GaugeBlocks::stack_pair_for makes, which together use each
// block no more often than the set holds it, with the fewest in all.
void two_stacks(const GaugeBlocks &blocks, const std::array<double, kAxes> &lengths,
                std::array<FoundStacks, kAxes> &found);

} // namespace protractor
