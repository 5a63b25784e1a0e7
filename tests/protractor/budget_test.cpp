// SPDX-License-Identifier: MIT
// The budget's inputs beyond the stack and the tool's values, each against
// the geometry written out here in long double: the tools' own errors and
// the temperatures and expansions by central differences, the thermal
// shift from the formulas, the stack's correlation from the pairwise sum,
// certificates read and matched; the linear budget's limits from the
// formulas at both ends; and the Monte Carlo evaluation against the linear
// budget and the formulas' interval. The figures of a 5 in sine bar at
// 30 deg (0.40", 1.4", about 4.3") and of a 1.7521 in stack (0.172 and
// 0.335 µm) come out as worked here.
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/certificate.hpp"
#include "model/gauge_set.hpp"
#include "model/monte_carlo.hpp"
#include "model/thermal.hpp"
#include "model/tool.hpp"
#include "model/uncertainty.hpp"

namespace {

using namespace protractor;

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kArcsecondsPerRadian = 180 * 3600 / kPi;
constexpr long double kMicrometre = 1e-3L / 25.4L; // in inches

// Every input of a setting, as this test moves them.
struct Inputs {
  long double length = 0; // across the tool at 20 °C
  std::vector<long double> parameters;
  long double form[kFormErrors] = {};
  long double block_temperature = 20, tool_temperature = 20;
  long double block_expansion = 11.5e-6L, tool_expansion = 11.5e-6L;
};

// The sine bar: the lifted roll's axis at kb·H + dd/2 + plate over the
// other's, the rolls kt·L apart; the face tilted by (p + f/2) / kt·L.
long double sine_bar_seconds(const Inputs &in) {
  const long double kb = 1 + in.block_expansion * (in.block_temperature - 20);
  const long double kt = 1 + in.tool_expansion * (in.tool_temperature - 20);
  const long double length = kt * in.parameters[0];
  const long double lifted = kb * in.length + in.form[0] / 2 + in.form[3];
  return kArcsecondsPerRadian *
         (std::asin(lifted / length) + (in.form[1] + in.form[2] / 2) / length);
}

// The protractor: the pins' centres kt·D + S' + e apart, S' the stack's
// span sqrt((kb·S)² - f²) over an uneven plate, on a radius kt·R.
long double protractor_seconds(const Inputs &in) {
  const long double kb = 1 + in.block_expansion * (in.block_temperature - 20);
  const long double kt = 1 + in.tool_expansion * (in.tool_temperature - 20);
  const long double r = kt * in.parameters[0], d = kt * in.parameters[1];
  const long double s0 = kt * in.parameters[2];
  const long double s = kb * in.length, f = in.form[3];
  const long double span = std::sqrt(s * s - f * f) + in.form[4];
  return 2 * kArcsecondsPerRadian *
         (std::asin((d + span) / (2 * r)) - std::asin((d + s0) / (2 * r)));
}

using Geometry = long double (*)(const Inputs &);

// d seconds / d x by a central difference, x picked out of the inputs.
template <typename Pick>
long double central_difference(Geometry geometry, Inputs in, Pick pick, long double h) {
  long double &x = pick(in);
  const long double x0 = x;
  x = x0 + h;
  const long double up = geometry(in);
  x = x0 - h;
  const long double down = geometry(in);
  return (up - down) / (2 * h);
}

const BudgetComponent *find(const Budget &budget, const std::string &name) {
  for (const BudgetComponent &c : budget.components())
    if (name == c.name)
      return &c;
  return nullptr;
}

GaugeBlocks builtin(const char *name, std::string wear = "") {
  GaugeSet set;
  EXPECT_TRUE(builtin_gauge_set(name, set));
  return GaugeBlocks(std::move(set), std::move(wear));
}

// The budget of a length with the blocks of its exact stack.
Budget at_stack(const Tool &tool, const GaugeBlocks &blocks, double length, const Tolerances &t,
                std::vector<StackBlock> &room) {
  const GaugeStack stack = blocks.stack_for(length);
  EXPECT_EQ(stack.missing, NoStack::none);
  return budget_for_setting(tool, length, &blocks, stack, Unit::inch, t, room);
}

TEST(FormErrors, EachCoefficientAgainstTheGeometry) {
  const auto bar = make_sine_bar(5.0);
  const auto protractor = make_protractor({3.0, 0.25, 0.22});
  Tolerances t;
  for (std::size_t e = 0; e < kFormErrors; ++e)
    t.form[e] = 1e-5;
  const long double h = 1e-7L;
  for (const double height : {0.3, 2.5, 4.0, 4.9}) {
    const Budget budget = make_budget(*bar, height, {}, Unit::inch, t);
    Inputs in;
    in.length = height;
    in.parameters = {5.0L};
    const struct {
      const char *name;
      std::size_t index;
    } errors[] = {
        {"Roll diameters", 0}, {"Parallelism", 1}, {"Flatness", 2}, {"Plate flatness", 3}};
    for (const auto &error : errors) {
      const BudgetComponent *c = find(budget, error.name);
      ASSERT_NE(c, nullptr) << error.name;
      const long double expected = central_difference(
          sine_bar_seconds, in, [&](Inputs &i) -> long double & { return i.form[error.index]; }, h);
      EXPECT_NEAR(c->coefficient, expected, 1e-7L * std::fabs(expected)) << error.name << height;
      EXPECT_NEAR(c->standard, 1e-5 / std::sqrt(3.0), 1e-18);
    }
    EXPECT_EQ(find(budget, "Pin roundness")->coefficient, 0.0); // not a sine bar's
  }
  for (const double separation : {0.5, 1.7521, 4.0}) {
    const Budget budget = make_budget(*protractor, separation, {}, Unit::inch, t);
    Inputs in;
    in.length = separation;
    in.parameters = {3.0L, 0.25L, 0.22L};
    const BudgetComponent *pins = find(budget, "Pin roundness");
    const long double by_pins = central_difference(
        protractor_seconds, in, [](Inputs &i) -> long double & { return i.form[4]; }, h);
    EXPECT_NEAR(pins->coefficient, by_pins, 1e-7L * by_pins);
    // Two pins, each ± t: a triangle over ± 2t.
    EXPECT_EQ(pins->tolerance, 2e-5);
    EXPECT_NEAR(pins->standard, 2e-5 / std::sqrt(6.0), 1e-18);
    // The plate only tilts the stack: no first-order part, and at ± t the
    // formulas' move of the second order, the same both ways.
    const BudgetComponent *plate = find(budget, "Plate flatness");
    EXPECT_EQ(plate->coefficient, 0.0);
    in.form[3] = 1e-5L;
    const long double second_order = protractor_seconds(in) - [&] {
      Inputs flat = in;
      flat.form[3] = 0;
      return protractor_seconds(flat);
    }();
    ASSERT_TRUE(plate->at_minus && plate->at_plus);
    EXPECT_NEAR(*plate->at_plus, second_order, 1e-9);
    EXPECT_NEAR(*plate->at_minus, second_order, 1e-9);
    EXPECT_LT(second_order, 0);
  }
  // At the closed separation the pins touch where S0 was set.
  const Budget closed = make_budget(*protractor, 0.22, {}, Unit::inch, t);
  EXPECT_EQ(find(closed, "Pin roundness")->coefficient, 0.0);
  EXPECT_EQ(find(closed, "Pin roundness")->at_plus, 0.0);
}

TEST(FormErrors, TheSineBarOfTheReadmeWithAMicrometreOfEach) {
  // 2.000 + 0.500 in of grade 0 (0.25 and 0.14 µm), L ± 0.0001 in, and
  // ± 1 µm of roll difference, parallelism, flatness and plate: U goes
  // from 2.8" to about 4.3".
  const auto bar = make_sine_bar(5.0);
  const GaugeBlocks blocks = builtin("81");
  Tolerances t;
  t.blocks = Tolerances::Blocks::grade;
  t.parameters[0] = 0.0001;
  std::vector<StackBlock> room;
  const Budget before = at_stack(*bar, blocks, 2.5, t, room);
  for (const FormError e : {FormError::roll_difference, FormError::parallelism, FormError::flatness,
                            FormError::plate_flatness})
    t.form[static_cast<std::size_t>(e)] = static_cast<double>(kMicrometre);
  const Budget after = at_stack(*bar, blocks, 2.5, t, room);
  const long double cos30 = std::cos(kPi / 6), length = 5;
  const long double per_height = kArcsecondsPerRadian / (length * cos30);
  const long double per_tilt = kArcsecondsPerRadian / length;
  const long double u1 = kMicrometre / std::sqrt(3.0L);
  const long double stack = per_height * std::sqrt((0.25L * 0.25L + 0.14L * 0.14L) / 3) / 25400;
  const long double bar_length =
      kArcsecondsPerRadian * std::tan(kPi / 6) / length * 0.0001L / std::sqrt(3.0L);
  const long double squares = stack * stack + bar_length * bar_length +
                              std::pow(per_height / 2 * u1, 2) + std::pow(per_tilt * u1, 2) +
                              std::pow(per_tilt / 2 * u1, 2) + std::pow(per_height * u1, 2);
  EXPECT_NEAR(after.expanded, 2 * std::sqrt(squares), 1e-9);
  EXPECT_EQ(std::round(before.expanded * 10), 28);
  EXPECT_EQ(std::round(after.expanded * 10), 43);
  EXPECT_TRUE(after.linear);
}

Inputs bar_inputs(double height) {
  Inputs in;
  in.length = height;
  in.parameters = {5.0L};
  return in;
}

TEST(Temperature, TheWorkedFiguresOfAFiveInchBarAt30Degrees) {
  const auto bar = make_sine_bar(5.0);
  // ± 0.5 K on the blocks: u = 0.40".
  Tolerances t;
  t.thermal.emplace();
  t.thermal->temperature_tolerance = 0.5;
  const Budget half_kelvin = make_budget(*bar, 2.5, {}, Unit::inch, t);
  const BudgetComponent *blocks = find(half_kelvin, "Block temperature");
  const long double expected =
      kArcsecondsPerRadian * std::tan(kPi / 6) * 11.5e-6L * 0.5L / std::sqrt(3.0L);
  EXPECT_NEAR(blocks->contribution, expected, 1e-9);
  EXPECT_EQ(std::round(blocks->contribution * 100), 40);
  EXPECT_EQ(blocks->quantity, Quantity::temperature);
  // Same material, same temperature: nothing shifts.
  EXPECT_FALSE(half_kelvin.thermal->shifted);
  EXPECT_EQ(half_kelvin.angle, bar->angle_for(2.5));
  t.thermal->block_temperature = t.thermal->tool_temperature = 25;
  const Budget both_warm = make_budget(*bar, 2.5, {}, Unit::inch, t);
  EXPECT_FALSE(both_warm.thermal->shifted);
  EXPECT_EQ(both_warm.thermal->arcseconds, 0.0);
  EXPECT_EQ(both_warm.angle, bar->angle_for(2.5));

  // 1 K between blocks and bar: the angle shifts by 1.4".
  Tolerances warm;
  warm.thermal.emplace();
  warm.thermal->block_temperature = 21;
  const Budget one_kelvin = make_budget(*bar, 2.5, {}, Unit::inch, warm);
  Inputs in = bar_inputs(2.5);
  in.block_temperature = 21;
  const long double shift = sine_bar_seconds(in) - kArcsecondsPerRadian * kPi / 6;
  ASSERT_TRUE(one_kelvin.thermal->shifted);
  EXPECT_NEAR(one_kelvin.thermal->arcseconds, shift, 1e-6);
  EXPECT_EQ(std::round(one_kelvin.thermal->arcseconds * 10), 14);
  EXPECT_NEAR(one_kelvin.angle * 3600, sine_bar_seconds(in), 1e-6);
  // Carbide blocks on a steel bar at 25 °C, both alike warm: -4.2".
  Tolerances carbide;
  carbide.thermal.emplace();
  carbide.thermal->block_expansion = expansion_of(Material::carbide);
  carbide.thermal->block_temperature = carbide.thermal->tool_temperature = 25;
  in = bar_inputs(2.5);
  in.block_expansion = 4.5e-6L;
  in.block_temperature = in.tool_temperature = 25;
  const Budget steel_bar = make_budget(*bar, 2.5, {}, Unit::inch, carbide);
  EXPECT_NEAR(steel_bar.thermal->arcseconds, sine_bar_seconds(in) - kArcsecondsPerRadian * kPi / 6,
              1e-6);
  EXPECT_EQ(std::round(steel_bar.thermal->arcseconds * 10), -42);
}

TEST(Temperature, EachCoefficientAgainstTheGeometry) {
  const auto bar = make_sine_bar(5.0);
  const auto protractor = make_protractor({3.0, 0.25, 0.22});
  struct Case {
    const Tool &tool;
    Geometry geometry;
    std::vector<long double> parameters;
    double length;
  };
  const Case cases[] = {{*bar, sine_bar_seconds, {5.0L}, 2.5},
                        {*bar, sine_bar_seconds, {5.0L}, 4.8},
                        {*protractor, protractor_seconds, {3.0L, 0.25L, 0.22L}, 1.7521},
                        {*protractor, protractor_seconds, {3.0L, 0.25L, 0.22L}, 5.0}};
  for (const Case &c : cases) {
    Tolerances t;
    t.thermal.emplace();
    t.thermal->block_temperature = 23.5;
    t.thermal->tool_temperature = 18;
    t.thermal->block_expansion = 9.5e-6;
    t.thermal->temperature_tolerance = 0.3;
    t.parameters[0] = 1e-4;
    const Budget budget = make_budget(c.tool, c.length, {}, Unit::inch, t);
    Inputs in;
    in.length = c.length;
    in.parameters = c.parameters;
    in.block_temperature = 23.5L;
    in.tool_temperature = 18;
    in.block_expansion = 9.5e-6L;
    const struct {
      const char *name;
      long double Inputs::*input;
      long double h;
    } inputs[] = {{"Block temperature", &Inputs::block_temperature, 1e-3L},
                  {"Tool temperature", &Inputs::tool_temperature, 1e-3L},
                  {"Block expansion", &Inputs::block_expansion, 1e-9L},
                  {"Tool expansion", &Inputs::tool_expansion, 1e-9L},
                  {"Stack height", &Inputs::length, 1e-7L},
                  {"Pin separation", &Inputs::length, 1e-7L}};
    for (const auto &input : inputs) {
      const BudgetComponent *component = find(budget, input.name);
      if (component == nullptr)
        continue; // the other tool's length
      const long double expected = central_difference(
          c.geometry, in, [&](Inputs &i) -> long double & { return i.*input.input; }, input.h);
      EXPECT_NEAR(component->coefficient, expected, 1e-6L * std::fabs(expected))
          << input.name << " at " << c.length;
    }
    // And the tool's own value at temperature.
    const long double by_parameter = central_difference(
        c.geometry, in, [](Inputs &i) -> long double & { return i.parameters[0]; }, 1e-7L);
    EXPECT_NEAR(budget.components()[1].coefficient, by_parameter, 1e-6L * std::fabs(by_parameter));
    EXPECT_NEAR(budget.angle * 3600, c.geometry(in), 1e-6);
  }
}

TEST(Stack, TheCorrelationOfItsBlocks) {
  // 1.000 + 0.550 + 0.102 + 0.1001 in of grade 0: 0.20, 0.14, 0.12 and
  // 0.12 µm; u = 0.172 µm apart, 0.335 µm fully correlated.
  const auto protractor = make_protractor({3.0, 0.25, 0.22});
  const GaugeBlocks blocks = builtin("81");
  const long double te[] = {0.20L, 0.14L, 0.12L, 0.12L};
  std::vector<StackBlock> room;
  for (const double r : {0.0, 0.3, 1.0}) {
    Tolerances t;
    t.blocks = Tolerances::Blocks::grade;
    t.correlation = r;
    const Budget budget = at_stack(*protractor, blocks, 1.7521, t, room);
    long double squares = 0;
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t j = 0; j < 4; ++j)
        squares += (i == j ? 1 : r) * te[i] * te[j] / 3; // u_i u_j, u = te / √3
    const double u_micrometres = budget.components()[0].standard * 25400;
    EXPECT_NEAR(u_micrometres, std::sqrt(squares), 1e-12) << r;
    EXPECT_EQ(budget.correlation, r);
    if (r == 0) {
      EXPECT_EQ(std::round(u_micrometres * 1000), 172);
    } else if (r == 1) {
      EXPECT_EQ(std::round(u_micrometres * 1000), 335);
    }
  }
}

TEST(Certificate, LinesReadInTheirUnits) {
  Certificate c;
  const std::string text = "\xEF\xBB\xBF# a set's certificate\n"
                           "1.000 +0.8 uin 2 uin\r\n"
                           "0.550, -0.000001, 0.000002 # in the run's unit\n"
                           "\n"
                           "0.102 +0.02um 0.05 \xC2\xB5m\n"
                           "2 0.0000254 mm 0.0000508mm\n";
  ASSERT_EQ(read_certificate_text(text, Unit::inch, c).problem, CertificateProblem::none);
  ASSERT_EQ(c.lines.size(), 4u);
  EXPECT_EQ(c.lines[0].size, "1.000");
  EXPECT_NEAR(c.lines[0].deviation, 0.8e-6, 1e-18);
  EXPECT_NEAR(c.lines[0].expanded, 2e-6, 1e-18);
  EXPECT_NEAR(c.lines[1].deviation, -1e-6, 1e-18);
  EXPECT_NEAR(c.lines[2].deviation, 0.02e-3 / 25.4, 1e-18);
  EXPECT_NEAR(c.lines[2].expanded, 0.05e-3 / 25.4, 1e-18);
  EXPECT_NEAR(c.lines[3].deviation, 1e-6, 1e-18);
  EXPECT_EQ(c.lines[3].line, 6u);
  // In millimetres, micro-inches become millimetres.
  Certificate mm;
  ASSERT_EQ(read_certificate_text("25 4 uin 1um\n", Unit::millimetre, mm).problem,
            CertificateProblem::none);
  EXPECT_NEAR(mm.lines[0].deviation, 4e-6 * 25.4, 1e-15);
  EXPECT_NEAR(mm.lines[0].expanded, 1e-3, 1e-15);

  const struct {
    const char *text;
    CertificateProblem problem;
    std::size_t line;
  } bad[] = {{"1.000 0.1\n", CertificateProblem::bad_line, 1},
             {"1.000 0 1 2\n", CertificateProblem::bad_line, 1},
             {"# x\n1.0x 0 1\n", CertificateProblem::bad_line, 2},
             {"1.000 0 1 furlong\n", CertificateProblem::bad_line, 1},
             {"1.000 0 -1uin\n", CertificateProblem::negative, 1},
             {"# none\n\n", CertificateProblem::no_blocks, 2},
             {"", CertificateProblem::no_blocks, 0}};
  for (const auto &b : bad) {
    Certificate untouched;
    const CertificateReading r = read_certificate_text(b.text, Unit::inch, untouched);
    EXPECT_EQ(r.problem, b.problem) << b.text;
    EXPECT_EQ(r.line, b.line) << b.text;
    EXPECT_TRUE(untouched.lines.empty());
  }
  const std::string long_line = "1.000 0 1\n" + std::string(kMaxSetLine + 1, '0');
  EXPECT_EQ(read_certificate_text(long_line, Unit::inch, c).problem, CertificateProblem::long_line);
}

// A certificate for every block of a set: block i deviates by (i % 5 - 2)
// µin with U = 2 µin, and any more lines given.
std::string certificate_for(const GaugeSet &set, const std::string &more = "") {
  std::string text;
  for (std::size_t i = 0; i < set.texts.size(); ++i)
    text += set.texts[i] + " " + std::to_string(static_cast<int>(i % 5) - 2) + " uin 2 uin\n";
  return text + more;
}

TEST(Certificate, MatchedToTheSetAndCorrectingTheStack) {
  const GaugeBlocks blocks = builtin("81");
  Certificate c;
  ASSERT_EQ(read_certificate_text(certificate_for(blocks.set()), Unit::inch, c).problem,
            CertificateProblem::none);
  auto matched = std::make_shared<BlockCertificate>();
  ASSERT_EQ(match_certificate(c, blocks, *matched).problem, MatchProblem::none);
  ASSERT_EQ(matched->set.size(), blocks.set().texts.size());

  const auto protractor = make_protractor({3.0, 0.25, 0.22});
  Tolerances t;
  t.blocks = Tolerances::Blocks::certificate;
  t.certificate = matched;
  const GaugeStack stack = blocks.stack_for(1.7521);
  long double deviations = 0;
  for (const std::size_t b : stack.blocks)
    deviations += (static_cast<long double>(b % 5) - 2) * 1e-6L;
  std::vector<StackBlock> room;
  const Budget budget = at_stack(*protractor, blocks, 1.7521, t, room);
  EXPECT_TRUE(budget.certified);
  EXPECT_NEAR(budget.length, 1.7521L + deviations, 1e-15);
  EXPECT_NEAR(certified_length(stack, t), 1.7521L + deviations, 1e-15);
  EXPECT_EQ(budget.angle, protractor->angle_for(budget.length));
  const BudgetComponent &s = budget.components()[0];
  EXPECT_EQ(s.distribution, Distribution::normal);
  EXPECT_NEAR(s.standard, std::sqrt(4.0) * 1e-6, 1e-18); // four blocks of u = U/2 = 1 µin
  EXPECT_NEAR(s.tolerance, 4 * 2e-6, 1e-18);             // W counts each U

  // Every block once, and the wear blocks' two lines after the set's.
  const auto problem = [](const std::string &text, const GaugeBlocks &b) {
    Certificate read;
    EXPECT_EQ(read_certificate_text(text, Unit::inch, read).problem, CertificateProblem::none);
    BlockCertificate m;
    return match_certificate(read, b, m);
  };
  const std::string all = certificate_for(blocks.set());
  EXPECT_EQ(problem(all.substr(all.find('\n') + 1), blocks).problem,
            MatchProblem::uncertified_block);
  const CertificateMatch extra = problem(all + "0.1001 0 1 uin\n", blocks);
  EXPECT_EQ(extra.problem, MatchProblem::unknown_block);
  EXPECT_EQ(extra.line, blocks.set().texts.size() + 1);
  const GaugeBlocks worn = builtin("81", "0.050");
  EXPECT_EQ(problem(all + "0.050 +1 uin 1 uin\n", worn).problem, MatchProblem::uncertified_wear);
  Certificate read;
  ASSERT_EQ(
      read_certificate_text(all + "0.05 +3 uin 1 uin\n0.0500 -1 uin 1 uin\n", Unit::inch, read)
          .problem,
      CertificateProblem::none);
  BlockCertificate wear;
  ASSERT_EQ(match_certificate(read, worn, wear).problem, MatchProblem::none);
  EXPECT_NEAR(wear.wear[0].deviation, 3e-6, 1e-18);
  EXPECT_NEAR(wear.wear[1].deviation, -1e-6, 1e-18);
  t.certificate = std::make_shared<BlockCertificate>(wear);
  const GaugeStack worn_stack = worn.stack_for(1.7521);
  long double worn_deviations = 2e-6L; // the two wear blocks
  for (const std::size_t b : worn_stack.blocks)
    worn_deviations += (static_cast<long double>(b % 5) - 2) * 1e-6L;
  EXPECT_NEAR(certified_length(worn_stack, t), worn_stack.length + worn_deviations, 1e-15);
}

TEST(Linearity, NearNinetyDegreesTheFormulasStandInstead) {
  // 89.99 deg on a 5 in bar, L ± 0.0001 in: c·t would be 13,600", but a
  // longer L moves the angle -1,269" and a shorter one cannot be set.
  const auto bar = make_sine_bar(5.0);
  const double height = bar->length_for(89.99);
  Tolerances t;
  t.parameters[0] = 0.0001;
  const Budget budget = make_budget(*bar, height, {}, Unit::inch, t);
  EXPECT_FALSE(budget.linear);
  const long double h = height, l = 5;
  const long double longer =
      kArcsecondsPerRadian * (std::asin(h / (l + 0.0001L)) - std::asin(h / l));
  EXPECT_NEAR(budget.limits.low.arcseconds, longer, 1e-6);
  EXPECT_TRUE(budget.limits.low.settable);
  EXPECT_FALSE(budget.limits.high.settable);
  EXPECT_EQ(std::round(budget.limits.low.arcseconds), -1269);
  const BudgetComponent &length = budget.components()[1];
  EXPECT_FALSE(length.linear);
  EXPECT_FALSE(length.at_minus.has_value());
  // At 30 deg the same tolerance moves the angle by ∓ c·t within 10 %.
  const Budget thirty = make_budget(*bar, 2.5, {}, Unit::inch, t);
  EXPECT_TRUE(thirty.linear);
  EXPECT_TRUE(thirty.components()[1].linear);
  // Where the formulas' move at one end is 10 % or more off c·t, not linear:
  // a 5 in bar at 80 deg moved by ±0.02 in of L is still linear, at 89.5 deg not.
  for (const auto &[angle, linear] : {std::pair{80.0, true}, std::pair{89.5, false}}) {
    Tolerances wide;
    wide.parameters[0] = 0.02;
    const double height = bar->length_for(angle);
    const long double c = -kArcsecondsPerRadian * std::tan(angle * kPi / 180) / 5;
    const long double up =
        kArcsecondsPerRadian * (std::asin(height / 5.02L) - std::asin(height / 5.0L));
    const bool within = std::fabs(up - c * 0.02L) <= 0.1L * std::fabs(c * 0.02L);
    EXPECT_EQ(within, linear) << angle; // the test's own reckoning
    EXPECT_EQ(make_budget(*bar, height, {}, Unit::inch, wide).linear, linear) << angle;
  }
}

TEST(Linearity, AtTheEndOfASpanNothingIsNotANumber) {
  // 8.505 in across pins of 0.505 in on R = 4.505 in is the span's end.
  const auto protractor = make_protractor({4.505, 0.505, 0.22});
  const GaugeBlocks blocks = builtin("81");
  Tolerances t;
  t.blocks = Tolerances::Blocks::grade;
  t.grade = BlockGrade::g1;
  std::vector<StackBlock> room;
  const Budget budget = at_stack(*protractor, blocks, 8.505, t, room);
  EXPECT_TRUE(std::isinf(budget.sensitivity));
  EXPECT_FALSE(budget.linear);
  for (const BudgetComponent &c : budget.components()) {
    EXPECT_FALSE(std::isnan(c.coefficient)) << c.name;
    EXPECT_FALSE(std::isnan(c.contribution)) << c.name;
  }
  for (const double figure : {budget.combined, budget.expanded, budget.worst, budget.angle,
                              budget.limits.low.arcseconds, budget.limits.high.arcseconds})
    EXPECT_FALSE(std::isnan(figure));
}

TEST(Unstated, WithoutAToleranceNoUncertainty) {
  const auto bar = make_sine_bar(5.0);
  EXPECT_EQ(make_budget(*bar, 2.5, {}, Unit::inch, Tolerances{}).unstated, Unstated::no_tolerance);
  Tolerances graded;
  graded.blocks = Tolerances::Blocks::grade;
  EXPECT_EQ(make_budget(*bar, 2.5, {}, Unit::inch, graded).unstated, Unstated::no_stack);
  EXPECT_TRUE(make_budget(*bar, 2.5, std::vector<double>{2.0, 0.5}, Unit::inch, graded).stated());
}

// The Monte Carlo evaluation of a model, with room of its own.
MonteCarloResult evaluate(const SettingModel &model, std::size_t trials = kDefaultTrials,
                          std::uint64_t seed = kDefaultSeed) {
  std::vector<double> room;
  return monte_carlo(model, trials, seed, room);
}

TEST(MonteCarlo, AgreesWithALinearBudgetOfOneGaussianTerm) {
  // One certified block of U = 20 µin dominates a small rectangular L.
  const auto bar = make_sine_bar(5.0);
  Tolerances t;
  t.parameters[0] = 1e-6;
  const std::vector<StackBlock> stack = {{2.5, 0, 20e-6, 10e-6, Distribution::normal}};
  const SettingModel model(*bar, 2.5, stack, Unit::inch, t);
  const Budget budget = make_budget(model);
  ASSERT_TRUE(budget.linear);
  const MonteCarloResult m = evaluate(model);
  EXPECT_EQ(m.unsettable, 0u);
  EXPECT_NEAR(m.high, budget.expanded * 0.98, 0.02 * budget.expanded); // ±1.96 u
  EXPECT_NEAR(-m.low, budget.expanded * 0.98, 0.02 * budget.expanded);
  EXPECT_NEAR(m.standard, budget.combined, 0.02 * budget.combined);
  EXPECT_NEAR(m.coverage_factor, 1.96, 0.02 * 1.96);
}

TEST(MonteCarlo, OneRectangularTermGivesItsOwnCoverageFactor) {
  // L ± 0.0001 in alone: the angle spreads evenly over ± |c|·t, and 95 %
  // of it lies within ± 0.95 |c|·t, k = 0.95·√3 = 1.65.
  const auto bar = make_sine_bar(5.0);
  Tolerances t;
  t.parameters[0] = 0.0001;
  const SettingModel model(*bar, 2.5, {}, Unit::inch, t);
  const Budget budget = make_budget(model);
  const MonteCarloResult m = evaluate(model);
  EXPECT_NEAR(m.high, 0.95 * budget.worst, 0.02 * budget.worst);
  EXPECT_NEAR(-m.low, 0.95 * budget.worst, 0.02 * budget.worst);
  EXPECT_NEAR(m.coverage_factor, 0.95 * std::sqrt(3.0), 0.02 * 1.65);
  EXPECT_LT(m.high, budget.expanded); // U = 2u over-covers a rectangle
}

TEST(MonteCarlo, AtNinetyDegreesWithinTheFormulasInterval) {
  const auto bar = make_sine_bar(5.0);
  Tolerances t;
  t.parameters[0] = 0.0001;
  const SettingModel model(*bar, bar->length_for(89.99), {}, Unit::inch, t);
  const Budget budget = make_budget(model);
  const MonteCarloResult m = evaluate(model);
  // A shorter L cannot be set: about half the trials.
  EXPECT_NEAR(static_cast<double>(m.unsettable) / static_cast<double>(m.trials), 0.5, 0.01);
  // The others lie between the formulas' end and 90 deg, 36" up, where a
  // shorter L still holds the stack.
  EXPECT_GE(m.minimum, budget.limits.low.arcseconds - 1e-6);
  EXPECT_NEAR(m.minimum, budget.limits.low.arcseconds,
              0.01 * std::fabs(budget.limits.low.arcseconds));
  EXPECT_LE(m.maximum, (90 - 89.99) * 3600 + 1e-6);
  EXPECT_GE(m.low, budget.limits.low.arcseconds);
}

TEST(MonteCarlo, SeededTheSameEveryTime) {
  const auto protractor = make_protractor({3.0, 0.25, 0.22});
  Tolerances t;
  t.parameters = {1e-4, 1e-4, 1e-4};
  t.thermal.emplace();
  t.thermal->temperature_tolerance = 1;
  const SettingModel model(*protractor, 1.7521, {}, Unit::inch, t);
  const MonteCarloResult a = evaluate(model, 20000), b = evaluate(model, 20000);
  EXPECT_EQ(a.low, b.low);
  EXPECT_EQ(a.high, b.high);
  EXPECT_EQ(a.standard, b.standard);
  const MonteCarloResult other = evaluate(model, 20000, kDefaultSeed + 1);
  EXPECT_NE(a.low, other.low);
  EXPECT_LE(a.shortest_high - a.shortest_low, a.high - a.low);
}

} // namespace
