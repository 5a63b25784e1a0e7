// SPDX-License-Identifier: MIT
#include "answer_output.hpp"

#include <algorithm>
#include <array>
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

void print_table_stack(std::FILE *out, const Answer &a, const AnswerLayout &layout,
                       const GaugeBlocks &blocks) {
  const char *unit = unit_symbol(layout.unit);
  std::string text = kStackIndent;
  switch (a.fit) {
  case StackFit::exact:
    text += "Gauge blocks ";
    append_stack(text, blocks, a.stack.stack, layout.unit);
    std::fprintf(out, "%s\n%sStack angle  %s\n", text.c_str(), kStackIndent,
                 angle_with_unit(a.stack.angle, layout.angles).c_str());
    return;
  case StackFit::nearest: break;
  default:
    std::fprintf(out, "%sGauge blocks none for %s %s that the tool can take\n", kStackIndent,
                 fixed_text(a.length).c_str(), unit);
    return;
  }
  std::fprintf(out, "%sGauge blocks no exact stack for %s %s\n", kStackIndent,
               fixed_text(a.length).c_str(), unit);
  const struct {
    const AnswerStack *stack;
    const char *label;
  } sides[] = {{a.below(), "Below        "}, {a.above(), "Above        "}};
  for (const auto &side : sides) {
    if (side.stack == nullptr)
      continue;
    text = std::string(kStackIndent) + side.label;
    append_stack(text, blocks, side.stack->stack, layout.unit);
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
    end_ = write_fixed(end_, std::end(text_), value, 1);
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
void print_budget(std::FILE *out, const Answer &a, const AnswerLayout &layout) {
  const Budget &budget = *a.budget;
  const char *unit = unit_symbol(layout.unit);
  const int decimals = layout.unit == Unit::inch ? 8 : 6; // 0.01 µin, 1 nm
  const char *pm = plus_minus(layout);
  std::fprintf(out, "%sBudget at %s\n", kStackIndent,
               angle_with_unit(a.budget_angle, layout.angles).c_str());
  std::fprintf(out, "%s  %-14s  %14s  %10s  %10s  %16s\n", kStackIndent, "Component",
               (std::string("Tolerance (") + unit + ")").c_str(),
               (std::string("u (") + unit + ")").c_str(),
               (std::string("c (\"/") + unit + ")").c_str(), "Contribution (\")");
  for (const BudgetComponent &c : budget.components())
    std::fprintf(out, "%s  %-14s  %14s  %10s  %10s  %16s\n", kStackIndent, c.name,
                 fixed_text(c.tolerance, decimals).c_str(),
                 fixed_text(c.standard, decimals).c_str(), fixed_text(c.coefficient, 1).c_str(),
                 fixed_text(c.contribution, 2).c_str());
  std::fprintf(out, "%s  Combined u_c  %s\"\n", kStackIndent,
               fixed_text(budget.combined, 2).c_str());
  std::fprintf(out, "%s  Expanded U    %s%s\" (k=2)\n", kStackIndent, pm,
               fixed_text(budget.expanded, 2).c_str());
  std::fprintf(out, "%s  Worst case W  %s%s\"\n", kStackIndent, pm,
               fixed_text(budget.worst, 2).c_str());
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
    std::fprintf(out, "%s%*s\n", kColumnGap, widths.length, fixed_text(a->length).c_str());
    if (face.blocks != nullptr)
      print_table_stack(out, *a, layout, *face.blocks);
    if (a->budget) {
      print_uncertainty(out, *a->budget, layout, step);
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
    std::fputs(fixed_text(angle).c_str(), out);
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
  row += ',';
  append_exact(row, stack.length, decimals);
  row += ',';
  append_csv_angle(row, a.stack.angle, layout);
  row += ',';
  blocks.append_blocks_text(row, stack, "+");
  row += ',';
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
  std::fputc('\n', out);
  std::string row; // kept for every row: its room stays
  AnswerStream answers(request);
  while (const Answer *a = answers.next()) {
    // The row's own columns as printf writes them; the stack's, which are
    // more, the quicker way.
    print_csv_angle(out, a->angle, layout);
    std::fprintf(out, ",%s", fixed_text(a->length).c_str());
    row.clear();
    if (face.blocks != nullptr)
      append_csv_stack(row, *a, layout, *face.blocks);
    std::fwrite(row.data(), 1, row.size(), out);
    if (a->budget) {
      TenthsLine columns;
      columns << "," << a->budget->sensitivity << "," << a->budget->expanded << ","
              << a->budget->worst;
      columns.write(out);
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
void print_dialogue_uncertainty(std::FILE *out, const Budget &budget, const AnswerLayout &layout) {
  const char *pm = plus_minus(layout);
  const char *seconds = layout.angles.utf8 ? "\"" : " arcsec";
  std::fprintf(out, "Uncertainty = %s%s%s (k=2), worst case %s%s%s\n", pm,
               fixed_text(budget.expanded, 1).c_str(), seconds, pm,
               fixed_text(budget.worst, 1).c_str(), seconds);
}

void print_dialogue_stacks(std::FILE *out, const Answer &a, const GaugeBlocks &blocks,
                           const AnswerLayout &layout) {
  switch (a.fit) {
  case StackFit::exact:
    std::fprintf(out, "Gauge blocks = %s\n",
                 stack_text(blocks, a.stack.stack, layout.unit).c_str());
    return;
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
    append_stack(text, blocks, side.stack->stack, layout.unit);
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
          layout.format != AnswerFormat::csv};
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
  if (face.blocks != nullptr)
    print_dialogue_stacks(out, a, *face.blocks, layout);
  if (a.budget)
    print_dialogue_uncertainty(out, *a.budget, layout);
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
