// SPDX-License-Identifier: MIT
#include "dialogue.hpp"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#include <platform/platform.hpp>
#include <valueio/valueio.h>

#include "companions.hpp"
#include "output/answer_output.hpp"

namespace protractor {
namespace {

constexpr std::int16_t kAlertHz = 440;
constexpr std::int32_t kAlertMs = 100;

// The tool as set up, and the results of the last A or D pass.
struct Pass {
  std::unique_ptr<Tool> tool;
  double length = 0; // across the tool, in the run's unit
  double angle = 0;  // deg
};

// The settings and what they imply for the prompts.
struct Dialogue {
  const Tool &tool;
  Unit unit_kind;
  const char *unit;
  double default_length;
  AngleStyle angles;
  const GaugeBlocks *blocks;
  const Tolerances *tolerances;
  const IndicatorReading *indicator;

  // The indicator check is offered where there are blocks to correct the
  // stack with, or a reading was given; the plain menu stays as it is.
  bool offers_check() const { return blocks != nullptr || indicator != nullptr; }
};

// Every value the dialogue asks for comes through here; a failed read or
// write ends the run at once.
void ask(const char *label, double &value, double def, const char *unit) {
  vin(label, &value, "lf", def, unit);
  platform::check_streams();
}

// The angle prompt, which also takes degrees, minutes and seconds: the line
// is read as text, behind a prompt that looks as vin's with "lf" and "deg".
void ask_angle(const char *label, double &value, double def) {
  char line[VALUEIO_TEXT_BUFFER_SIZE];
  const int shown = valueio_format(line, sizeof line, "", &def, "lf");
  std::snprintf(line + shown, sizeof line - static_cast<std::size_t>(shown), " deg");
  const int result = valueio_prompt(stdin, stdout, label, line, sizeof line, "s", 0, "");
  platform::check_streams();
  if (result != VALUEIO_TYPED || !read_typed_angle(line, value))
    value = def;
}

// Asks for each of the tool's values and reports its closed angle, if it
// has one. Until the first A or D pass the tool stands at rest.
Pass set_up(const Dialogue &d) {
  const ToolParameters parameters = d.tool.parameters();
  std::array<double, kMaxToolParameters> values{};
  for (std::size_t i = 0; i < parameters.count; ++i)
    ask(parameters.items[i].label, values[i], parameters.items[i].value, d.unit);
  Pass p;
  p.tool = d.tool.with_values({values.data(), parameters.count});
  if (const char *label = p.tool->words().closed_label)
    std::printf("\n%s = %s\n\n", label, angle_with_unit(p.tool->closed_angle(), d.angles).c_str());
  p.length = p.tool->rest_length();
  return p;
}

void show_menu(const Tool &tool, bool check) {
  std::printf("\nA  find angle given %s\n", tool.words().length_lower);
  std::printf("D  find %s given angle\n", tool.words().length_lower);
  if (check)
    std::puts("C  correct the stack from an indicator reading");
  std::puts("Q  quit");
}

// C: a reading taken on the last pass's set-up (its stack, where there are
// blocks), and how to correct that set-up. The pass's values stay as they
// were: they are what the corrected set-up makes.
void run_check(const Pass &p, const Dialogue &d) {
  IndicatorReading reading =
      d.indicator != nullptr ? *d.indicator : IndicatorReading{0, default_separation(d.unit_kind)};
  ask("Indicator reading", reading.rise, reading.rise, d.unit);
  ask("Over a travel of", reading.travel, reading.travel, d.unit);
  if (!(reading.travel > 0)) {
    std::puts("THE TRAVEL MUST BE ABOVE 0");
    return;
  }
  Answerer answers({*p.tool, {}, d.unit_kind, d.blocks, nullptr, true, &reading});
  const Answer &answer = answers.for_setting(p.angle, p.length);
  const AnswerLayout layout{d.unit_kind, AnswerFormat::table, d.angles, std::nullopt, false, {}};
  print_dialogue_correction(stdout, *answer.correction, {*p.tool, layout, d.blocks});
}

// A pass: the value asked for, and the answer that the model makes of it
// (as answer mode's, with stacks and uncertainty where they are asked for);
// a wrong key shows the last answer again.
void run_choice(Pass &p, const Dialogue &d, char key) {
  const ToolWords &words = p.tool->words();
  Answerer answers({*p.tool, {}, d.unit_kind, d.blocks, d.tolerances});
  const Answer *answer = nullptr;
  if (key == 'a') {
    ask(words.length, p.length, d.default_length, d.unit);
    answer = &answers.for_length(p.length);
  } else if (key == 'd') {
    ask_angle("Angle", p.angle, kDefaultAngle);
    answer = &answers.for_angle(p.angle);
  } else {
    tone(kAlertHz, kAlertMs);
    std::puts("NOT A VALID OPTION");
    answer = &answers.for_setting(p.angle, p.length);
  }
  p.angle = answer->angle;
  p.length = answer->length;
  const AnswerLayout layout{d.unit_kind, AnswerFormat::table, d.angles, std::nullopt, false, {}};
  print_dialogue_answer(stdout, *answer, {*p.tool, layout, d.blocks});
}

void run(const DialogueSettings &settings) {
  const Dialogue d{settings.tool,
                   settings.unit,
                   unit_symbol(settings.unit),
                   default_separation(settings.unit),
                   settings.angles,
                   settings.blocks,
                   settings.tolerances,
                   settings.indicator};
  scrinit();
  std::printf("%s\n\n", d.tool.words().title);
  Pass p = set_up(d);
  for (;;) {
    show_menu(*p.tool, d.offers_check());
    const int code = getkey(d.offers_check() ? "(A,D,C,Q) ? " : "(A,D,Q) ? ");
    // A stream that fails ends the run rather than going on unseen.
    platform::check_streams();
    // The end of input ends the run as Q does.
    if (code == EOF)
      break;
    const char key = static_cast<char>(code);
    if (key == 'q')
      break;
    if (key == 'c' && d.offers_check())
      run_check(p, d);
    else
      run_choice(p, d, key);
  }
}

} // namespace

void run_dialogue(const DialogueSettings &settings) { run(settings); }

} // namespace protractor
