// SPDX-License-Identifier: MIT
// The command line, GNU style: what the run is to do, with every value
// read and checked before anything is printed.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/answers.hpp"
#include "model/compound_answers.hpp"
#include "model/gauge_set.hpp"
#include "model/tapers.hpp"
#include "model/tool.hpp"
#include "model/units.hpp"
#include "output/answer_output.hpp"

namespace protractor {

// A gauge-block set to list, by the name it was asked for.
struct ListedSet {
  std::string name; // a built-in set's own name, or the file's path
  GaugeSet set;
  std::vector<std::int64_t> angle_blocks; // an angle set's blocks in arcseconds, instead
};

struct CommandLine {
  enum Action {
    dialogue,
    answers,
    help,
    version,
    list_blocks,
    list_tapers,
    rolls
  } action = dialogue;
  AnswerLayout layout; // the unit, the answers' format and the angles' notation
  // The tool, its values given or the unit's defaults: one axis, or two.
  std::unique_ptr<Tool> tool;
  std::unique_ptr<CompoundTool> compound;
  std::vector<Question> questions; // in the order given, in the tool's spans
  std::vector<CompoundQuestion> compound_questions;
  std::optional<GaugeBlocks> blocks;
  std::optional<AngleBlocks> angle_blocks; // layout.angle_blocks points here
  std::vector<ListedSet> listed;           // for list_blocks
  std::string svg;                         // the file for the picture of the one answer, or empty
  std::vector<RollsMeasurement> measured;  // for rolls, in the order given
};

// Reads argv. On a usage error returns false, with message set to its one
// line, without the program's name ("--radius '0': must be above 0").
bool parse_command_line(int argc, char **argv, CommandLine &line, std::string &message);

// The text of --help.
void print_help(std::FILE *out);

// One long option, as shell completion sees it.
struct OptionInfo {
  const char *name; // "radius"
  char short_form;  // 'r', or 0
  enum Argument { none, required, optional } argument;
  std::string words; // its --help words' first line, or empty
  // The values it takes where they are few: the built-in sets for -b, the
  // grades for --grade; and whether a file may stand instead.
  std::vector<std::string> values;
  bool file = false;
};

// Every long option in the order of the option table.
std::vector<OptionInfo> option_list();

// The manual's entries for the tools' options (man(7) source), one after
// another as the descriptions give them.
std::string tool_manual_entries();

} // namespace protractor
