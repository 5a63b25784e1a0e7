// SPDX-License-Identifier: MIT
#include "options.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <getopt.h>

#include <platform/platform.hpp>
#include <valueio/valueio.h>

namespace protractor {
namespace {

// Values of the long options that have no short form.
constexpr int kMillimetres = 256;
constexpr int kCsv = 257;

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
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// The leading ':' makes a missing value return ':' rather than '?'.
constexpr const char *kShortOptions = ":r:d:s:a:p:t:b:hV";

// What getopt_long collected, before any value is read.
struct Collected {
  bool help = false, version = false, csv = false, millimetres = false;
  const char *radius = nullptr, *diameter = nullptr, *closed_separation = nullptr;
  const char *blocks = nullptr;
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

bool read_finite(int id, const char *text, double &value, std::string &message) {
  if (!read_number(text, value)) {
    message = value_error(id, text, "not a number");
    return false;
  }
  if (!std::isfinite(value)) {
    message = value_error(id, text, "not a finite number");
    return false;
  }
  return true;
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

// The pins must fit on the radius closed: D + S0 <= 2R. The radius takes
// the blame when it was given, since it sets the room; then the closed
// separation, unless the pins alone are wider than 2R.
std::string misfit(const Collected &c, const Dimensions &d, Unit unit) {
  if (c.radius != nullptr)
    return beyond_limit('r', c.radius, (d.diameter + d.closed_separation) / 2, Accepted::above,
                        unit, "(D + S0) / 2");
  if (c.closed_separation != nullptr && d.diameter <= 2 * d.radius)
    return beyond_limit('s', c.closed_separation, 2 * d.radius - d.diameter, Accepted::below, unit,
                        "2R - D");
  return beyond_limit('d', c.diameter, 2 * d.radius - d.closed_separation, Accepted::below, unit,
                      "2R - S0");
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

std::string opening_limits(const PinGeometry &g) {
  return "outside the openings " + span_text(opening_span(g)) + " deg";
}

bool read_angle(const PinGeometry &g, const char *text, Question &q, std::string &message) {
  q.kind = Question::separation_for_angle;
  if (!read_finite('a', text, q.value, message))
    return false;
  if (opening_in_span(g, q.value))
    return true;
  message = value_error('a', text, opening_limits(g));
  return false;
}

bool read_separation(const PinGeometry &g, Unit unit, const char *text, Question &q,
                     std::string &message) {
  q.kind = Question::angle_for_separation;
  if (!read_finite('p', text, q.value, message))
    return false;
  if (separation_in_span(g, q.value))
    return true;
  message = value_error('p', text,
                        "outside the separations " + span_text(separation_span(g)) + " " +
                            unit_symbol(unit));
  return false;
}

// One of FROM, TO and STEP.
bool read_table_part(const PinGeometry &g, const char *text, const std::string &part, double &value,
                     bool is_step, std::string &message) {
  if (!read_number(part.c_str(), value) || !std::isfinite(value))
    message = value_error('t', text, printed("'%s' is not a finite number", part.c_str()));
  else if (is_step && !(value > 0))
    message = value_error('t', text, "STEP must be above 0");
  else if (!is_step && !opening_in_span(g, value))
    message = value_error('t', text, printed("%s is %s", part.c_str(), opening_limits(g).c_str()));
  else
    return true;
  return false;
}

bool read_table(const PinGeometry &g, const char *text, Question &q, std::string &message) {
  q.kind = Question::table;
  const char *first = std::strchr(text, ':');
  const char *second = first != nullptr ? std::strchr(first + 1, ':') : nullptr;
  if (second == nullptr || std::strchr(second + 1, ':') != nullptr) {
    message = value_error('t', text, "not FROM:TO:STEP");
    return false;
  }
  TableSteps &t = q.steps;
  if (!read_table_part(g, text, std::string(text, first), t.from, false, message) ||
      !read_table_part(g, text, std::string(first + 1, second), t.to, false, message) ||
      !read_table_part(g, text, std::string(second + 1), t.step, true, message))
    return false;
  if (t.from > t.to)
    message = value_error('t', text, "FROM is above TO");
  else if (table_rows(t) > kMaxTableRows)
    message = value_error('t', text, printed("more than %zu rows", kMaxTableRows));
  else
    return true;
  return false;
}

bool read_questions(const Collected &c, const PinGeometry &g, Unit unit,
                    std::vector<Question> &questions, std::string &message) {
  for (const Collected::Asked &asked : c.asked) {
    Question q{};
    const bool read = asked.id == 'a'   ? read_angle(g, asked.text, q, message)
                      : asked.id == 'p' ? read_separation(g, unit, asked.text, q, message)
                                        : read_table(g, asked.text, q, message);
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

std::string set_file_problem(const char *path, const SetReading &reading) {
  switch (reading.problem) {
  case SetProblem::bad_line:
    return value_error('b', path,
                       printed("line %zu: '%s' is not a block size", reading.line,
                               quoted_line(reading.text).c_str()));
  case SetProblem::long_line:
    return value_error('b', path,
                       printed("line %zu: longer than %zu characters", reading.line, kMaxSetLine));
  case SetProblem::no_blocks: return value_error('b', path, "no block sizes");
  case SetProblem::too_many_blocks:
    return value_error('b', path, printed("more than %zu blocks", StackSearch::kMaxBlocks));
  default: return value_error('b', path, "too fine a step for so long a set, to search");
  }
}

bool read_set_file(const char *path, Unit unit, GaugeSet &set, std::string &message) {
  std::ifstream in(path);
  const SetReading reading = in ? read_gauge_set(in, unit, set) : SetReading{};
  if (!in.is_open() || in.bad()) {
    message = value_error('b', path, printed("cannot read: %s", std::strerror(errno)));
    return false;
  }
  if (reading.problem == SetProblem::none)
    return true;
  message = set_file_problem(path, reading);
  return false;
}

bool load_blocks(const char *name, Unit unit, std::optional<GaugeBlocks> &blocks,
                 std::string &message) {
  GaugeSet set;
  if (!builtin_gauge_set(name, set) && !read_set_file(name, unit, set, message))
    return false;
  if (set.unit != unit) {
    message = value_error('b', name,
                          unit == Unit::inch ? "a millimetre set, for lengths in mm (--mm)"
                                             : "an inch set, for lengths in inches (without --mm)");
    return false;
  }
  blocks.emplace(std::move(set));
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

Answers:
  -a, --angle=DEG              the pin separation for this opening
  -p, --separation=LEN         the opening for this pin separation
  -t, --table=FROM:TO:STEP     the separation for each opening from FROM to
                               TO (at most 100000 rows)
      --csv                    comma-separated values instead of a table
  -b, --blocks=SET             the fewest gauge blocks for each separation:
                               81 (inch), M87, M103, M112 (mm), or a file
                               with one block size per line

  -h, --help                   show this help and exit
  -V, --version                show the version and exit

-a, -p and -t may be given more than once. Numbers may be written as
fractions: 3/16, 1-3/16 or "1 3/16". A separation is rounded to the set's
step (0.0001 in for 81); its stack is the fewest blocks that make it
exactly, and among equally short stacks the one with the largest largest
block, then the largest next block, and so on. The stack angle is the
opening that the stack really sets.

Examples:
  protractor -a 30 -p 1-1/2          the separation for 30 deg, and the
                                     opening for 1 1/2 in
  protractor --csv -t 0:90:0.5       a table for a spreadsheet
  protractor --mm -b M112 -a 30      in millimetres, with the stack of blocks
  protractor -d 3/16 -b 81           the dialogue on 3/16 in pins, with stacks

Exit status: 0 when done, 1 when the output cannot be written, 2 for a
wrong command line.
)";

bool parse(int argc, char **argv, CommandLine &line, std::string &message) {
  Collected c;
  if (!collect(argc, argv, c, message))
    return false;
  if (c.help || c.version) {
    line.action = c.help ? CommandLine::help : CommandLine::version;
    return true;
  }
  line.unit = c.millimetres ? Unit::millimetre : Unit::inch;
  line.dimensions = default_dimensions(line.unit);
  line.format = c.csv ? AnswerFormat::csv : AnswerFormat::table;
  line.action = c.asked.empty() ? CommandLine::dialogue : CommandLine::answers;
  if (!read_dimensions(c, line.dimensions, message) ||
      !check_dimensions(c, line.dimensions, line.unit, message))
    return false;
  if (c.csv && c.asked.empty()) {
    message = "option '--csv' needs an answer: --angle, --separation or --table";
    return false;
  }
  const PinGeometry geometry = make_geometry(line.dimensions);
  if (!read_questions(c, geometry, line.unit, line.questions, message))
    return false;
  return c.blocks == nullptr || load_blocks(c.blocks, line.unit, line.blocks, message);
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
