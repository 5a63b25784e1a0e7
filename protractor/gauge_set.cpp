// SPDX-License-Identifier: MIT
#include "gauge_set.hpp"

#include <cmath>
#include <numeric>
#include <utility>

namespace protractor {
namespace {

// Indexed by a count of decimals or by a finer count less a coarser one, so a count may not exceed
// 6 and a difference may not be negative.
constexpr std::int64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// A run of equally spaced sizes, in ten-thousandths of the unit, written
// with a fixed number of decimals.
struct Series {
  // last is included: 1001 to 1009 by 1 makes nine sizes. step must be above 0 even for a single
  // size, or the loop that lists the sizes would not end.
  std::int64_t first, last, step;
  int written_decimals;
};

struct BuiltinSet {
  std::string_view name;
  Unit unit;
  std::vector<Series> series;
};

// Made on first use and kept until the program ends, so pointers to its entries and views of their
// names stay valid. The order of the series is the order of the blocks' indices in the set made
// from them.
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
    // Adding 10000 keeps the fraction's leading zeros: 10050 leaves 50, which becomes 10050 and
    // then "0050"; with 3 decimals the text is "1.005". Digits past those decimals are cut, not
    // rounded, so a series must name enough decimals for its step.
    const std::string fraction = std::to_string(10000 + ten_thousandths % 10000).substr(1);
    text += '.';
    text += fraction.substr(0, static_cast<std::size_t>(written_decimals));
  }
  return text;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// The carriage return counts as blank because lines are split at the newline alone, which leaves
// it at the end of a Windows line.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// What a set file's line says, without blanks around it, a comment, or the
// byte-order mark that some Windows editors put at a UTF-8 file's start.
std::string_view size_on_line(std::string_view line, bool first) {
  if (first && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    line.remove_prefix(kByteOrderMark.size());
  // The comment goes before the trimming, so that the blanks in front of '#' go too: "0.5  # worn"
  // gives "0.5". Without a '#', find gives npos and substr keeps the whole line.
  return trim(line.substr(0, line.find('#')));
}

// A block size: its digits as one whole number and the count of decimals.
bool read_size(std::string_view text, std::int64_t &digits, int &decimals) {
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

// Each division is exact, since the resolution is the greatest common divisor of the sizes.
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
    read_size(texts[i], digits[i], decimals[i]);
    finest = std::max(finest, decimals[i]);
  }
  GaugeSet made;
  made.unit = unit;
  made.decimals = finest;
  made.resolution = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::int64_t size = digits[i] * kPowersOfTen[finest - decimals[i]];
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
bool read_line(std::istream &in, std::string &line) {
  using Traits = std::istream::traits_type;
  line.clear();
  Traits::int_type c = 0;
  while (line.size() <= kMaxSetLine && !Traits::eq_int_type(c = in.get(), Traits::eof()) &&
         c != '\n')
    line += Traits::to_char_type(c);
  // An empty line ends with '\n' in c and still counts as a line; so does a last line that the
  // file ends without a newline.
  return !Traits::eq_int_type(c, Traits::eof()) || !line.empty();
}

} // namespace

bool builtin_gauge_set(std::string_view name, GaugeSet &set) {
  for (const BuiltinSet &builtin : builtin_sets()) {
    if (builtin.name != name)
      continue;
    std::vector<std::string> texts;
    for (const Series &s : builtin.series)
      for (std::int64_t size = s.first; size <= s.last; size += s.step)
        texts.push_back(series_text(size, s.written_decimals));
    return make_set(std::move(texts), builtin.unit, set) == SetProblem::none;
  }
  return false;
}

SetReading read_gauge_set(std::istream &in, Unit unit, GaugeSet &set) {
  std::vector<std::string> texts;
  std::string line;
  for (std::size_t number = 1; read_line(in, line); ++number) {
    if (line.size() > kMaxSetLine)
      return {SetProblem::long_line, number, ""};
    const std::string_view size = size_on_line(line, number == 1);
    if (size.empty())
      continue;
    std::int64_t digits = 0;
    int decimals = 0;
    if (!read_size(size, digits, decimals))
      return {SetProblem::bad_line, number, std::string(size)};
    // No need to read on: the search would refuse the set.
    if (texts.size() == StackSearch::kMaxBlocks)
      return {SetProblem::too_many_blocks, number, ""};
    texts.emplace_back(size);
  }
  return {make_set(std::move(texts), unit, set), 0, ""};
}

GaugeBlocks::GaugeBlocks(GaugeSet set) : set_(std::move(set)), search_(steps_of(set_)) {}

double GaugeBlocks::steps_length(std::int64_t steps) const {
  // The exact count of 10^-decimals, divided once: correctly rounded.
  return static_cast<double>(steps * set_.resolution) /
         static_cast<double>(kPowersOfTen[set_.decimals]);
}

GaugeStack GaugeBlocks::stack_for(double length) const {
  GaugeStack stack;
  const double steps = length * static_cast<double>(kPowersOfTen[set_.decimals]) /
                       static_cast<double>(set_.resolution);
  std::int64_t target = 0;
  if (steps > static_cast<double>(search_.total()) + 1) {
    target = search_.total() + 1; // beyond the set, however far
    stack.length = length;
  } else if (steps > 0) {
    target = std::llround(steps);
    stack.length = steps_length(target);
  }
  StackResult found = search_.find(target);
  stack.missing = found.missing;
  stack.blocks = std::move(found.blocks);
  return stack;
}

int GaugeBlocks::step_decimals() const {
  int decimals = set_.decimals;
  for (std::int64_t step = set_.resolution; decimals > 0 && step % 10 == 0; step /= 10)
    --decimals;
  return decimals;
}

std::string GaugeBlocks::blocks_text(const std::vector<std::size_t> &blocks,
                                     std::string_view separator) const {
  std::string text;
  for (const std::size_t block : blocks) {
    if (!text.empty())
      text += separator;
    text += set_.texts[block];
  }
  return text;
}

} // namespace protractor
