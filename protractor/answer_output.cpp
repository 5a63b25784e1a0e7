// SPDX-License-Identifier: MIT
#include "answer_output.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace protractor {
namespace {

constexpr int kDecimals = 4;
constexpr const char *kColumnGap = "  ";
constexpr const char *kStackIndent = "  ";

int printed_width(double value) { return std::snprintf(nullptr, 0, "%.*f", kDecimals, value); }

bool dms(const AnswerLayout &layout) { return layout.angles.notation == AngleNotation::dms; }

// Stack lengths keep every decimal of the set's step, and at least 4.
int stack_decimals(const GaugeBlocks &blocks) {
  return std::max(kDecimals, blocks.step_decimals());
}

const char *missing_text(NoStack missing) {
  switch (missing) {
  case NoStack::below_smallest: return "shorter than the smallest block";
  case NoStack::above_set: return "longer than all the blocks together";
  default: return "no combination makes";
  }
}

void print_table_stack(std::FILE *out, const Answer &a, const AnswerLayout &layout,
                       const GaugeBlocks &blocks) {
  const GaugeStack &stack = a.stack;
  const int decimals = stack_decimals(blocks);
  const char *unit = unit_symbol(layout.unit);
  if (stack.missing == NoStack::not_representable) {
    std::fprintf(out, "%sGauge blocks none: %s %.*f %s\n", kStackIndent,
                 missing_text(stack.missing), decimals, stack.length, unit);
  } else if (stack.missing != NoStack::none) {
    std::fprintf(out, "%sGauge blocks none: %s\n", kStackIndent, missing_text(stack.missing));
  } else {
    const std::size_t count = stack.blocks.size();
    std::fprintf(out, "%sGauge blocks %s = %.*f %s (%zu block%s)\n", kStackIndent,
                 blocks.blocks_text(stack.blocks, " + ").c_str(), decimals, stack.length, unit,
                 count, count == 1 ? "" : "s");
    std::fprintf(out, "%sStack angle  %s\n", kStackIndent,
                 angle_with_unit(a.stack_angle, layout.angles).c_str());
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
void print_csv_angle(std::FILE *out, double angle, const AnswerLayout &layout) {
  std::fprintf(out, "%.*f", kDecimals, angle);
  if (!dms(layout))
    return;
  std::fputs(",\"", out);
  const AngleText text = angle_text(angle, layout.angles);
  for (const char *c = text.c_str(); *c != '\0'; ++c) {
    if (*c == '"')
      std::fputc('"', out);
    std::fputc(*c, out);
  }
  std::fputc('"', out);
}

void print_csv_stack(std::FILE *out, const Answer &a, const AnswerLayout &layout,
                     const GaugeBlocks &blocks) {
  if (a.stack.missing != NoStack::none) {
    std::fputs(dms(layout) ? ",,,," : ",,,", out);
    return;
  }
  std::fprintf(out, ",%.*f,", stack_decimals(blocks), a.stack.length);
  print_csv_angle(out, a.stack_angle, layout);
  std::fprintf(out, ",%s", blocks.blocks_text(a.stack.blocks, "+").c_str());
}

void print_csv(std::FILE *out, const Tool &tool, const std::vector<Question> &questions,
               const AnswerLayout &layout, const GaugeBlocks *blocks) {
  const char *symbol = unit_symbol(layout.unit);
  const char *dms_column = dms(layout) ? ",angle_dms" : "";
  std::fprintf(out, "angle_deg%s,%s_%s", dms_column, tool.words().length_csv, symbol);
  if (blocks != nullptr)
    std::fprintf(out, ",stack_%s,stack_angle_deg%s,blocks", symbol,
                 dms(layout) ? ",stack_angle_dms" : "");
  AnswerBudgets budgets(tool, layout, blocks);
  if (budgets.wanted())
    std::fputs(",sensitivity_arcsec,uncertainty_arcsec,worst_arcsec", out);
  std::fputc('\n', out);
  for_each_answer(tool, questions, blocks, [&](const Answer &a) {
    print_csv_angle(out, a.angle, layout);
    std::fprintf(out, ",%.*f", kDecimals, a.length);
    if (blocks != nullptr)
      print_csv_stack(out, a, layout, *blocks);
    if (budgets.wanted()) {
      const Budget budget = budgets.of(a);
      TenthsLine columns;
      columns << "," << budget.sensitivity << "," << budget.expanded << "," << budget.worst;
      columns.write(out);
    }
    std::fputc('\n', out);
    return std::ferror(out) == 0;
  });
}

} // namespace

void print_answers(std::FILE *out, const Tool &tool, const std::vector<Question> &questions,
                   const AnswerLayout &layout, const GaugeBlocks *blocks) {
  if (layout.format == AnswerFormat::csv)
    print_csv(out, tool, questions, layout, blocks);
  else
    print_table(out, tool, questions, layout, blocks);
}

} // namespace protractor
