// SPDX-License-Identifier: MIT
// The command line, GNU style: what the run is to do, with every value
// read and checked before anything is printed.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/answer_output.hpp"
#include "model/answers.hpp"
#include "model/gauge_set.hpp"
#include "model/tool.hpp"
#include "model/units.hpp"

namespace protractor {

// A gauge-block set to list, by the name it was asked for.
struct ListedSet {
  std::string name; // a built-in set's own name, or the file's path
  GaugeSet set;
};

struct CommandLine {
  enum Action { dialogue, answers, help, version, list_blocks } action = dialogue;
  AnswerLayout layout;             // the unit, the answers' format and the angles' notation
  std::unique_ptr<Tool> tool;      // its values given, or the unit's defaults
  std::vector<Question> questions; // in the order given, in the tool's spans
  std::optional<GaugeBlocks> blocks;
  std::vector<ListedSet> listed; // for list_blocks
};

// Reads argv. On a usage error returns false, with message set to its one
// line, without the program's name ("--radius '0': must be above 0").
bool parse_command_line(int argc, char **argv, CommandLine &line, std::string &message);

// The text of --help.
void print_help(std::FILE *out);

} // namespace protractor
