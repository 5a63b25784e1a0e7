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

// The stacks chosen for the length, appended.
void append_table_stack(std::string &text, const StackChoice &a, double length,
                        const AnswerLayout &layout, const GaugeBlocks &blocks) {
  const char *unit = unit_symbol(layout.unit);
  text += kStackIndent;
  switch (a.fit) {
  case StackFit::exact:
    text += "Gauge blocks ";
    append_stack(text, blocks, a.stack.stack, layout.unit);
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
    append_stack(text, blocks, side.stack->stack, layout.unit);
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

// A number to 0.1, as "%.1f" writes it, but without printf's cost on
// every row of a long table.
void append_tenths(std::string &text, double value) {
  char digits[320]; // "%.1f" of a double takes at most 312 characters
  text.append(digits,
              std::to_chars(digits, std::end(digits), value, std::chars_format::fixed, 1).ptr);
}

// Under an answer: "  Sensitivity  7.3" per 0.0001 in" and
// "  Uncertainty  ±0.6" (k=2), worst case ±0.7"".
void append_uncertainty(std::string &text, const Budget &budget, const AnswerLayout &layout,
                        std::string_view step) {
  const char *pm = plus_minus(layout);
  text += kStackIndent;
  text += "Sensitivity  ";
  append_tenths(text, budget.sensitivity);
  text += "\" per ";
  text += step;
  text += '\n';
  text += kStackIndent;
  text += "Uncertainty  ";
  text += pm;
  append_tenths(text, budget.expanded);
  text += "\" (k=2), worst case ";
  text += pm;
  append_tenths(text, budget.worst);
  text += "\"\n";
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
    std::fprintf(out, "%s  %-14s  %14.*f  %10.*f  %10.1f  %16.2f\n", kStackIndent, c.name, decimals,
                 c.tolerance, decimals, c.standard, c.coefficient, c.contribution);
  std::fprintf(out, "%s  Combined u_c  %.2f\"\n", kStackIndent, budget.combined);
  std::fprintf(out, "%s  Expanded U    %s%.2f\" (k=2)\n", kStackIndent, pm, budget.expanded);
  std::fprintf(out, "%s  Worst case W  %s%.2f\"\n", kStackIndent, pm, budget.worst);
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
    char seconds[352];
    std::snprintf(seconds, sizeof seconds, "%.1f\"", std::fabs(c.error) * kArcsecondsPerDegree);
    text = seconds;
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
void print_table_correction(std::FILE *out, const IndicatorCorrection &c,
                            const AnswerLayout &layout, const GaugeBlocks *blocks) {
  std::fprintf(out, "%sIndicator    %s: %s\n", kStackIndent,
               reading_text(c.reading.rise, c.reading.travel, layout.unit).c_str(),
               error_text(c, layout).c_str());
  std::fprintf(out, "%sCorrected    %s\n", kStackIndent, corrected_text(c, layout.unit).c_str());
  if (blocks == nullptr)
    return;
  std::string stacks;
  append_table_stack(stacks, c, c.length, layout, *blocks);
  std::fputs(stacks.c_str(), out);
  std::fprintf(out, "%sThen reads   %s\n", kStackIndent,
               reading_text(c.rise_after, c.reading.travel, layout.unit).c_str());
}

// Right-aligned in width columns, appended.
void append_right(std::string &text, std::string_view value, int columns, int width) {
  text.append(static_cast<std::size_t>(std::max(0, width - columns)), ' ');
  text += value;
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
    widths.angle = std::max(widths.angle, dms(layout) ? angle_text(a->angle, layout.angles).columns
                                                      : printed_width(a->angle));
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
  BlockWriter block(out);
  std::string &text = block.text();
  append_right(text, angle_header, angle_columns, widths.angle);
  text += kColumnGap;
  append_right(text, length_header, length_columns, widths.length);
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
    text += '\n';
    if (face.blocks != nullptr)
      append_table_stack(text, *a, a->length, layout, *face.blocks);
    if (a->correction) {
      block.flush();
      print_table_correction(out, *a->correction, layout, face.blocks);
    }
    if (a->budget) {
      append_uncertainty(text, *a->budget, layout, step);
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
    if (face.blocks != nullptr)
      append_csv_stack(row, *a, layout, *face.blocks);
    if (a->budget) {
      row += ',';
      append_tenths(row, a->budget->sensitivity);
      row += ',';
      append_tenths(row, a->budget->expanded);
      row += ',';
      append_tenths(row, a->budget->worst);
    }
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
void print_dialogue_uncertainty(std::FILE *out, const Budget &budget, const AnswerLayout &layout) {
  const char *pm = plus_minus(layout);
  const char *seconds = layout.angles.utf8 ? "\"" : " arcsec";
  std::fprintf(out, "Uncertainty = %s%.1f%s (k=2), worst case %s%.1f%s\n", pm, budget.expanded,
               seconds, pm, budget.worst, seconds);
}

void print_dialogue_stacks(std::FILE *out, const StackChoice &a, const GaugeBlocks &blocks,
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
          layout.format != AnswerFormat::csv,
          layout.indicator ? &*layout.indicator : nullptr};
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
    print_dialogue_uncertainty(out, *a.budget, layout);
}

void print_dialogue_correction(std::FILE *out, const IndicatorCorrection &c,
                               const AnswerFace &face) {
  const AnswerLayout &layout = face.layout;
  std::fprintf(out, "Indicator error = %s\n", error_text(c, layout).c_str());
  std::fprintf(out, "Corrected %s = %s\n", face.tool.words().length_lower,
               corrected_text(c, layout.unit).c_str());
  if (face.blocks == nullptr)
    return;
  print_dialogue_stacks(out, c, *face.blocks, layout);
  std::fprintf(out, "Then reads = %s\n",
               reading_text(c.rise_after, c.reading.travel, layout.unit).c_str());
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
