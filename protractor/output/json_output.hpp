// SPDX-License-Identifier: MIT
// Answers as JSON Lines: one object per answer, on one line, so that any
// number of answers streams and each line stands alone.
// docs/answer.schema.json describes the object; in short:
//   "tool": {"kind": "protractor", "length_name": "separation",
//            "parameters": {"R": 3, "D": 0.25, "S0": 0.22}},
//   "unit": "in" or "mm", "given": "angle" or "length",
//   "angle_deg", "angle_dms" (with --dms), "length" (across the tool);
//   with blocks, "stack": {"blocks": ["1.000", "0.550"], "total",
//            "deviation", "angle_deg", "angle_dms", "exact"}, or null where
//            the tool takes no stack; and where no stack is exact, "below"
//            and "above" of the same shape (null for a side without one);
//   with tolerances, "uncertainty": {"sensitivity_arcsec",
//            "sensitivity_step", "expanded_arcsec", "k", "worst_arcsec"},
//            U and W null with "not_stated" where nothing has a tolerance,
//            or with "linear": false and the formulas' "limits" where the
//            budget is not linear; "thermal_arcsec" where temperatures
//            shift the angle, "correlation", "monte_carlo"; and with the
//            budget "combined_arcsec", "at_length", "at_angle_deg" and
//            "budget": one object per component;
//   with a certificate, each stack's "total" is its certified length and
//            "certified" is true.
//   with an indicator reading, "indicator": {"rise", "travel",
//            "error_arcsec", "set_length", "corrected_length", "correction",
//            and with blocks the corrected length's "stack" (and "below"
//            and "above") and "rise_after"};
//   with angle blocks, "angle_blocks": {"aim_arcsec", "exact", "stack"
//            (and where not exact "below" and "above"), each {"blocks":
//            [{"arcsec", "subtracted"}], "text", "angle_arcsec",
//            "deviation_arcsec"} or null, and with a tolerance
//            "uncertainty": {"combined_arcsec", "expanded_arcsec", "k",
//            "worst_arcsec"}}.
//   with --taper, "taper_per_foot" (inch) or "taper_ratio" (mm) after
//            "length"; with uncertainty above 60 deg on a sine bar,
//            "complement": {"angle_deg", "angle_dms", "sensitivity_arcsec"}.
// Numbers are the shortest that read back as the answer's doubles; a
// figure that is not finite (an infinite slope at a span's end) is null.
// Texts are escaped as JSON needs; the degree mark stays UTF-8.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "answer_output.hpp"

namespace protractor {

class JsonAnswers {
public:
  // The face must outlive this writer.
  explicit JsonAnswers(const AnswerFace &face);

  // The answer's object, without a line end, into line (cleared first).
  void write(const Answer &answer, std::string &line) const;
  // Its members from "angle_deg" on, each after a comma, appended: what
  // an axis of a two-axis answer holds.
  void append_answer(const Answer &answer, std::string &line) const;

private:
  void append_stack(std::string &line, const char *key, const AnswerStack *stack, bool exact,
                    bool certified) const;
  void append_uncertainty(std::string &line, const Answer &answer) const;
  // certified: the stacks' lengths and angles are as their certificate says.
  void append_stacks(std::string &line, const StackChoice &choice, bool certified) const;
  void append_correction(std::string &line, const IndicatorCorrection &correction) const;
  void append_angle_blocks(std::string &line, const AngleBlockAnswer &blocks) const;
  void append_angle_stack(std::string &line, const char *key, const AngleStack *stack) const;

  const AnswerFace &face_;
  std::string start_; // what every object begins with: the tool and the unit
};

// A text as a JSON string, quotes included, appended.
void append_json_string(std::string &text, std::string_view value);

// What every answer's object begins with, appended: the tool
// ({"kind", "length_name", "parameters"}) and the unit, without the
// closing brace: {"tool":{...},"unit":"in"
void append_json_object_start(std::string &text, const char *kind, const char *length_name,
                              const ToolParameters &parameters, Unit unit);

// A budget's components as a JSON list, appended.
void append_json_components(std::string &text, std::span<const BudgetComponent> components);

// A number as JSON writes it, appended: the shortest text that reads back
// as the same double (0 for minus zero, which no output writes), or null
// where not finite.
void append_json_number(std::string &text, double value);

} // namespace protractor
