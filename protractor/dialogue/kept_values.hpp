// SPDX-License-Identifier: MIT
// Values typed in the dialogue that the tool cannot take. A tool whose
// description keeps the dialogue to it (DialogueValues::kept_to_the_tool)
// takes an angle or length beyond its span at the span's nearer end, and a
// set-up value that fails its own check as the prompt's default, each
// with one line, in the dialogue's upper-case words, that says what was
// used instead. On a tool that takes values as typed (the protractor) each
// value is returned as it is and nothing is written.
#pragma once

#include <cstddef>

#include "model/tool.hpp"
#include "model/tool_description.hpp"
#include "text/angle_text.hpp"

namespace protractor {

// "OUTSIDE THE STACK HEIGHTS 0.0000 TO 5.0000 IN: 5.0000 IN USED". Within
// half a printed digit of an end the value is that end, silently: it is
// the end as printed.
double kept_length(const Tool &tool, double length, const char *unit);
double kept_angle(const Tool &tool, double angle, AngleStyle angles);

// The value typed for the tool's parameter (in the description's order):
// "SINE BAR LENGTH MUST BE ABOVE 0: 5 IN USED", or "MUST BE FINITE".
double kept_setting(const Tool &tool, std::size_t parameter, double value, double def,
                    const char *unit);
// The same by a tool's description, for a tool of two axes.
double kept_setting(const ToolDescription &description, std::size_t parameter, double value,
                    double def, const char *unit);

} // namespace protractor
