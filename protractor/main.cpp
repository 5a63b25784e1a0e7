// SPDX-License-Identifier: MIT
// The program: reads the command line and picks the face that answers it,
// the menu dialogue or answer mode's output.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include <platform/platform.hpp>

#include "cli/options.hpp"
#include "dialogue/dialogue.hpp"
#include "output/answer_output.hpp"
#include "output/compound_output.hpp"
#include "output/svg.hpp"
#include "output/taper_output.hpp"

namespace {

using protractor::CommandLine;

[[noreturn]] void fail(const char *why);

// The picture of the one answer, into the file that --svg names.
void write_picture(const CommandLine &line) {
  const protractor::GaugeBlocks *blocks = line.blocks ? &*line.blocks : nullptr;
  const protractor::AnswerRequest request =
      protractor::answer_request(*line.tool, line.questions, line.layout, blocks);
  protractor::AnswerStream answers(request);
  const protractor::Answer *answer = answers.next(); // the one that parse allows
  std::FILE *out = std::fopen(line.svg.c_str(), "w");
  bool written = out != nullptr;
  if (out != nullptr) {
    written = protractor::write_setup_svg(out, *answer, {*line.tool, line.layout, blocks});
    written = std::fclose(out) == 0 && written;
  }
  if (!written)
    fail(("cannot write " + line.svg + ": " + std::strerror(errno)).c_str());
}

void run_answers(const CommandLine &line) {
  const protractor::GaugeBlocks *blocks = line.blocks ? &*line.blocks : nullptr;
  if (line.compound)
    protractor::print_compound_answers(stdout, *line.compound, line.compound_questions, line.layout,
                                       blocks);
  else
    protractor::print_answers(stdout, *line.tool, line.questions, line.layout, blocks);
  if (!line.svg.empty())
    write_picture(line);
}

void run_dialogue(const CommandLine &line) {
  const protractor::GaugeBlocks *blocks = line.blocks ? &*line.blocks : nullptr;
  const protractor::Tolerances *tolerances =
      line.layout.uncertainty ? &*line.layout.uncertainty : nullptr;
  if (line.compound)
    protractor::run_compound_dialogue(
        {*line.compound, line.layout.unit, line.layout.angles, blocks, tolerances});
  else
    protractor::run_dialogue({*line.tool, line.layout.unit, line.layout.angles, blocks, tolerances,
                              line.layout.indicator ? &*line.layout.indicator : nullptr,
                              line.layout.taper});
}

[[noreturn]] void usage_error(const std::string &message) {
  std::fprintf(stderr, "protractor: %s\nTry 'protractor --help'.\n", message.c_str());
  platform::finish(2);
}

[[noreturn]] void fail(const char *why) {
  std::fprintf(stderr, "protractor: %s\n", why);
  platform::finish(1);
}

// A failed allocation ends the run here rather than as an exception: a
// throw needs memory of its own, and where even the runtime's reserve for
// it could not be had at start, it would end in std::terminate.
[[noreturn]] void out_of_memory() { fail("out of memory"); }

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
      if (listed.angle_blocks.empty())
        protractor::print_gauge_set(stdout, listed.name, listed.set);
      else
        protractor::print_angle_block_set(stdout, listed.name,
                                          protractor::AngleBlocks(listed.angle_blocks),
                                          protractor::locale_is_utf8());
    break;
  case CommandLine::list_tapers: protractor::print_tapers(stdout, line.layout); break;
  case CommandLine::rolls:
    protractor::print_measured_tapers(stdout, line.measured, line.layout);
    break;
  case CommandLine::answers: run_answers(line); break;
  case CommandLine::dialogue: run_dialogue(line); break;
  }
}

} // namespace

int main(int argc, char **argv) {
  platform::start("protractor");
  std::set_new_handler(out_of_memory);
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
