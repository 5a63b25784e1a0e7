// SPDX-License-Identifier: MIT
// The sinks that write answers: answer mode's aligned table for people,
// comma-separated values and JSON Lines for programs, and the dialogue's
// lines after each pass. Each writes what the model's answers carry (their
// stacks already chosen, their budgets made) and works nothing out itself.
// Numbers have 4 decimals (kPrintedDecimals), '.' and no grouping; JSON's
// read back as the very doubles of the answer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/answers.hpp"
#include "model/gauge_set.hpp"
#include "model/tool.hpp"
#include "model/uncertainty.hpp"
#include "model/units.hpp"
#include "text/angle_text.hpp"

namespace protractor {

enum class AnswerFormat { table, csv, json };

struct AnswerLayout {
  Unit unit = Unit::inch;
  AnswerFormat format = AnswerFormat::table;
  AngleStyle angles;
  // With these tolerances, the sensitivity and uncertainty of each answer.
  std::optional<Tolerances> uncertainty;
  bool budget = false; // and the whole budget of each
  // With a reading, the correction of each answer's set-up.
  std::optional<IndicatorReading> indicator;
  // With angle blocks (owned elsewhere), the stack that builds each
  // answer's angle, and their ± a block in arcseconds, 0 for none.
  const AngleBlocks *angle_blocks = nullptr;
  double angle_block_tolerance = 0;
  std::size_t monte_carlo =
      0;              // with uncertainty, a Monte Carlo evaluation of each by so many trials
  bool taper = false; // the taper of each angle: per foot in inches, 1:x in millimetres
};

// What a sink writes beside the answers' own values: the tool's words and
// parameters, the unit and the angles' notation, and the blocks' texts.
struct AnswerFace {
  const Tool &tool;
  const AnswerLayout &layout;
  const GaugeBlocks *blocks = nullptr; // where the answers have stacks
};

// The request that answer mode makes of the model for these questions:
// with stacks where blocks is not null, and budgets with the layout's
// tolerances; the second of the nearest stacks only where the format
// shows it (CSV shows one stack a row).
AnswerRequest answer_request(const Tool &tool, const std::vector<Question> &questions,
                             const AnswerLayout &layout, const GaugeBlocks *blocks);

// Writes the header and one row per answer, each row followed by its
// stacks when blocks is not null; each row is made and written before the
// next, and the writing stops at the first that fails (ferror(out)).
//   table: "Angle (deg)  Pin separation (in)", right-aligned columns as
//          wide as their widest entry (found in a first pass that keeps
//          nothing), and under a row either the exact stack,
//            "  Gauge blocks 4.000 + 0.1001 = 4.1001 in (2 blocks)"
//            "  Stack angle  <deg> deg",
//          or "  Gauge blocks no exact stack for 0.0400 in" and the nearest
//          stack below and above, each where there is one:
//            "  Below        <stack text>, -0.0021 in, angle <deg> deg"
//            "  Above        <stack text>, +0.0225 in, angle <deg> deg";
//   csv:   "angle_deg,separation_in" and rows "30.0000,1.7521"; with blocks
//          ",stack_in,stack_angle_deg,blocks,deviation_in" and rows such as
//          "90.5353,4.3301,4.3301,90.5353,4.000+0.130+0.1001+0.100,0.0000":
//          the exact stack, or else the nearer (the one below when equally
//          near), and its length less the length printed; all left empty
//          where there is no stack.
//   json:  no header; one object a line, as docs/answer.schema.json
//          describes (see json_output.hpp).
// The tool names the length: "Stack height (in)", "height_in". "in"
// becomes "mm" in millimetres. In degrees, minutes and seconds the table's
// angles are written so and its header reads "Angle"; the CSV keeps its
// decimal columns and adds "angle_dms" after "angle_deg" and
// "stack_angle_dms" after "stack_angle_deg", each value in double quotes
// (its own '"' doubled): "30°15'20.0""".
// With uncertainty, each row of the table is followed (after its stack) by
// "  Sensitivity  7.3" per 0.0001 in" and "  Uncertainty  ±0.6" (k=2),
// worst case ±0.7"" ("+/-" where the locale is not UTF-8), and with budget
// by the budget table; the CSV ends each row with sensitivity_arcsec,
// uncertainty_arcsec and worst_arcsec, to 0.1". Each is evaluated at the
// stack where one is set. An infinite slope reads "infinite" ("inf" in the
// CSV); a budget with no tolerance "not stated: no tolerance given", and one
// that is not linear "not linear: from the formulas -1.2" to +3.4"", the
// CSV leaving both figures empty. Where the temperatures shift the angle,
// "  Thermal      +1.4" (blocks 1.0 K above the tool)" comes first; with a
// certificate the stack's length is its certified one ("= 2.50000394 in
// (2 blocks, certified)"); and with a Monte Carlo evaluation
// "  Monte Carlo  -2.3" to +2.4" (95 %, k=1.65, 1000000 trials)" follows,
// in the CSV as mc_low_arcsec, mc_high_arcsec and mc_k.
void print_answers(std::FILE *out, const Tool &tool, const std::vector<Question> &questions,
                   const AnswerLayout &layout, const GaugeBlocks *blocks);

// A stack as text: "0.050w + 1.000 + 0.550 + 0.050w = 1.6500 in (4 blocks)",
// the wear blocks counted.
std::string stack_text(const GaugeBlocks &blocks, const GaugeStack &stack, Unit unit);

// The dialogue's lines after a pass:
//   "Pin separation = 1.0000 in" and "Angle = 15.0639 deg" (the tool's
//   word for the length, the angle as the layout writes angles);
// with blocks, "Gauge blocks = <stack text>" for an exact stack, otherwise
// one line for the nearest below and one for the nearest above, each where
// there is one, "Gauge blocks = <stack text>, 0.0021 in under, angle <deg>
// deg" and "..., 0.0225 in over, ...", or "Gauge blocks = none that the
// tool can take";
// with a budget, "Uncertainty = ±0.6" (k=2), worst case ±0.7"", or where
// the locale is not UTF-8 "Uncertainty = +/-0.6 arcsec (k=2), worst case
// +/-0.7 arcsec"; as the table's, "Uncertainty = not stated: ..." or
// "Uncertainty = not linear: ...", and before it "Thermal = +1.4" (blocks
// 1.0 K above the tool)" where the temperatures shift the angle.
void print_dialogue_answer(std::FILE *out, const Answer &answer, const AnswerFace &face);

// The dialogue's lines after a correction from an indicator reading:
//   "Indicator error = 51.6" too steep" ("level", or in degrees, minutes
//   and seconds with them), "Corrected stack height = 2.4988 in, take away
//   0.0012 in" (or "add", or "no change"), and with blocks the corrected
//   length's "Gauge blocks = ..." lines and "Then reads = 0.0000 in over
//   4.0000 in".
void print_dialogue_correction(std::FILE *out, const IndicatorCorrection &correction,
                               const AnswerFace &face);

// Lists an angle-block set: "16: angle set, 16 blocks" and every block,
// largest first as the set is given, on an indented line.
void print_angle_block_set(std::FILE *out, std::string_view name, const AngleBlocks &set,
                           bool utf8);

// Lists a gauge-block set: "M112: millimetre set, resolution 0.0005 mm,
// 112 blocks", then every size as the set writes it, in its order, on
// indented lines of at most 80 columns.
void print_gauge_set(std::FILE *out, std::string_view name, const GaugeSet &set);

} // namespace protractor
