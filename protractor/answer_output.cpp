// SPDX-License-Identifier: MIT
#include "answer_output.hpp"

#include <algorithm>
#include <cstring>
#include <string>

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
  for_each_answer(tool, questions, blocks, [&](const Answer &a) {
    const AngleText angle = angle_text(a.angle, layout.angles);
    print_right(out, angle.c_str(), angle.columns, widths.angle);
    std::fprintf(out, "%s%*.*f\n", kColumnGap, widths.length, kDecimals, a.length);
    if (blocks != nullptr)
      print_table_stack(out, a, layout, *blocks);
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
  std::fputc('\n', out);
  for_each_answer(tool, questions, blocks, [&](const Answer &a) {
    print_csv_angle(out, a.angle, layout);
    std::fprintf(out, ",%.*f", kDecimals, a.length);
    if (blocks != nullptr)
      print_csv_stack(out, a, layout, *blocks);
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
