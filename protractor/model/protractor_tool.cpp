// SPDX-License-Identifier: MIT
// The two-pin protractor: two pins of diameter D on the radius R about the
// hinge, S0 apart when closed; the length across it is the pin separation.
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>

#include "geometry.hpp"
#include "tool_description.hpp"
#include "tool_math.hpp"

namespace protractor {
namespace {

constexpr double kFullOpening = 180.0;

// The pins must fit on the radius closed: D + S0 <= 2R. The radius takes
// the blame when it was given, since it sets the room; then the closed
// separation, unless the pins alone are wider than 2R; then the diameter.
// A limit is shown only where it is one the option could take: finite,
// and not below 0 for a length that may not be. The sums are taken wide
// so that they cannot overflow.
Misfit pins_misfit(std::span<const double> v, std::span<const bool> given) {
  const double radius = v[0], diameter = v[1], closed = v[2];
  Misfit m;
  if (diameter + closed <= 2 * radius)
    return m;
  m.kind = Misfit::beyond_limit;
  if (given[0]) {
    m.limit = (diameter + closed) / 2;
    m.blamed = 0;
    m.formula = "(D + S0) / 2";
    if (std::isfinite(m.limit))
      return m;
  } else if (given[2] && diameter <= 2 * radius) {
    m.blamed = 2;
    m.limit = 2 * radius - diameter;
    m.accepted_above = false;
    m.formula = "2R - D";
    return m;
  } else if (given[1] && closed <= 2 * radius) {
    m.blamed = 1;
    m.limit = 2 * radius - closed;
    m.accepted_above = false;
    m.formula = "2R - S0";
    return m;
  }
  m.kind = Misfit::sums;
  m.formula = "the pins do not fit";
  m.left = "D + S0";
  m.right = "2R";
  m.left_value = static_cast<long double>(diameter) + closed;
  m.right_value = 2.0L * radius;
  return m;
}

std::unique_ptr<Tool> make_from_values(std::span<const double> v);

constexpr FormErrorDescription kPinErrors[] = {
    {FormError::plate_flatness, "plate-flatness",
     "the surface plate's flatness under the stack\nagainst the tool's other contact"},
    {FormError::pin_roundness, "pin-roundness",
     "each pin's out-of-roundness, as its radius\nwhere the stack touches it against where\nthe "
     "closed separation was set"},
};

const ToolDescription kProtractor{
    "protractor",
    nullptr,
    "The protractor (in the menu, the defaults shown in brackets)",
    nullptr,
    "the protractor's R; also --diameter-tolerance\n(D) and --closed-tolerance (S0)",
    R"(.TP
.BR \-r ", " \-\-radius =\fILEN\fR
the radius on which the pins are mounted (default 3 in, 76.2 mm).
.TP
.BR \-d ", " \-\-diameter =\fILEN\fR
the pin diameter (default 0.25 in, 6.35 mm).
.TP
.BR \-s ", " \-\-closed\-separation =\fILEN\fR
the pin separation when the protractor is closed (default 0.22 in,
5.588 mm).
)",
    {"SINEBAR-LIKE PROTRACTOR", "Pin separation", "pin separation", "separation", "separations",
     "openings", "Angle between pins when closed", nullptr},
    {{{"R", "Radius on which pins are mounted", "radius", 'r',
       "radius on which the pins are mounted", 3.0, 76.2, ValueCheck::above_zero,
       "radius-tolerance"},
      {"D", "Pin diameter", "diameter", 'd', "pin diameter", 0.25, 6.35, ValueCheck::not_below_zero,
       "diameter-tolerance"},
      {"S0", "Pin separation when protractor is closed", "closed-separation", 's',
       "pin separation when closed", 0.22, 5.588, ValueCheck::not_below_zero, "closed-tolerance"}}},
    3,
    pins_misfit,
    make_from_values,
    ToolPicture::pins_on_arms,
    kPinErrors,
    DialogueValues::as_typed,
    nullptr,
};

std::size_t index(FormError error) { return static_cast<std::size_t>(error); }

class Protractor final : public Tool {
public:
  explicit Protractor(const Dimensions &d)
      : d_(d), closed_(::closed_angle(d.radius, d.diameter, d.closed_separation)) {}

  const ToolDescription &description() const override { return kProtractor; }

  ToolParameters parameters() const override {
    const double values[] = {d_.radius, d_.diameter, d_.closed_separation};
    return described_values(kProtractor, values);
  }

  std::unique_ptr<Tool> with_values(std::span<const double> v) const override {
    return std::make_unique<Protractor>(Dimensions{v[0], v[1], v[2]});
  }

  double closed_angle() const override { return closed_; }
  double rest_length() const override { return d_.closed_separation; }

  // The full angle θ + θ0 within 0 to 180 deg, and D + S within 0 to 2R.
  Span angle_span() const override { return {-closed_, kFullOpening - closed_}; }
  Span length_span() const override { return {-d_.diameter, 2 * d_.radius - d_.diameter}; }

  double length_for(double angle) const override {
    return separation_from_angle(d_.radius, d_.diameter, closed_, angle);
  }
  double angle_for(double length) const override {
    return angle_from_separation(d_.radius, d_.diameter, closed_, length);
  }

  // θ = K asin((D + S) / 2R) - K asin((D + S0) / 2R), K degrees per radian
  // of half angle.
  AngleDerivatives derivatives(double separation) const override {
    constexpr double kDegreesPerHalfRadian = 2 * kDegreesPerRadian;
    const double q = (d_.diameter + separation) / (2 * d_.radius);
    const double q0 = (d_.diameter + d_.closed_separation) / (2 * d_.radius);
    const double open = kDegreesPerHalfRadian * asin_slope(q) / (2 * d_.radius);
    const double closed = kDegreesPerHalfRadian * asin_slope(q0) / (2 * d_.radius);
    AngleDerivatives a;
    a.per_length = open;
    a.per_parameter = {-2 * (q * open - q0 * closed), open - closed, -closed};
    return a;
  }

  // The stack lies on the plate between the pins: an uneven plate tilts it
  // and it spans sqrt(S^2 - f^2); the pins' roundness adds to D + S.
  std::optional<double> angle_set(double separation, std::span<const double> v,
                                  const FormErrors &e) const override {
    const double radius = v[0], diameter = v[1], closed_separation = v[2];
    double s = separation;
    if (const double f = e[index(FormError::plate_flatness)]; f != 0) {
      if (std::fabs(f) > std::fabs(s))
        return std::nullopt;
      s = std::copysign(std::sqrt(s * s - f * f), s);
    }
    // At the closed separation the pins touch the stack where they touched
    // when S0 was set: their roundness does not count there.
    if (separation != d_.closed_separation)
      s += e[index(FormError::pin_roundness)];
    if (!settable((diameter + s) * 0.5 / radius) ||
        !settable((diameter + closed_separation) * 0.5 / radius))
      return std::nullopt;
    // The closed angle of the tool's own values, kept; of others, anew.
    const bool own =
        radius == d_.radius && diameter == d_.diameter && closed_separation == d_.closed_separation;
    const double closed = own ? closed_ : ::closed_angle(radius, diameter, closed_separation);
    return angle_from_separation(radius, diameter, closed, s);
  }

  FormErrors per_form_error(double separation) const override {
    FormErrors per{};
    if (separation != d_.closed_separation)
      per[index(FormError::pin_roundness)] = derivatives(separation).per_length;
    return per;
  }

private:
  Dimensions d_;
  double closed_; // deg
};

std::unique_ptr<Tool> make_from_values(std::span<const double> v) {
  return std::make_unique<Protractor>(Dimensions{v[0], v[1], v[2]});
}

} // namespace

const ToolDescription &protractor_description() { return kProtractor; }

Dimensions default_dimensions(Unit unit) {
  return {kProtractor.default_value(0, unit), kProtractor.default_value(1, unit),
          kProtractor.default_value(2, unit)};
}

std::unique_ptr<Tool> make_protractor(const Dimensions &dimensions) {
  return std::make_unique<Protractor>(dimensions);
}

} // namespace protractor
