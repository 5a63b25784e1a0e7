// SPDX-License-Identifier: MIT
// The menu dialogue of a tool of two axes, as the one-axis dialogue runs:
// the tool's values first, then A (both stack heights), D (the face's two
// projected angles) and Q, each pass answered by the model and written by
// the sinks' dialogue lines.
#include <array>
#include <cstdio>
#include <memory>

#include <platform/platform.hpp>

#include "companions.hpp"
#include "dialogue.hpp"
#include "kept_values.hpp"
#include "model/compound_answers.hpp"
#include "output/compound_output.hpp"
#include "prompts.hpp"

namespace protractor {
namespace {

std::unique_ptr<CompoundTool> set_up(platform::LineHistory &history, const CompoundTool &tool,
                                     const char *unit) {
  const ToolParameters parameters = tool.parameters();
  std::array<double, kMaxToolParameters> values{};
  for (std::size_t i = 0; i < parameters.count; ++i) {
    ask(history, parameters.items[i].label, values[i], parameters.items[i].value, unit);
    values[i] = kept_setting(tool.description(), i, values[i], parameters.items[i].value, unit);
  }
  return tool.with_values({values.data(), parameters.count});
}

void show_menu(const CompoundWords &words) {
  std::printf("\nA  %s\n", words.menu_angles);
  std::printf("D  %s\n", words.menu_lengths);
  std::puts("Q  quit");
}

} // namespace

void run_compound_dialogue(const CompoundDialogueSettings &settings) {
  const char *unit = unit_symbol(settings.unit);
  const double default_length = default_separation(settings.unit);
  platform::LineHistory history;
  scrinit();
  std::printf("%s\n\n", settings.tool.words().title);
  const std::unique_ptr<CompoundTool> tool = set_up(history, settings.tool, unit);
  const CompoundWords &words = tool->words();
  const AnswerLayout layout{
      settings.unit, AnswerFormat::table, settings.angles, std::nullopt, false, {}};
  const CompoundFace face{*tool, layout, settings.blocks};
  CompoundAnswerer answers({*tool, {}, settings.unit, settings.blocks, settings.tolerances, true});
  // Until the first A or D pass both plates lie flat.
  CompoundQuestion last{CompoundGiven::lengths, 0, 0};
  for (;;) {
    show_menu(words);
    const int code = getkey("(A,D,Q) ? ");
    platform::check_streams();
    if (code == EOF || code == 'q')
      break;
    if (code == 'a') {
      last.given = CompoundGiven::lengths;
      // Each height kept to its plate, as a sine plate's dialogue keeps it.
      ask(history, words.length_prompts[0], last.first, default_length, unit);
      last.first = kept_length(tool->axis(0), last.first, unit);
      ask(history, words.length_prompts[1], last.second, default_length, unit);
      last.second = kept_length(tool->axis(1), last.second, unit);
    } else if (code == 'd') {
      last.given = CompoundGiven::face;
      ask_angle(history, words.face[0], last.first, kDefaultAngle);
      ask_angle(history, words.face[1], last.second, kDefaultAngle);
    } else {
      wrong_key();
    }
    print_compound_dialogue_answer(stdout, answers.answer(last), face);
  }
}

} // namespace protractor
