// SPDX-License-Identifier: MIT
// A tool that turns a length across it into an angle and back: the two-pin
// protractor (the length is the pin separation S) or the sine bar and sine
// plate (the stack height H). Answers, output, stacks and the dialogue take
// a Tool and ask it for its formulas, its spans and the names of its
// quantities, never which tool it is. Lengths are in the run's unit,
// angles in degrees.
//
// A Tool has one axis: one length across it sets one angle. A tool that
// sets two angles at once (a compound sine plate: a lower plate tilted in
// one view and an upper one riding on it in the view at right angles) is
// composed of two single-axis Tools, one per axis, each with its own
// length, stack and budget, and a composed answer holds one answer of each.
//
// Each kind of tool is described once (tool_description.hpp): its option,
// its parameters, their defaults, checks and tolerance options, and its
// words. The command line, its help, the manual's tool section and shell
// completion are all made from those descriptions.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "decimals.hpp"
#include "units.hpp"

namespace protractor {

// A closed range of values, low <= high.
struct Span {
  double low, high;

  // Within the span, or within half a printed digit of an end
  // (kPrintedHalfDigit): a value typed back as an answer printed it.
  bool accepts(double value) const;
  // The value brought into the span: an end for a value beyond it.
  double clamped(double value) const;
};

struct ToolDescription;

// What the program calls a tool's quantities.
struct ToolWords {
  const char *title;        // dialogue's first line: "SINEBAR-LIKE PROTRACTOR"
  const char *length;       // prompts, results and headers: "Pin separation"
  const char *length_lower; // the menu: "find angle given pin separation"
  const char *length_csv;   // CSV header: "separation" in "separation_in"
  const char *lengths;      // span errors: "outside the separations ..."
  const char *angles;       // span errors: "outside the openings ..."
  const char *closed_label; // "Angle between pins when closed", or null: no such line
  // Why a length of 0 as printed needs no blocks ("the roll rests on the
  // plate"), or null where such a length is stacked as any other.
  const char *resting;
};

// One of the values that fix a tool, as the dialogue's set-up asks for it.
struct ToolParameter {
  const char *symbol; // in formulas and budgets: "R", "D", "S0", "L"
  const char *label;  // the set-up prompt: "Radius on which pins are mounted"
  double value;       // in the run's unit
};

constexpr std::size_t kMaxToolParameters = 3;

struct ToolParameters {
  std::array<ToolParameter, kMaxToolParameters> items{};
  std::size_t count = 0;

  // Only of a named value: a span of a temporary's items would dangle.
  std::span<const ToolParameter> list() const & { return {items.data(), count}; }
  std::span<const ToolParameter> list() const && = delete;
};

// The partial derivatives of the angle at one length across the tool, in
// degrees per unit of length: with respect to that length (dθ/dS, dθ/dH),
// and to each parameter in the order of parameters(), the length held.
struct AngleDerivatives {
  double per_length = 0;
  std::array<double, kMaxToolParameters> per_parameter{};
};

// The tool's own errors that an uncertainty budget can take, each a
// deviation in the run's unit:
//   roll_difference  the lifted roll's diameter less the other's: its axis
//                    stands half of that higher (sine bars and plates);
//   parallelism      the working face's rise over the roll spacing against
//                    the plane of the roll axes: a tilt of p / L;
//   flatness         the working face lies in a zone this wide about its
//                    mean plane; a work piece across the roll spacing may
//                    sit up to half of it high or low at its far end: a tilt
//                    of f / 2L;
//   plate_flatness   the surface plate's height under the stack less its
//                    height under the other contact (the plate roll): for a
//                    sine bar the stack's height gains it; for the protractor
//                    the stack lies on the plate between the pins and tilts,
//                    spanning sqrt(S^2 - f^2), a second-order effect;
//   pin_roundness    the pins' radii where the stack touches them, less the
//                    radii where the closed separation was set: the centres
//                    stand that much farther apart (the protractor, at any
//                    opening but the closed one; the sum over both pins).
enum class FormError { roll_difference, parallelism, flatness, plate_flatness, pin_roundness };
constexpr std::size_t kFormErrors = 5;
using FormErrors = std::array<double, kFormErrors>; // indexed by FormError

class Tool {
public:
  virtual ~Tool() = default;

  // The description this tool was made from, and its words.
  virtual const ToolDescription &description() const = 0;
  const ToolWords &words() const;
  // The tool's values with their symbols and labels, in the order of the
  // description's parameters.
  virtual ToolParameters parameters() const = 0;
  // The same kind of tool with other values, given in the order of
  // parameters(); nothing is checked, as the dialogue takes what is typed.
  virtual std::unique_ptr<Tool> with_values(std::span<const double> values) const = 0;

  // The angle between the pins when closed: 0 where the tool has none.
  virtual double closed_angle() const = 0;
  // The length across the tool at an angle of 0, as it stands at rest.
  virtual double rest_length() const = 0;

  // The angles and lengths the tool can take.
  virtual Span angle_span() const = 0;
  virtual Span length_span() const = 0;

  // The formulas both ways. Beyond the spans the dialogue's rules hold:
  // the arc sine's argument is clamped, and no length is not a number.
  virtual double length_for(double angle) const = 0;
  virtual double angle_for(double length) const = 0;

  // At a span's end, where the arc sine turns, the slope is infinite.
  virtual AngleDerivatives derivatives(double length) const = 0;

  // The geometry with every value free, for budgets that move each: the
  // angle that a length across the tool sets with the tool's values (in
  // the order of parameters()) and its own errors at these deviations.
  // Nothing where the set-up cannot be made (the arc sine's argument beyond
  // 1, past rounding). With the tool's own values and no errors it is
  // angle_for(length), to the last bit. A tool that says nothing more of
  // itself takes no own error, and a tool of those values within its span.
  virtual std::optional<double> angle_set(double length, std::span<const double> values,
                                          const FormErrors &errors) const;

  // d angle / d error for each own error, at no error, in degrees per unit
  // of length; 0 for errors the tool has not (its description lists those
  // it has), and for those whose effect has no first-order part.
  virtual FormErrors per_form_error(double length) const;

  // Another angle that sets the work more accurately where the tool has
  // one: on a sine bar above 60 deg, the complement, set with the work
  // turned through a right angle, where a step of the stack moves the
  // angle less. None by default.
  virtual std::optional<double> better_setting(double angle) const;
};

// The protractor on these dimensions.
std::unique_ptr<Tool> make_protractor(const Dimensions &dimensions);

// A sine bar whose rolls stand length apart, and a sine plate.
std::unique_ptr<Tool> make_sine_bar(double length);
std::unique_ptr<Tool> make_sine_plate(double length);

// Sine centres whose rolls stand length apart; angles are included angles.
std::unique_ptr<Tool> make_sine_centres(double length);

} // namespace protractor
