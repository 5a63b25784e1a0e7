// SPDX-License-Identifier: MIT
#include "dialogue.hpp"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <platform/platform.hpp>
#include <valueio/valueio.h>

#include "companions.hpp"
#include "kept_values.hpp"
#include "output/answer_output.hpp"
#include "prompts.hpp"
#include "text/number_text.hpp"

namespace protractor {
namespace {

// A value prompt's text: its label, the default as printed and the unit.
constexpr std::size_t kPromptSize = 1024;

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
  bool taper;
  platform::LineHistory &history; // the lines typed at each prompt, for Up and Down

  // The indicator check is offered where there are blocks to correct the
  // stack with, or a reading was given; the plain menu stays as it is.
  bool offers_check() const { return blocks != nullptr || indicator != nullptr; }
};

// A value prompt's line, edited on a terminal: the prompt's text as the
// value library writes it ("label [shown unit] ? ", or "label [shown] ? "),
// and the lines typed at it before for Up and Down. Elsewhere (a pipe, a
// file, TERM=dumb, a job that may not have the terminal) the value library
// reads the line, so that what it echoes stays as it was.
platform::LineRead edited_line(platform::LineHistory &history, const char *label, const char *shown,
                               const char *unit, char (&line)[platform::kEditedLineMax + 1]) {
  // Without an allocation: a run's memory stays the same however many
  // passes it makes.
  char prompt[kPromptSize];
  const int length = std::snprintf(prompt, sizeof prompt, "%s [%s%s%s] ? ", label, shown,
                                   *unit != '\0' ? " " : "", unit);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof prompt)
    return platform::LineRead::unavailable;
  return platform::line_read(prompt, label, history, line, sizeof line);
}

enum class Typed {
  text, // a line was typed: its text that counts
  none, // Enter alone, the end of input, or a failed read: the default counts
  vin,  // the default is too long for the library's text: vin must ask
};

// A value prompt's line as text, edited or read by the value library, so
// that a number that ends at a decimal comma is answered with a line that
// says how it was read, and the prompt again. A failed read or write ends
// the run at once.
Typed typed_line(platform::LineHistory &history, const char *label, const char *shown,
                 const char *unit, char (&text)[VALUEIO_TEXT_BUFFER_SIZE]) {
  for (std::string message;;) {
    char line[platform::kEditedLineMax + 1];
    int result = VALUEIO_IO_ERROR;
    switch (edited_line(history, label, shown, unit, line)) {
    case platform::LineRead::unavailable: {
      // The library's own prompt with the default as vin shows it.
      const int length =
          std::snprintf(text, sizeof text, "%s%s%s", shown, *unit != '\0' ? " " : "", unit);
      if (length < 0 || static_cast<std::size_t>(length) >= sizeof text)
        return Typed::vin;
      result = valueio_prompt(stdin, stdout, label, text, sizeof text, "s", 0, "");
      break;
    }
    case platform::LineRead::typed:
      // The text that counts of the line, as the value library takes it.
      result = valueio_read(line, text, sizeof text, "s") == 1 ? VALUEIO_TYPED : VALUEIO_DEFAULT;
      break;
    default: break;
    }
    platform::check_streams();
    if (result != VALUEIO_TYPED)
      return Typed::none;
    if (!decimal_comma(text, message))
      return Typed::text;
    message.resize(platform::make_printable(message.data(), message.size()));
    std::printf("%s\n", message.c_str());
  }
}

} // namespace

// Every value the dialogue asks for comes through here.
void ask(platform::LineHistory &history, const char *label, double &value, double def,
         const char *unit) {
  def = def == 0 ? 0.0 : def; // the library writes -0 as "-0"; no output here shows one
  char shown[VALUEIO_VALUE_TEXT_MAX + 1];
  char text[VALUEIO_TEXT_BUFFER_SIZE];
  const Typed typed = valueio_format(shown, sizeof shown, "", &def, "lf") >= 0
                          ? typed_line(history, label, shown, unit, text)
                          : Typed::vin;
  if (typed == Typed::vin) {
    vin(label, &value, "lf", def, unit);
    platform::check_streams();
  } else if (typed == Typed::none || valueio_read(text, &value, sizeof value, "lf") != 1) {
    value = def; // a line that holds no number keeps the default, as vin does
  }
}

// The angle prompt, which also takes degrees, minutes and seconds.
void ask_angle(platform::LineHistory &history, const char *label, double &value, double def) {
  char shown[VALUEIO_VALUE_TEXT_MAX + 1];
  char text[VALUEIO_TEXT_BUFFER_SIZE];
  if (valueio_format(shown, sizeof shown, "", &def, "lf") < 0 ||
      typed_line(history, label, shown, "deg", text) != Typed::text ||
      !read_typed_angle(text, value))
    value = def;
}

void wrong_key() {
  constexpr std::int16_t kAlertHz = 440;
  constexpr std::int32_t kAlertMs = 100;
  tone(kAlertHz, kAlertMs);
  std::puts("NOT A VALID OPTION");
}

namespace {

// Asks for each of the tool's values and reports its closed angle, if it
// has one. Until the first A or D pass the tool stands at rest.
Pass set_up(const Dialogue &d) {
  const ToolParameters parameters = d.tool.parameters();
  std::array<double, kMaxToolParameters> values{};
  for (std::size_t i = 0; i < parameters.count; ++i) {
    ask(d.history, parameters.items[i].label, values[i], parameters.items[i].value, d.unit);
    values[i] = kept_setting(d.tool, i, values[i], parameters.items[i].value, d.unit);
  }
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
  ask(d.history, "Indicator reading", reading.rise, reading.rise, d.unit);
  ask(d.history, "Over a travel of", reading.travel, reading.travel, d.unit);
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
  AnswerRequest request{*p.tool, {}, d.unit_kind, d.blocks, d.tolerances};
  request.complement = d.tolerances != nullptr;
  request.taper = d.taper;
  Answerer answers(request);
  const Answer *answer = nullptr;
  if (key == 'a') {
    ask(d.history, words.length, p.length, d.default_length, d.unit);
    p.length = kept_length(*p.tool, p.length, d.unit);
    answer = &answers.for_length(p.length);
  } else if (key == 'd') {
    ask_angle(d.history, "Angle", p.angle, kDefaultAngle);
    p.angle = kept_angle(*p.tool, p.angle, d.angles);
    answer = &answers.for_angle(p.angle);
  } else {
    wrong_key();
    answer = &answers.for_setting(p.angle, p.length);
  }
  p.angle = answer->angle;
  p.length = answer->length;
  AnswerLayout layout{d.unit_kind, AnswerFormat::table, d.angles, std::nullopt, false, {}};
  layout.taper = d.taper;
  print_dialogue_answer(stdout, *answer, {*p.tool, layout, d.blocks});
}

void run(const DialogueSettings &settings) {
  platform::LineHistory history;
  const Dialogue d{settings.tool,
                   settings.unit,
                   unit_symbol(settings.unit),
                   default_separation(settings.unit),
                   settings.angles,
                   settings.blocks,
                   settings.tolerances,
                   settings.indicator,
                   settings.taper,
                   history};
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
