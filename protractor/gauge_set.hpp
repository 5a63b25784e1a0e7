// SPDX-License-Identifier: MIT
// Gauge-block sets and the stacks they build.
//
// A set holds each block's size as a whole number of 10^-decimals of its
// unit, exactly as written, and its resolution: the largest step that
// divides every size. A length is rounded to the nearest step, and the
// stack is then searched for in whole steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "stack_search.hpp"
#include "units.hpp"

namespace protractor {

struct GaugeSet {
  Unit unit = Unit::inch;
  int decimals = 0;                // sizes count 10^-decimals of the unit
  std::int64_t resolution = 1;     // the set's step, in the same count
  std::vector<std::int64_t> sizes; // one per block
  std::vector<std::string> texts;  // each block as the set writes it
};

// Digits with at most one point, at most this many after it, and at most
// kMaxWholeDigits before it: 0.1001, 25, 1.0005, .5
constexpr int kMaxDecimals = 6;
constexpr int kMaxWholeDigits = 6;

// "81" (inch), "M87", "M103", "M112" (mm): true and the set for these
// names, false for any other.
bool builtin_gauge_set(std::string_view name, GaugeSet &set);

enum class SetProblem {
  none,
  bad_line,        // a line that is not one block size
  long_line,       // a line longer than kMaxSetLine
  no_blocks,       // nothing but blank lines and comments
  too_many_blocks, // more than StackSearch::kMaxBlocks
  too_large,       // more steps in all than the search takes
};

// The longest line a set file may have, comment included. The file is read
// no further than the first longer line, so that one without line ends (a
// device, a binary) cannot fill the memory.
constexpr std::size_t kMaxSetLine = 1024;

struct SetReading {
  SetProblem problem = SetProblem::none;
  std::size_t line = 0; // of a bad or long line or the block too many, from 1
  std::string text;     // the bad line, without blanks around it or a comment
};

// A set file: one block size per line in the unit, blank lines and '#'
// comments (to the end of the line) allowed; a size listed twice is two
// blocks. A CR before a line's end and a UTF-8 byte-order mark at the
// file's start are skipped. Reading stops at the first problem.
SetReading read_gauge_set(std::istream &in, Unit unit, GaugeSet &set);

// A stack for one length.
struct GaugeStack {
  NoStack missing = NoStack::none;
  std::vector<std::size_t> blocks; // indices into the set, largest first
  double length = 0;               // the length rounded to the set's step (0 below it,
                                   // the length itself far above the set)
};

class GaugeBlocks {
public:
  // set: as builtin_gauge_set or read_gauge_set made it.
  explicit GaugeBlocks(GaugeSet set);

  const GaugeSet &set() const { return set_; }

  // The fewest blocks for the length rounded to the nearest step, with
  // StackSearch's rule among equally short stacks.
  GaugeStack stack_for(double length) const;

  // The decimals that write any multiple of the resolution exactly.
  int step_decimals() const;

  // The blocks' texts joined by separator: "4.000 + 0.130 + 0.1001".
  std::string blocks_text(const std::vector<std::size_t> &blocks, std::string_view separator) const;

private:
  double steps_length(std::int64_t steps) const;

  GaugeSet set_;
  StackSearch search_; // over each block's size in steps
};

} // namespace protractor
