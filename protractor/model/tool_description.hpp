// SPDX-License-Identifier: MIT
// Each kind of tool, described once: what the command line, --help, the
// manual's tool section, shell completion, the dialogue and the page need
// to know of it. Nothing outside a tool's own model file names a tool.
//
// Adding a tool: write its Tool (the formulas, spans and derivatives) and
// its ToolDescription in one model file, as sine_bar.cpp does, and list the
// description in tool_descriptions() (tool.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "compound.hpp"
#include "tool.hpp"
#include "units.hpp"

namespace protractor {

// What a value of a parameter must be on its own.
enum class ValueCheck {
  above_zero,     // "must be above 0"
  not_below_zero, // "must not be below 0"
};

struct ParameterDescription {
  const char *symbol; // in formulas and budgets: "R"
  const char *label;  // the dialogue's set-up prompt: "Radius on which pins are mounted"
  // The long option that sets it ("radius"), and its short form ('r', or
  // 0 for none); null where the tool's own option gives the value.
  const char *option;
  char short_option;
  const char *help; // --help's words: "radius on which the pins are mounted"
  // The default in each unit; where the tool's option gives the value
  // there is none.
  double inch_default, millimetre_default;
  ValueCheck check;
  const char *tolerance_option; // the ± of this value: "radius-tolerance"
};

// Why values that each pass their own check do not make a tool, as the
// command line explains it.
struct Misfit {
  enum Kind {
    none,
    // The parameter blamed lies beyond a limit that the others set: "above
    // 0.2350 in, (D + S0) / 2" where accepted_above is false.
    beyond_limit,
    // No single value is to blame: "the pins do not fit: D + S0 = 14 in is
    // more than 2R = 6 in".
    sums,
  } kind = none;
  std::size_t blamed = 0; // beyond_limit: the parameter, in the description's order
  double limit = 0;
  bool accepted_above = true; // the values accepted lie above the limit
  const char *formula = "";   // of the limit, "(D + S0) / 2"; sums: the lead, "the pins do not fit"
  const char *left = "", *right = ""; // sums: "D + S0" and "2R", left above right
  long double left_value = 0, right_value = 0;
};

// How the set-up picture shows a tool, and which of its parameters it
// draws from.
enum class ToolPicture {
  words_only,     // no drawing of its own yet: the answer in words
  pins_on_arms,   // two arms on a hinge, a pin on each at R, D across, S0 apart closed;
                  // the stack lies between the pins
  rolls_on_plate, // a bar on two rolls L apart, one roll on the surface plate and the
                  // stack under the other
};

// One of a tool's own errors that a budget can take (see FormError), and
// the option that gives its ± in the run's unit.
struct FormErrorDescription {
  FormError error;
  const char *option; // "roll-difference"
  const char *help;   // --help's words, lines split by '\n'
};

// How the dialogue takes an angle or a length beyond the tool's spans, and
// a set-up value that fails its own check.
enum class DialogueValues {
  // The span's nearer end instead (at set-up, the prompt's default), and a
  // line that says so.
  kept_to_the_tool,
  // As typed, the formulas carried on beyond the spans: the protractor's
  // dialogue, whose transcripts have always shown it so.
  as_typed,
};

// An option that asks a tool of two axes for a setting, one of a pair
// given together (--front with --side): its check, and what a usage error
// says of a value it refuses.
struct PairedOption {
  const char *name; // "front"
  const char *help; // --help's words, lines split by '\n'
  bool (*accepts)(double value);
  const char *limits; // "must be above -90 and below 90 deg"
};

struct AskedPair {
  CompoundGiven given; // what the two values are
  PairedOption first, second;
};

// What a tool of two axes adds to its description: its words, the pairs of
// options that ask for its settings, and the tool itself.
struct AxesDescription {
  CompoundWords words;
  std::array<AskedPair, 2> pairs;
  std::unique_ptr<CompoundTool> (*make)(std::span<const double> values);
};

struct ToolDescription {
  const char *kind;        // in JSON and on the page: "protractor", "sine-bar"
  const char *option;      // the option that picks the tool, its value the first
                           // parameter: "sine-bar"; null for the tool of a run without one
  const char *heading;     // --help's heading above the tool's options, or
                           // null to go on under the one before
  const char *option_help; // --help's words for the option, lines split by '\n'
  // --help's line for the tolerance options, under the first of them, lines
  // split by '\n'; null where an earlier tool already has these options.
  const char *tolerance_help;
  const char *manual; // the manual's entry for the tool's options (man(7) source)
  ToolWords words;
  std::array<ParameterDescription, kMaxToolParameters> parameter_items;
  std::size_t parameter_count;
  // Whether values that each pass their own check make the tool; given
  // tells which were set by an option (and so may take the blame).
  Misfit (*misfit)(std::span<const double> values, std::span<const bool> given);
  // The tool on these values, which pass every check; null for a tool of
  // two axes, which axes->make makes.
  std::unique_ptr<Tool> (*make)(std::span<const double> values);
  ToolPicture picture;

  // The tool's own errors, each with its option; an option that several
  // tools share is listed by each.
  std::span<const FormErrorDescription> form_errors = {};
  DialogueValues dialogue_values = DialogueValues::kept_to_the_tool;

  // A tool of two axes: the rest of its description; null for one axis.
  // The parameters that its option gives (those without an option of
  // their own) are then given together, split by commas, each one left
  // out the same as the one before: "5" or "5,4".
  const AxesDescription *axes = nullptr;

  std::span<const ParameterDescription> parameters() const {
    return {parameter_items.data(), parameter_count};
  }
  double default_value(std::size_t parameter, Unit unit) const {
    return unit == Unit::inch ? parameter_items[parameter].inch_default
                              : parameter_items[parameter].millimetre_default;
  }
};

// Every tool, the one without an option first.
std::span<const ToolDescription *const> tool_descriptions();

// The tool of a run that names none: the first.
const ToolDescription &default_tool_description();

// The symbols, labels and values of a tool, for its parameters().
ToolParameters described_values(const ToolDescription &description, std::span<const double> values);

// A Misfit that finds none, for tools whose values fit whenever each passes.
Misfit always_fits(std::span<const double> values, std::span<const bool> given);

} // namespace protractor
