// SPDX-License-Identifier: MIT
// The page's way into the program: a command line, read by the program's
// own parser, answered by its own sinks. The page passes the arguments it
// would type and gets back what the program would print: the usage error's
// line, or the answers as JSON Lines and as answer mode's table, and for a
// single answer the picture of its set-up. Nothing here decides an answer;
// it only routes the command line's output. The page builds its form from
// protractor_describe: the tools as their descriptions give them, and the
// command line's options, so that a new tool needs no change to the page.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <optional>
#include <string>

#include "cli/options.hpp"
#include "model/tool_description.hpp"
#include "output/answer_output.hpp"
#include "output/json_output.hpp"
#include "output/svg.hpp"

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
  Text svg;       // the set-up of the one answer to a single -a or -p, or none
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
  layout.format = protractor::AnswerFormat::json;
  const bool json = capture(run.json, [&](std::FILE *out) {
    protractor::print_answers(out, *line.tool, line.questions, layout, blocks);
  });
  layout.format = protractor::AnswerFormat::table;
  const bool table = capture(run.table, [&](std::FILE *out) {
    protractor::print_answers(out, *line.tool, line.questions, layout, blocks);
  });
  bool picture = true;
  if (line.questions.size() == 1 && line.questions.front().kind != protractor::Question::table) {
    protractor::AnswerStream answers(
        protractor::answer_request(*line.tool, line.questions, layout, blocks));
    const protractor::Answer *first = answers.next();
    picture = first != nullptr && capture(run.svg, [&](std::FILE *out) {
                protractor::write_setup_svg(out, *first, {*line.tool, layout, blocks});
              });
  }
  run.status = json && table && picture ? 0 : 1;
}

void add_key(std::string &json, const char *key) {
  if (json.back() != '{')
    json += ',';
  protractor::append_json_string(json, key);
  json += ':';
}

void add_text(std::string &json, const char *key, const char *text) {
  add_key(json, key);
  if (text == nullptr)
    json += "null";
  else
    protractor::append_json_string(json, text);
}

void add_number(std::string &json, const char *key, double value) {
  add_key(json, key);
  protractor::append_json_number(json, value);
}

// The tools as their descriptions give them, and every long option with
// its words and its few values, as one JSON object:
//   {"version": "1.2.0", "tools": [{"kind", "option", "heading", "help",
//    "title", "length", "length_csv", "parameters": [{"symbol", "label",
//    "option", "short", "help", "default_in", "default_mm" (null where the
//    tool's option gives the value), "check", "tolerance_option"}]}],
//    "options": [{"name", "short", "argument", "words", "values", "file"}]}
std::string description_json() {
  std::string json = "{";
  add_text(json, "version", PROTRACTOR_VERSION);
  add_key(json, "tools");
  json += '[';
  for (const protractor::ToolDescription *tool : protractor::tool_descriptions()) {
    if (json.back() != '[')
      json += ',';
    json += '{';
    add_text(json, "kind", tool->kind);
    add_text(json, "option", tool->option);
    add_text(json, "heading", tool->heading);
    add_text(json, "help", tool->option_help);
    add_text(json, "title", tool->words.title);
    add_text(json, "length", tool->words.length);
    add_text(json, "length_csv", tool->words.length_csv);
    add_key(json, "parameters");
    json += '[';
    for (const protractor::ParameterDescription &p : tool->parameters()) {
      if (json.back() != '[')
        json += ',';
      json += '{';
      add_text(json, "symbol", p.symbol);
      add_text(json, "label", p.label);
      add_text(json, "option", p.option);
      const char short_form[2] = {p.short_option, '\0'};
      add_text(json, "short", p.short_option != 0 ? short_form : nullptr);
      add_text(json, "help", p.help);
      add_number(json, "default_in", p.inch_default);
      add_number(json, "default_mm", p.millimetre_default);
      add_text(json, "check",
               p.check == protractor::ValueCheck::above_zero ? "above_zero" : "not_below_zero");
      add_text(json, "tolerance_option", p.tolerance_option);
      json += '}';
    }
    json += "]}";
  }
  json += ']';
  add_key(json, "options");
  json += '[';
  for (const protractor::OptionInfo &o : protractor::option_list()) {
    if (json.back() != '[')
      json += ',';
    json += '{';
    add_text(json, "name", o.name);
    const char short_form[2] = {o.short_form, '\0'};
    add_text(json, "short", o.short_form != 0 ? short_form : nullptr);
    add_text(json, "argument",
             o.argument == protractor::OptionInfo::none       ? "none"
             : o.argument == protractor::OptionInfo::required ? "required"
                                                              : "optional");
    add_text(json, "words", o.words.c_str());
    add_key(json, "values");
    json += '[';
    for (const std::string &value : o.values) {
      if (json.back() != '[')
        json += ',';
      protractor::append_json_string(json, value);
    }
    json += ']';
    add_key(json, "file");
    json += o.file ? "true" : "false";
    json += '}';
  }
  json += "]}";
  return json;
}

} // namespace

// What the page keeps between runs: the gauge blocks of the last run that
// had any. Their search grows its tables on demand, the most of an answer's
// time with a large set; a run with the same set and wear blocks takes them
// back with their tables as grown, and answers as a fresh set would.
struct PageSession {
  std::optional<protractor::GaugeBlocks> blocks;
};

namespace {

bool same_blocks(const protractor::GaugeBlocks &a, const protractor::GaugeBlocks &b) {
  const protractor::GaugeSet &x = a.set(), &y = b.set();
  return x.unit == y.unit && x.decimals == y.decimals && x.resolution == y.resolution &&
         x.sizes == y.sizes && x.texts == y.texts && a.wear_text() == b.wear_text();
}

} // namespace

PAGE_EXPORT(protractor_open) PageSession *protractor_open() { return new PageSession; }

PAGE_EXPORT(protractor_close) void protractor_close(PageSession *session) { delete session; }

PAGE_EXPORT(protractor_alloc) void *protractor_alloc(std::size_t size) { return std::malloc(size); }

PAGE_EXPORT(protractor_free) void protractor_free(void *memory) { std::free(memory); }

// Runs argv (argc arguments, the program's name first) as the program
// would; the result is freed by protractor_free_run.
PAGE_EXPORT(protractor_run) PageRun *protractor_run(PageSession *session, int argc, char **argv) {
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
  case protractor::CommandLine::answers:
    if (!line.tool) { // a two-axis tool: not on the page yet
      run->status = 2;
      run->message = copy_of("the page does not answer a compound plate yet");
      break;
    }
    if (line.blocks && session->blocks && same_blocks(*line.blocks, *session->blocks))
      line.blocks = std::move(session->blocks);
    answer(line, *run);
    if (line.blocks)
      session->blocks = std::move(line.blocks);
    break;
  case protractor::CommandLine::list_blocks:
    run->status =
        capture(run->listing,
                [&](std::FILE *out) {
                  for (const protractor::ListedSet &listed : line.listed)
                    if (listed.angle_blocks.empty())
                      protractor::print_gauge_set(out, listed.name, listed.set);
                    else
                      protractor::print_angle_block_set(
                          out, listed.name, protractor::AngleBlocks(listed.angle_blocks), true);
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

// The tools and options as description_json writes them, NUL-terminated,
// freed by protractor_free.
PAGE_EXPORT(protractor_describe) char *protractor_describe() {
  return copy_of(description_json()).data;
}

PAGE_EXPORT(protractor_free_run) void protractor_free_run(PageRun *run) {
  for (Text *text : {&run->message, &run->json, &run->table, &run->listing, &run->svg})
    std::free(text->data);
  delete run;
}
