// SPDX-License-Identifier: MIT
// The sine-bar-like protractor, or a sine bar: asks for the tool's
// dimensions, reports the protractor's closed angle, then converts lengths
// across the tool and angles until Q.
// With answer options it prints their answers instead, without the dialogue.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <platform/platform.hpp>
#include <valueio/valueio.h>

#include "angle_text.hpp"
#include "answer_output.hpp"
#include "companions.hpp"
#include "options.hpp"
#include "tool.hpp"
#include "uncertainty.hpp"

namespace {

using protractor::CommandLine;
using protractor::Tool;

constexpr std::int16_t kAlertHz = 440;
constexpr std::int32_t kAlertMs = 100;

// The tool as set up, and the results of the last A or D pass.
struct Pass {
  std::unique_ptr<Tool> tool;
  double length = 0; // across the tool, in the run's unit
  double angle = 0;  // deg
};

// What the command line changes in the dialogue: the tool and the defaults
// of its set-up prompts, the unit, the angles' notation, and the gauge
// blocks shown after each pass.
struct Dialogue {
  const Tool &tool;
  protractor::Unit unit_kind;
  const char *unit;
  double default_length;
  protractor::AngleStyle angles;
  const protractor::GaugeBlocks *blocks;              // null without --blocks
  const protractor::Tolerances *tolerances = nullptr; // null without uncertainty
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
  if (result != VALUEIO_TYPED || !protractor::read_typed_angle(line, value))
    value = def;
}

// Asks for each of the tool's values and reports its closed angle, if it
// has one. Until the first A or D pass the tool stands at rest.
Pass set_up(const Dialogue &d) {
  const protractor::ToolParameters parameters = d.tool.parameters();
  std::array<double, protractor::kMaxToolParameters> values{};
  for (std::size_t i = 0; i < parameters.count; ++i)
    ask(parameters.items[i].label, values[i], parameters.items[i].value, d.unit);
  Pass p;
  p.tool = d.tool.with_values({values.data(), parameters.count});
  if (const char *label = p.tool->words().closed_label)
    std::printf("\n%s = %s\n\n", label,
                protractor::angle_with_unit(p.tool->closed_angle(), d.angles).c_str());
  p.length = p.tool->rest_length();
  return p;
}

void show_menu(const Tool &tool) {
  std::printf("\nA  find angle given %s\n", tool.words().length_lower);
  std::printf("D  find %s given angle\n", tool.words().length_lower);
  std::puts("Q  quit");
}

// The pass as an answer, with its stacks where blocks are given.
protractor::Answer pass_answer(const Pass &p, const Dialogue &d) {
  protractor::Answer answer;
  answer.length = p.length;
  answer.angle = p.angle;
  if (d.blocks != nullptr)
    protractor::find_stacks(*p.tool, *d.blocks, answer);
  return answer;
}

// The uncertainty of the length to be set: at the stack shown, where one is.
void show_uncertainty(const Pass &p, const Dialogue &d, const protractor::Answer &answer) {
  std::vector<double> lengths;
  const protractor::Budget budget = protractor::budget_for_setting(
      *p.tool, p.length, d.blocks, answer.stack, d.unit_kind, *d.tolerances, lengths);
  std::printf("Uncertainty = +/-%.1f arcsec (k=2), worst case +/-%.1f arcsec\n", budget.expanded,
              budget.worst);
}

void run_choice(Pass &p, const Dialogue &d, char key) {
  const protractor::ToolWords &words = p.tool->words();
  if (key == 'a') {
    ask(words.length, p.length, d.default_length, d.unit);
    p.angle = p.tool->angle_for(p.length);
  } else if (key == 'd') {
    ask_angle("Angle", p.angle, protractor::kDefaultAngle);
    p.length = p.tool->length_for(p.angle);
  } else {
    tone(kAlertHz, kAlertMs);
    std::puts("NOT A VALID OPTION");
  }
  std::printf("%s = %.4lf %s\n", words.length, p.length, d.unit);
  std::printf("Angle = %s\n", protractor::angle_with_unit(p.angle, d.angles).c_str());
  const protractor::Answer answer = pass_answer(p, d);
  if (d.blocks != nullptr)
    protractor::print_dialogue_stacks(stdout, answer, *d.blocks, d.unit_kind, d.angles);
  if (d.tolerances != nullptr)
    show_uncertainty(p, d, answer);
}

void run_dialogue(const CommandLine &line) {
  Dialogue d{*line.tool,
             line.layout.unit,
             protractor::unit_symbol(line.layout.unit),
             protractor::default_separation(line.layout.unit),
             line.layout.angles,
             line.blocks ? &*line.blocks : nullptr};
  d.tolerances = line.layout.uncertainty ? &*line.layout.uncertainty : nullptr;
  scrinit();
  std::printf("%s\n\n", line.tool->words().title);
  Pass p = set_up(d);
  for (;;) {
    show_menu(*p.tool);
    const int code = getkey("(A,D,Q) ? ");
    // A stream that fails ends the run rather than going on unseen.
    platform::check_streams();
    // The end of input ends the run as Q does.
    if (code == EOF)
      break;
    const char key = static_cast<char>(code);
    if (key == 'q')
      break;
    run_choice(p, d, key);
  }
}

void run_answers(const CommandLine &line) {
  protractor::print_answers(stdout, *line.tool, line.questions, line.layout,
                            line.blocks ? &*line.blocks : nullptr);
}

[[noreturn]] void usage_error(const std::string &message) {
  std::fprintf(stderr, "protractor: %s\nTry 'protractor --help'.\n", message.c_str());
  platform::finish(2);
}

[[noreturn]] void fail(const char *why) {
  std::fprintf(stderr, "protractor: %s\n", why);
  platform::finish(1);
}

void run(int argc, char **argv) {
  CommandLine line;
  std::string message;
  if (!protractor::parse_command_line(argc, argv, line, message))
    usage_error(message);
  switch (line.action) {
  case CommandLine::help: protractor::print_help(stdout); break;
  case CommandLine::version: std::printf("protractor %s\n", PROTRACTOR_VERSION); break;
  case CommandLine::list_blocks:
    for (const protractor::ListedSet &listed : line.listed)
      protractor::print_gauge_set(stdout, listed.name, listed.set);
    break;
  case CommandLine::answers: run_answers(line); break;
  case CommandLine::dialogue: run_dialogue(line); break;
  }
}

} // namespace

int main(int argc, char **argv) {
  platform::start();
  try {
    run(argc, argv);
  } catch (const std::bad_alloc &) {
    fail("out of memory");
  } catch (const std::length_error &) { // a size beyond what can be allocated
    fail("out of memory");
  } catch (...) {
    fail("internal error");
  }
  platform::finish(EXIT_SUCCESS);
}
