// SPDX-License-Identifier: MIT
#include "answer_output.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace protractor {
namespace {

constexpr int kDecimals = 4;
constexpr const char *kAngleHeader = "Angle (deg)";
constexpr const char *kColumnGap = "  ";
constexpr const char *kStackIndent = "  ";

int printed_width(double value) { return std::snprintf(nullptr, 0, "%.*f", kDecimals, value); }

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

void print_table_stack(std::FILE *out, const Answer &a, Unit unit, const GaugeBlocks &blocks) {
  const GaugeStack &stack = a.stack;
  const int decimals = stack_decimals(blocks);
  if (stack.missing == NoStack::not_representable) {
    std::fprintf(out, "%sGauge blocks none: %s %.*f %s\n", kStackIndent,
                 missing_text(stack.missing), decimals, stack.length, unit_symbol(unit));
  } else if (stack.missing != NoStack::none) {
    std::fprintf(out, "%sGauge blocks none: %s\n", kStackIndent, missing_text(stack.missing));
  } else {
    const std::size_t count = stack.blocks.size();
    std::fprintf(out, "%sGauge blocks %s = %.*f %s (%zu block%s)\n", kStackIndent,
                 blocks.blocks_text(stack.blocks, " + ").c_str(), decimals, stack.length,
                 unit_symbol(unit), count, count == 1 ? "" : "s");
    std::fprintf(out, "%sStack angle  %.*f deg\n", kStackIndent, kDecimals, a.stack_angle);
  }
}

void print_table(std::FILE *out, const std::vector<Answer> &answers, Unit unit,
                 const GaugeBlocks *blocks) {
  const std::string separation_header = std::string("Pin separation (") + unit_symbol(unit) + ")";
  int angle_width = static_cast<int>(std::strlen(kAngleHeader));
  int separation_width = static_cast<int>(separation_header.size());
  for (const Answer &a : answers) {
    angle_width = std::max(angle_width, printed_width(a.angle));
    separation_width = std::max(separation_width, printed_width(a.separation));
  }
  std::fprintf(out, "%*s%s%*s\n", angle_width, kAngleHeader, kColumnGap, separation_width,
               separation_header.c_str());
  for (const Answer &a : answers) {
    std::fprintf(out, "%*.*f%s%*.*f\n", angle_width, kDecimals, a.angle, kColumnGap,
                 separation_width, kDecimals, a.separation);
    if (blocks != nullptr)
      print_table_stack(out, a, unit, *blocks);
  }
}

void print_csv(std::FILE *out, const std::vector<Answer> &answers, Unit unit,
               const GaugeBlocks *blocks) {
  const char *symbol = unit_symbol(unit);
  std::fprintf(out, "angle_deg,separation_%s", symbol);
  if (blocks != nullptr)
    std::fprintf(out, ",stack_%s,stack_angle_deg,blocks", symbol);
  std::fputc('\n', out);
  for (const Answer &a : answers) {
    std::fprintf(out, "%.*f,%.*f", kDecimals, a.angle, kDecimals, a.separation);
    if (blocks != nullptr && a.stack.missing == NoStack::none)
      std::fprintf(out, ",%.*f,%.*f,%s", stack_decimals(*blocks), a.stack.length, kDecimals,
                   a.stack_angle, blocks->blocks_text(a.stack.blocks, "+").c_str());
    else if (blocks != nullptr)
      std::fputs(",,,", out);
    std::fputc('\n', out);
  }
}

} // namespace

void print_answers(std::FILE *out, const std::vector<Answer> &answers, Unit unit,
                   AnswerFormat format, const GaugeBlocks *blocks) {
  if (format == AnswerFormat::csv)
    print_csv(out, answers, unit, blocks);
  else
    print_table(out, answers, unit, blocks);
}

} // namespace protractor
