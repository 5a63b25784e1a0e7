// SPDX-License-Identifier: MIT
// The sinks of a two-axis tool's answers, as answer_output.hpp's are of
// one axis: each axis is written as a one-axis answer is, its stack lines
// and uncertainty the same, between the face's angles and its true slope.
#pragma once

#include <cstdio>
#include <vector>

#include "answer_output.hpp"
#include "model/compound_answers.hpp"
#include "model/gauge_set.hpp"

namespace protractor {

struct CompoundFace {
  const CompoundTool &tool;
  const AnswerLayout &layout;
  const GaugeBlocks *blocks = nullptr; // where the answers have stacks
};

// The request that answer mode makes of the model: stacks where blocks is
// not null, budgets with the layout's tolerances, both nearest stacks
// where the format shows them.
CompoundRequest compound_request(const CompoundTool &tool,
                                 const std::vector<CompoundQuestion> &questions,
                                 const AnswerLayout &layout, const GaugeBlocks *blocks);

// Writes each answer, stopping at the first write that fails.
//   table: a block an answer (W for the words of the tool):
//            "Front angle  30.0000 deg"
//            "Side angle   20.0000 deg"
//            "  Lower plate  30.0000 deg, stack height 2.5000 in"
//          and under it the plate's stack, uncertainty and budget lines as
//          a sine plate's row has them; the same for the upper plate; then
//            "  True angle   34.3134 deg, direction 32.2185 deg",
//          with blocks "  Both stacks  5 blocks" where both are set, and
//          with uncertainty the true angle's "  Uncertainty  ..." line
//          (and with the budget its table);
//   csv:   the header "front_deg,side_deg,lower_deg,upper_deg,
//          lower_height_in,upper_height_in,true_deg,direction_deg"; with
//          blocks ",lower_stack_in,lower_blocks,upper_stack_in,upper_blocks,
//          blocks_total" (each stack the exact one or else the nearer,
//          empty where none; the total where both are set); with --dms
//          ",front_dms,side_dms,lower_dms,upper_dms,true_dms,direction_dms";
//          with uncertainty ",lower_sensitivity_arcsec,
//          lower_uncertainty_arcsec,lower_worst_arcsec" and the same for
//          the upper plate, then ",true_uncertainty_arcsec,true_worst_arcsec";
//          "in" becomes "mm" in millimetres;
//   json:  one object a line, as docs/answer.schema.json describes it.
void print_compound_answers(std::FILE *out, const CompoundTool &tool,
                            const std::vector<CompoundQuestion> &questions,
                            const AnswerLayout &layout, const GaugeBlocks *blocks);

// The dialogue's lines after a pass: for each plate "Lower plate = 30.0000
// deg, stack height 2.5000 in" and its stack and uncertainty lines as the
// one-axis dialogue has them, then "Front angle = ...", "Side angle = ...",
// "True angle = 34.3134 deg, direction 32.2185 deg", "Both stacks = 5
// blocks" where both are set, and the true angle's "Uncertainty = ...".
void print_compound_dialogue_answer(std::FILE *out, const CompoundAnswer &answer,
                                    const CompoundFace &face);

} // namespace protractor
