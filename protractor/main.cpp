// SPDX-License-Identifier: MIT
// The sine-bar-like protractor: asks for the pin geometry, reports the
// closed angle, then converts pin separations and opening angles until Q.
// With answer options it prints their answers instead, without the dialogue.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <platform/platform.hpp>
#include <valueio/valueio.h>

#include "answer_output.hpp"
#include "answers.hpp"
#include "companions.hpp"
#include "geometry.hpp"
#include "options.hpp"

namespace {

using protractor::CommandLine;

constexpr std::int16_t kAlertHz = 440;
constexpr std::int32_t kAlertMs = 100;

struct Protractor {
  double radius = 0;            // in the run's unit
  double diameter = 0;          // in the run's unit
  double closed_separation = 0; // in the run's unit
  double closed = 0;            // deg
  double separation = 0;        // of the last A or D pass
  double angle = 0;             // deg, of the last A or D pass
};

// What the command line changes in the dialogue: the unit, the defaults of
// the set-up prompts, and the gauge blocks shown after each pass.
struct Dialogue {
  const char *unit;
  protractor::Dimensions defaults;
  double default_separation;
  const protractor::GaugeBlocks *blocks; // null without --blocks
};

// Every value the dialogue asks for comes through here; a failed read or
// write ends the run at once.
void ask(const char *label, double &value, double def, const char *unit) {
  vin(label, &value, "lf", def, unit);
  platform::check_streams();
}

void set_up(Protractor &p, const Dialogue &d) {
  ask("Radius on which pins are mounted", p.radius, d.defaults.radius, d.unit);
  ask("Pin diameter", p.diameter, d.defaults.diameter, d.unit);
  ask("Pin separation when protractor is closed", p.closed_separation, d.defaults.closed_separation,
      d.unit);
  p.closed = closed_angle(p.radius, p.diameter, p.closed_separation);
  std::printf("\nAngle between pins when closed = %.4lf deg\n\n", p.closed);
  // Until the first A or D pass the protractor stands closed.
  p.separation = p.closed_separation;
  p.angle = 0.0;
}

void show_menu() {
  std::puts("\nA  find angle given pin separation");
  std::puts("D  find pin separation given angle");
  std::puts("Q  quit");
}

void show_stack(const Protractor &p, const Dialogue &d) {
  const protractor::GaugeStack stack = d.blocks->stack_for(p.separation);
  if (stack.missing != protractor::NoStack::none)
    std::puts("Gauge blocks = none");
  else
    std::printf("Gauge blocks = %s %s\n", d.blocks->blocks_text(stack.blocks, " + ").c_str(),
                d.unit);
}

void run_choice(Protractor &p, const Dialogue &d, char key) {
  if (key == 'a') {
    ask("Pin separation", p.separation, d.default_separation, d.unit);
    p.angle = angle_from_separation(p.radius, p.diameter, p.closed, p.separation);
  } else if (key == 'd') {
    ask("Angle", p.angle, protractor::kDefaultAngle, "deg");
    p.separation = separation_from_angle(p.radius, p.diameter, p.closed, p.angle);
  } else {
    tone(kAlertHz, kAlertMs);
    std::puts("NOT A VALID OPTION");
  }
  std::printf("Pin separation = %.4lf %s\n", p.separation, d.unit);
  std::printf("Angle = %.4lf deg\n", p.angle);
  if (d.blocks != nullptr)
    show_stack(p, d);
}

void run_dialogue(const CommandLine &line) {
  const Dialogue d{protractor::unit_symbol(line.unit), line.dimensions,
                   protractor::default_separation(line.unit),
                   line.blocks ? &*line.blocks : nullptr};
  scrinit();
  std::puts("SINEBAR-LIKE PROTRACTOR\n");
  Protractor p;
  set_up(p, d);
  for (;;) {
    show_menu();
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
  const protractor::GaugeBlocks *blocks = line.blocks ? &*line.blocks : nullptr;
  const auto answers =
      protractor::answer_all(protractor::make_geometry(line.dimensions), line.questions, blocks);
  protractor::print_answers(stdout, answers, line.unit, line.format, blocks);
}

[[noreturn]] void usage_error(const std::string &message) {
  std::fprintf(stderr, "protractor: %s\nTry 'protractor --help'.\n", message.c_str());
  platform::finish(2);
}

} // namespace

int main(int argc, char **argv) {
  platform::start();
  CommandLine line;
  std::string message;
  if (!protractor::parse_command_line(argc, argv, line, message))
    usage_error(message);
  switch (line.action) {
  case CommandLine::help: protractor::print_help(stdout); break;
  case CommandLine::version: std::printf("protractor %s\n", PROTRACTOR_VERSION); break;
  case CommandLine::answers: run_answers(line); break;
  case CommandLine::dialogue: run_dialogue(line); break;
  }
  platform::finish(EXIT_SUCCESS);
}
