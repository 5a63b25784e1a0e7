// SPDX-License-Identifier: MIT
#include "json_output.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "model/tool_description.hpp"
#include "text/number_text.hpp"

namespace protractor {
namespace {

// What JSON writes as null.
constexpr double kNotFinite = std::numeric_limits<double>::infinity();

bool dms(const AnswerFace &face) { return face.layout.angles.notation == AngleNotation::dms; }

// ,"key": the start of every member after the first.
void append_key(std::string &line, const char *key) {
  line += ",\"";
  line += key;
  line += "\":";
}

void append_member(std::string &line, const char *key, double value) {
  append_key(line, key);
  append_json_number(line, value);
}

// "angle_deg" and, in degrees, minutes and seconds, "angle_dms".
void append_angle(std::string &line, const char *deg_key, const char *dms_key, double angle,
                  const AnswerFace &face) {
  append_member(line, deg_key, angle);
  if (!dms(face))
    return;
  append_key(line, dms_key);
  append_json_string(line, angle_text(angle, face.layout.angles).c_str());
}

const char *given_text(Given given) {
  switch (given) {
  case Given::angle: return "angle";
  case Given::length: return "length";
  default: return "setting";
  }
}

} // namespace

void append_json_string(std::string &text, std::string_view value) {
  constexpr char kHex[] = "0123456789abcdef";
  text += '"';
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
    case '"': text += "\\\""; break;
    case '\\': text += "\\\\"; break;
    case '\n': text += "\\n"; break;
    case '\r': text += "\\r"; break;
    case '\t': text += "\\t"; break;
    default:
      if (byte < 0x20) {
        text += "\\u00";
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
      } else {
        text += c; // UTF-8 passes as it is
      }
    }
  }
  text += '"';
}

void append_json_number(std::string &text, double value) {
  if (!std::isfinite(value))
    text += "null";
  else
    append_shortest(text, value);
}

void append_json_object_start(std::string &text, const char *kind, const char *length_name,
                              const ToolParameters &parameters, Unit unit) {
  text += "{\"tool\":{\"kind\":";
  append_json_string(text, kind);
  append_key(text, "length_name");
  append_json_string(text, length_name);
  append_key(text, "parameters");
  char separator = '{';
  for (const ToolParameter &p : parameters.list()) {
    text += separator;
    separator = ',';
    append_json_string(text, p.symbol);
    text += ':';
    append_json_number(text, p.value);
  }
  text += separator == '{' ? "{}}" : "}}";
  append_key(text, "unit");
  append_json_string(text, unit_symbol(unit));
}

JsonAnswers::JsonAnswers(const AnswerFace &face) : face_(face) {
  const Tool &tool = face.tool;
  append_json_object_start(start_, tool.description().kind, tool.words().length_csv,
                           tool.parameters(), face.layout.unit);
}

void JsonAnswers::write(const Answer &a, std::string &line) const {
  line = start_;
  append_key(line, "given");
  append_json_string(line, given_text(a.given));
  append_answer(a, line);
  line += '}';
}

void JsonAnswers::append_answer(const Answer &a, std::string &line) const {
  append_angle(line, "angle_deg", "angle_dms", a.angle, face_);
  append_member(line, "length", a.length);
  if (face_.layout.taper)
    append_member(line, face_.layout.unit == Unit::inch ? "taper_per_foot" : "taper_ratio",
                  face_.layout.unit == Unit::inch ? a.taper.per_foot : a.taper.ratio);
  if (face_.blocks != nullptr)
    append_stacks(line, a, a.budget && a.budget->certified);
  if (a.budget)
    append_uncertainty(line, a);
  if (a.angle_blocks)
    append_angle_blocks(line, *a.angle_blocks);
  if (a.correction)
    append_correction(line, *a.correction);
  if (a.complement) {
    append_key(line, "complement");
    line += '{';
    append_angle(line, "angle_deg", "angle_dms", a.complement->angle, face_);
    line.erase(line.rfind('{') + 1, 1); // the first member's comma
    append_member(line, "sensitivity_arcsec", a.complement->sensitivity);
    line += '}';
  }
}

void JsonAnswers::append_angle_stack(std::string &line, const char *key,
                                     const AngleStack *s) const {
  append_key(line, key);
  if (s == nullptr || !s->found) {
    line += "null";
    return;
  }
  const AngleBlocks &set = *face_.layout.angle_blocks;
  line += "{\"blocks\":[";
  for (std::size_t i = 0; i < s->blocks.size(); ++i) {
    const SignedBlock &b = s->blocks[i];
    line += i == 0 ? "{\"arcsec\":" : ",{\"arcsec\":";
    line += std::to_string(set.blocks()[b.block]);
    line += b.subtracted ? ",\"subtracted\":true}" : ",\"subtracted\":false}";
  }
  line += "],\"text\":";
  std::string text;
  ::protractor::append_angle_stack(text, set, *s, face_.layout.angles.utf8);
  append_json_string(line, text);
  append_member(line, "angle_arcsec", static_cast<double>(s->angle));
  append_member(line, "deviation_arcsec", static_cast<double>(s->deviation));
  line += '}';
}

void JsonAnswers::append_angle_blocks(std::string &line, const AngleBlockAnswer &b) const {
  append_key(line, "angle_blocks");
  line += "{\"aim_arcsec\":";
  append_json_number(line, static_cast<double>(b.aim));
  append_key(line, "exact");
  line += b.exact ? "true" : "false";
  append_angle_stack(line, "stack", &b.stack);
  if (!b.exact) {
    append_angle_stack(line, "below", b.below());
    append_angle_stack(line, "above", b.above());
  }
  if (b.uncertainty) {
    append_key(line, "uncertainty");
    line += "{\"combined_arcsec\":";
    append_json_number(line, b.uncertainty->combined);
    append_member(line, "expanded_arcsec", b.uncertainty->expanded);
    append_member(line, "k", kCoverageFactor);
    append_member(line, "worst_arcsec", b.uncertainty->worst);
    line += '}';
  }
  line += '}';
}

void JsonAnswers::append_stacks(std::string &line, const StackChoice &c, bool certified) const {
  // A length of 0 that needs no blocks is set exactly, by none.
  const bool exact = c.fit == StackFit::exact || c.fit == StackFit::resting;
  const bool set = exact || c.fit == StackFit::nearest;
  append_stack(line, "stack", set ? &c.stack : nullptr, exact, certified);
  if (!exact) {
    append_stack(line, "below", c.below(), false, certified);
    append_stack(line, "above", c.above(), false, certified);
  }
}

void JsonAnswers::append_correction(std::string &line, const IndicatorCorrection &c) const {
  append_key(line, "indicator");
  line += "{\"rise\":";
  append_json_number(line, c.reading.rise);
  append_member(line, "travel", c.reading.travel);
  append_member(line, "error_arcsec", c.error * kArcsecondsPerDegree);
  append_member(line, "set_length", c.set_length);
  append_member(line, "corrected_length", c.length);
  append_member(line, "correction", c.correction);
  if (face_.blocks != nullptr) {
    append_stacks(line, c, false);
    append_member(line, "rise_after", c.rise_after);
  }
  line += '}';
}

void JsonAnswers::append_stack(std::string &line, const char *key, const AnswerStack *s, bool exact,
                               bool certified) const {
  append_key(line, key);
  if (s == nullptr) {
    line += "null";
    return;
  }
  // Block texts are digits and a point, and a wear block's "w": nothing to
  // escape, so the set's own joining (wear blocks first and last) serves.
  line += "{\"blocks\":[";
  if (!s->stack.block_lengths.empty()) {
    line += '"';
    face_.blocks->append_blocks_text(line, s->stack, "\",\"");
    line += '"';
  }
  line += ']';
  // Certified, the stack is as long as its blocks' certificate says.
  append_member(line, "total", certified ? s->length : s->stack.length);
  append_member(line, "deviation",
                certified ? s->stack.deviation + (s->length - s->stack.length)
                          : s->stack.deviation);
  append_angle(line, "angle_deg", "angle_dms", s->angle, face_);
  append_key(line, "exact");
  line += exact ? "true" : "false";
  if (certified)
    line += ",\"certified\":true";
  line += '}';
}

void JsonAnswers::append_uncertainty(std::string &line, const Answer &a) const {
  const Budget &b = *a.budget;
  append_key(line, "uncertainty");
  line += "{\"sensitivity_arcsec\":";
  append_json_number(line, b.sensitivity);
  append_member(line, "sensitivity_step", resolution_step(face_.layout.unit));
  // Where the budget states no uncertainty, or is not linear, U and W are
  // null and say why.
  const bool figures = b.stated() && b.linear;
  append_member(line, "expanded_arcsec", figures ? b.expanded : kNotFinite);
  append_member(line, "k", kCoverageFactor);
  append_member(line, "worst_arcsec", figures ? b.worst : kNotFinite);
  if (!b.stated()) {
    append_key(line, "not_stated");
    append_json_string(line,
                       b.unstated == Unstated::no_stack ? "no stack set" : "no tolerance given");
  } else if (!b.linear) {
    line += ",\"linear\":false";
    append_key(line, "limits");
    line += '{';
    const IntervalEnd *ends[] = {&b.limits.low, &b.limits.high};
    const char *keys[] = {"low_arcsec", "high_arcsec"};
    for (std::size_t i = 0; i < 2; ++i) {
      line += i == 0 ? "\"" : ",\"";
      line += keys[i];
      line += "\":";
      append_json_number(line, ends[i]->settable ? ends[i]->arcseconds : kNotFinite);
    }
    line += '}';
  }
  if (b.thermal && b.thermal->shifted)
    append_member(line, "thermal_arcsec", b.thermal->settable ? b.thermal->arcseconds : kNotFinite);
  if (b.correlation != 0)
    append_member(line, "correlation", b.correlation);
  if (a.monte_carlo) {
    const MonteCarloResult &m = *a.monte_carlo;
    const bool any = m.trials > m.unsettable;
    append_key(line, "monte_carlo");
    line += "{\"trials\":";
    append_json_number(line, static_cast<double>(m.trials));
    append_member(line, "unsettable", static_cast<double>(m.unsettable));
    append_member(line, "low_arcsec", any ? m.low : kNotFinite);
    append_member(line, "high_arcsec", any ? m.high : kNotFinite);
    append_member(line, "shortest_low_arcsec", any ? m.shortest_low : kNotFinite);
    append_member(line, "shortest_high_arcsec", any ? m.shortest_high : kNotFinite);
    append_member(line, "standard_arcsec", any ? m.standard : kNotFinite);
    append_member(line, "k", any ? m.coverage_factor : kNotFinite);
    line += '}';
  }
  if (face_.layout.budget) {
    append_member(line, "combined_arcsec", b.combined);
    append_member(line, "at_length", b.length);
    append_member(line, "at_angle_deg", a.budget_angle);
    append_key(line, "budget");
    append_json_components(line, b.components());
  }
  line += '}';
}

void append_json_components(std::string &line, std::span<const BudgetComponent> components) {
  char separator = '[';
  for (const BudgetComponent &c : components) {
    line += separator;
    separator = ',';
    line += "{\"name\":";
    append_json_string(line, c.name);
    append_member(line, "tolerance", c.tolerance);
    append_member(line, "standard_uncertainty", c.standard);
    append_member(line, "coefficient_arcsec_per_unit", c.coefficient);
    append_member(line, "contribution_arcsec", c.contribution);
    // Temperatures and expansions say their quantity; lengths are in the unit.
    if (c.quantity != Quantity::length) {
      append_key(line, "quantity");
      append_json_string(line, c.quantity == Quantity::temperature ? "K" : "1/K");
    }
    line += '}';
  }
  line += separator == '[' ? "[]" : "]";
}

} // namespace protractor
