// SPDX-License-Identifier: MIT
// The page's way into the program: a command line, read by the program's
// own parser, answered by its own sinks. The page passes the arguments it
// would type and gets back what the program would print: the usage error's
// line, or the answers as JSON Lines and as answer mode's table. Nothing
// here decides an answer; it only routes the command line's output.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>

#include "cli/options.hpp"
#include "output/answer_output.hpp"

#define PAGE_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

// One piece of output, in memory that the page frees with protractor_free.
struct Text {
  char *data = nullptr;
  std::size_t size = 0;
};

// What one run gives the page; every field is 32 bits wide in the module,
// which is how the page reads them.
struct PageRun {
  int status = 0; // 0 answered, 2 a usage error, 1 a failure
  Text message;   // the usage error, as the program prints it after "protractor: "
  Text json;      // the answers, one JSON object a line
  Text table;     // the same answers as answer mode prints them for people
  Text listing;   // --list-blocks
};

Text copy_of(const std::string &text) {
  Text copy;
  copy.data = static_cast<char *>(std::malloc(text.size() + 1));
  if (copy.data != nullptr) {
    std::memcpy(copy.data, text.c_str(), text.size() + 1);
    copy.size = text.size();
  }
  return copy;
}

// Runs write on a stream into memory; false where the stream fails.
template <typename Write> bool capture(Text &text, Write write) {
  std::FILE *out = open_memstream(&text.data, &text.size);
  if (out == nullptr)
    return false;
  write(out);
  const bool written = std::ferror(out) == 0;
  return std::fclose(out) == 0 && written;
}

void answer(const protractor::CommandLine &line, PageRun &run) {
  const protractor::GaugeBlocks *blocks = line.blocks ? &*line.blocks : nullptr;
  protractor::AnswerLayout layout = line.layout;
  layout.format = protractor::AnswerFormat::csv;
  const bool json = capture(run.json, [&](std::FILE *out) {
    protractor::print_answers(out, *line.tool, line.questions, layout, blocks);
  });
  layout.format = protractor::AnswerFormat::table;
  const bool table = capture(run.table, [&](std::FILE *out) {
    protractor::print_answers(out, *line.tool, line.questions, layout, blocks);
  });
  run.status = json && table ? 0 : 1;
}

} // namespace

PAGE_EXPORT(protractor_alloc) void *protractor_alloc(std::size_t size) { return std::malloc(size); }

PAGE_EXPORT(protractor_free) void protractor_free(void *memory) { std::free(memory); }

// Runs argv (argc arguments, the program's name first) as the program
// would; the result is freed by protractor_free_run.
PAGE_EXPORT(protractor_run) PageRun *protractor_run(int argc, char **argv) {
  auto *run = new PageRun;
  optreset = 1; // a run that stopped inside a group of short options left its place there
  protractor::CommandLine line;
  std::string message;
  if (!protractor::parse_command_line(argc, argv, line, message)) {
    run->status = 2;
    run->message = copy_of(message);
    return run;
  }
  switch (line.action) {
  case protractor::CommandLine::answers: answer(line, *run); break;
  case protractor::CommandLine::list_blocks:
    run->status = capture(run->listing,
                          [&](std::FILE *out) {
                            for (const protractor::ListedSet &listed : line.listed)
                              protractor::print_gauge_set(out, listed.name, listed.set);
                          })
                      ? 0
                      : 1;
    break;
  default: // the dialogue, --help and --version are for the terminal
    run->status = 2;
    run->message = copy_of("the page answers questions (-a, -p, -t) and lists sets");
    break;
  }
  return run;
}

PAGE_EXPORT(protractor_free_run) void protractor_free_run(PageRun *run) {
  for (Text *text : {&run->message, &run->json, &run->table, &run->listing})
    std::free(text->data);
  delete run;
}
