// SPDX-License-Identifier: MIT
// Tools of two axes. A compound sine plate is two sine plates at right
// angles, the upper riding on the lower: the lower tilts the work in one
// view, the upper in the view at right angles. It is composed of two
// one-axis Tools, one an axis, each with its own length, stack and budget.
//
// A face is given as a drawing gives it, by its two projected angles: A in
// the front view, B in the side view; or by its true (steepest) angle γ and
// the direction of that slope in plan, φ, measured from the front view's
// plane toward the side view's:
//   tan γ = √(tan²A + tan²B),  φ = atan2(tan B, tan A),
//   tan A = tan γ · cos φ,     tan B = tan γ · sin φ.
// Angles in degrees.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "tool.hpp"

namespace protractor {

// The face's angles in the two views, each above -90 and below 90 deg.
struct FaceAngles {
  double front = 0, side = 0;
};

// The face's true angle, 0 to below 90 deg, and its direction in plan,
// -180 to 180 deg.
struct TrueSlope {
  double tilt = 0, direction = 0;
};

TrueSlope true_slope(const FaceAngles &face);
FaceAngles face_angles(const TrueSlope &slope);

// The tilt of each axis, the lower first.
struct AxisTilts {
  double lower = 0, upper = 0;
};

// How the face's true angle moves with each axis's tilt: ∂γ/∂tilt, in
// degrees per degree.
struct TiltSlopes {
  double lower = 0, upper = 0;
};

constexpr std::size_t kAxes = 2;

// What a question of a two-axis tool gives: the face's projected angles,
// its true slope, or the length across each axis (the stack heights).
enum class CompoundGiven { face, slope, lengths };

// What the program calls a two-axis tool's quantities.
struct CompoundWords {
  const char *title;                 // the dialogue's first line: "COMPOUND SINE PLATE"
  const char *axes[kAxes];           // results: "Lower plate", "Upper plate"
  const char *axes_csv[kAxes];       // CSV and JSON: "lower", "upper"
  const char *length;                // results: "stack height"
  const char *length_csv;            // CSV: "height" in "lower_height_in"
  const char *length_prompts[kAxes]; // the dialogue's A: "Lower stack height"
  const char *face[kAxes];           // results and the dialogue's D: "Front angle", "Side angle"
  const char *face_csv[kAxes];       // "front", "side"
  const char *slope[2];              // results: "True angle", "direction"
  const char *slope_csv[2];          // "true", "direction"
  const char *budget_lengths[kAxes]; // the true angle's budget: "Lower stack", "Upper stack"
  const char *menu_angles;           // "find angles given stack heights"
  const char *menu_lengths;          // "find stack heights given angles"
};

class CompoundTool {
public:
  virtual ~CompoundTool() = default;

  // The description this tool was made from, and its words.
  virtual const ToolDescription &description() const = 0;
  const CompoundWords &words() const;
  // The tool's values in the order of its description's parameters, and
  // the same kind of tool with other values.
  virtual ToolParameters parameters() const = 0;
  virtual std::unique_ptr<CompoundTool> with_values(std::span<const double> values) const = 0;

  // Axis 0 is the lower, which carries axis 1. Parameter k of an axis is
  // parameter parameter_of(axis, k) of this tool.
  virtual const Tool &axis(std::size_t axis) const = 0;
  virtual std::size_t parameter_of(std::size_t axis, std::size_t k) const = 0;

  // The tilts that set a face, and the face that tilts set.
  virtual AxisTilts tilts_for(const FaceAngles &face) const = 0;
  virtual FaceAngles face_for(const AxisTilts &tilts) const = 0;
  // The true angle of the face that the tilts set, and its slopes.
  virtual double true_angle(const AxisTilts &tilts) const = 0;
  virtual TiltSlopes true_angle_slopes(const AxisTilts &tilts) const = 0;
};

// A compound sine plate: a lower plate whose rolls stand lower_length
// apart, and an upper one upper_length.
std::unique_ptr<CompoundTool> make_compound_plate(double lower_length, double upper_length);

} // namespace protractor
