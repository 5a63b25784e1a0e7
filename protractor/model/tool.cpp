// SPDX-License-Identifier: MIT
#include "tool.hpp"

#include <algorithm>
#include <cmath>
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

// d asin(q) / dq.
double asin_slope(double q) { return 1 / std::sqrt(1 - q * q); }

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
                                      "Angle between pins when closed",
                                      "protractor"};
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

private:
  Dimensions d_;
  double closed_; // deg
};

class SineBar final : public Tool {
public:
  explicit SineBar(double length) : length_(length) {}

  const ToolWords &words() const override {
    static constexpr ToolWords kWords{"SINE BAR",      "Stack height", "stack height", "height",
                                      "stack heights", "angles",       nullptr,        "sine-bar"};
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

private:
  double length_;
};

} // namespace

std::unique_ptr<Tool> make_protractor(const Dimensions &dimensions) {
  return std::make_unique<Protractor>(dimensions);
}

std::unique_ptr<Tool> make_sine_bar(double length) { return std::make_unique<SineBar>(length); }

} // namespace protractor
