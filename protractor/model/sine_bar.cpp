// SPDX-License-Identifier: MIT
// The sine bar and the sine plate: one roll rests on the surface plate and
// a stack of height H lifts the other, the rolls L apart. The two are one
// geometry under two names.
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>

#include "geometry.hpp"
#include "tool_description.hpp"
#include "tool_math.hpp"

namespace protractor {
namespace {

constexpr double kRightAngle = 90.0;
// The length comes from the tool's own option: no default.
constexpr double kNoDefault = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<Tool> make_bar(std::span<const double> v);
std::unique_ptr<Tool> make_plate(std::span<const double> v);

constexpr ParameterDescription kLength{
    "L",        "Sine bar length",      nullptr,           0, "", kNoDefault,
    kNoDefault, ValueCheck::above_zero, "length-tolerance"};

constexpr FormErrorDescription kBarErrors[] = {
    {FormError::roll_difference, "roll-difference", "the lifted roll's diameter less the other's"},
    {FormError::parallelism, "parallelism",
     "the working face's parallelism to the plane\nof the roll axes, over the roll spacing"},
    {FormError::flatness, "flatness", "the working face's flatness"},
    {FormError::plate_flatness, "plate-flatness",
     "the surface plate's flatness under the stack\nagainst the tool's other contact"},
};

std::size_t index(FormError error) { return static_cast<std::size_t>(error); }

constexpr ToolWords kWords{
    "SINE BAR",      "Stack height", "stack height", "height",
    "stack heights", "angles",       nullptr,        "the roll rests on the plate"};

// Above this angle the complement is worth setting instead: the slope
// dθ/dH = 1 / (L cos θ) is the smaller at the complement beyond 45 deg
// already, but by 60 deg it has doubled, and the gain pays for turning the
// work through a right angle.
constexpr double kComplementFrom = 60.0;

const ToolDescription kSineBar{
    "sine-bar",
    "sine-bar",
    "A sine bar or sine plate instead",
    "a sine bar whose rolls stand LEN apart; the\nlength across it is the stack height under\none "
    "roll",
    "a sine bar's or sine plate's length",
    R"(.TP
.BR \-\-sine\-bar =\fILEN\fR ", " \-\-sine\-plate =\fILEN\fR
a sine bar or sine plate whose rolls stand
.I LEN
apart (finite and above 0), in place of the protractor; not with
.BR \-r ,
.B \-d
or
.BR \-s .
)",
    kWords,
    {{kLength}},
    1,
    always_fits,
    make_bar,
    ToolPicture::rolls_on_plate,
    kBarErrors,
    DialogueValues::kept_to_the_tool,
    nullptr,
};

const ToolDescription kSinePlate{
    "sine-plate",
    "sine-plate",
    nullptr,
    "the same, for a sine plate",
    nullptr,
    nullptr,
    kWords,
    {{kLength}},
    1,
    always_fits,
    make_plate,
    ToolPicture::rolls_on_plate,
    kBarErrors,
    DialogueValues::kept_to_the_tool,
    nullptr,
};

class SineBar final : public Tool {
public:
  SineBar(const ToolDescription &description, double length)
      : description_(description), length_(length) {}

  const ToolDescription &description() const override { return description_; }

  ToolParameters parameters() const override {
    return described_values(description_, {&length_, 1});
  }

  std::unique_ptr<Tool> with_values(std::span<const double> v) const override {
    return std::make_unique<SineBar>(description_, v[0]);
  }

  double closed_angle() const override { return 0; }
  double rest_length() const override { return 0; }

  Span angle_span() const override { return {0, kRightAngle}; }
  Span length_span() const override { return {0, length_}; }

  double length_for(double angle) const override { return sine_bar_height(length_, angle); }
  double angle_for(double height) const override { return sine_bar_angle(length_, height); }

  // θ = asin(H / L): dθ/dH = 1 / (L cos θ), dθ/dL = -tan θ / L.
  AngleDerivatives derivatives(double height) const override {
    const double q = height / length_;
    AngleDerivatives a;
    a.per_length = kDegreesPerRadian * asin_slope(q) / length_;
    a.per_parameter[0] = -q * a.per_length;
    return a;
  }

  std::optional<double> better_setting(double angle) const override {
    if (angle > kComplementFrom && angle <= kRightAngle)
      return kRightAngle - angle;
    return std::nullopt;
  }

  // The lifted roll's axis stands H + dd/2 + the plate's rise above the
  // other's; the face tilts from the axes by its parallelism and half its
  // flatness over L.
  std::optional<double> angle_set(double height, std::span<const double> v,
                                  const FormErrors &e) const override {
    const double length = v[0];
    const double lifted =
        height + e[index(FormError::roll_difference)] * 0.5 + e[index(FormError::plate_flatness)];
    if (!settable(lifted / length))
      return std::nullopt;
    double angle = sine_bar_angle(length, lifted);
    const double tilt = e[index(FormError::parallelism)] + e[index(FormError::flatness)] * 0.5;
    if (tilt != 0)
      angle += kDegreesPerRadian * tilt / length;
    return angle;
  }

  FormErrors per_form_error(double height) const override {
    const double per_height = derivatives(height).per_length;
    FormErrors per{};
    per[index(FormError::roll_difference)] = per_height / 2;
    per[index(FormError::plate_flatness)] = per_height;
    per[index(FormError::parallelism)] = kDegreesPerRadian / length_;
    per[index(FormError::flatness)] = kDegreesPerRadian / (2 * length_);
    return per;
  }

private:
  const ToolDescription &description_; // a sine bar's or a sine plate's
  double length_;
};

std::unique_ptr<Tool> make_bar(std::span<const double> v) {
  return std::make_unique<SineBar>(kSineBar, v[0]);
}
std::unique_ptr<Tool> make_plate(std::span<const double> v) {
  return std::make_unique<SineBar>(kSinePlate, v[0]);
}

} // namespace

const ToolDescription &sine_bar_description() { return kSineBar; }
const ToolDescription &sine_plate_description() { return kSinePlate; }

std::unique_ptr<Tool> make_sine_bar(double length) {
  return std::make_unique<SineBar>(kSineBar, length);
}

std::unique_ptr<Tool> make_sine_plate(double length) {
  return std::make_unique<SineBar>(kSinePlate, length);
}

} // namespace protractor
