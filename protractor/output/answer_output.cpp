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

namespace protractor {
namespace {

constexpr int kDecimals = 4;
constexpr const char *kColumnGap = "  ";
constexpr const char *kStackIndent = "  ";

int printed_width(double value) { return std::snprintf(nullptr, 0, "%.*f", kDecimals, value); }

bool dms(const AnswerLayout &layout) { return layout.angles.notation == AngleNotation::dms; }

// Stack lengths and deviations keep every decimal of the set's step.
int stack_decimals(const GaugeBlocks &blocks) {
  return std::max(kDecimals, blocks.step_decimals());
}

// A whole count of the last of decimals, written with them: 17521, 4 ->
// "1.7521"; sign, when not 0, before it.
void append_count(std::string &text, std::uint64_t count, int decimals, char sign) {
  char digits[32];
  char *p = digits + sizeof digits;
  const char *end = p;
  for (int i = 0; i < decimals; ++i, count /= 10)
    *--p = static_cast<char>('0' + count % 10);
  if (decimals > 0)
    *--p = '.';
  do
    *--p = static_cast<char>('0' + count % 10);
  while ((count /= 10) != 0);
  if (sign != 0)
    *--p = sign;
  text.append(p, static_cast<std::size_t>(end - p));
}

// What printf("%.*f") writes, for values no count holds.
void append_printed(std::string &text, const char *format, int decimals, double value) {
  char printed[400]; // the longest double with 6 decimals, and more
  std::snprintf(printed, sizeof printed, format, decimals, value);
  text += printed;
}

// A value with 4 decimals, as "%.4f" writes it, from its count of
// ten-thousandths: the stack columns of a long table come quicker so.
void append_four(std::string &text, double value) {
  std::int64_t count = 0;
  if (!four_decimals_count(value, count))
    return append_printed(text, "%.*f", kDecimals, value);
  append_count(text, static_cast<std::uint64_t>(count < 0 ? -count : count), kDecimals,
               std::signbit(value) ? '-' : 0);
}

// A stack's length or deviation, which has at most decimals decimals: its
// count is then exact. plus: "+" before a value above 0.
void append_exact(std::string &text, double value, int decimals, bool plus = false) {
  constexpr double kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  constexpr double kCountLimit = 1e15;
  const double scaled = std::fabs(value) * kPowers[decimals];
  if (!(scaled < kCountLimit))
    return append_printed(text, plus ? "%+.*f" : "%.*f", decimals, value);
  append_count(text, static_cast<std::uint64_t>(std::llround(scaled)), decimals,
               value < 0           ? '-'
               : plus && value > 0 ? '+'
                                   : 0);
}

// "1.000 + 0.550 = 1.5500 in (2 blocks)"
void append_stack(std::string &text, const GaugeBlocks &blocks, const GaugeStack &stack,
                  Unit unit) {
  const std::size_t count = stack.block_lengths.size();
  blocks.append_blocks_text(text, stack, " + ");
  text += " = ";
  append_exact(text, stack.length, stack_decimals(blocks));
  text += ' ';
  text += unit_symbol(unit);
  text += " (" + std::to_string(count) + (count == 1 ? " block)" : " blocks)");
}

// A not exact answer's nearest stacks, the one below first, each with the
// angle it sets; a side without a stack has none.
struct Nearest {
  const GaugeStack *stack = nullptr;
  double angle = 0;
};
std::array<Nearest, 2> nearest_in_order(const Answer &a) {
  std::array<Nearest, 2> sides{};
  for (const Nearest n : {Nearest{&a.stack, a.stack_angle}, Nearest{&a.other, a.other_angle}})
    if (n.stack->missing == NoStack::none)
      sides[n.stack->deviation > 0 ? 1 : 0] = n;
  return sides;
}

void print_table_stack(std::FILE *out, const Answer &a, const AnswerLayout &layout,
                       const GaugeBlocks &blocks) {
  const char *unit = unit_symbol(layout.unit);
  std::string text = kStackIndent;
  if (a.exact) {
    text += "Gauge blocks ";
    append_stack(text, blocks, a.stack, layout.unit);
    std::fprintf(out, "%s\n%sStack angle  %s\n", text.c_str(), kStackIndent,
                 angle_with_unit(a.stack_angle, layout.angles).c_str());
    return;
  }
  if (a.stack.missing != NoStack::none) {
    std::fprintf(out, "%sGauge blocks none for %.*f %s that the tool can take\n", kStackIndent,
                 kDecimals, a.length, unit);
    return;
  }
  std::fprintf(out, "%sGauge blocks no exact stack for %.*f %s\n", kStackIndent, kDecimals,
               a.length, unit);
  const std::array<Nearest, 2> nearest = nearest_in_order(a);
  const char *sides[] = {"Below        ", "Above        "};
  for (std::size_t i = 0; i < nearest.size(); ++i) {
    if (nearest[i].stack == nullptr)
      continue;
    text = std::string(kStackIndent) + sides[i];
    append_stack(text, blocks, *nearest[i].stack, layout.unit);
    text += ", ";
    append_exact(text, nearest[i].stack->deviation, stack_decimals(blocks), true);
    std::fprintf(out, "%s %s, angle %s\n", text.c_str(), unit,
                 angle_with_unit(nearest[i].angle, layout.angles).c_str());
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

// Under an answer: "  Sensitivity  7.3" per 0.0001 in" and
// "  Uncertainty  ±0.6" (k=2), worst case ±0.7"".
void print_uncertainty(std::FILE *out, const Budget &budget, const AnswerLayout &layout,
                       std::string_view step) {
  const char *pm = plus_minus(layout);
  TenthsLine line;
  line << kStackIndent << "Sensitivity  " << budget.sensitivity << "\" per " << step << "\n"
       << kStackIndent << "Uncertainty  " << pm << budget.expanded << "\" (k=2), worst case " << pm
       << budget.worst << "\"\n";
  line.write(out);
}

// "0.0001 in": the resolution that sensitivities are given for.
std::string step_text(Unit unit) {
  char text[32];
  std::snprintf(text, sizeof text, "%g %s", resolution_step(unit), unit_symbol(unit));
  return text;
}

// The budget table: a row per component with its tolerance t and standard
// uncertainty u in the unit, its coefficient c in arcseconds per unit and
// its contribution |c|·u in arcseconds, then u_c, U and W; 76 columns.
void print_budget(std::FILE *out, const Tool &tool, const Budget &budget,
                  const AnswerLayout &layout) {
  const char *unit = unit_symbol(layout.unit);
  const int decimals = layout.unit == Unit::inch ? 8 : 6; // 0.01 µin, 1 nm
  const char *pm = plus_minus(layout);
  std::fprintf(out, "%sBudget at %s\n", kStackIndent,
               angle_with_unit(tool.angle_for(budget.length), layout.angles).c_str());
  std::fprintf(out, "%s  %-14s  %14s  %10s  %10s  %16s\n", kStackIndent, "Component",
               (std::string("Tolerance (") + unit + ")").c_str(),
               (std::string("u (") + unit + ")").c_str(),
               (std::string("c (\"/") + unit + ")").c_str(), "Contribution (\")");
  for (const BudgetComponent &c : budget.components())
    std::fprintf(out, "%s  %-14s  %14.*f  %10.*f  %10.1f  %16.2f\n", kStackIndent, c.name, decimals,
                 c.tolerance, decimals, c.standard, c.coefficient, c.contribution);
  std::fprintf(out, "%s  Combined u_c  %.2f\"\n", kStackIndent, budget.combined);
  std::fprintf(out, "%s  Expanded U    %s%.2f\" (k=2)\n", kStackIndent, pm, budget.expanded);
  std::fprintf(out, "%s  Worst case W  %s%.2f\"\n", kStackIndent, pm, budget.worst);
}

// The answer's budget, when asked for: at the stack where one is set.
class AnswerBudgets {
public:
  AnswerBudgets(const Tool &tool, const AnswerLayout &layout, const GaugeBlocks *blocks)
      : tool_(tool), layout_(layout), blocks_(blocks), step_(step_text(layout.unit)) {}

  bool wanted() const { return layout_.uncertainty.has_value(); }
  std::string_view step() const { return step_; }

  Budget of(const Answer &a) {
    return budget_for_setting(tool_, a.length, blocks_, a.stack, layout_.unit, *layout_.uncertainty,
                              lengths_);
  }

private:
  const Tool &tool_;
  const AnswerLayout &layout_;
  const GaugeBlocks *blocks_;
  std::string step_;
  std::vector<double> lengths_; // one stack's blocks, the room kept for the next
};

// Right-aligned in width columns.
void print_right(std::FILE *out, const char *text, int columns, int width) {
  std::fprintf(out, "%*s%s", std::max(0, width - columns), "", text);
}

struct TableWidths {
  int angle, length;
};

TableWidths table_widths(const Tool &tool, const std::vector<Question> &questions,
                         const AnswerLayout &layout, int angle_header, int length_header) {
  TableWidths widths{angle_header, length_header};
  for_each_answer(tool, questions, nullptr, [&](const Answer &a) {
    widths.angle = std::max(widths.angle, angle_text(a.angle, layout.angles).columns);
    widths.length = std::max(widths.length, printed_width(a.length));
    return true;
  });
  return widths;
}

void print_table(std::FILE *out, const Tool &tool, const std::vector<Question> &questions,
                 const AnswerLayout &layout, const GaugeBlocks *blocks) {
  const char *angle_header = dms(layout) ? "Angle" : "Angle (deg)";
  const std::string length_header =
      std::string(tool.words().length) + " (" + unit_symbol(layout.unit) + ")";
  const auto angle_columns = static_cast<int>(std::strlen(angle_header));
  const auto length_columns = static_cast<int>(length_header.size());
  const TableWidths widths = table_widths(tool, questions, layout, angle_columns, length_columns);
  print_right(out, angle_header, angle_columns, widths.angle);
  std::fprintf(out, "%s%*s\n", kColumnGap, widths.length, length_header.c_str());
  AnswerBudgets budgets(tool, layout, blocks);
  for_each_answer(tool, questions, blocks, [&](const Answer &a) {
    const AngleText angle = angle_text(a.angle, layout.angles);
    print_right(out, angle.c_str(), angle.columns, widths.angle);
    std::fprintf(out, "%s%*.*f\n", kColumnGap, widths.length, kDecimals, a.length);
    if (blocks != nullptr)
      print_table_stack(out, a, layout, *blocks);
    if (budgets.wanted()) {
      const Budget budget = budgets.of(a);
      print_uncertainty(out, budget, layout, budgets.step());
      if (layout.budget)
        print_budget(out, tool, budget, layout);
    }
    return std::ferror(out) == 0;
  });
}

// An angle's CSV columns: decimal degrees, then, in degrees, minutes and
// seconds, the quoted text with its '"' doubled.
void append_csv_angle(std::string &row, double angle, const AnswerLayout &layout) {
  append_four(row, angle);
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
    std::fprintf(out, "%.*f", kDecimals, angle);
    return;
  }
  std::string text;
  append_csv_angle(text, angle, layout);
  std::fputs(text.c_str(), out);
}

// The stack columns: the exact stack or the nearer, and its deviation.
void append_csv_stack(std::string &row, const Answer &a, const AnswerLayout &layout,
                      const GaugeBlocks &blocks) {
  if (a.stack.missing != NoStack::none) {
    row += dms(layout) ? ",,,,," : ",,,,";
    return;
  }
  const int decimals = stack_decimals(blocks);
  row += ',';
  append_exact(row, a.stack.length, decimals);
  row += ',';
  append_csv_angle(row, a.stack_angle, layout);
  row += ',';
  blocks.append_blocks_text(row, a.stack, "+");
  row += ',';
  append_exact(row, a.stack.deviation, decimals);
}

void print_csv(std::FILE *out, const Tool &tool, const std::vector<Question> &questions,
               const AnswerLayout &layout, const GaugeBlocks *blocks) {
  const char *symbol = unit_symbol(layout.unit);
  const char *dms_column = dms(layout) ? ",angle_dms" : "";
  std::fprintf(out, "angle_deg%s,%s_%s", dms_column, tool.words().length_csv, symbol);
  if (blocks != nullptr)
    std::fprintf(out, ",stack_%s,stack_angle_deg%s,blocks,deviation_%s", symbol,
                 dms(layout) ? ",stack_angle_dms" : "", symbol);
  AnswerBudgets budgets(tool, layout, blocks);
  if (budgets.wanted())
    std::fputs(",sensitivity_arcsec,uncertainty_arcsec,worst_arcsec", out);
  std::fputc('\n', out);
  std::string row; // kept for every row: its room stays
  for_each_answer(
      tool, questions, blocks,
      [&](const Answer &a) {
        // The row's own columns as printf writes them; the stack's, which
        // are more, the quicker way.
        print_csv_angle(out, a.angle, layout);
        std::fprintf(out, ",%.*f", kDecimals, a.length);
        row.clear();
        if (blocks != nullptr)
          append_csv_stack(row, a, layout, *blocks);
        std::fwrite(row.data(), 1, row.size(), out);
        if (budgets.wanted()) {
          const Budget budget = budgets.of(a);
          TenthsLine columns;
          columns << "," << budget.sensitivity << "," << budget.expanded << "," << budget.worst;
          columns.write(out);
        }
        std::fputc('\n', out);
        return std::ferror(out) == 0;
      },
      false); // one stack a row
}

} // namespace

std::string stack_text(const GaugeBlocks &blocks, const GaugeStack &stack, Unit unit) {
  std::string text;
  append_stack(text, blocks, stack, unit);
  return text;
}

void print_dialogue_stacks(std::FILE *out, const Answer &a, const GaugeBlocks &blocks, Unit unit,
                           const AngleStyle &angles) {
  if (a.exact) {
    std::fprintf(out, "Gauge blocks = %s\n", stack_text(blocks, a.stack, unit).c_str());
    return;
  }
  if (a.stack.missing != NoStack::none) {
    std::fputs("Gauge blocks = none that the tool can take\n", out);
    return;
  }
  for (const Nearest &n : nearest_in_order(a)) {
    if (n.stack == nullptr)
      continue;
    std::string text = "Gauge blocks = ";
    append_stack(text, blocks, *n.stack, unit);
    text += ", ";
    append_exact(text, std::fabs(n.stack->deviation), stack_decimals(blocks));
    std::fprintf(out, "%s %s %s, angle %s\n", text.c_str(), unit_symbol(unit),
                 n.stack->deviation > 0 ? "over" : "under",
                 angle_with_unit(n.angle, angles).c_str());
  }
}

void print_gauge_set(std::FILE *out, std::string_view name, const GaugeSet &set) {
  constexpr std::size_t kLineColumns = 80;
  // The resolution in the fewest decimals that write it: 0.0005, 0.0625.
  std::int64_t step = set.resolution;
  int decimals = set.decimals;
  for (; decimals > 0 && step % 10 == 0; --decimals)
    step /= 10;
  const double resolution = static_cast<double>(step) / std::pow(10.0, decimals);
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
  if (layout.format == AnswerFormat::csv)
    print_csv(out, tool, questions, layout, blocks);
  else
    print_table(out, tool, questions, layout, blocks);
}

} // namespace protractor
