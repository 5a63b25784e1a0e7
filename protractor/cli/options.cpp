// SPDX-License-Identifier: MIT
#include "options.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <getopt.h>
#include <strings.h>

#include <platform/platform.hpp>
#include <valueio/valueio.h>

#include "model/uncertainty.hpp"
#include "text/angle_text.hpp"

namespace protractor {
namespace {

// Values of the long options that have no short form.
constexpr int kMillimetres = 256;
constexpr int kCsv = 257;
constexpr int kSineBar = 258;
constexpr int kSinePlate = 259;
constexpr int kDms = 260;
constexpr int kGrade = 261;
constexpr int kBlockTolerance = 262;
constexpr int kRadiusTolerance = 263;   // the tool's tolerances, in the order of
constexpr int kDiameterTolerance = 264; // kToolTolerances
constexpr int kClosedTolerance = 265;
constexpr int kLengthTolerance = 266;
constexpr int kUncertainty = 267;
constexpr int kBudget = 268;
constexpr int kWear = 269;
constexpr int kListBlocks = 270;

constexpr option kLongOptions[] = {
    {"radius", required_argument, nullptr, 'r'},
    {"diameter", required_argument, nullptr, 'd'},
    {"closed-separation", required_argument, nullptr, 's'},
    {"mm", no_argument, nullptr, kMillimetres},
    {"angle", required_argument, nullptr, 'a'},
    {"separation", required_argument, nullptr, 'p'},
    {"table", required_argument, nullptr, 't'},
    {"csv", no_argument, nullptr, kCsv},
    {"blocks", required_argument, nullptr, 'b'},
    {"sine-bar", required_argument, nullptr, kSineBar},
    {"sine-plate", required_argument, nullptr, kSinePlate},
    {"dms", no_argument, nullptr, kDms},
    {"grade", required_argument, nullptr, kGrade},
    {"block-tolerance", required_argument, nullptr, kBlockTolerance},
    {"radius-tolerance", required_argument, nullptr, kRadiusTolerance},
    {"diameter-tolerance", required_argument, nullptr, kDiameterTolerance},
    {"closed-tolerance", required_argument, nullptr, kClosedTolerance},
    {"length-tolerance", required_argument, nullptr, kLengthTolerance},
    {"uncertainty", no_argument, nullptr, kUncertainty},
    {"budget", no_argument, nullptr, kBudget},
    {"wear", required_argument, nullptr, kWear},
    {"list-blocks", optional_argument, nullptr, kListBlocks},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// The leading ':' makes a missing value return ':' rather than '?'.
constexpr const char *kShortOptions = ":r:d:s:a:p:t:b:hV";

// The options of the tool's tolerances, from kRadiusTolerance on, and the
// parameter each is for.
constexpr const char *kToolTolerances[] = {"R", "D", "S0", "L"};
constexpr std::size_t kToolToleranceCount = std::size(kToolTolerances);

// What getopt_long collected, before any value is read.
struct Collected {
  bool help = false, version = false, csv = false, millimetres = false, dms = false;
  const char *radius = nullptr, *diameter = nullptr, *closed_separation = nullptr;
  const char *blocks = nullptr;
  const char *sine_bar = nullptr; // the roll spacing
  int sine_bar_id = 0;            // kSineBar or kSinePlate, as given last
  bool uncertainty = false, budget = false;
  const char *grade = nullptr, *block_tolerance = nullptr;
  std::array<const char *, kToolToleranceCount> tool_tolerances{}; // as kToolTolerances
  const char *wear = nullptr;                                      // the wear blocks' size
  bool list_blocks = false;
  const char *listed_set = nullptr; // of --list-blocks=NAME
  struct Asked {
    int id; // 'a', 'p' or 't'
    const char *text;
  };
  std::vector<Asked> asked;
};

std::string printed(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  std::string text(static_cast<std::size_t>(std::vsnprintf(nullptr, 0, format, args)), '\0');
  va_end(args);
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

const char *long_name(int id) {
  for (const option &o : kLongOptions)
    if (o.val == id)
      return o.name;
  return "";
}

// "--radius '0': " and the rest: the option and the value it was given.
std::string value_error(int id, const char *text, const std::string &what) {
  return printed("--%s '%s': %s", long_name(id), text, what.c_str());
}

// An unknown long option, or an abbreviation of more than one.
std::string unknown_long_option(const char *argument) {
  const std::string name = std::string(argument + 2).substr(0, std::strcspn(argument + 2, "="));
  std::string matches;
  int count = 0;
  for (const option &o : kLongOptions)
    if (o.name != nullptr && std::strncmp(o.name, name.c_str(), name.size()) == 0) {
      matches += printed(" '--%s'", o.name);
      ++count;
    }
  if (!name.empty() && count > 1)
    return printed("option '--%s' is ambiguous; possibilities:%s", name.c_str(), matches.c_str());
  return printed("unrecognized option '%s'", argument);
}

std::string getopt_error(int result, char **argv) {
  if (result == ':') // the option is the last argument, and its value missing
    return std::strncmp(argv[optind - 1], "--", 2) == 0
               ? printed("option '--%s' requires an argument", long_name(optopt))
               : printed("option requires an argument -- '%c'", optopt);
  if (optopt == 0)
    return unknown_long_option(argv[optind - 1]);
  // A known option can only fail as a long one given a value.
  if (optopt > CHAR_MAX || std::strchr(kShortOptions + 1, optopt) != nullptr)
    return printed("option '--%s' doesn't allow an argument", long_name(optopt));
  return printed("invalid option -- '%c'", optopt);
}

void collect_one(int id, Collected &c) {
  switch (id) {
  case 'r': c.radius = optarg; break;
  case 'd': c.diameter = optarg; break;
  case 's': c.closed_separation = optarg; break;
  case 'b': c.blocks = optarg; break;
  case 'h': c.help = true; break;
  case 'V': c.version = true; break;
  case kMillimetres: c.millimetres = true; break;
  case kCsv: c.csv = true; break;
  case kDms: c.dms = true; break;
  case kUncertainty: c.uncertainty = true; break;
  case kBudget: c.budget = true; break;
  case kGrade: c.grade = optarg; break;
  case kBlockTolerance: c.block_tolerance = optarg; break;
  case kWear: c.wear = optarg; break;
  case kListBlocks:
    c.list_blocks = true;
    c.listed_set = optarg;
    break;
  case kRadiusTolerance:
  case kDiameterTolerance:
  case kClosedTolerance:
  case kLengthTolerance:
    c.tool_tolerances[static_cast<std::size_t>(id - kRadiusTolerance)] = optarg;
    break;
  case kSineBar:
  case kSinePlate:
    c.sine_bar = optarg;
    c.sine_bar_id = id;
    break;
  default: c.asked.push_back({id, optarg}); break;
  }
}

bool collect(int argc, char **argv, Collected &c, std::string &message) {
  optind = 1;
  opterr = 0; // the messages are ours, in one form
  for (int id; (id = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1;) {
    if (id == '?' || id == ':') {
      message = getopt_error(id, argv);
      return false;
    }
    collect_one(id, c);
  }
  if (optind < argc) {
    message = printed("unexpected argument '%s'", argv[optind]);
    return false;
  }
  return true;
}

// The whole text must read as one number: "3/16", "1-3/16", "0.25".
bool read_number(const char *text, double &value) {
  double read = 0;
  const std::size_t taken = valueio_scan_number(text, &read);
  if (taken == 0 || text[taken] != '\0')
    return false;
  value = read;
  return true;
}

// "inf", "-Infinity": words that mean a number, though none the program takes.
bool is_infinity(const char *text) {
  text += std::strspn(text, " \t");
  text += *text == '-' || *text == '+';
  return strcasecmp(text, "inf") == 0 || strcasecmp(text, "infinity") == 0;
}

enum class Reading { finite, not_number, not_finite, not_dms };

const char *reading_text(Reading reading) {
  switch (reading) {
  case Reading::not_number: return "not a number";
  case Reading::not_finite: return "not a finite number";
  default: return "not degrees, minutes and seconds";
  }
}

// How a value reads: a finite number (an angle may also be given in
// degrees, minutes and seconds), or why not.
Reading read_value(const char *text, double &value, bool angle) {
  if (read_number(text, value))
    return std::isfinite(value) ? Reading::finite : Reading::not_finite;
  if (angle && read_dms(text, value))
    return Reading::finite;
  if (is_infinity(text))
    return Reading::not_finite;
  return angle && looks_like_dms(text) ? Reading::not_dms : Reading::not_number;
}

bool read_finite(int id, const char *text, double &value, std::string &message,
                 bool angle = false) {
  const Reading reading = read_value(text, value, angle);
  if (reading != Reading::finite)
    message = value_error(id, text, reading_text(reading));
  return reading == Reading::finite;
}

bool read_dimension(int id, const char *text, double &value, std::string &message) {
  return text == nullptr || read_finite(id, text, value, message);
}

bool read_dimensions(const Collected &c, Dimensions &d, std::string &message) {
  return read_dimension('r', c.radius, d.radius, message) &&
         read_dimension('d', c.diameter, d.diameter, message) &&
         read_dimension('s', c.closed_separation, d.closed_separation, message);
}

// Which side of a limit the accepted values lie on.
enum class Accepted { above, below };

// A limit as a usage error shows it: 4 decimals, rounded toward the values
// accepted, so that the limit as printed is itself accepted (171.01446
// shows as 171.0144, not 171.0145), and never "-0.0000".
std::string limit_text(double limit, Accepted accepted) {
  constexpr int kLimitDecimals = 4;
  constexpr double kLastDigit = 1e-4;
  double shown = limit;
  valueio_scan_number(printed("%.*f", kLimitDecimals, limit).c_str(), &shown);
  if (accepted == Accepted::below && shown > limit)
    shown -= kLastDigit;
  else if (accepted == Accepted::above && shown < limit)
    shown += kLastDigit;
  return printed("%.*f", kLimitDecimals, shown + 0.0); // -0 + 0 is +0
}

// "--radius '0.2': below 0.2350 in, (D + S0) / 2": a value on the wrong
// side of a limit that other values set.
std::string beyond_limit(int id, const char *text, double limit, Accepted accepted, Unit unit,
                         const char *formula) {
  return value_error(id, text,
                     printed("%s %s %s, %s", accepted == Accepted::above ? "below" : "above",
                             limit_text(limit, accepted).c_str(), unit_symbol(unit), formula));
}

// "the pins do not fit: D + S0 = 14 in is more than 2R = 6 in": where no
// value of the option to blame could make them fit, no limit is shown. The
// sum is taken wide so that it cannot overflow.
std::string pins_do_not_fit(const Dimensions &d, Unit unit) {
  const long double pins = static_cast<long double>(d.diameter) + d.closed_separation;
  const long double room = 2.0L * d.radius;
  return printed("the pins do not fit: D + S0 = %.10Lg %s is more than 2R = %.10Lg %s", pins,
                 unit_symbol(unit), room, unit_symbol(unit));
}

// The pins must fit on the radius closed: D + S0 <= 2R. The radius takes
// the blame when it was given, since it sets the room; then the closed
// separation, unless the pins alone are wider than 2R; then the diameter.
// A limit is shown only where it is one the option could take: finite,
// and not below 0 for a length that may not be.
std::string misfit(const Collected &c, const Dimensions &d, Unit unit) {
  if (c.radius != nullptr) {
    const double radius = (d.diameter + d.closed_separation) / 2;
    if (std::isfinite(radius))
      return beyond_limit('r', c.radius, radius, Accepted::above, unit, "(D + S0) / 2");
  } else if (c.closed_separation != nullptr && d.diameter <= 2 * d.radius) {
    return beyond_limit('s', c.closed_separation, 2 * d.radius - d.diameter, Accepted::below, unit,
                        "2R - D");
  } else if (c.diameter != nullptr && d.closed_separation <= 2 * d.radius) {
    return beyond_limit('d', c.diameter, 2 * d.radius - d.closed_separation, Accepted::below, unit,
                        "2R - S0");
  }
  return pins_do_not_fit(d, unit);
}

bool check_dimensions(const Collected &c, const Dimensions &d, Unit unit, std::string &message) {
  if (!(d.radius > 0))
    message = value_error('r', c.radius, "must be above 0");
  else if (d.diameter < 0)
    message = value_error('d', c.diameter, "must not be below 0");
  else if (d.closed_separation < 0)
    message = value_error('s', c.closed_separation, "must not be below 0");
  else if (d.diameter + d.closed_separation > 2 * d.radius)
    message = misfit(c, d, unit);
  else
    return true;
  return false;
}

// "-8.9855 to 171.0144": a span's limits, each rounded into the span.
std::string span_text(const Span &span) {
  return limit_text(span.low, Accepted::above) + " to " + limit_text(span.high, Accepted::below);
}

// "outside the openings -8.9855 to 171.0144 deg"
std::string angle_limits(const Tool &tool) {
  return printed("outside the %s %s deg", tool.words().angles,
                 span_text(tool.angle_span()).c_str());
}

// An angle or length given: within its span, or within half a printed
// digit of it, when it is taken as the span's end.
bool read_in_span(int id, const char *text, const Span &span, double &value, std::string &message,
                  const std::string &limits) {
  if (!read_finite(id, text, value, message, id != 'p'))
    return false;
  if (!span.accepts(value)) {
    message = value_error(id, text, limits);
    return false;
  }
  value = span.clamped(value);
  return true;
}

bool read_angle(const Tool &tool, const char *text, Question &q, std::string &message) {
  q.kind = Question::length_for_angle;
  return read_in_span('a', text, tool.angle_span(), q.value, message, angle_limits(tool));
}

bool read_length(const Tool &tool, Unit unit, const char *text, Question &q, std::string &message) {
  q.kind = Question::angle_for_length;
  const std::string limits = printed("outside the %s %s %s", tool.words().lengths,
                                     span_text(tool.length_span()).c_str(), unit_symbol(unit));
  return read_in_span('p', text, tool.length_span(), q.value, message, limits);
}

// One of FROM, TO and STEP, each an angle; as the table's words say, a
// part that is no number is "not a finite number".
bool read_table_part(const Tool &tool, const char *text, const std::string &part, double &value,
                     bool is_step, std::string &message) {
  Reading reading = read_value(part.c_str(), value, true);
  if (reading == Reading::not_number)
    reading = Reading::not_finite;
  const Span span = tool.angle_span();
  std::string problem;
  if (reading != Reading::finite)
    problem = printed("'%s' is %s", part.c_str(), reading_text(reading));
  else if (is_step && !(value > 0))
    problem = "STEP must be above 0";
  else if (!is_step && !span.accepts(value))
    problem = printed("%s is %s", part.c_str(), angle_limits(tool).c_str());
  if (!problem.empty()) {
    message = value_error('t', text, problem);
    return false;
  }
  if (!is_step)
    value = span.clamped(value);
  return true;
}

bool read_table(const Tool &tool, const char *text, Question &q, std::string &message) {
  q.kind = Question::table;
  const char *first = std::strchr(text, ':');
  const char *second = first != nullptr ? std::strchr(first + 1, ':') : nullptr;
  if (second == nullptr || std::strchr(second + 1, ':') != nullptr) {
    message = value_error('t', text, "not FROM:TO:STEP");
    return false;
  }
  TableSteps &t = q.steps;
  if (!read_table_part(tool, text, std::string(text, first), t.from, false, message) ||
      !read_table_part(tool, text, std::string(first + 1, second), t.to, false, message) ||
      !read_table_part(tool, text, std::string(second + 1), t.step, true, message))
    return false;
  if (t.from > t.to)
    message = value_error('t', text, "FROM is above TO");
  else if (table_rows(t) > kMaxTableRows)
    message = value_error('t', text, printed("more than %zu rows", kMaxTableRows));
  else
    return true;
  return false;
}

bool read_questions(const Collected &c, const Tool &tool, Unit unit,
                    std::vector<Question> &questions, std::string &message) {
  for (const Collected::Asked &asked : c.asked) {
    Question q{};
    const bool read = asked.id == 'a'   ? read_angle(tool, asked.text, q, message)
                      : asked.id == 'p' ? read_length(tool, unit, asked.text, q, message)
                                        : read_table(tool, asked.text, q, message);
    if (!read)
      return false;
    questions.push_back(q);
  }
  return true;
}

// A bad line as a usage error quotes it: short, even from a binary file,
// and with no NUL to end the message early.
std::string quoted_line(const std::string &text) {
  constexpr std::size_t kMaxQuoted = 40;
  std::string quoted = text.substr(0, kMaxQuoted);
  std::replace(quoted.begin(), quoted.end(), '\0', '?');
  return text.size() > kMaxQuoted ? quoted + "..." : quoted;
}

std::string set_file_problem(int id, const char *path, const SetReading &reading) {
  switch (reading.problem) {
  case SetProblem::bad_line:
    return value_error(id, path,
                       printed("line %zu: '%s' is not a block size", reading.line,
                               quoted_line(reading.text).c_str()));
  case SetProblem::long_line:
    return value_error(id, path,
                       printed("line %zu: longer than %zu characters", reading.line, kMaxSetLine));
  case SetProblem::no_blocks: return value_error(id, path, "no block sizes");
  case SetProblem::too_many_blocks:
    return value_error(id, path, printed("more than %zu blocks", StackSearch::kMaxBlocks));
  default: return value_error(id, path, "too fine a step for so long a set, to search");
  }
}

// "81, M87, M103, M112"
std::string builtin_names() {
  std::string names;
  for (const std::string_view name : builtin_gauge_set_names())
    names += (names.empty() ? "" : ", ") + std::string(name);
  return names;
}

// Read through stdio, which every C library has (file streams are not in
// every C++ library, such as WebAssembly's).
bool read_set_file(int id, const char *path, Unit unit, GaugeSet &set, std::string &message) {
  std::FILE *in = std::fopen(path, "r");
  const SetReading reading =
      in != nullptr ? read_gauge_set([&] { return std::getc(in); }, unit, set) : SetReading{};
  const bool failed = in == nullptr || std::ferror(in) != 0;
  const int reason = errno;
  if (in != nullptr)
    std::fclose(in);
  if (failed) {
    message = value_error(id, path,
                          printed("no built-in set (%s) and cannot read: %s",
                                  builtin_names().c_str(), std::strerror(reason)));
    return false;
  }
  if (reading.problem == SetProblem::none)
    return true;
  message = set_file_problem(id, path, reading);
  return false;
}

// A built-in set, by its name in any case, else a set file in the unit.
bool find_set(int id, const char *name, Unit unit, GaugeSet &set, std::string &message) {
  return builtin_gauge_set(name, set) || read_set_file(id, name, unit, set, message);
}

// The wear blocks' size: above 0, and written as a block size.
bool check_wear(const char *text, std::string &message) {
  double value = 0;
  std::int64_t digits = 0;
  int decimals = 0;
  if (read_number(text, value) && !(value > 0))
    message = value_error(kWear, text, "must be above 0");
  else if (!read_block_size(text, digits, decimals))
    message = value_error(
        kWear, text,
        printed("not a block size: digits with at most %d decimals, as 0.050", kMaxDecimals));
  else
    return true;
  return false;
}

bool load_blocks(const Collected &c, Unit unit, std::optional<GaugeBlocks> &blocks,
                 std::string &message) {
  if (c.wear != nullptr && !check_wear(c.wear, message))
    return false;
  if (c.blocks == nullptr) {
    if (c.wear != nullptr)
      message = "option '--wear' needs a set of blocks: --blocks";
    return c.wear == nullptr;
  }
  GaugeSet set;
  if (!find_set('b', c.blocks, unit, set, message))
    return false;
  if (set.unit != unit) {
    message = value_error('b', c.blocks,
                          unit == Unit::inch ? "a millimetre set, for lengths in mm (--mm)"
                                             : "an inch set, for lengths in inches (without --mm)");
    return false;
  }
  blocks.emplace(std::move(set), c.wear != nullptr ? c.wear : "");
  return true;
}

// The sets of --list-blocks: every built-in one, or the one named.
bool list_sets(const Collected &c, std::vector<ListedSet> &listed, std::string &message) {
  const Unit unit = c.millimetres ? Unit::millimetre : Unit::inch;
  std::vector<std::string> names;
  for (const std::string_view name : builtin_gauge_set_names())
    names.emplace_back(name);
  if (c.listed_set != nullptr)
    names = {c.listed_set};
  for (const std::string &name : names) {
    ListedSet one;
    const std::string_view builtin = builtin_gauge_set_name(name);
    one.name = builtin.empty() ? name : std::string(builtin);
    if (!find_set(kListBlocks, name.c_str(), unit, one.set, message))
      return false;
    listed.push_back(std::move(one));
  }
  return true;
}

// "option '--radius' cannot be used with '--sine-bar'"
std::string conflict(int id, int other) {
  return printed("option '--%s' cannot be used with '--%s'", long_name(id), long_name(other));
}

bool any_tolerance(const Collected &c) {
  return c.grade != nullptr || c.block_tolerance != nullptr ||
         std::any_of(c.tool_tolerances.begin(), c.tool_tolerances.end(),
                     [](const char *text) { return text != nullptr; });
}

// A ± half-width: a finite number, 0 or more.
bool read_tolerance(int id, const char *text, double &value, std::string &message) {
  if (!read_finite(id, text, value, message))
    return false;
  if (value < 0) {
    message = value_error(id, text, "must not be below 0");
    return false;
  }
  return true;
}

// Each tolerance of the tool's, for a parameter that the tool has.
bool read_tool_tolerances(const Collected &c, const Tool &tool, Tolerances &t,
                          std::string &message) {
  const ToolParameters parameters = tool.parameters();
  for (std::size_t k = 0; k < kToolToleranceCount; ++k) {
    const char *text = c.tool_tolerances[k];
    if (text == nullptr)
      continue;
    const int id = kRadiusTolerance + static_cast<int>(k);
    const auto list = parameters.list();
    const auto found = std::find_if(list.begin(), list.end(), [&](const ToolParameter &p) {
      return std::strcmp(p.symbol, kToolTolerances[k]) == 0;
    });
    if (found == list.end()) {
      message = c.sine_bar != nullptr
                    ? conflict(id, c.sine_bar_id)
                    : printed("option '--%s' needs '--sine-bar' or '--sine-plate'", long_name(id));
      return false;
    }
    if (!read_tolerance(id, text, t.parameters[static_cast<std::size_t>(found - list.begin())],
                        message))
      return false;
  }
  return true;
}

// --block-tolerance replaces --grade; each needs the blocks, and a grade
// every block of the set within the grade table.
bool read_block_tolerances(const Collected &c, const std::optional<GaugeBlocks> &blocks,
                           Tolerances &t, std::string &message) {
  if (c.grade != nullptr && !read_grade(c.grade, t.grade)) {
    message = value_error(kGrade, c.grade, "not a grade: K, 00, 0, 1 or 2");
    return false;
  }
  if (c.block_tolerance != nullptr &&
      !read_tolerance(kBlockTolerance, c.block_tolerance, t.each, message))
    return false;
  const int id = c.block_tolerance != nullptr ? kBlockTolerance : c.grade != nullptr ? kGrade : 0;
  if (id != 0 && !blocks) {
    message = printed("option '--%s' needs gauge blocks: --blocks", long_name(id));
    return false;
  }
  t.blocks = id == kBlockTolerance ? Tolerances::Blocks::each
             : id == kGrade        ? Tolerances::Blocks::grade
                                   : Tolerances::Blocks::none;
  const std::optional<std::size_t> beyond =
      id == kGrade ? block_beyond_grades(*blocks) : std::nullopt;
  if (beyond)
    message = value_error(kGrade, c.grade,
                          printed("block %s of the set is longer than %.0f mm",
                                  blocks->set().texts[*beyond].c_str(), kLongestGradedBlock));
  else if (id == kGrade && wear_beyond_grades(*blocks))
    message = value_error(kGrade, c.grade,
                          printed("the wear block %s is longer than %.0f mm",
                                  blocks->wear_text().c_str(), kLongestGradedBlock));
  else
    return true;
  return false;
}

bool check_budget(const Collected &c, std::string &message) {
  if (c.budget && c.csv)
    message = conflict(kBudget, kCsv);
  else if (c.budget && (c.asked.size() != 1 || c.asked.front().id == 't'))
    message = "option '--budget' needs exactly one answer: --angle or --separation";
  else
    return true;
  return false;
}

// Sensitivity and uncertainty when asked for, or implied by a tolerance.
bool read_uncertainty(const Collected &c, CommandLine &line, std::string &message) {
  Tolerances t;
  if (!check_budget(c, message) || !read_tool_tolerances(c, *line.tool, t, message) ||
      !read_block_tolerances(c, line.blocks, t, message))
    return false;
  if (c.uncertainty || c.budget || any_tolerance(c))
    line.layout.uncertainty = t;
  line.layout.budget = c.budget;
  return true;
}

constexpr const char *kHelp = R"(Usage: protractor [OPTION]...
Convert between the pin separation and the opening angle of a two-pin
protractor used like a sine bar. With no answer option it asks for the
protractor and runs the menu; with -a, -p or -t it prints the answers in the
order given and exits.

The protractor (in the menu, the defaults shown in brackets):
  -r, --radius=LEN             radius on which the pins are mounted (3 in)
  -d, --diameter=LEN           pin diameter (0.25 in)
  -s, --closed-separation=LEN  pin separation when closed (0.22 in)
      --mm                     lengths in millimetres (76.2, 6.35, 5.588 mm)

A sine bar or sine plate instead (not with -r, -d or -s):
      --sine-bar=LEN           a sine bar whose rolls stand LEN apart; the
                               length across it is the stack height under
                               one roll
      --sine-plate=LEN         the same, for a sine plate

Answers:
  -a, --angle=DEG              the pin separation for this opening
  -p, --separation=LEN         the opening for this pin separation
  -t, --table=FROM:TO:STEP     the separation for each opening from FROM to
                               TO (at most 100000 rows)
      --csv                    comma-separated values instead of a table
      --dms                    angles in degrees, minutes and seconds
  -b, --blocks=SET             the fewest gauge blocks for each separation:
                               81 (inch), M87, M103, M112 (mm), in any
                               case, or a file with one block size per line
      --wear=W                 a wear block of size W at each end of every
                               stack (with -b)
      --list-blocks[=SET]      list the built-in sets, or this set, with
                               every block size, and exit

How good the angle is, after each answer and in the menu:
      --uncertainty            the sensitivity (arcseconds per 0.0001 in, or
                               0.001 mm) and the uncertainty (k=2) with the
                               worst case, from the tolerances below (each a
                               +/- in the run's unit)
      --grade=G                the blocks' grade: K, 00, 0, 1 or 2 (ISO 3650)
      --block-tolerance=LEN    one tolerance for every block instead
      --radius-tolerance=LEN   the protractor's R; also --diameter-tolerance
                               (D) and --closed-tolerance (S0)
      --length-tolerance=LEN   a sine bar's or sine plate's length
      --budget                 the whole budget of the one -a or -p
Any tolerance implies --uncertainty; --grade and --block-tolerance need -b.

  -h, --help                   show this help and exit
  -V, --version                show the version and exit

-a, -p and -t may be given more than once. Numbers may be written as
fractions: 3/16, 1-3/16 or "1 3/16". Angles may be given in degrees,
minutes and seconds: 30d15m20s, 30d15m, or with marks, quoted for the
shell: "30°15'20\"", "-8°59'08\"". A stack aims at the separation as
printed, to 4 decimals: the fewest blocks that make it exactly, and among
equally short stacks the one with the largest largest block, then the
largest next block, and so on. Where no stack makes it, the nearest stack
below and the nearest above are shown, each with how far it is off. The
stack angle is the opening that the stack really sets.

Examples:
  protractor -a 30 -p 1-1/2          the separation for 30 deg, and the
                                     opening for 1 1/2 in
  protractor --csv -t 0:90:0.5       a table for a spreadsheet
  protractor --mm -b M112 -a 30      in millimetres, with the stack of blocks
  protractor -b 81 --wear=0.050 -a 30  the same with two wear blocks
  protractor -d 3/16 -b 81           the dialogue on 3/16 in pins, with stacks
  protractor --sine-bar=5 -a 30      the stack height on a 5 in sine bar
  protractor --dms -p 1              the opening in degrees, minutes, seconds
  protractor --sine-bar=5 -b 81 --grade 0 -a 30
                                     how well grade 0 blocks set 30 deg

Exit status: 0 when done, 1 when the output cannot be written, the input
cannot be read or the memory runs out, 2 for a wrong command line.
)";

// The protractor of -r, -d and -s, which a sine bar does not have.
bool make_protractor_tool(const Collected &c, Unit unit, std::unique_ptr<Tool> &tool,
                          std::string &message) {
  Dimensions d = default_dimensions(unit);
  if (!read_dimensions(c, d, message) || !check_dimensions(c, d, unit, message))
    return false;
  tool = make_protractor(d);
  return true;
}

bool make_sine_bar_tool(const Collected &c, std::unique_ptr<Tool> &tool, std::string &message) {
  const int protractor_option = c.radius != nullptr              ? 'r'
                                : c.diameter != nullptr          ? 'd'
                                : c.closed_separation != nullptr ? 's'
                                                                 : 0;
  if (protractor_option != 0) {
    message = conflict(protractor_option, c.sine_bar_id);
    return false;
  }
  double length = 0;
  if (!read_finite(c.sine_bar_id, c.sine_bar, length, message))
    return false;
  if (!(length > 0)) {
    message = value_error(c.sine_bar_id, c.sine_bar, "must be above 0");
    return false;
  }
  tool = make_sine_bar(length);
  return true;
}

bool parse(int argc, char **argv, CommandLine &line, std::string &message) {
  Collected c;
  if (!collect(argc, argv, c, message))
    return false;
  if (c.help || c.version) {
    line.action = c.help ? CommandLine::help : CommandLine::version;
    return true;
  }
  if (c.list_blocks) {
    line.action = CommandLine::list_blocks;
    return list_sets(c, line.listed, message);
  }
  const Unit unit = c.millimetres ? Unit::millimetre : Unit::inch;
  line.layout.unit = unit;
  line.layout.format = c.csv ? AnswerFormat::csv : AnswerFormat::table;
  line.layout.angles = {c.dms ? AngleNotation::dms : AngleNotation::decimal, locale_is_utf8()};
  line.action = c.asked.empty() ? CommandLine::dialogue : CommandLine::answers;
  if (c.sine_bar != nullptr ? !make_sine_bar_tool(c, line.tool, message)
                            : !make_protractor_tool(c, unit, line.tool, message))
    return false;
  if (c.csv && c.asked.empty()) {
    message = "option '--csv' needs an answer: --angle, --separation or --table";
    return false;
  }
  if (!read_questions(c, *line.tool, unit, line.questions, message))
    return false;
  if (!load_blocks(c, unit, line.blocks, message))
    return false;
  return read_uncertainty(c, line, message);
}

} // namespace

void print_help(std::FILE *out) { std::fputs(kHelp, out); }

bool parse_command_line(int argc, char **argv, CommandLine &line, std::string &message) {
  if (parse(argc, argv, line, message))
    return true;
  // Control characters of a value or a file: the message stays one line of text.
  message.resize(platform::make_printable(message.data(), message.size()));
  return false;
}

} // namespace protractor
