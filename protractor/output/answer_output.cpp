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

#include "answer_lines.hpp"
#include "json_output.hpp"
#include "text/number_text.hpp"

namespace protractor {
namespace lines {

constexpr const char *kColumnGap = "  ";
constexpr const char *kStackIndent = "  ";

bool dms(const AnswerLayout &layout) { return layout.angles.notation == AngleNotation::dms; }

// Stack lengths and deviations keep every decimal of the set's step.
int stack_decimals(const GaugeBlocks &blocks) {
  return std::max(kPrintedDecimals, blocks.step_decimals());
}

// A certified length's decimals: 0.01 µin, 1 nm, as the budget's.
int certified_decimals(Unit unit) { return unit == Unit::inch ? 8 : 6; }

// A length to fixed decimals, appended.
void append_fixed(std::string &text, double value, int decimals) {
  text += fixed_text(value, decimals).c_str();
}

// "1.000 + 0.550 = 1.5500 in (2 blocks)"; with a certificate the length
// as certified, "= 1.55000394 in (2 blocks, certified)".
void append_stack(std::string &text, const GaugeBlocks &blocks, const GaugeStack &stack, Unit unit,
                  const double *certified_length) {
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

// The length a stack is shown with: its certified one where certified.
const double *shown_length(const AnswerStack &s, bool certified) {
  return certified ? &s.length : nullptr;
}

// Whether an answer's stacks are certified, and so shown at their
// certified lengths.
bool certified(const Answer &a) { return a.budget && a.budget->certified; }

// The stacks chosen for the length, appended.
void append_table_stack(std::string &text, const StackChoice &a, double length,
                        const AnswerFace &face, bool certified) {
  const AnswerLayout &layout = face.layout;
  const GaugeBlocks &blocks = *face.blocks;
  const char *unit = unit_symbol(layout.unit);
  text += kStackIndent;
  switch (a.fit) {
  case StackFit::resting:
    text += "Gauge blocks none: ";
    text += face.tool.words().resting;
    text += '\n';
    return;
  case StackFit::exact:
    text += "Gauge blocks ";
    append_stack(text, blocks, a.stack.stack, layout.unit, shown_length(a.stack, certified));
    text += '\n';
    text += kStackIndent;
    text += "Stack angle  ";
    text += angle_with_unit(a.stack.angle, layout.angles).c_str();
    text += '\n';
    return;
  case StackFit::nearest: text += "Gauge blocks no exact stack for "; break;
  default: text += "Gauge blocks none for "; break;
  }
  append_printed(text, length);
  text += ' ';
  text += unit;
  if (a.fit != StackFit::nearest) {
    text += " that the tool can take\n";
    return;
  }
  text += '\n';
  const struct {
    const AnswerStack *stack;
    const char *label;
  } sides[] = {{a.below(), "Below        "}, {a.above(), "Above        "}};
  for (const auto &side : sides) {
    if (side.stack == nullptr)
      continue;
    text += kStackIndent;
    text += side.label;
    append_stack(text, blocks, side.stack->stack, layout.unit,
                 shown_length(*side.stack, certified));
    text += ", ";
    append_exact(text, side.stack->stack.deviation, stack_decimals(blocks), true);
    text += ' ';
    text += unit;
    text += ", angle ";
    text += angle_with_unit(side.stack->angle, layout.angles).c_str();
    text += '\n';
  }
}

// The ± of plain output: "+/-" where the locale is not UTF-8, as 'd' stands
// for '°' there.
const char *plus_minus(const AnswerLayout &layout) {
  return layout.angles.utf8 ? "\xC2\xB1" : "+/-";
}

// A number to 0.1, as fixed_text writes it, but without printf's cost on
// every row of a long table. Below 2^40 the product value · 10 is off the
// exact one by at most 2^-13; where it then lies farther than 0.001 from a
// half, the nearest whole count of tenths is plain, and printf's rounding
// of the exact value gives that same count. Near a half, and beyond,
// write_fixed writes it.
void append_tenths(std::string &text, double value) {
  constexpr double kLargest = 0x1p40;
  constexpr double kNearHalf = 1e-3;
  const double product = value * 10;
  const double fraction = product - std::floor(product);
  if (std::fabs(product) < kLargest && std::fabs(fraction - 0.5) > kNearHalf) {
    auto tenths = static_cast<std::int64_t>(std::llround(product));
    if (std::signbit(value) && tenths != 0) // no "-0.0"
      text += '-';
    tenths = tenths < 0 ? -tenths : tenths;
    char digits[24];
    char *end = std::to_chars(digits, std::end(digits), tenths / 10).ptr;
    *end++ = '.';
    *end++ = static_cast<char>('0' + tenths % 10);
    text.append(digits, end);
    return;
  }
  char digits[FixedText::kRoom];
  text.append(digits, write_fixed(digits, std::end(digits), value, 1));
}

// A figure to 0.1 with its sign, never "-0.0".
std::string signed_tenths(double value) {
  char text[400];
  const double rounded = std::round(value * 10) / 10;
  std::snprintf(text, sizeof text, "%+.1f", rounded == 0 ? 0.0 : rounded);
  return text;
}

// "1.0 K", "25.0 °C" ("25.0 deg C" without UTF-8), "4.5": a temperature
// or a coefficient in ppm/K, to 0.1.
std::string tenths(double value) { return fixed_text(value, 1).c_str(); }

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
void append_uncertainty(std::string &text, const Answer &a, const AnswerLayout &layout,
                        std::string_view step) {
  const Budget &budget = *a.budget;
  if (budget.thermal && budget.thermal->shifted) {
    text += kStackIndent;
    text += "Thermal      ";
    text += thermal_text(*budget.thermal, layout, "\"");
    text += '\n';
  }
  text += kStackIndent;
  if (std::isfinite(budget.sensitivity)) {
    text += "Sensitivity  ";
    append_tenths(text, budget.sensitivity);
    text += "\" per ";
    text += step;
    text += '\n';
  } else {
    text += "Sensitivity  infinite, at the end of the span\n";
  }
  append_budget_figures(text, budget, layout);
  if (a.monte_carlo) {
    text += kStackIndent;
    text += "Monte Carlo  ";
    text += monte_carlo_text(*a.monte_carlo, "\"");
    text += '\n';
  }
}

void append_budget_figures(std::string &text, const Budget &budget, const AnswerLayout &layout) {
  const char *pm = plus_minus(layout);
  text += kStackIndent;
  text += "Uncertainty  ";
  if (has_figures(budget)) {
    text += pm;
    append_tenths(text, budget.expanded);
    text += "\" (k=2), worst case ";
    text += pm;
    append_tenths(text, budget.worst);
    text += "\"\n";
  } else {
    text += unstated_text(budget, "\"");
    text += '\n';
  }
}

// Rows made in one text and written in blocks, so that a long table costs
// one write a block rather than a few a line.
class BlockWriter {
public:
  explicit BlockWriter(std::FILE *out) : out_(out) { text_.reserve(kBlockBytes + kBlockBytes / 4); }
  BlockWriter(const BlockWriter &) = delete;
  BlockWriter &operator=(const BlockWriter &) = delete;
  ~BlockWriter() { flush(); }

  std::string &text() { return text_; }
  // After each row: the block is written once it is full. False once a
  // write has failed (ferror), so that the rows stop there.
  bool row_done() { return text_.size() < kBlockBytes ? !failed_ : flush(); }
  // Writes what the block holds; before anything written around it.
  bool flush() {
    std::fwrite(text_.data(), 1, text_.size(), out_);
    text_.clear();
    failed_ = failed_ || std::ferror(out_) != 0;
    return !failed_;
  }

private:
  static constexpr std::size_t kBlockBytes = 1 << 16;
  std::FILE *out_;
  std::string text_;
  bool failed_ = false;
};

// "0.0001 in": the resolution that sensitivities are given for.
std::string step_text(Unit unit) {
  char text[32];
  std::snprintf(text, sizeof text, "%g %s", resolution_step(unit), unit_symbol(unit));
  return text;
}

// A figure right-aligned in width columns to decimals, or "infinite".
void print_figure(std::FILE *out, int width, int decimals, double value) {
  if (std::isfinite(value))
    std::fprintf(out, "%*s", width, fixed_text(value, decimals).c_str());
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
  print_budget_table(out, *a.budget, "Budget at", a.budget_angle, layout);
}

void print_budget_table(std::FILE *out, const Budget &budget, const char *title, double angle,
                        const AnswerLayout &layout) {
  const char *pm = plus_minus(layout);
  std::fprintf(out, "%s%s %s\n", kStackIndent, title,
               angle_with_unit(angle, layout.angles).c_str());
  std::optional<Quantity> shown;
  for (const BudgetComponent &c : budget.components()) {
    const QuantityColumns q = columns_of(c.quantity, layout.unit);
    if (shown != c.quantity)
      std::fprintf(out, "%s  %-14s  %14s  %10s  %10s  %16s\n", kStackIndent, q.group, q.tolerance,
                   q.standard, q.coefficient, "Contribution (\")");
    shown = c.quantity;
    std::fprintf(out, "%s  %-14s  %14s  %10s  ", kStackIndent, row_name(c),
                 fixed_text(c.tolerance * q.scale, q.decimals).c_str(),
                 fixed_text(c.standard * q.scale, q.decimals).c_str());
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
      std::fprintf(out, "%s%s\n", fixed_text(sum.value, 2).c_str(), sum.after);
    else
      std::fputs("infinite\n", out);
  }
  if (!budget.linear)
    std::fprintf(out, "%s  Not linear    %s\n", kStackIndent,
                 formula_interval_text(budget, "\"").c_str());
}

// "+0.0010 in over 4.0000 in": an indicator's reading, "+" above 0.
std::string reading_text(double rise, double travel, Unit unit) {
  std::string text;
  append_printed(text, rise);
  if (text.find_first_not_of("-0.") == std::string::npos)
    text = text.substr(text.find_first_not_of('-')); // a reading of nothing has no sign
  else if (rise > 0)
    text.insert(0, 1, '+');
  text += ' ';
  text += unit_symbol(unit);
  text += " over ";
  append_printed(text, travel);
  text += ' ';
  text += unit_symbol(unit);
  return text;
}

// How far off the set-up stands: "51.6\" too steep", with the angle in
// degrees, minutes and seconds where the layout writes angles so; "level".
std::string error_text(const IndicatorCorrection &c, const AnswerLayout &layout) {
  if (c.reading.rise == 0)
    return "level";
  std::string text;
  if (dms(layout)) {
    text = angle_text(std::fabs(c.error), layout.angles).c_str();
  } else {
    text = fixed_text(std::fabs(c.error) * kArcsecondsPerDegree, 1).c_str();
    text += '"';
  }
  return text + (c.error > 0 ? " too steep" : " too shallow");
}

// "2.4988 in, take away 0.0012 in", "2.5012 in, add 0.0012 in" or
// "2.5000 in, no change": the corrected length and the change to it, as
// printed.
std::string corrected_text(const IndicatorCorrection &c, Unit unit) {
  std::string text;
  append_printed(text, c.length);
  text += ' ';
  text += unit_symbol(unit);
  std::string change;
  append_printed(change, std::fabs(c.correction));
  if (change.find_first_not_of("0.") == std::string::npos)
    return text + ", no change";
  text += c.correction > 0 ? ", add " : ", take away ";
  return text + change + ' ' + unit_symbol(unit);
}

// Under an answer and its stacks:
//   "  Indicator    +0.0010 in over 4.0000 in: 51.6" too steep"
//   "  Corrected    2.4988 in, take away 0.0012 in"
// and with blocks the corrected length's stacks and
//   "  Then reads   0.0000 in over 4.0000 in".
void print_table_correction(std::FILE *out, const IndicatorCorrection &c, const AnswerFace &face) {
  const AnswerLayout &layout = face.layout;
  const GaugeBlocks *blocks = face.blocks;
  std::fprintf(out, "%sIndicator    %s: %s\n", kStackIndent,
               reading_text(c.reading.rise, c.reading.travel, layout.unit).c_str(),
               error_text(c, layout).c_str());
  std::fprintf(out, "%sCorrected    %s\n", kStackIndent, corrected_text(c, layout.unit).c_str());
  if (blocks == nullptr)
    return;
  std::string stacks;
  append_table_stack(stacks, c, c.length, face);
  std::fputs(stacks.c_str(), out);
  std::fprintf(out, "%sThen reads   %s\n", kStackIndent,
               reading_text(c.rise_after, c.reading.travel, layout.unit).c_str());
}

// Under an answer, its angle blocks:
//   "  Angle blocks 30° + 1° + 20′ = 31°20′00″ (3 blocks)", or
//   "  Angle blocks no exact stack for 31°17′04″" and the nearest stack
//   below and above, each where there is one, with how far it is off:
//   "  Below        30° + 1° + 20′ − 3′ = 31°17′00″ (4 blocks), −4″";
// with a tolerance "  Angle blocks' ±0.6" (k=2), worst case ±1.5"".
void append_table_angle_blocks(std::string &text, const AngleBlockAnswer &b,
                               const AnswerLayout &layout) {
  const bool utf8 = layout.angles.utf8;
  text += kStackIndent;
  text += "Angle blocks ";
  if (b.exact) {
    append_angle_stack(text, *layout.angle_blocks, b.stack, utf8);
  } else {
    text += "no exact stack for " + whole_dms_text(b.aim, utf8);
    const struct {
      const AngleStack *stack;
      const char *label;
    } sides[] = {{b.below(), "Below        "}, {b.above(), "Above        "}};
    for (const auto &side : sides) {
      if (side.stack == nullptr)
        continue;
      text += '\n';
      text += kStackIndent;
      text += side.label;
      append_angle_stack(text, *layout.angle_blocks, *side.stack, utf8);
      text += ", " + signed_seconds_text(side.stack->deviation, utf8);
    }
  }
  text += '\n';
  if (!b.uncertainty)
    return;
  const char *pm = plus_minus(layout);
  text += kStackIndent;
  text += "Angle blocks' ";
  text += pm;
  append_tenths(text, b.uncertainty->expanded);
  text += "\" (k=2), worst case ";
  text += pm;
  append_tenths(text, b.uncertainty->worst);
  text += "\"\n";
}

// Right-aligned in width columns, appended.
void append_right(std::string &text, std::string_view value, int columns, int width) {
  text.append(static_cast<std::size_t>(std::max(0, width - columns)), ' ');
  text += value;
}

struct TableWidths {
  int angle, length, taper;
};

// The widths from the answers' angles, lengths and tapers alone: no
// stacks, no budgets.
TableWidths table_widths(const AnswerRequest &request, const AnswerLayout &layout, int angle_header,
                         int length_header, int taper_header) {
  TableWidths widths{angle_header, length_header, taper_header};
  AnswerRequest bare{request.tool, request.questions, request.unit};
  bare.taper = request.taper;
  AnswerStream answers(bare);
  while (const Answer *a = answers.next()) {
    widths.angle = std::max(widths.angle, dms(layout) ? angle_text(a->angle, layout.angles).columns
                                                      : printed_width(a->angle));
    widths.length = std::max(widths.length, printed_width(a->length));
    if (request.taper)
      widths.taper = std::max(widths.taper, printed_width(taper_value(a->taper, layout.unit)));
  }
  return widths;
}

// Under an answer above 60 deg on a sine bar: "  Complement   20.0000 deg
// sets it more accurately: 4.4" per 0.0001 in against 12.1"".
void append_complement(std::string &text, const Complement &c, const AnswerLayout &layout,
                       std::string_view step) {
  text += kStackIndent;
  text += "Complement   ";
  text += angle_with_unit(c.angle, layout.angles).c_str();
  text += " sets it more accurately: ";
  append_tenths(text, c.sensitivity);
  text += "\" per ";
  text += step;
  text += " against ";
  append_tenths(text, c.own);
  text += "\"\n";
}

void print_table(std::FILE *out, const AnswerRequest &request, const AnswerFace &face) {
  const AnswerLayout &layout = face.layout;
  const char *angle_header = dms(layout) ? "Angle" : "Angle (deg)";
  const std::string length_header =
      std::string(face.tool.words().length) + " (" + unit_symbol(layout.unit) + ")";
  const char *taper_header = layout.taper ? taper_words(layout.unit).header : "";
  const auto angle_columns = static_cast<int>(std::strlen(angle_header));
  const auto length_columns = static_cast<int>(length_header.size());
  const auto taper_columns = static_cast<int>(std::strlen(taper_header));
  const TableWidths widths =
      table_widths(request, layout, angle_columns, length_columns, taper_columns);
  BlockWriter block(out);
  std::string &text = block.text();
  append_right(text, angle_header, angle_columns, widths.angle);
  text += kColumnGap;
  append_right(text, length_header, length_columns, widths.length);
  if (layout.taper) {
    text += kColumnGap;
    append_right(text, taper_header, taper_columns, widths.taper);
  }
  text += '\n';
  const std::string step = step_text(layout.unit);
  std::string cell; // kept for every row: its room stays
  AnswerStream answers(request);
  while (const Answer *a = answers.next()) {
    if (dms(layout)) {
      const AngleText angle = angle_text(a->angle, layout.angles);
      append_right(text, angle.c_str(), angle.columns, widths.angle);
    } else {
      cell.clear();
      append_printed(cell, a->angle);
      append_right(text, cell, static_cast<int>(cell.size()), widths.angle);
    }
    text += kColumnGap;
    cell.clear();
    append_printed(cell, a->length);
    append_right(text, cell, static_cast<int>(cell.size()), widths.length);
    if (layout.taper) {
      text += kColumnGap;
      cell.clear();
      append_printed(cell, taper_value(a->taper, layout.unit));
      append_right(text, cell, static_cast<int>(cell.size()), widths.taper);
    }
    text += '\n';
    if (face.blocks != nullptr)
      append_table_stack(text, *a, a->length, face, certified(*a));
    if (a->angle_blocks)
      append_table_angle_blocks(text, *a->angle_blocks, layout);
    if (a->correction) {
      block.flush();
      print_table_correction(out, *a->correction, face);
    }
    if (a->budget) {
      append_uncertainty(text, *a, layout, step);
      if (a->complement)
        append_complement(text, *a->complement, layout, step);
      if (layout.budget) {
        block.flush();
        print_budget(out, *a, layout);
      }
    }
    if (!block.row_done())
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

// The stack columns: the stack to set, and its deviation; empty for none.
void append_csv_stack(std::string &row, const Answer &a, const AnswerLayout &layout,
                      const GaugeBlocks &blocks) {
  if (a.fit != StackFit::exact && a.fit != StackFit::nearest && a.fit != StackFit::resting) {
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

// The angle blocks' columns: the stack set (the exact one, or the nearer),
// quoted with its '"' doubled, its count of blocks and its deviation in
// arcseconds; with a tolerance its U and W. Empty where there is none.
void append_csv_angle_blocks(std::string &row, const AngleBlockAnswer &b,
                             const AnswerLayout &layout, bool uncertainty) {
  if (!b.stack.found) {
    row += uncertainty ? ",,,,," : ",,,";
    return;
  }
  std::string stack;
  append_angle_stack(stack, *layout.angle_blocks, b.stack, layout.angles.utf8, false);
  row += ",\"";
  for (const char c : stack) {
    if (c == '"')
      row += '"';
    row += c;
  }
  row += "\",";
  row += std::to_string(b.stack.blocks.size());
  row += ',';
  row += std::to_string(b.stack.deviation);
  if (!uncertainty)
    return;
  row += ',';
  append_tenths(row, b.uncertainty->expanded);
  row += ',';
  append_tenths(row, b.uncertainty->worst);
}

void print_csv(std::FILE *out, const AnswerRequest &request, const AnswerFace &face) {
  const AnswerLayout &layout = face.layout;
  const char *symbol = unit_symbol(layout.unit);
  const char *dms_column = dms(layout) ? ",angle_dms" : "";
  std::fprintf(out, "angle_deg%s,%s_%s", dms_column, face.tool.words().length_csv, symbol);
  if (layout.taper)
    std::fprintf(out, ",%s", taper_words(layout.unit).csv);
  if (face.blocks != nullptr)
    std::fprintf(out, ",stack_%s,stack_angle_deg%s,blocks,deviation_%s", symbol,
                 dms(layout) ? ",stack_angle_dms" : "", symbol);
  if (request.tolerances != nullptr)
    std::fputs(",sensitivity_arcsec,uncertainty_arcsec,worst_arcsec", out);
  if (request.monte_carlo_trials > 0)
    std::fputs(",mc_low_arcsec,mc_high_arcsec,mc_k", out);
  if (request.angle_blocks != nullptr)
    std::fputs(request.angle_block_tolerance > 0
                   ? ",angle_blocks,angle_blocks_count,angle_blocks_deviation_arcsec,"
                     "angle_blocks_uncertainty_arcsec,angle_blocks_worst_arcsec"
                   : ",angle_blocks,angle_blocks_count,angle_blocks_deviation_arcsec",
               out);
  if (request.indicator != nullptr)
    std::fprintf(out, ",indicator_error_arcsec,corrected_length_%s,correction_%s", symbol, symbol);
  std::fputc('\n', out);
  BlockWriter block(out);
  std::string &row = block.text();
  AnswerStream answers(request);
  while (const Answer *a = answers.next()) {
    append_csv_angle(row, a->angle, layout);
    row += ',';
    append_printed(row, a->length);
    if (layout.taper) {
      row += ',';
      append_printed(row, taper_value(a->taper, layout.unit));
    }
    if (face.blocks != nullptr)
      append_csv_stack(row, *a, layout, *face.blocks);
    if (a->budget) {
      row += ',';
      append_tenths(row, a->budget->sensitivity);
      // U and W are left empty where the budget states none or is not linear.
      row += ',';
      if (has_figures(*a->budget))
        append_tenths(row, a->budget->expanded);
      row += ',';
      if (has_figures(*a->budget))
        append_tenths(row, a->budget->worst);
    }
    if (const std::optional<MonteCarloResult> &m = a->monte_carlo; m) {
      const bool any = m->trials > m->unsettable;
      row += ',';
      if (any)
        append_tenths(row, m->low + 0.0);
      row += ',';
      if (any)
        append_tenths(row, m->high + 0.0);
      row += ',';
      if (any)
        append_fixed(row, m->coverage_factor, 2);
    }
    if (a->angle_blocks)
      append_csv_angle_blocks(row, *a->angle_blocks, layout, request.angle_block_tolerance > 0);
    if (a->correction) {
      const IndicatorCorrection &c = *a->correction;
      row += ',';
      append_tenths(row, c.error * kArcsecondsPerDegree);
      row += ',';
      append_printed(row, c.length);
      row += ',';
      append_printed(row, c.correction);
    }
    row += '\n';
    if (!block.row_done())
      return;
  }
}

void print_json(std::FILE *out, const AnswerRequest &request, const AnswerFace &face) {
  const JsonAnswers json(face);
  BlockWriter block(out);
  std::string line; // kept for every line: its room stays
  AnswerStream answers(request);
  while (const Answer *a = answers.next()) {
    json.write(*a, line);
    block.text() += line;
    block.text() += '\n';
    if (!block.row_done())
      return;
  }
}

// "Uncertainty = ±0.6" (k=2), worst case ±0.7"", or in ASCII
// "Uncertainty = +/-0.6 arcsec (k=2), worst case +/-0.7 arcsec".
void print_dialogue_uncertainty(std::FILE *out, const Answer &a, const AnswerLayout &layout) {
  print_dialogue_figures(out, *a.budget, layout);
  if (a.monte_carlo)
    std::fprintf(out, "Monte Carlo = %s\n",
                 monte_carlo_text(*a.monte_carlo, layout.angles.utf8 ? "\"" : " arcsec").c_str());
}

void print_dialogue_figures(std::FILE *out, const Budget &budget, const AnswerLayout &layout) {
  const char *pm = plus_minus(layout);
  const char *seconds = layout.angles.utf8 ? "\"" : " arcsec";
  if (budget.thermal && budget.thermal->shifted)
    std::fprintf(out, "Thermal = %s\n", thermal_text(*budget.thermal, layout, seconds).c_str());
  if (has_figures(budget))
    std::fprintf(out, "Uncertainty = %s%s%s (k=2), worst case %s%s%s\n", pm,
                 fixed_text(budget.expanded, 1).c_str(), seconds, pm,
                 fixed_text(budget.worst, 1).c_str(), seconds);
  else
    std::fprintf(out, "Uncertainty = %s\n", unstated_text(budget, seconds).c_str());
}

void print_dialogue_stacks(std::FILE *out, const StackChoice &a, const AnswerFace &face,
                           bool certified) {
  const GaugeBlocks &blocks = *face.blocks;
  const AnswerLayout &layout = face.layout;
  switch (a.fit) {
  case StackFit::resting:
    std::fprintf(out, "Gauge blocks = none: %s\n", face.tool.words().resting);
    return;
  case StackFit::exact: {
    std::string text = "Gauge blocks = ";
    append_stack(text, blocks, a.stack.stack, layout.unit, shown_length(a.stack, certified));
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
    append_stack(text, blocks, side.stack->stack, layout.unit,
                 shown_length(*side.stack, certified));
    text += ", ";
    append_exact(text, std::fabs(side.stack->stack.deviation), stack_decimals(blocks));
    std::fprintf(out, "%s %s %s, angle %s\n", text.c_str(), unit_symbol(layout.unit), side.side,
                 angle_with_unit(side.stack->angle, layout.angles).c_str());
  }
}

// "Complement = 20.0000 deg sets it more accurately: 4.4" per 0.0001 in
// against 12.1"", with " arcsec" for '"' where the locale is not UTF-8.
void print_dialogue_complement(std::FILE *out, const Complement &c, const AnswerLayout &layout) {
  const char *seconds = layout.angles.utf8 ? "\"" : " arcsec";
  std::fprintf(out, "Complement = %s sets it more accurately: %.1f%s per %s against %.1f%s\n",
               angle_with_unit(c.angle, layout.angles).c_str(), c.sensitivity, seconds,
               step_text(layout.unit).c_str(), c.own, seconds);
}

const TaperWords &taper_words(Unit unit) {
  static constexpr TaperWords kInch{"Taper per foot", "taper_per_foot", "Taper per foot", ""};
  static constexpr TaperWords kMillimetre{"Taper (1:x)", "taper_ratio", "Taper", "1:"};
  return unit == Unit::inch ? kInch : kMillimetre;
}

double taper_value(const TaperOf &taper, Unit unit) {
  return unit == Unit::inch ? taper.per_foot : taper.ratio;
}

} // namespace lines

using namespace lines;

AnswerRequest answer_request(const Tool &tool, const std::vector<Question> &questions,
                             const AnswerLayout &layout, const GaugeBlocks *blocks) {
  return {tool,
          questions,
          layout.unit,
          blocks,
          layout.uncertainty ? &*layout.uncertainty : nullptr,
          layout.format != AnswerFormat::csv,
          layout.indicator ? &*layout.indicator : nullptr,
          layout.angle_blocks,
          layout.angle_block_tolerance,
          layout.uncertainty ? layout.monte_carlo : 0,
          layout.uncertainty.has_value(),
          layout.taper};
}

std::string stack_text(const GaugeBlocks &blocks, const GaugeStack &stack, Unit unit) {
  std::string text;
  append_stack(text, blocks, stack, unit);
  return text;
}

void print_dialogue_answer(std::FILE *out, const Answer &a, const AnswerFace &face) {
  const AnswerLayout &layout = face.layout;
  std::fprintf(out, "%s = %s %s\n", face.tool.words().length, fixed_text(a.length).c_str(),
               unit_symbol(layout.unit));
  std::fprintf(out, "Angle = %s\n", angle_with_unit(a.angle, layout.angles).c_str());
  if (layout.taper)
    std::fprintf(out, "%s = %s%.*f\n", taper_words(layout.unit).dialogue,
                 taper_words(layout.unit).prefix, kPrintedDecimals,
                 taper_value(a.taper, layout.unit));
  if (face.blocks != nullptr)
    print_dialogue_stacks(out, a, face, certified(a));
  if (a.budget)
    print_dialogue_uncertainty(out, a, layout);
  if (a.complement)
    print_dialogue_complement(out, *a.complement, layout);
}

void print_dialogue_correction(std::FILE *out, const IndicatorCorrection &c,
                               const AnswerFace &face) {
  const AnswerLayout &layout = face.layout;
  std::fprintf(out, "Indicator error = %s\n", error_text(c, layout).c_str());
  std::fprintf(out, "Corrected %s = %s\n", face.tool.words().length_lower,
               corrected_text(c, layout.unit).c_str());
  if (face.blocks == nullptr)
    return;
  print_dialogue_stacks(out, c, face);
  std::fprintf(out, "Then reads = %s\n",
               reading_text(c.rise_after, c.reading.travel, layout.unit).c_str());
}

void print_angle_block_set(std::FILE *out, std::string_view name, const AngleBlocks &set,
                           bool utf8) {
  std::fprintf(out, "%.*s: angle set, %zu blocks\n", static_cast<int>(name.size()), name.data(),
               set.blocks().size());
  std::string line = kStackIndent;
  for (std::size_t i = 0; i < set.blocks().size(); ++i)
    line += (i == 0 ? "" : " ") + angle_block_text(set.blocks()[i], utf8);
  std::fprintf(out, "%s\n", line.c_str());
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
