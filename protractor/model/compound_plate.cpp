// SPDX-License-Identifier: MIT
// The compound sine plate: a lower sine plate, its rolls L1 apart, tilted
// to A in the front view, and an upper one, L2, riding on it with its
// hinge at right angles, tilted to C. Rotating the work first by C about
// the upper hinge, then by A about the lower, takes its normal to
// (sin A cos C, sin C, cos A cos C): so the face seen in the side view has
// tan B = tan C / cos A, that is tan C = tan B · cos A, and its true angle
// cos γ = cos A · cos C. The stacks are H1 = L1 sin A and H2 = L2 sin C.
//
// A plate tilts one way only: a face that falls toward the front or the
// left (a negative projected angle) is set with the work turned on the
// plate, the plates tilted by the same amounts, and the direction in plan
// says which way the face looks.
#include <cmath>
#include <limits>
#include <memory>

#include "compound.hpp"
#include "tool_description.hpp"
#include "tool_math.hpp"

namespace protractor {
namespace {

constexpr double kRightAngle = 90.0;
constexpr double kStraightAngle = 180.0;
constexpr double kNoDefault = std::numeric_limits<double>::quiet_NaN();

double radians(double degrees) { return degrees / kDegreesPerRadian; }
double degrees(double radians) { return radians * kDegreesPerRadian; }

bool accepts_projected(double angle) { return angle > -kRightAngle && angle < kRightAngle; }
bool accepts_tilt(double angle) { return angle >= 0 && angle < kRightAngle; }
bool accepts_rotation(double angle) { return angle >= -kStraightAngle && angle <= kStraightAngle; }

std::unique_ptr<CompoundTool> make_from_values(std::span<const double> v);

const AxesDescription kAxesDescription{
    {
        "COMPOUND SINE PLATE",
        {"Lower plate", "Upper plate"},
        {"lower", "upper"},
        "stack height",
        "height",
        {"Lower stack height", "Upper stack height"},
        {"Front angle", "Side angle"},
        {"front", "side"},
        {"True angle", "direction"},
        {"true", "direction"},
        {"Lower stack", "Upper stack"},
        "find angles given stack heights",
        "find stack heights given angles",
    },
    {{
        {CompoundGiven::face,
         {"front", "the face's angle in the front view, as\ndrawn (with --side)", accepts_projected,
          "must be above -90 and below 90 deg"},
         {"side", "its angle in the side view, at right angles", accepts_projected,
          "must be above -90 and below 90 deg"}},
        {CompoundGiven::slope,
         {"tilt", "or the face's true angle, 0 to below 90\n(with --rotation)", accepts_tilt,
          "must be from 0 to below 90 deg"},
         {"rotation", "its direction in plan, from the front view\ntoward the side, -180 to 180",
          accepts_rotation, "must be from -180 to 180 deg"}},
    }},
    make_from_values,
};

const ToolDescription kCompoundPlate{
    "compound-plate",
    "compound-plate",
    "A compound sine plate instead",
    "two sine plates: the lower LEN long, and the\nupper riding on it at right angles, LEN too\nor "
    "the second of LEN,LEN",
    nullptr,
    R"(.TP
.BR \-\-compound\-plate =\fILEN\fR[,\fILEN\fR]
a compound sine plate in place of the protractor: a lower sine plate whose
rolls stand
.I LEN
apart, and an upper one riding on it at right angles, as long or the
second length given (each finite and above 0); not with
.BR \-r ,
.BR \-d ,
.B \-s
or the answers of one angle
.RB ( \-a ,
.BR \-p ,
.BR \-t ,
.BR \-\-taper\-per\-foot ,
.BR \-\-taper\-per\-inch ,
.BR \-\-taper )
nor with what only such an answer has
.RB ( \-\-indicator ,
.BR \-\-angle\-blocks ,
.BR \-\-svg ,
.BR \-\-monte\-carlo ;
see
.BR "COMPOUND SINE PLATES" ).
.TP
.BR \-\-front =\fIDEG\fR ", " \-\-side =\fIDEG\fR
answer mode: the face's angles in the front view and in the side view at
right angles, as a drawing gives them (each above \-90 and below 90\(de, as
any angle is read); the settings of both plates and both stacks.
Given together, each pair as often as needed.
.TP
.BR \-\-tilt =\fIDEG\fR ", " \-\-rotation =\fIDEG\fR
the same for a face given by its true (steepest) angle, 0 to below 90\(de,
and the direction of that slope in plan, from the front view toward the
side, \-180 to 180\(de.
)",
    {"COMPOUND SINE PLATE", "Stack height", "stack height", "height", "stack heights", "angles",
     nullptr, "the roll rests on the plate"},
    {{{"L1", "Lower plate length", nullptr, 0, "", kNoDefault, kNoDefault, ValueCheck::above_zero,
       "length-tolerance"},
      {"L2", "Upper plate length", nullptr, 0, "", kNoDefault, kNoDefault, ValueCheck::above_zero,
       "length-tolerance"}}},
    2,
    always_fits,
    nullptr,
    ToolPicture::words_only,
    {},
    DialogueValues::kept_to_the_tool,
    &kAxesDescription,
};

class CompoundPlate final : public CompoundTool {
public:
  CompoundPlate(double lower, double upper)
      : lengths_{lower, upper}, plates_{make_sine_plate(lower), make_sine_plate(upper)} {}

  const ToolDescription &description() const override { return kCompoundPlate; }
  ToolParameters parameters() const override { return described_values(kCompoundPlate, lengths_); }
  std::unique_ptr<CompoundTool> with_values(std::span<const double> v) const override {
    return std::make_unique<CompoundPlate>(v[0], v[1]);
  }

  const Tool &axis(std::size_t axis) const override { return *plates_[axis]; }
  std::size_t parameter_of(std::size_t axis, std::size_t) const override { return axis; }

  // The lower plate takes |A|; the upper, tan C = |tan B| · cos A.
  AxisTilts tilts_for(const FaceAngles &face) const override {
    const double a = radians(face.front);
    return {std::fabs(face.front),
            degrees(std::atan(std::fabs(std::tan(radians(face.side))) * std::cos(a)))};
  }

  // tan B = sin C / (cos C · cos A), without a quotient of two tangents.
  FaceAngles face_for(const AxisTilts &t) const override {
    const double a = radians(t.lower), c = radians(t.upper);
    return {t.lower, degrees(std::atan2(std::sin(c), std::cos(c) * std::cos(a)))};
  }

  // sin²γ = 1 − cos²A cos²C = sin²A + cos²A sin²C, which keeps its digits
  // for a small γ where 1 − cos²γ would not.
  double true_angle(const AxisTilts &t) const override {
    const double a = radians(t.lower), c = radians(t.upper);
    return degrees(std::atan2(sine_of_true(a, c), std::cos(a) * std::cos(c)));
  }

  // From cos γ = cos A cos C: ∂γ/∂A = sin A cos C / sin γ and
  // ∂γ/∂C = cos A sin C / sin γ. On a level face neither is defined (γ
  // grows as √(A² + C²) whichever way it tilts), and each is taken as 1,
  // the most that either can be.
  TiltSlopes true_angle_slopes(const AxisTilts &t) const override {
    const double a = radians(t.lower), c = radians(t.upper);
    const double s = sine_of_true(a, c);
    if (s == 0)
      return {1, 1};
    return {std::sin(a) * std::cos(c) / s, std::cos(a) * std::sin(c) / s};
  }

private:
  static double sine_of_true(double a, double c) {
    return std::hypot(std::sin(a), std::cos(a) * std::sin(c));
  }

  double lengths_[kAxes];
  std::unique_ptr<Tool> plates_[kAxes];
};

std::unique_ptr<CompoundTool> make_from_values(std::span<const double> v) {
  return std::make_unique<CompoundPlate>(v[0], v[1]);
}

} // namespace

const ToolDescription &compound_plate_description() { return kCompoundPlate; }

const CompoundWords &CompoundTool::words() const { return description().axes->words; }

TrueSlope true_slope(const FaceAngles &face) {
  const double a = std::tan(radians(face.front)), b = std::tan(radians(face.side));
  return {degrees(std::atan(std::hypot(a, b))), degrees(std::atan2(b, a))};
}

FaceAngles face_angles(const TrueSlope &slope) {
  const double t = std::tan(radians(slope.tilt)), p = radians(slope.direction);
  return {degrees(std::atan(t * std::cos(p))), degrees(std::atan(t * std::sin(p)))};
}

std::unique_ptr<CompoundTool> make_compound_plate(double lower_length, double upper_length) {
  return std::make_unique<CompoundPlate>(lower_length, upper_length);
}

} // namespace protractor
