// SPDX-License-Identifier: MIT
// The lines that the sinks share, for one axis's answer wherever it is
// written: the stack lines under a table's row and the dialogue's, the
// uncertainty and budget lines, and the words and value of a taper. The
// sinks of one-axis answers (answer_output.cpp) and of two-axis ones
// (compound_output.cpp) write through them, so that an axis of a compound
// plate reads as a sine plate's answer does.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "answer_output.hpp"
#include "model/answers.hpp"
#include "model/gauge_set.hpp"
#include "model/uncertainty.hpp"
#include "model/units.hpp"

namespace protractor::lines {

// The decimals of a stack's length and deviation: every one of the set's step.
int stack_decimals(const GaugeBlocks &blocks);

// "1.000 + 0.550 = 1.5500 in (2 blocks)"; with a certificate the length
// as certified, "= 1.55000394 in (2 blocks, certified)".
void append_stack(std::string &text, const GaugeBlocks &blocks, const GaugeStack &stack, Unit unit,
                  const double *certified_length = nullptr);

// A table's lines under a row for the stacks chosen for the length:
// "  Gauge blocks ...", and "  Stack angle ..." or the nearest below and
// above (see answer_output.hpp), appended.
void append_table_stack(std::string &text, const StackChoice &a, double length,
                        const AnswerFace &face, bool certified = false);

// "  Sensitivity  7.3" per 0.0001 in" and "  Uncertainty  ±0.6" (k=2),
// worst case ±0.7"" (with the thermal shift and the Monte Carlo's interval
// where the answer has them), appended.
void append_uncertainty(std::string &text, const Answer &a, const AnswerLayout &layout,
                        std::string_view step);
// Of these, the budget's "  Uncertainty  ..." line alone.
void append_budget_figures(std::string &text, const Budget &budget, const AnswerLayout &layout);

// A number to 0.1, as "%.1f" writes it, appended.
void append_tenths(std::string &text, double value);

// "0.0001 in": the resolution that sensitivities are given for.
std::string step_text(Unit unit);

// "±", or "+/-" where the locale is not UTF-8.
const char *plus_minus(const AnswerLayout &layout);

// A budget's table under the heading "<title> <angle>" ("Budget at 30.0000
// deg"): its components and its figures.
void print_budget_table(std::FILE *out, const Budget &budget, const char *title, double angle,
                        const AnswerLayout &layout);

// The dialogue's lines: "Gauge blocks = ..." for the stacks,
// "Uncertainty = ±0.6" (k=2), worst case ±0.7"", and the complement's.
void print_dialogue_stacks(std::FILE *out, const StackChoice &a, const AnswerFace &face,
                           bool certified = false);
void print_dialogue_uncertainty(std::FILE *out, const Answer &a, const AnswerLayout &layout);
// Of these, the budget's own lines: "Thermal = ..." and "Uncertainty = ...".
void print_dialogue_figures(std::FILE *out, const Budget &budget, const AnswerLayout &layout);
void print_dialogue_complement(std::FILE *out, const Complement &c, const AnswerLayout &layout);

// An angle's CSV columns: decimal degrees, and with --dms the quoted text.
void append_csv_angle(std::string &row, double angle, const AnswerLayout &layout);

// The taper of an answer as a run in the unit writes it: per foot in
// inches, as the x of 1:x in millimetres.
struct TaperWords {
  const char *header;   // the table's column: "Taper per foot"
  const char *csv;      // "taper_per_foot"
  const char *dialogue; // "Taper per foot" in "Taper per foot = 0.6024"
  const char *prefix;   // before the value: "" or "1:"
};
const TaperWords &taper_words(Unit unit);
double taper_value(const TaperOf &taper, Unit unit);

} // namespace protractor::lines
