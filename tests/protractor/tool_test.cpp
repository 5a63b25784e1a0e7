// SPDX-License-Identifier: MIT
// The tools: the sine bar's formulas against sin and asin worked out here
// in long double, both tools' spans, and every derivative against a central
// difference of the tool's own formula across the span, near its ends too.
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "span_lengths.hpp"
#include "model/tool.hpp"

namespace {

using protractor::Tool;

constexpr long double kPi = std::numbers::pi_v<long double>;

std::unique_ptr<Tool> default_protractor() {
  return protractor::make_protractor({3.0, 0.25, 0.22});
}

TEST(SineBar, FormulasBothWays) {
  const auto bar = protractor::make_sine_bar(5.0);
  for (const double angle : {0.0, 0.5, 10.0, 30.0, 45.0, 60.0, 89.9, 90.0}) {
    const long double height = 5.0L * std::sin(static_cast<long double>(angle) * kPi / 180);
    EXPECT_NEAR(bar->length_for(angle), static_cast<double>(height), 1e-14) << angle;
    EXPECT_NEAR(bar->angle_for(static_cast<double>(height)), angle, 1e-6) << angle;
  }
  EXPECT_NEAR(bar->angle_for(2.5), 30.0, 1e-12);
  EXPECT_EQ(bar->angle_for(5.0), 90.0);
  EXPECT_EQ(bar->angle_for(7.0), 90.0); // clamped, as the dialogue takes anything typed
  EXPECT_EQ(bar->angle_for(-7.0), -90.0);
  EXPECT_EQ(bar->length_for(INFINITY), 0.0); // sin(inf) is not a number
}

TEST(SineCentres, TheStackSetsHalfTheIncludedAngle) {
  // H = L sin(α/2), worked in long double; MT3 (0.60235 in per foot) on
  // 5 in centres is the worked example: 2°52'31.5", 0.1255 in.
  const auto centres = protractor::make_sine_centres(5.0);
  const long double mt3 = 2 * std::atan(0.60235L / 24) * 180 / kPi;
  EXPECT_NEAR(static_cast<double>(mt3), 2 + 52 / 60.0 + 31.5 / 3600, 0.05 / 3600);
  for (const long double angle : {0.0L, 1.0L, mt3, 30.0L, 90.0L, 179.0L, 180.0L}) {
    const long double height = 5 * std::sin(angle / 2 * kPi / 180);
    EXPECT_NEAR(centres->length_for(static_cast<double>(angle)), static_cast<double>(height),
                1e-14)
        << angle;
    EXPECT_NEAR(centres->angle_for(static_cast<double>(height)), static_cast<double>(angle), 1e-6)
        << angle;
  }
  EXPECT_NEAR(centres->length_for(static_cast<double>(mt3)), 0.1255, 0.00005);
  EXPECT_EQ(centres->angle_span().high, 180.0);
  EXPECT_EQ(centres->length_span().high, 5.0);
}

TEST(Tools, SpansAndRest) {
  const auto bar = protractor::make_sine_bar(125.0);
  EXPECT_EQ(bar->angle_span().low, 0.0);
  EXPECT_EQ(bar->angle_span().high, 90.0);
  EXPECT_EQ(bar->length_span().high, 125.0);
  EXPECT_EQ(bar->rest_length(), 0.0);
  EXPECT_EQ(bar->closed_angle(), 0.0);

  const auto p = default_protractor();
  const double closed = p->closed_angle();
  EXPECT_NEAR(closed, 2 * std::asin(0.47L / 6) * 180 / kPi, 1e-12);
  EXPECT_EQ(p->angle_span().low, -closed);
  EXPECT_EQ(p->angle_span().high, 180.0 - closed);
  EXPECT_EQ(p->length_span().low, -0.25);
  EXPECT_EQ(p->length_span().high, 5.75);
  EXPECT_EQ(p->rest_length(), 0.22);
}

TEST(Tools, RebuiltWithOtherValues) {
  const auto bar = protractor::make_sine_bar(5.0)->with_values(std::vector<double>{10.0});
  EXPECT_EQ(bar->parameters().items[0].value, 10.0);
  EXPECT_NEAR(bar->length_for(30.0), 5.0, 1e-14);
  const auto p = default_protractor()->with_values(std::vector<double>{4.0, 0.1875, 0.125});
  const protractor::ToolParameters values = p->parameters();
  ASSERT_EQ(values.count, 3u);
  EXPECT_EQ(values.items[1].value, 0.1875);
  EXPECT_NEAR(p->closed_angle(), 2 * std::asin(0.3125L / 8) * 180 / kPi, 1e-12);
}

TEST(Span, AcceptsWhatPrintsAsAnEnd) {
  const protractor::Span span{-8.98554, 171.01446};
  EXPECT_TRUE(span.accepts(171.0145)); // the end as 4 decimals print it
  EXPECT_TRUE(span.accepts(-8.9855));
  EXPECT_FALSE(span.accepts(171.0146)); // a digit further than any end prints
  EXPECT_FALSE(span.accepts(-8.9856));
  EXPECT_EQ(span.clamped(171.0145), 171.01446);
  EXPECT_EQ(span.clamped(-8.9855), -8.9855);
}

// The tool's formula at a length, and the same tool with one parameter
// moved by h, the length held.
double angle_with(const Tool &tool, double length, std::size_t parameter, double h) {
  const protractor::ToolParameters p = tool.parameters();
  std::vector<double> values;
  for (std::size_t i = 0; i < p.count; ++i)
    values.push_back(p.items[i].value + (i == parameter ? h : 0.0));
  return tool.with_values(values)->angle_for(length);
}

// The derivatives at lengths spread over the span and close to both ends,
// each against a central difference with a step well inside the room left.
void check_derivatives(const Tool &tool) {
  const protractor::Span span = tool.length_span();
  const double width = span.high - span.low;
  const std::vector<double> lengths = lengths_across(span);
  const std::size_t count = tool.parameters().count;
  for (const double length : lengths) {
    const double room = std::min(length - span.low, span.high - length);
    const double h = std::min(1e-6 * width, room * 1e-3);
    const protractor::AngleDerivatives d = tool.derivatives(length);
    const double by_length = (tool.angle_for(length + h) - tool.angle_for(length - h)) / (2 * h);
    EXPECT_NEAR(d.per_length, by_length, 1e-5 * std::fabs(by_length)) << length;
    for (std::size_t i = 0; i < count; ++i) {
      const double by_parameter =
          (angle_with(tool, length, i, h) - angle_with(tool, length, i, -h)) / (2 * h);
      EXPECT_NEAR(d.per_parameter[i], by_parameter, 1e-5 * std::fabs(by_parameter) + 1e-7)
          << tool.parameters().items[i].symbol << " at " << length;
    }
  }
}

TEST(Derivatives, AgainstCentralDifferences) {
  check_derivatives(*default_protractor());
  check_derivatives(*protractor::make_protractor({76.2, 6.35, 5.588}));
  check_derivatives(*protractor::make_protractor({1.0, 0.5, 1.2}));
  check_derivatives(*protractor::make_sine_bar(5.0));
  check_derivatives(*protractor::make_sine_bar(200.0));
  check_derivatives(*protractor::make_sine_centres(5.0));
  check_derivatives(*protractor::make_sine_centres(100.0));
}

TEST(Derivatives, SineBarInClosedForm) {
  // At 30 deg on a 5 in bar: dθ/dH = 1 / (L cos θ) rad, dθ/dL = -tan θ / L.
  const protractor::AngleDerivatives d = protractor::make_sine_bar(5.0)->derivatives(2.5);
  const long double per_radian = 180 / kPi;
  EXPECT_NEAR(d.per_length, per_radian / (5 * std::cos(kPi / 6)), 1e-12);
  EXPECT_NEAR(d.per_parameter[0], -per_radian * std::tan(kPi / 6) / 5, 1e-12);
}

} // namespace
