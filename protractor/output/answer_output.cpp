// SPDX-License-Identifier: MIT
#include "answer_output.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "json_output.hpp"
#include "text/number_text.hpp"

namespace protractor {
namespace {

constexpr const char *kColumnGap = "  ";
constexpr const char *kStackIndent = "  ";

bool dms(const AnswerLayout &layout) { return layout.angles.notation == AngleNotation::dms; }

// Stack lengths and deviations keep every decimal of the set's step.
int stack_decimals(const GaugeBlocks &blocks) {
  return std::max(kPrintedDecimals, blocks.step_decimals());
}

// A certified length's decimals: 0.01 µin, 1 nm, as the budget's.
int certified_decimals(Unit unit) { return unit == Unit::inch ? 8 : 6; }

// Whether the answer's stacks are certified, and so shown at their
// certified lengths.
bool certified(const Answer &a) { return a.budget && a.budget->certified; }

// A length to fixed decimals, appended.
void append_fixed(std::string &text, double value, int decimals) {
  char number[64];
  std::snprintf(number, sizeof number, "%.*f", decimals, value + 0.0);
  text += number;
}

// "1.000 + 0.550 = 1.5500 in (2 blocks)"; with a certificate the length
// as certified, "= 1.55000394 in (2 blocks, certified)".
void append_stack(std::string &text, const GaugeBlocks &blocks, const GaugeStack &stack, Unit unit,
                  const double *certified_length = nullptr) {
  const std::size_t count = stack.block_lengths.size();
  blocks.append_blocks_text(text, stack, " + ");
  text += " = ";
  if (certified_length != nullptr)
    append_fixed(text, *certified_length, certified_decimals(unit));
  else
    append_exact(text, stack.length, stack_decimals(blocks));
  text += ' ';
  text += unit_symbol(unit);
  text += " (" + std::to_string(count) + (count == 1 ? " block" : " blocks");
  text += certified_length != nullptr ? ", certified)" : ")";
}

// The stack's length as the answer shows it: certified, or nominal.
const double *shown_length(const AnswerStack &s, const Answer &a) {
  return certified(a) ? &s.length : nullptr;
}

void print_table_stack(std::FILE *out, const Answer &a, const AnswerLayout &layout,
                       const GaugeBlocks &blocks) {
  const char *unit = unit_symbol(layout.unit);
  std::string text = kStackIndent;
  switch (a.fit) {
  case StackFit::exact:
    text += "Gauge blocks ";
    append_stack(text, blocks, a.stack.stack, layout.unit, shown_length(a.stack, a));
    std::fprintf(out, "%s\n%sStack angle  %s\n", text.c_str(), kStackIndent,
                 angle_with_unit(a.stack.angle, layout.angles).c_str());
    return;
  case StackFit::nearest: break;
  default:
    std::fprintf(out, "%sGauge blocks none for %.*f %s that the tool can take\n", kStackIndent,
                 kPrintedDecimals, a.length, unit);
    return;
  }
  std::fprintf(out, "%sGauge blocks no exact stack for %.*f %s\n", kStackIndent, kPrintedDecimals,
               a.length, unit);
  const struct {
    const AnswerStack *stack;
    const char *label;
  } sides[] = {{a.below(), "Below        "}, {a.above(), "Above        "}};
  for (const auto &side : sides) {
    if (side.stack == nullptr)
      continue;
    text = std::string(kStackIndent) + side.label;
    append_stack(text, blocks, side.stack->stack, layout.unit, shown_length(*side.stack, a));
    text += ", ";
    append_exact(text, side.stack->stack.deviation, stack_decimals(blocks), true);
    std::fprintf(out, "%s %s, angle %s\n", text.c_str(), unit,
                 angle_with_unit(side.stack->angle, layout.angles).c_str());
  }
}

// The ± of plain output: "+/-" where the locale is not UTF-8, as 'd' stands
// for '°' there.
const char *plus_minus(const AnswerLayout &layout) {
  return layout.angles.utf8 ? "\xC2\xB1" : "+/-";
}

// A line of texts and numbers to 0.1 (as "%.1f" writes them, but without
// printf's cost on every row of a long table), written at once.
class TenthsLine {
public:
  TenthsLine &operator<<(std::string_view text) {
    text.copy(end_, text.size());
    end_ += text.size();
    return *this;
  }
  TenthsLine &operator<<(double value) {
    end_ = std::to_chars(end_, std::end(text_), value, std::chars_format::fixed, 1).ptr;
    return *this;
  }
  void write(std::FILE *out) const {
    std::fwrite(text_, 1, static_cast<std::size_t>(end_ - text_), out);
  }

private:
  // Room for three numbers of any size ("%.1f" of a double takes at most
  // 312 characters) and the words around them.
  char text_[1024];
  char *end_ = text_;
};

// A figure to 0.1 with its sign, never "-0.0".
std::string signed_tenths(double value) {
  char text[400];
  const double rounded = std::round(value * 10) / 10;
  std::snprintf(text, sizeof text, "%+.1f", rounded == 0 ? 0.0 : rounded);
  return text;
}

// "1.0 K", "25.0 °C" ("25.0 deg C" without UTF-8), "4.5": a temperature
// or a coefficient in ppm/K, to 0.1.
std::string tenths(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%.1f", value + 0.0);
  return text;
}

// "blocks 1.0 K above the tool", "blocks 4.5, tool 11.5 ppm/K at 25.0 °C":
// what makes blocks and tool expand apart.
std::string thermal_cause(const ThermalShift &t, const AnswerLayout &layout) {
  constexpr double kPerMillion = 1e6;
  const double difference = t.block_temperature - t.tool_temperature;
  std::string text;
  if (difference != 0)
    text = "blocks " + tenths(std::fabs(difference)) + " K " +
           (difference > 0 ? "above" : "below") + " the tool";
  if (t.block_expansion != t.tool_expansion) {
    text += text.empty() ? "" : "; ";
    text += "blocks " + tenths(t.block_expansion * kPerMillion) + ", tool " +
            tenths(t.tool_expansion * kPerMillion) + " ppm/K";
    if (difference == 0)
      text += " at " + tenths(t.block_temperature) +
              (layout.angles.utf8 ? " \xC2\xB0"
                                    "C"
                                  : " deg C");
  }
  return text;
}

// "+1.4" (blocks 1.0 K above the tool)", or where the set-up cannot be
// made at those temperatures, "no set-up (...)".
std::string thermal_text(const ThermalShift &t, const AnswerLayout &layout, const char *seconds) {
  const std::string cause = " (" + thermal_cause(t, layout) + ")";
  return (t.settable ? signed_tenths(t.arcseconds) + seconds : std::string("no set-up")) + cause;
}

// "from the formulas -1269.0" to +3.2"": every input at the end that
// lowers the angle, and at the end that raises it; an end that cannot be
// set is said so.
std::string formula_interval_text(const Budget &budget, const char *seconds) {
  const IntervalEnd &low = budget.limits.low, &high = budget.limits.high;
  if (!low.settable && !high.settable)
    return "no set-up at the tolerances' ends either way";
  if (!low.settable || !high.settable)
    return "from the formulas " + signed_tenths(low.settable ? low.arcseconds : high.arcseconds) +
           seconds + " one way, no set-up the other";
  return "from the formulas " + signed_tenths(low.arcseconds) + seconds + " to " +
         signed_tenths(high.arcseconds) + seconds;
}

// "not stated: no tolerance given", or "not linear: from the formulas
// -1269.0" to +3.2"", with an end that cannot be set said so; seconds as
// the face writes them.
std::string unstated_text(const Budget &budget, const char *seconds) {
  if (budget.unstated == Unstated::no_tolerance)
    return "not stated: no tolerance given";
  if (budget.unstated == Unstated::no_stack)
    return "not stated: no stack set";
  return "not linear: " + formula_interval_text(budget, seconds);
}

// Whether the budget has a U and a W to show.
bool has_figures(const Budget &budget) { return budget.stated() && budget.linear; }

// "-2.3" to +2.4" (95 %, k=1.65, 1000000 trials)", and how many trials
// could not be set.
std::string monte_carlo_text(const MonteCarloResult &m, const char *seconds) {
  const std::size_t set = m.trials - m.unsettable;
  char words[256];
  if (set == 0)
    return "no set-up in any trial";
  std::snprintf(words, sizeof words, " (95 %%, k=%.2f, %zu trials", m.coverage_factor, m.trials);
  std::string text =
      signed_tenths(m.low) + seconds + " to " + signed_tenths(m.high) + seconds + words;
  if (m.unsettable > 0) {
    std::snprintf(words, sizeof words, ", %.1f %% of them no set-up",
                  100.0 * static_cast<double>(m.unsettable) / static_cast<double>(m.trials));
    text += words;
  }
  return text + ")";
}

// Under an answer: "  Thermal      +1.4" (...)" where the temperatures
// shift the angle, "  Sensitivity  7.3" per 0.0001 in" and
// "  Uncertainty  ±0.6" (k=2), worst case ±0.7"", then the Monte Carlo's
// interval where there is one.
void print_uncertainty(std::FILE *out, const Answer &a, const AnswerLayout &layout,
                       std::string_view step) {
  const Budget &budget = *a.budget;
  if (budget.thermal && budget.thermal->shifted)
    std::fprintf(out, "%sThermal      %s\n", kStackIndent,
                 thermal_text(*budget.thermal, layout, "\"").c_str());
  const char *pm = plus_minus(layout);
  TenthsLine line;
  if (std::isfinite(budget.sensitivity))
    line << kStackIndent << "Sensitivity  " << budget.sensitivity << "\" per " << step << "\n";
  else
    line << kStackIndent << "Sensitivity  infinite, at the end of the span\n";
  if (has_figures(budget))
    line << kStackIndent << "Uncertainty  " << pm << budget.expanded << "\" (k=2), worst case "
         << pm << budget.worst << "\"\n";
  else
    line << kStackIndent << "Uncertainty  " << unstated_text(budget, "\"") << "\n";
  line.write(out);
  if (a.monte_carlo)
    std::fprintf(out, "%sMonte Carlo  %s\n", kStackIndent,
                 monte_carlo_text(*a.monte_carlo, "\"").c_str());
}

// "0.0001 in": the resolution that sensitivities are given for.
std::string step_text(Unit unit) {
  char text[32];
  std::snprintf(text, sizeof text, "%g %s", resolution_step(unit), unit_symbol(unit));
  return text;
}

// A figure right-aligned in width columns to decimals, or "infinite".
void print_figure(std::FILE *out, int width, int decimals, double value) {
  if (std::isfinite(value))
    std::fprintf(out, "%*.*f", width, decimals, value + 0.0);
  else
    std::fprintf(out, "%*s", width, value > 0 ? "infinite" : "-infinite");
}

// How the budget table shows the components of one quantity: the group's
// header, the decimals of t and u, of c, and the scale of each (the
// expansions in ppm/K).
struct QuantityColumns {
  const char *group, *tolerance, *standard, *coefficient;
  int decimals, coefficient_decimals;
  double scale;
};

QuantityColumns columns_of(Quantity quantity, Unit unit) {
  constexpr double kPerMillion = 1e6;
  switch (quantity) {
  case Quantity::temperature: return {"Temperature", "Tolerance (K)", "u (K)", "c (\"/K)", 3, 2, 1};
  case Quantity::expansion:
    return {"Expansion", "Tol. (ppm/K)", "u (ppm/K)", "c (\"K/ppm)", 3, 3, kPerMillion};
  default:
    return unit == Unit::inch
               ? QuantityColumns{"Component", "Tolerance (in)", "u (in)", "c (\"/in)", 8, 1, 1}
               : QuantityColumns{"Component", "Tolerance (mm)", "u (mm)", "c (\"/mm)", 6, 1, 1};
  }
}

// A row's name: the component's, or under the temperatures and
// expansions, whose they are.
const char *row_name(const BudgetComponent &c) {
  switch (c.kind) {
  case InputKind::block_temperature:
  case InputKind::block_expansion: return "Blocks";
  case InputKind::tool_temperature:
  case InputKind::tool_expansion: return "Tool";
  default: return c.name;
  }
}

// The budget table: a row per component with its tolerance t and standard
// uncertainty u in the unit, its coefficient c in arcseconds per unit and
// its contribution |c|·u in arcseconds, then u_c, U and W; 76 columns.
// Temperatures and expansions follow under headers of their own units.
void print_budget(std::FILE *out, const Answer &a, const AnswerLayout &layout) {
  const Budget &budget = *a.budget;
  const char *pm = plus_minus(layout);
  std::fprintf(out, "%sBudget at %s\n", kStackIndent,
               angle_with_unit(a.budget_angle, layout.angles).c_str());
  std::optional<Quantity> shown;
  for (const BudgetComponent &c : budget.components()) {
    const QuantityColumns q = columns_of(c.quantity, layout.unit);
    if (shown != c.quantity)
      std::fprintf(out, "%s  %-14s  %14s  %10s  %10s  %16s\n", kStackIndent, q.group, q.tolerance,
                   q.standard, q.coefficient, "Contribution (\")");
    shown = c.quantity;
    std::fprintf(out, "%s  %-14s  %14.*f  %10.*f  ", kStackIndent, row_name(c), q.decimals,
                 c.tolerance * q.scale, q.decimals, c.standard * q.scale);
    print_figure(out, 10, q.coefficient_decimals, c.coefficient / q.scale);
    std::fputs("  ", out);
    print_figure(out, 16, 2, c.contribution);
    std::fputc('\n', out);
  }
  if (budget.correlation != 0)
    std::fprintf(out, "%s  Correlation   r = %g between the stack's blocks\n", kStackIndent,
                 budget.correlation);
  if (budget.certified)
    std::fprintf(out, "%s  Certified     each block's U (k=2), u = U/2\n", kStackIndent);
  if (!budget.stated()) {
    std::fprintf(out, "%s  Uncertainty   %s\n", kStackIndent, unstated_text(budget, "\"").c_str());
    return;
  }
  const struct {
    const char *label, *sign, *after;
    double value;
  } sums[] = {{"Combined u_c  ", "", "\"", budget.combined},
              {"Expanded U    ", pm, "\" (k=2)", budget.expanded},
              {"Worst case W  ", pm, "\"", budget.worst}};
  for (const auto &sum : sums) {
    std::fprintf(out, "%s  %s%s", kStackIndent, sum.label, sum.sign);
    if (std::isfinite(sum.value))
      std::fprintf(out, "%.2f%s\n", sum.value, sum.after);
    else
      std::fputs("infinite\n", out);
  }
  if (!budget.linear)
    std::fprintf(out, "%s  Not linear    %s\n", kStackIndent,
                 formula_interval_text(budget, "\"").c_str());
}

// Right-aligned in width columns.
void print_right(std::FILE *out, const char *text, int columns, int width) {
  std::fprintf(out, "%*s%s", std::max(0, width - columns), "", text);
}

struct TableWidths {
  int angle, length;
};

// The widths from the answers' angles and lengths alone: no stacks, no budgets.
TableWidths table_widths(const AnswerRequest &request, const AnswerLayout &layout, int angle_header,
                         int length_header) {
  TableWidths widths{angle_header, length_header};
  AnswerRequest bare{request.tool, request.questions, request.unit};
  AnswerStream answers(bare);
  while (const Answer *a = answers.next()) {
    widths.angle = std::max(widths.angle, angle_text(a->angle, layout.angles).columns);
    widths.length = std::max(widths.length, printed_width(a->length));
  }
  return widths;
}

void print_table(std::FILE *out, const AnswerRequest &request, const AnswerFace &face) {
  const AnswerLayout &layout = face.layout;
  const char *angle_header = dms(layout) ? "Angle" : "Angle (deg)";
  const std::string length_header =
      std::string(face.tool.words().length) + " (" + unit_symbol(layout.unit) + ")";
  const auto angle_columns = static_cast<int>(std::strlen(angle_header));
  const auto length_columns = static_cast<int>(length_header.size());
  const TableWidths widths = table_widths(request, layout, angle_columns, length_columns);
  print_right(out, angle_header, angle_columns, widths.angle);
  std::fprintf(out, "%s%*s\n", kColumnGap, widths.length, length_header.c_str());
  const std::string step = step_text(layout.unit);
  AnswerStream answers(request);
  while (const Answer *a = answers.next()) {
    const AngleText angle = angle_text(a->angle, layout.angles);
    print_right(out, angle.c_str(), angle.columns, widths.angle);
    std::fprintf(out, "%s%*.*f\n", kColumnGap, widths.length, kPrintedDecimals, a->length);
    if (face.blocks != nullptr)
      print_table_stack(out, *a, layout, *face.blocks);
    if (a->budget) {
      print_uncertainty(out, *a, layout, step);
      if (layout.budget)
        print_budget(out, *a, layout);
    }
    if (std::ferror(out) != 0)
      return;
  }
}

// An angle's CSV columns: decimal degrees, then, in degrees, minutes and
// seconds, the quoted text with its '"' doubled.
void append_csv_angle(std::string &row, double angle, const AnswerLayout &layout) {
  append_printed(row, angle);
  if (!dms(layout))
    return;
  row += ",\"";
  const AngleText text = angle_text(angle, layout.angles);
  for (const char *c = text.c_str(); *c != '\0'; ++c) {
    if (*c == '"')
      row += '"';
    row += *c;
  }
  row += '"';
}

void print_csv_angle(std::FILE *out, double angle, const AnswerLayout &layout) {
  if (!dms(layout)) {
    std::fprintf(out, "%.*f", kPrintedDecimals, angle);
    return;
  }
  std::string text;
  append_csv_angle(text, angle, layout);
  std::fputs(text.c_str(), out);
}

// The stack columns: the stack to set, and its deviation; empty for none.
void append_csv_stack(std::string &row, const Answer &a, const AnswerLayout &layout,
                      const GaugeBlocks &blocks) {
  if (a.fit != StackFit::exact && a.fit != StackFit::nearest) {
    row += dms(layout) ? ",,,,," : ",,,,";
    return;
  }
  const GaugeStack &stack = a.stack.stack;
  const int decimals = stack_decimals(blocks);
  const bool as_certified = certified(a);
  row += ',';
  if (as_certified)
    append_fixed(row, a.stack.length, certified_decimals(layout.unit));
  else
    append_exact(row, stack.length, decimals);
  row += ',';
  append_csv_angle(row, a.stack.angle, layout);
  row += ',';
  blocks.append_blocks_text(row, stack, "+");
  row += ',';
  if (as_certified) // the certified length less the length printed
    append_fixed(row, stack.deviation + (a.stack.length - stack.length),
                 certified_decimals(layout.unit));
  else
    append_exact(row, stack.deviation, decimals);
}

void print_csv(std::FILE *out, const AnswerRequest &request, const AnswerFace &face) {
  const AnswerLayout &layout = face.layout;
  const char *symbol = unit_symbol(layout.unit);
  const char *dms_column = dms(layout) ? ",angle_dms" : "";
  std::fprintf(out, "angle_deg%s,%s_%s", dms_column, face.tool.words().length_csv, symbol);
  if (face.blocks != nullptr)
    std::fprintf(out, ",stack_%s,stack_angle_deg%s,blocks,deviation_%s", symbol,
                 dms(layout) ? ",stack_angle_dms" : "", symbol);
  if (request.tolerances != nullptr)
    std::fputs(",sensitivity_arcsec,uncertainty_arcsec,worst_arcsec", out);
  if (request.monte_carlo_trials > 0)
    std::fputs(",mc_low_arcsec,mc_high_arcsec,mc_k", out);
  std::fputc('\n', out);
  std::string row; // kept for every row: its room stays
  AnswerStream answers(request);
  while (const Answer *a = answers.next()) {
    // The row's own columns as printf writes them; the stack's, which are
    // more, the quicker way.
    print_csv_angle(out, a->angle, layout);
    std::fprintf(out, ",%.*f", kPrintedDecimals, a->length);
    row.clear();
    if (face.blocks != nullptr)
      append_csv_stack(row, *a, layout, *face.blocks);
    std::fwrite(row.data(), 1, row.size(), out);
    if (a->budget) {
      // U and W are left empty where the budget states none or is not linear.
      TenthsLine columns;
      columns << "," << a->budget->sensitivity;
      if (has_figures(*a->budget))
        columns << "," << a->budget->expanded << "," << a->budget->worst;
      else
        columns << ",,";
      columns.write(out);
    }
    if (const std::optional<MonteCarloResult> &m = a->monte_carlo; m) {
      if (m->trials > m->unsettable)
        std::fprintf(out, ",%.1f,%.1f,%.2f", m->low + 0.0, m->high + 0.0, m->coverage_factor);
      else
        std::fputs(",,,", out);
    }
    std::fputc('\n', out);
    if (std::ferror(out) != 0)
      return;
  }
}

void print_json(std::FILE *out, const AnswerRequest &request, const AnswerFace &face) {
  const JsonAnswers json(face);
  std::string line; // kept for every line: its room stays
  AnswerStream answers(request);
  while (const Answer *a = answers.next()) {
    json.write(*a, line);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
    if (std::ferror(out) != 0)
      return;
  }
}

// "Uncertainty = ±0.6" (k=2), worst case ±0.7"", or in ASCII
// "Uncertainty = +/-0.6 arcsec (k=2), worst case +/-0.7 arcsec".
void print_dialogue_uncertainty(std::FILE *out, const Answer &a, const AnswerLayout &layout) {
  const Budget &budget = *a.budget;
  const char *pm = plus_minus(layout);
  const char *seconds = layout.angles.utf8 ? "\"" : " arcsec";
  if (budget.thermal && budget.thermal->shifted)
    std::fprintf(out, "Thermal = %s\n", thermal_text(*budget.thermal, layout, seconds).c_str());
  if (has_figures(budget))
    std::fprintf(out, "Uncertainty = %s%.1f%s (k=2), worst case %s%.1f%s\n", pm, budget.expanded,
                 seconds, pm, budget.worst, seconds);
  else
    std::fprintf(out, "Uncertainty = %s\n", unstated_text(budget, seconds).c_str());
  if (a.monte_carlo)
    std::fprintf(out, "Monte Carlo = %s\n", monte_carlo_text(*a.monte_carlo, seconds).c_str());
}

void print_dialogue_stacks(std::FILE *out, const Answer &a, const GaugeBlocks &blocks,
                           const AnswerLayout &layout) {
  switch (a.fit) {
  case StackFit::exact: {
    std::string text = "Gauge blocks = ";
    append_stack(text, blocks, a.stack.stack, layout.unit, shown_length(a.stack, a));
    std::fprintf(out, "%s\n", text.c_str());
    return;
  }
  case StackFit::nearest: break;
  default: std::fputs("Gauge blocks = none that the tool can take\n", out); return;
  }
  const struct {
    const AnswerStack *stack;
    const char *side;
  } sides[] = {{a.below(), "under"}, {a.above(), "over"}};
  for (const auto &side : sides) {
    if (side.stack == nullptr)
      continue;
    std::string text = "Gauge blocks = ";
    append_stack(text, blocks, side.stack->stack, layout.unit, shown_length(*side.stack, a));
    text += ", ";
    append_exact(text, std::fabs(side.stack->stack.deviation), stack_decimals(blocks));
    std::fprintf(out, "%s %s %s, angle %s\n", text.c_str(), unit_symbol(layout.unit), side.side,
                 angle_with_unit(side.stack->angle, layout.angles).c_str());
  }
}

} // namespace

AnswerRequest answer_request(const Tool &tool, const std::vector<Question> &questions,
                             const AnswerLayout &layout, const GaugeBlocks *blocks) {
  return {tool,
          questions,
          layout.unit,
          blocks,
          layout.uncertainty ? &*layout.uncertainty : nullptr,
          layout.format != AnswerFormat::csv,
          layout.uncertainty ? layout.monte_carlo : 0};
}

std::string stack_text(const GaugeBlocks &blocks, const GaugeStack &stack, Unit unit) {
  std::string text;
  append_stack(text, blocks, stack, unit);
  return text;
}

void print_dialogue_answer(std::FILE *out, const Answer &a, const AnswerFace &face) {
  const AnswerLayout &layout = face.layout;
  std::fprintf(out, "%s = %.*f %s\n", face.tool.words().length, kPrintedDecimals, a.length,
               unit_symbol(layout.unit));
  std::fprintf(out, "Angle = %s\n", angle_with_unit(a.angle, layout.angles).c_str());
  if (face.blocks != nullptr)
    print_dialogue_stacks(out, a, *face.blocks, layout);
  if (a.budget)
    print_dialogue_uncertainty(out, a, layout);
}

void print_gauge_set(std::FILE *out, std::string_view name, const GaugeSet &set) {
  constexpr std::size_t kLineColumns = 80;
  // The resolution in the fewest decimals that write it: 0.0005, 0.0625.
  std::int64_t step = set.resolution;
  int decimals = set.decimals;
  for (; decimals > 0 && step % 10 == 0; --decimals)
    step /= 10;
  const double resolution = static_cast<double>(step) / static_cast<double>(power_of_ten(decimals));
  const char *unit = unit_symbol(set.unit);
  std::fprintf(out, "%.*s: %s set, resolution %.*f %s, %zu blocks\n", static_cast<int>(name.size()),
               name.data(), set.unit == Unit::inch ? "inch" : "millimetre", decimals, resolution,
               unit, set.texts.size());
  std::string line;
  for (const std::string &text : set.texts) {
    if (!line.empty() && line.size() + 1 + text.size() > kLineColumns) {
      std::fprintf(out, "%s\n", line.c_str());
      line.clear();
    }
    line += line.empty() ? std::string(kStackIndent) : " ";
    line += text;
  }
  std::fprintf(out, "%s\n", line.c_str());
}

void print_answers(std::FILE *out, const Tool &tool, const std::vector<Question> &questions,
                   const AnswerLayout &layout, const GaugeBlocks *blocks) {
  const AnswerRequest request = answer_request(tool, questions, layout, blocks);
  const AnswerFace face{tool, layout, blocks};
  switch (layout.format) {
  case AnswerFormat::csv: print_csv(out, request, face); break;
  case AnswerFormat::json: print_json(out, request, face); break;
  default: print_table(out, request, face); break;
  }
}

} // namespace protractor
