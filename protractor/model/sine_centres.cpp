// SPDX-License-Identifier: MIT
// Sine centres: a sine bar that holds the work between centres, its axis
// along the bar. A taper's included angle α is set by tilting the bar to
// half of it, so that the taper's upper line lies level: H = L sin(α / 2).
// Angles in and out are the included angle.
#include <limits>
#include <memory>

#include "geometry.hpp"
#include "tool_description.hpp"
#include "tool_math.hpp"

namespace protractor {
namespace {

constexpr double kStraightAngle = 180.0;
constexpr double kNoDefault = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<Tool> make_centres(std::span<const double> v);

const ToolDescription kSineCentres{
    "sine-centres",
    "sine-centres",
    nullptr,
    "sine centres LEN long, the work between\ncentres: the stack sets half the included\nangle",
    nullptr,
    R"(.TP
.BR \-\-sine\-centres =\fILEN\fR
sine centres whose rolls stand
.I LEN
apart, the work held between centres: every angle given or printed is the
included angle, and the stack sets half of it (see
.BR "SINE BARS" ).
)",
    {"SINE CENTRES", "Stack height", "stack height", "height", "stack heights", "included angles",
     nullptr, "the roll rests on the plate"},
    {{{"L", "Sine centres length", nullptr, 0, "", kNoDefault, kNoDefault, ValueCheck::above_zero,
       "length-tolerance"}}},
    1,
    always_fits,
    make_centres,
    // The bar stands at half the angle answered: not drawn as a sine bar's.
    ToolPicture::words_only,
    {},
    DialogueValues::kept_to_the_tool,
    nullptr,
};

class SineCentres final : public Tool {
public:
  explicit SineCentres(double length) : length_(length) {}

  const ToolDescription &description() const override { return kSineCentres; }
  ToolParameters parameters() const override {
    return described_values(kSineCentres, {&length_, 1});
  }
  std::unique_ptr<Tool> with_values(std::span<const double> v) const override {
    return std::make_unique<SineCentres>(v[0]);
  }

  double closed_angle() const override { return 0; }
  double rest_length() const override { return 0; }

  Span angle_span() const override { return {0, kStraightAngle}; }
  Span length_span() const override { return {0, length_}; }

  double length_for(double angle) const override { return sine_bar_height(length_, angle / 2); }
  double angle_for(double height) const override { return 2 * sine_bar_angle(length_, height); }

  // α = 2 asin(H / L): dα/dH = 2 / (L cos(α/2)), dα/dL = -2 tan(α/2) / L.
  AngleDerivatives derivatives(double height) const override {
    const double q = height / length_;
    AngleDerivatives a;
    a.per_length = 2 * kDegreesPerRadian * asin_slope(q) / length_;
    a.per_parameter[0] = -q * a.per_length;
    return a;
  }

private:
  double length_;
};

std::unique_ptr<Tool> make_centres(std::span<const double> v) {
  return std::make_unique<SineCentres>(v[0]);
}

} // namespace

const ToolDescription &sine_centres_description() { return kSineCentres; }

std::unique_ptr<Tool> make_sine_centres(double length) {
  return std::make_unique<SineCentres>(length);
}

} // namespace protractor
