// SPDX-License-Identifier: MIT
// Gauge-block sets and the stacks they build.
//
// A set holds each block's size as a whole number of 10^-decimals of its
// unit, exactly as written, and its resolution: the largest step that
// divides every size. A stack aims at a length as it is printed, to 4
// decimals; where no stack makes that exactly, the nearest stacks below
// and above it stand in. With wear blocks, one of a given size (not the
// set's) is put at each end of every stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "decimals.hpp"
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

// "81" (inch), "M87", "M103", "M112" (mm), in any case ("m112"): true and
// the set for these names, false for any other.
bool builtin_gauge_set(std::string_view name, GaugeSet &set);

// The built-in sets' names as written above, in that order.
std::vector<std::string_view> builtin_gauge_set_names();

// The name of the built-in set that name stands for, in any case: "M112"
// for "m112"; empty for any other name.
std::string_view builtin_gauge_set_name(std::string_view name);

// A value as printf's "%.4f" rounds it (kPrintedDecimals), in units of the
// last printed decimal: to the nearest, an exact tie to the even count.
// False beyond 1e10 in size, where count is that limit with the value's sign.
bool printed_count(double value, std::int64_t &count);

// A block size as a set file writes it (see kMaxDecimals): its digits as one
// whole number and the count of decimals; false for any other text or 0.
bool read_block_size(std::string_view text, std::int64_t &digits, int &decimals);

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
// file's start are skipped. Reading stops at the first problem, and takes
// no character beyond it.
// The file comes one character at a time from next, which gives a byte
// (0 to 255) or -1 at the end: the model reads no stream itself.
using SetCharacters = std::function<int()>;
SetReading read_gauge_set(const SetCharacters &next, Unit unit, GaugeSet &set);

// The same for a set's whole text, as a page pastes it.
SetReading read_gauge_set_text(std::string_view text, Unit unit, GaugeSet &set);

// A stack of blocks. With wear blocks they stand first and last, and the
// set's blocks between them.
struct GaugeStack {
  NoStack missing = NoStack::none; // why there is none: below_smallest, above_set
  std::vector<std::size_t> blocks; // the set's blocks, indices into it, largest first
  bool wear = false;               // a wear block at each end
  double length = 0;               // the whole stack, in the unit
  double deviation = 0;            // length less the length aimed at
  // Every block's nominal length in the unit, in the order printed: the
  // wear blocks first and last.
  std::vector<double> block_lengths;
};

// Two stacks from one set, as stack_pair_for gives them.
struct StackPair {
  GaugeStack first, second;
  bool first_exact = false, second_exact = false;
  bool together = true; // made together; else the second from what the first leaves
  std::size_t blocks() const { return first.blocks.size() + second.blocks.size(); }
};

class GaugeBlocks {
public:
  // set: as builtin_gauge_set or read_gauge_set made it; wear: the wear
  // blocks' size as read_block_size takes it, in the set's unit, or empty
  // for none; max_blocks: the most of the set's blocks in any stack (the
  // wear blocks come on top), or 0 for no cap.
  explicit GaugeBlocks(GaugeSet set, std::string wear = "", std::size_t max_blocks = 0);

  const GaugeSet &set() const { return set_; }
  std::size_t max_blocks() const { return max_blocks_; }
  // The search over the set's blocks in steps, with what it has cost.
  const StackSearch &search() const { return search_; }
  bool has_wear() const { return wear_grid_ > 0; }

  // The length as printed, 4 decimals, is aimed at. Where stacks make it
  // exactly, stack is the one of the fewest blocks, with StackSearch's
  // rule among equally short stacks, and true is returned. Otherwise
  // stack is the nearer of the nearest stack below and the nearest above
  // (the one below when they are equally near) and other the second, or
  // missing where that side has none; each of them is the fewest blocks
  // for its length, by the same rule. The wear blocks, when there are any,
  // are in every stack, and the set's blocks make the rest. With a cap,
  // every stack keeps within it: exact where the fewest stack does, else
  // the nearest that do (below_smallest or above_set then also says that
  // no stack within the cap is on that side).
  // other may be null where only stack is wanted.
  bool stacks_for(double length, GaugeStack &stack, GaugeStack *other) const;

  // The exact stack or the nearer, as stacks_for gives it.
  GaugeStack stack_for(double length) const;

  // Two stacks from the one set at the same time (a compound sine plate's
  // two): each length taken as stacks_for takes it (exact, or the nearer
  // stack), and the two together using each block no more often than
  // the set holds it, with the fewest blocks in all (find_stack_pair's
  // rule). Where the set cannot make both lengths together, the first
  // stays as stacks_for gives it and the second is the exact or nearer
  // stack from the blocks it leaves, and together is false. True where
  // both are exact.
  bool stack_pair_for(double first_length, double second_length, StackPair &pair) const;

  // The decimals that write any stack's length exactly, and at least 4.
  int step_decimals() const;

  // The blocks' texts joined by separator: "4.000 + 0.130 + 0.1001"; wear
  // blocks are marked "0.050w".
  std::string blocks_text(const std::vector<std::size_t> &blocks, std::string_view separator) const;
  std::string blocks_text(const GaugeStack &stack, std::string_view separator) const;
  void append_blocks_text(std::string &text, const GaugeStack &stack,
                          std::string_view separator) const;
  // The text of one wear block: "0.050w".
  const std::string &wear_text() const { return wear_text_; }
  // One wear block's length in the unit, 0 without wear blocks.
  double wear_length() const { return grid_length(wear_grid_); }

private:
  struct Aim;
  // A search over some of the set's blocks: blocks gives the set's index
  // of each of its sizes, or is null where it is the whole set.
  struct Searched {
    const StackSearch &search;
    const std::vector<std::size_t> *blocks;
  };
  bool stacks_in(const Searched &in, double length, GaugeStack &stack, GaugeStack *other) const;
  void nearest(const Searched &in, const Aim &aim, std::int64_t steps, NoStack missing,
               GaugeStack &stack) const;
  void fill_block_lengths(GaugeStack &stack) const;
  std::int64_t stack_steps(const GaugeStack &stack) const;
  double grid_length(std::int64_t count) const;

  GaugeSet set_;
  std::string wear_text_;                // "0.050w", empty without wear blocks
  int grid_decimals_ = kPrintedDecimals; // the lengths below count 10^-grid_decimals_ of the unit
  std::int64_t grid_step_ = 1;           // the set's resolution, in that grid
  std::int64_t wear_grid_ = 0;           // one wear block, in that grid
  std::size_t max_blocks_ = 0;           // 0: no cap
  std::vector<double> lengths_;          // of each block, in the unit
  StackSearch search_;                   // over each block's size in steps
};

} // namespace protractor
