// SPDX-License-Identifier: MIT
#include "gauge_set.hpp"

#include "stack_pair.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace protractor {
namespace {

// A run of equally spaced sizes, in ten-thousandths of the unit, written
// with a fixed number of decimals.
struct Series {
  std::int64_t first, last, step;
  int written_decimals;
};

struct BuiltinSet {
  std::string_view name;
  Unit unit;
  std::vector<Series> series;
};

const std::vector<BuiltinSet> &builtin_sets() {
  static const std::vector<BuiltinSet> sets = {
      {"81",
       Unit::inch,
       {{1001, 1009, 1, 4}, {1010, 1490, 10, 3}, {500, 9500, 500, 3}, {10000, 40000, 10000, 3}}},
      {"M87",
       Unit::millimetre,
       {{10010, 10090, 10, 3},
        {10100, 14900, 100, 2},
        {5000, 95000, 5000, 1},
        {100000, 1000000, 100000, 0}}},
      {"M103",
       Unit::millimetre,
       {{10050, 10050, 1, 3},
        {10100, 14900, 100, 2},
        {5000, 245000, 5000, 1},
        {250000, 1000000, 250000, 0}}},
      {"M112",
       Unit::millimetre,
       {{10005, 10005, 1, 4},
        {10010, 10090, 10, 3},
        {10100, 14900, 100, 2},
        {5000, 245000, 5000, 1},
        {250000, 1000000, 250000, 0}}},
  };
  return sets;
}

// Ten-thousandths written with the given decimals: 1001, 4 -> "0.1001".
std::string series_text(std::int64_t ten_thousandths, int written_decimals) {
  std::string text = std::to_string(ten_thousandths / 10000);
  if (written_decimals > 0) {
    const std::string fraction = std::to_string(10000 + ten_thousandths % 10000).substr(1);
    text += '.';
    text += fraction.substr(0, static_cast<std::size_t>(written_decimals));
  }
  return text;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A line's blanks, and the CR of a line end written on Windows.
constexpr std::string_view kLineBlanks = " \t\r";

// What a set file's line says, without blanks around it, a comment, or the
// byte-order mark that some Windows editors put at a UTF-8 file's start.
std::string_view size_on_line(std::string_view line, bool first) {
  if (first && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    line.remove_prefix(kByteOrderMark.size());
  return trim(line.substr(0, line.find('#')), kLineBlanks);
}

} // namespace

bool read_block_size(std::string_view text, std::int64_t &digits, int &decimals) {
  digits = 0;
  decimals = 0;
  int whole_digits = 0;
  bool point = false;
  bool any_digit = false;
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (is_digit(c)) {
      if (point ? ++decimals > kMaxDecimals : ++whole_digits > kMaxWholeDigits)
        return false;
      digits = digits * 10 + (c - '0');
      any_digit = true;
    } else {
      return false;
    }
  }
  return any_digit && digits > 0;
}

namespace {

std::vector<std::int64_t> steps_of(const GaugeSet &set) {
  std::vector<std::int64_t> steps;
  for (const std::int64_t size : set.sizes)
    steps.push_back(size / set.resolution);
  return steps;
}

// Brings every size to the finest count of decimals and finds the step.
SetProblem make_set(std::vector<std::string> texts, Unit unit, GaugeSet &set) {
  std::vector<std::int64_t> digits(texts.size());
  std::vector<int> decimals(texts.size());
  int finest = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    read_block_size(texts[i], digits[i], decimals[i]);
    finest = std::max(finest, decimals[i]);
  }
  GaugeSet made;
  made.unit = unit;
  made.decimals = finest;
  made.resolution = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::int64_t size = digits[i] * power_of_ten(finest - decimals[i]);
    made.sizes.push_back(size);
    made.resolution = std::gcd(made.resolution, size);
  }
  if (made.sizes.empty())
    return SetProblem::no_blocks;
  if (!StackSearch::accepts(steps_of(made)))
    return SetProblem::too_large;
  made.texts = std::move(texts);
  set = std::move(made);
  return SetProblem::none;
}

// One line without its end; false at the end of the file. A line longer
// than kMaxSetLine is cut one character past it, the rest left unread.
bool read_line(const SetCharacters &next, std::string &line) {
  line.clear();
  int c = 0;
  while (line.size() <= kMaxSetLine && (c = next()) >= 0 && c != '\n')
    line += static_cast<char>(c);
  return c >= 0 || !line.empty();
}

bool same_name(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

const BuiltinSet *find_builtin(std::string_view name) {
  for (const BuiltinSet &builtin : builtin_sets())
    if (same_name(builtin.name, name))
      return &builtin;
  return nullptr;
}

} // namespace

bool builtin_gauge_set(std::string_view name, GaugeSet &set) {
  const BuiltinSet *builtin = find_builtin(name);
  if (builtin == nullptr)
    return false;
  std::vector<std::string> texts;
  for (const Series &s : builtin->series)
    for (std::int64_t size = s.first; size <= s.last; size += s.step)
      texts.push_back(series_text(size, s.written_decimals));
  return make_set(std::move(texts), builtin->unit, set) == SetProblem::none;
}

std::vector<std::string_view> builtin_gauge_set_names() {
  std::vector<std::string_view> names;
  for (const BuiltinSet &builtin : builtin_sets())
    names.push_back(builtin.name);
  return names;
}

std::string_view builtin_gauge_set_name(std::string_view name) {
  const BuiltinSet *builtin = find_builtin(name);
  return builtin != nullptr ? builtin->name : std::string_view{};
}

SetReading read_gauge_set(const SetCharacters &next, Unit unit, GaugeSet &set) {
  std::vector<std::string> texts;
  std::string line;
  for (std::size_t number = 1; read_line(next, line); ++number) {
    if (line.size() > kMaxSetLine)
      return {SetProblem::long_line, number, ""};
    const std::string_view size = size_on_line(line, number == 1);
    if (size.empty())
      continue;
    std::int64_t digits = 0;
    int decimals = 0;
    if (!read_block_size(size, digits, decimals))
      return {SetProblem::bad_line, number, std::string(size)};
    // No need to read on: the search would refuse the set.
    if (texts.size() == StackSearch::kMaxBlocks)
      return {SetProblem::too_many_blocks, number, ""};
    texts.emplace_back(size);
  }
  return {make_set(std::move(texts), unit, set), 0, ""};
}

SetReading read_gauge_set_text(std::string_view text, Unit unit, GaugeSet &set) {
  std::size_t at = 0;
  return read_gauge_set(
      [&] { return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1; }, unit, set);
}

namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0); }
std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return a / b + (a % b > 0); }

} // namespace

// A length aimed at, in the grid, and the rest that the set's blocks make.
struct GaugeBlocks::Aim {
  double length;             // as given
  std::int64_t grid;         // as printed, in the grid
  bool within;               // grid is the printed length, not a limit beyond the set
  std::int64_t rest;         // grid less the wear blocks
  std::int64_t fewest_steps; // of the set's blocks: 1, or 0 with wear blocks
};

// The product is exact: 10^4 is 625 times 16, and 53 bits of the value
// times 625 (10 bits) fit the 64 of a long double.
bool printed_count(double value, std::int64_t &count) {
  constexpr long double kMaxCount = 1e14L;
  static_assert(kPrintedDecimals <= 4 && std::numeric_limits<long double>::digits >= 63,
                "the product must be exact");
  const long double scaled =
      static_cast<long double>(value) * static_cast<long double>(power_of_ten(kPrintedDecimals));
  const bool within = std::fabs(scaled) <= kMaxCount;
  count = std::llrint(within ? scaled : std::copysign(kMaxCount, scaled));
  return within;
}

GaugeBlocks::GaugeBlocks(GaugeSet set, std::string wear, std::size_t max_blocks)
    : set_(std::move(set)), max_blocks_(max_blocks), search_(steps_of(set_)) {
  std::int64_t wear_digits = 0;
  int wear_decimals = 0;
  if (!wear.empty() && read_block_size(wear, wear_digits, wear_decimals))
    wear_text_ = wear + "w";
  grid_decimals_ = std::max({kPrintedDecimals, set_.decimals, wear_decimals});
  grid_step_ = set_.resolution * power_of_ten(grid_decimals_ - set_.decimals);
  wear_grid_ = wear_digits * power_of_ten(grid_decimals_ - wear_decimals);
  for (const std::int64_t size : set_.sizes)
    lengths_.push_back(static_cast<double>(size) /
                       static_cast<double>(power_of_ten(set_.decimals)));
}

double GaugeBlocks::grid_length(std::int64_t count) const {
  // The exact count, divided once: correctly rounded.
  return static_cast<double>(count) / static_cast<double>(power_of_ten(grid_decimals_));
}

// The stack of the wear blocks and the set's fewest blocks for steps, or
// none (missing, for this reason) where steps is -1.
void GaugeBlocks::nearest(const Searched &in, const Aim &aim, std::int64_t steps, NoStack missing,
                          GaugeStack &stack) const {
  stack.blocks.clear();
  stack.block_lengths.clear();
  stack.missing = steps < 0 ? missing : NoStack::none;
  if (steps < 0)
    return;
  in.search.find_reachable(steps, stack.blocks);
  if (in.blocks != nullptr)
    for (std::size_t &block : stack.blocks)
      block = (*in.blocks)[block];
  stack.wear = has_wear();
  const std::int64_t grid = steps * grid_step_ + 2 * wear_grid_;
  stack.length = grid_length(grid);
  stack.deviation = aim.within ? grid_length(grid - aim.grid) : stack.length - aim.length;
  fill_block_lengths(stack);
}

void GaugeBlocks::fill_block_lengths(GaugeStack &stack) const {
  stack.block_lengths.clear();
  const double wear_length = grid_length(wear_grid_);
  if (stack.wear)
    stack.block_lengths.push_back(wear_length);
  for (const std::size_t block : stack.blocks)
    stack.block_lengths.push_back(lengths_[block]);
  if (stack.wear)
    stack.block_lengths.push_back(wear_length);
}

bool GaugeBlocks::stacks_for(double length, GaugeStack &stack, GaugeStack *other) const {
  return stacks_in({search_, nullptr}, length, stack, other);
}

bool GaugeBlocks::stacks_in(const Searched &in, double length, GaugeStack &stack,
                            GaugeStack *other) const {
  Aim aim{length, 0, false, 0, has_wear() ? 0 : 1};
  std::int64_t printed = 0;
  aim.within = printed_count(length, printed);
  aim.grid = printed * power_of_ten(grid_decimals_ - kPrintedDecimals);
  aim.rest = aim.grid - 2 * wear_grid_;
  const std::size_t cap = max_blocks_ == 0 ? set_.sizes.size() : max_blocks_;
  const std::int64_t below =
      in.search.reachable_at_most(floor_div(aim.rest, grid_step_), aim.fewest_steps, cap);
  if (aim.within && below >= 0 && below * grid_step_ == aim.rest) {
    nearest(in, aim, below, NoStack::none, stack);
    return true;
  }
  const std::int64_t above =
      in.search.reachable_at_least(std::max(ceil_div(aim.rest, grid_step_), aim.fewest_steps), cap);
  // Equally near: the one below; a side without a stack is never nearer.
  const bool below_nearer =
      below >= 0 && (above < 0 || aim.rest - below * grid_step_ <= above * grid_step_ - aim.rest);
  nearest(in, aim, below_nearer ? below : above,
          below_nearer ? NoStack::below_smallest : NoStack::above_set, stack);
  if (other != nullptr)
    nearest(in, aim, below_nearer ? above : below,
            below_nearer ? NoStack::above_set : NoStack::below_smallest, *other);
  return false;
}

std::int64_t GaugeBlocks::stack_steps(const GaugeStack &stack) const {
  std::int64_t steps = 0;
  for (const std::size_t block : stack.blocks)
    steps += set_.sizes[block] / set_.resolution;
  return steps;
}

bool GaugeBlocks::stack_pair_for(double first_length, double second_length, StackPair &pair) const {
  pair.first_exact = stacks_for(first_length, pair.first, nullptr);
  pair.second_exact = stacks_for(second_length, pair.second, nullptr);
  pair.together = true;
  if (pair.first.missing != NoStack::none || pair.second.missing != NoStack::none)
    return false; // one stack at most: nothing to share
  const std::size_t cap = max_blocks_ == 0 ? set_.sizes.size() : max_blocks_;
  const StackPairResult both =
      find_stack_pair(steps_of(set_), stack_steps(pair.first), stack_steps(pair.second), cap);
  if (both.found) {
    pair.first.blocks = both.first;
    pair.second.blocks = both.second;
    fill_block_lengths(pair.first);
    fill_block_lengths(pair.second);
    return pair.first_exact && pair.second_exact;
  }
  // The set cannot make both: the second from the blocks the first leaves.
  pair.together = false;
  std::vector<bool> taken(set_.sizes.size(), false);
  for (const std::size_t block : pair.first.blocks)
    taken[block] = true;
  std::vector<std::size_t> left;
  std::vector<std::int64_t> steps;
  for (std::size_t block = 0; block < taken.size(); ++block)
    if (!taken[block]) {
      left.push_back(block);
      steps.push_back(set_.sizes[block] / set_.resolution);
    }
  const StackSearch rest(steps); // none left: the wear blocks alone, if any
  pair.second_exact = stacks_in({rest, &left}, second_length, pair.second, nullptr);
  return false;
}

GaugeStack GaugeBlocks::stack_for(double length) const {
  GaugeStack stack;
  stacks_for(length, stack, nullptr);
  return stack;
}

int GaugeBlocks::step_decimals() const {
  int decimals = grid_decimals_;
  for (std::int64_t step = std::gcd(grid_step_, wear_grid_);
       decimals > kPrintedDecimals && step % 10 == 0; step /= 10)
    --decimals;
  return decimals;
}

std::string GaugeBlocks::blocks_text(const std::vector<std::size_t> &blocks,
                                     std::string_view separator) const {
  GaugeStack stack;
  stack.blocks = blocks;
  return blocks_text(stack, separator);
}

std::string GaugeBlocks::blocks_text(const GaugeStack &stack, std::string_view separator) const {
  std::string text;
  append_blocks_text(text, stack, separator);
  return text;
}

void GaugeBlocks::append_blocks_text(std::string &text, const GaugeStack &stack,
                                     std::string_view separator) const {
  if (stack.wear) {
    text += wear_text_;
    text += separator;
  }
  for (const std::size_t block : stack.blocks) {
    text += set_.texts[block];
    text += separator;
  }
  if (stack.wear)
    text += wear_text_;
  else if (!stack.blocks.empty())
    text.resize(text.size() - separator.size());
}

} // namespace protractor
