// SPDX-License-Identifier: MIT
#include "kept_values.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include <valueio/valueio.h>

#include "model/tool_description.hpp"
#include "text/number_text.hpp"

namespace protractor {
namespace {

// The dialogue's own words are upper case, as "NOT A VALID OPTION".
void say(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  std::printf("%s\n", text.c_str());
}

bool keeps_to_the_tool(const Tool &tool) {
  return tool.description().dialogue_values == DialogueValues::kept_to_the_tool;
}

// text(value, with_unit) writes a value of the span's kind.
template <typename Text>
double kept_in_span(const Tool &tool, const Span &span, double value, const char *quantities,
                    Text text) {
  if (!keeps_to_the_tool(tool))
    return value;
  const double kept = span.clamped(value);
  if (!span.accepts(value))
    say(std::string("outside the ") + quantities + " " + text(span.low, false) + " to " +
        text(span.high, true) + ": " + text(kept, true) + " used");
  return kept;
}

} // namespace

double kept_length(const Tool &tool, double length, const char *unit) {
  return kept_in_span(tool, tool.length_span(), length, tool.words().lengths,
                      [&](double v, bool with_unit) {
                        return fixed_text(v).c_str() + (with_unit ? std::string(" ") + unit : "");
                      });
}

double kept_angle(const Tool &tool, double angle, AngleStyle angles) {
  return kept_in_span(tool, tool.angle_span(), angle, tool.words().angles,
                      [&](double v, bool with_unit) {
                        return std::string(with_unit ? angle_with_unit(v, angles).c_str()
                                                     : angle_text(v, angles).c_str());
                      });
}

double kept_setting(const Tool &tool, std::size_t parameter, double value, double def,
                    const char *unit) {
  return kept_setting(tool.description(), parameter, value, def, unit);
}

double kept_setting(const ToolDescription &description, std::size_t parameter, double value,
                    double def, const char *unit) {
  const ParameterDescription &p = description.parameter_items[parameter];
  const char *fault = !std::isfinite(value)                                ? "be finite"
                      : p.check == ValueCheck::above_zero && !(value > 0)  ? "be above 0"
                      : p.check == ValueCheck::not_below_zero && value < 0 ? "not be below 0"
                                                                           : nullptr;
  if (fault == nullptr || description.dialogue_values != DialogueValues::kept_to_the_tool)
    return value;
  char shown[VALUEIO_TEXT_BUFFER_SIZE];
  valueio_format(shown, sizeof shown, "", &def, "lf"); // as the prompt showed it
  say(std::string(p.label) + " must " + fault + ": " + shown + " " + unit + " used");
  return def;
}

} // namespace protractor
