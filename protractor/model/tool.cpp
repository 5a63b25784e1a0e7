// SPDX-License-Identifier: MIT
#include "tool.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>

#include "geometry.hpp"

namespace protractor {

bool Span::accepts(double value) const {
  return value >= low - kPrintedHalfDigit && value <= high + kPrintedHalfDigit;
}

double Span::clamped(double value) const { return std::clamp(value, low, high); }

namespace {

constexpr double kFullOpening = 180.0;
constexpr double kRightAngle = 90.0;
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

// How far past 1 an arc sine's argument may come by rounding alone (the
// pins' D + S summed, then halved and divided by R), and still stand for
// the end of the span rather than a set-up that cannot be made.
constexpr double kArgumentSlack = 4 * DBL_EPSILON;

// d asin(q) / dq: infinite at the span's end, also where rounding leaves q
// a few ulps short of 1 or beyond it.
double asin_slope(double q) {
  if (1 - std::fabs(q) <= kArgumentSlack)
    return std::numeric_limits<double>::infinity();
  return 1 / std::sqrt(1 - q * q);
}

bool settable(double q) { return std::fabs(q) <= 1 + kArgumentSlack; }

std::size_t index(FormError error) { return static_cast<std::size_t>(error); }

class Protractor final : public Tool {
public:
  explicit Protractor(const Dimensions &d)
      : d_(d), closed_(::closed_angle(d.radius, d.diameter, d.closed_separation)) {}

  const ToolWords &words() const override {
    static constexpr ToolWords kWords{"SINEBAR-LIKE PROTRACTOR",
                                      "Pin separation",
                                      "pin separation",
                                      "separation",
                                      "separations",
                                      "openings",
                                      "Angle between pins when closed"};
    return kWords;
  }

  ToolParameters parameters() const override {
    return {{{{"R", "Radius on which pins are mounted", d_.radius},
              {"D", "Pin diameter", d_.diameter},
              {"S0", "Pin separation when protractor is closed", d_.closed_separation}}},
            3};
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

  bool has_form_error(FormError error, double separation) const override {
    return error == FormError::plate_flatness ||
           (error == FormError::pin_roundness && separation != d_.closed_separation);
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
    s += e[index(FormError::pin_roundness)];
    if (!settable(((diameter + s) * 0.5) / radius))
      return std::nullopt;
    return angle_from_separation(radius, diameter,
                                 ::closed_angle(radius, diameter, closed_separation), s);
  }

  FormErrors per_form_error(double separation) const override {
    FormErrors per{};
    if (has_form_error(FormError::pin_roundness, separation))
      per[index(FormError::pin_roundness)] = derivatives(separation).per_length;
    return per;
  }

private:
  Dimensions d_;
  double closed_; // deg
};

class SineBar final : public Tool {
public:
  explicit SineBar(double length) : length_(length) {}

  const ToolWords &words() const override {
    static constexpr ToolWords kWords{"SINE BAR",      "Stack height", "stack height", "height",
                                      "stack heights", "angles",       nullptr};
    return kWords;
  }

  ToolParameters parameters() const override { return {{{{"L", "Sine bar length", length_}}}, 1}; }

  std::unique_ptr<Tool> with_values(std::span<const double> v) const override {
    return std::make_unique<SineBar>(v[0]);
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

  bool has_form_error(FormError error, double) const override {
    return error != FormError::pin_roundness;
  }

  // The lifted roll's axis stands H + Δd/2 + the plate's rise above the
  // other's; the face tilts from the axes by its parallelism and half its
  // flatness over L.
  std::optional<double> angle_set(double height, std::span<const double> v,
                                  const FormErrors &e) const override {
    const double length = v[0];
    const double lifted = height + e[index(FormError::roll_difference)] * 0.5 +
                          e[index(FormError::plate_flatness)];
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
  double length_;
};

} // namespace

std::unique_ptr<Tool> make_protractor(const Dimensions &dimensions) {
  return std::make_unique<Protractor>(dimensions);
}

std::unique_ptr<Tool> make_sine_bar(double length) { return std::make_unique<SineBar>(length); }

} // namespace protractor
