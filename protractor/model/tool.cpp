// SPDX-License-Identifier: MIT
#include "tool.hpp"

#include <algorithm>
#include <memory>

#include "tool_description.hpp"

namespace protractor {

// Each tool's description, in its own model file.
const ToolDescription &protractor_description();
const ToolDescription &sine_bar_description();
const ToolDescription &sine_plate_description();
const ToolDescription &sine_centres_description();
const ToolDescription &compound_plate_description();

bool Span::accepts(double value) const {
  return value >= low - kPrintedHalfDigit && value <= high + kPrintedHalfDigit;
}

double Span::clamped(double value) const { return std::clamp(value, low, high); }

const ToolWords &Tool::words() const { return description().words; }

std::optional<double> Tool::better_setting(double) const { return std::nullopt; }

std::span<const ToolDescription *const> tool_descriptions() {
  // The order of --help, the manual and completion.
  static const ToolDescription *const kTools[] = {
      &protractor_description(),   &sine_bar_description(),       &sine_plate_description(),
      &sine_centres_description(), &compound_plate_description(),
  };
  return kTools;
}

const ToolDescription &default_tool_description() { return *tool_descriptions().front(); }

ToolParameters described_values(const ToolDescription &description,
                                std::span<const double> values) {
  ToolParameters p;
  for (const ParameterDescription &parameter : description.parameters())
    p.items[p.count] = {parameter.symbol, parameter.label, values[p.count]}, ++p.count;
  return p;
}

std::optional<double> Tool::angle_set(double length, std::span<const double> values,
                                      const FormErrors &) const {
  const std::unique_ptr<Tool> tool = with_values(values);
  const Span span = tool->length_span();
  if (!(length >= span.low && length <= span.high))
    return std::nullopt;
  return tool->angle_for(length);
}

FormErrors Tool::per_form_error(double) const { return {}; }

Misfit always_fits(std::span<const double>, std::span<const bool>) { return {}; }

} // namespace protractor
