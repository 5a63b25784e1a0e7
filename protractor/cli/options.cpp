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

#include "model/tool_description.hpp"
#include "model/uncertainty.hpp"
#include "text/angle_text.hpp"
#include "text/number_text.hpp"

namespace protractor {
namespace {

// Values of the long options that have no short form.
constexpr int kMillimetres = 256;
constexpr int kCsv = 257;
constexpr int kDms = 260;
constexpr int kGrade = 261;
constexpr int kBlockTolerance = 262;
constexpr int kUncertainty = 267;
constexpr int kBudget = 268;
constexpr int kWear = 269;
constexpr int kListBlocks = 270;
constexpr int kJson = 271;
constexpr int kSvg = 272;
constexpr int kTaperPerFoot = 320;
constexpr int kTaperPerInch = 321;
constexpr int kTaper = 322;
constexpr int kListTapers = 323;
constexpr int kRolls = 324;
constexpr int kIndicator = 280;
constexpr int kAngleBlocks = 281;
constexpr int kAngleGrade = 282;
constexpr int kAngleBlockTolerance = 283;
constexpr int kMaxBlocks = 284;
constexpr int kAsmeGrade = 290;
constexpr int kCertificate = 291;
constexpr int kCorrelation = 292;
constexpr int kBlockTemperature = 293;
constexpr int kToolTemperature = 294;
constexpr int kTemperatureTolerance = 295;
constexpr int kBlockMaterial = 296;
constexpr int kBlockExpansion = 297;
constexpr int kToolExpansion = 298;
constexpr int kExpansionTolerance = 299;
constexpr int kMonteCarlo = 300;
// The long options that the tools' descriptions bring are numbered from
// here, unless they have a short form.
constexpr int kDescribedOptions = 1024;

// What an option that a tool's description brings stands for.
struct Role {
  enum Kind { picks_tool, sets_parameter, sets_tolerance, sets_form_error, asks } kind;
  const ToolDescription *tool; // the tool; for a tolerance or an own error, the first that has it
  std::size_t parameter;       // for a parameter or a tolerance, in the tool's order; for an own
                               // error, in the tool's form_errors; for a question, its pair of
                               // the tool's
  bool second = false;         // a question's: the second of its pair

  // The option of a two-axis tool's question, as its description has it.
  const PairedOption &paired() const {
    const AskedPair &pair = tool->axes->pairs[parameter];
    return second ? pair.second : pair.first;
  }
};

// The most trials a Monte Carlo evaluation takes: a double each.
constexpr std::size_t kMaxTrials = 100000000;

// The long options: the general ones and those the tools' descriptions
// bring, in the order that --help lists them, which is also the order of
// the possibilities of an ambiguous abbreviation; and the short options.
class OptionTable {
public:
  OptionTable() {
    for (const ToolDescription *tool : tool_descriptions())
      for (std::size_t k = 0; k < tool->parameter_count; ++k)
        if (const ParameterDescription &p = tool->parameter_items[k]; p.option != nullptr)
          add_described(p.option, p.short_option, {Role::sets_parameter, tool, k});
    add(kMillimetres, "mm", no_argument);
    add('a', "angle", required_argument);
    add('p', "separation", required_argument);
    add('t', "table", required_argument);
    add(kTaperPerFoot, "taper-per-foot", required_argument);
    add(kTaperPerInch, "taper-per-inch", required_argument);
    add(kCsv, "csv", no_argument);
    add(kJson, "json", no_argument);
    add('b', "blocks", required_argument);
    for (const ToolDescription *tool : tool_descriptions()) {
      if (tool->option != nullptr)
        add_described(tool->option, 0, {Role::picks_tool, tool, 0});
      for (std::size_t k = 0; tool->axes != nullptr && k < tool->axes->pairs.size(); ++k) {
        add_described(tool->axes->pairs[k].first.name, 0, {Role::asks, tool, k, false});
        add_described(tool->axes->pairs[k].second.name, 0, {Role::asks, tool, k, true});
      }
    }
    add(kDms, "dms", no_argument);
    add(kTaper, "taper", no_argument);
    add(kGrade, "grade", required_argument);
    add(kBlockTolerance, "block-tolerance", required_argument);
    for (const ToolDescription *tool : tool_descriptions())
      for (std::size_t k = 0; k < tool->parameter_count; ++k)
        if (const char *name = tool->parameter_items[k].tolerance_option; id_of(name) == 0)
          add_described(name, 0, {Role::sets_tolerance, tool, k});
    add(kUncertainty, "uncertainty", no_argument);
    add(kBudget, "budget", no_argument);
    add(kAsmeGrade, "asme-grade", required_argument);
    add(kCertificate, "certificate", required_argument);
    add(kCorrelation, "correlation", required_argument);
    for (const ToolDescription *tool : tool_descriptions())
      for (std::size_t k = 0; k < tool->form_errors.size(); ++k)
        if (const char *name = tool->form_errors[k].option; id_of(name) == 0)
          add_described(name, 0, {Role::sets_form_error, tool, k});
    add(kBlockTemperature, "block-temperature", required_argument);
    add(kToolTemperature, "tool-temperature", required_argument);
    add(kTemperatureTolerance, "temperature-tolerance", required_argument);
    add(kBlockMaterial, "block-material", required_argument);
    add(kBlockExpansion, "block-expansion", required_argument);
    add(kToolExpansion, "tool-expansion", required_argument);
    add(kExpansionTolerance, "expansion-tolerance", required_argument);
    add(kMonteCarlo, "monte-carlo", optional_argument);
    add(kWear, "wear", required_argument);
    add(kMaxBlocks, "max-blocks", required_argument);
    add(kListBlocks, "list-blocks", optional_argument);
    add(kListTapers, "list-tapers", no_argument);
    add(kRolls, "rolls", required_argument);
    add(kSvg, "svg", required_argument);
    add(kIndicator, "indicator", required_argument);
    add(kAngleBlocks, "angle-blocks", optional_argument);
    add(kAngleGrade, "angle-grade", required_argument);
    add(kAngleBlockTolerance, "angle-block-tolerance", required_argument);
    add('h', "help", no_argument);
    add('V', "version", no_argument);
    options_.push_back({nullptr, 0, nullptr, 0});
    // The leading ':' makes a missing value return ':' rather than '?'.
    shorts_.insert(0, ":");
  }

  const option *long_options() const { return options_.data(); }
  std::span<const option> named() const { return {options_.data(), options_.size() - 1}; }
  const char *short_options() const { return shorts_.c_str(); }

  const char *long_name(int id) const {
    for (const option &o : named())
      if (o.val == id)
        return o.name;
    return "";
  }
  int id_of(const char *name) const {
    for (const option &o : options_)
      if (o.name != nullptr && std::strcmp(o.name, name) == 0)
        return o.val;
    return 0;
  }
  // The role of a described option, or null for a general one.
  const Role *role(int id) const {
    for (const auto &[role_id, role] : roles_)
      if (role_id == id)
        return &role;
    return nullptr;
  }
  std::span<const std::pair<int, Role>> roles() const { return roles_; }

private:
  void add(int id, const char *name, int argument) {
    options_.push_back({name, argument, nullptr, id});
    if (id <= CHAR_MAX) {
      shorts_ += static_cast<char>(id);
      if (argument == required_argument)
        shorts_ += ':';
    }
  }
  void add_described(const char *name, char short_form, Role role) {
    const int id =
        short_form != 0 ? short_form : kDescribedOptions + static_cast<int>(roles_.size());
    add(id, name, required_argument);
    roles_.emplace_back(id, role);
  }

  std::vector<option> options_;
  std::vector<std::pair<int, Role>> roles_;
  std::string shorts_;
};

// The table is made once from the descriptions, which are constant.
const OptionTable &options() {
  static const OptionTable table;
  return table;
}

// What getopt_long collected, before any value is read.
struct Collected {
  bool help = false, version = false, csv = false, json = false, millimetres = false, dms = false;
  bool taper = false, list_tapers = false;
  std::vector<const char *> rolls; // each --rolls's value, in order
  const char *blocks = nullptr;
  // The tool of the last tool option given, its value and the option; or
  // none, for the default tool.
  const ToolDescription *tool = nullptr;
  const char *tool_value = nullptr;
  int tool_id = 0;
  // The last value given to each described parameter or tolerance option.
  struct Given {
    int id;
    const char *text;
  };
  std::vector<Given> described;
  bool uncertainty = false, budget = false;
  const char *grade = nullptr, *block_tolerance = nullptr;
  const char *asme_grade = nullptr, *certificate = nullptr, *correlation = nullptr;
  // The temperature options' values, by their ids from kBlockTemperature.
  std::array<const char *, kExpansionTolerance - kBlockTemperature + 1> thermal{};
  bool monte_carlo = false;
  const char *trials = nullptr;    // of --monte-carlo=N
  const char *wear = nullptr;      // the wear blocks' size
  const char *indicator = nullptr; // DS/LEN
  const char *max_blocks = nullptr;
  bool angle_blocks = false;
  const char *angle_set = nullptr; // of --angle-blocks=SET
  const char *angle_grade = nullptr, *angle_block_tolerance = nullptr;
  bool list_blocks = false;
  const char *listed_set = nullptr; // of --list-blocks=NAME
  const char *svg = nullptr;        // the picture's file
  struct Asked {
    int id; // 'a', 'p', 't', a taper's, or a two-axis tool's question's
    const char *text;
  };
  std::vector<Asked> asked;

  // The value given to a described option, or null.
  const char *text_of(int id) const {
    for (auto g = described.rbegin(); g != described.rend(); ++g)
      if (g->id == id)
        return g->text;
    return nullptr;
  }
};

// The option that sets parameter k of the tool, or 0 where none does.
int parameter_option(const ToolDescription &tool, std::size_t k) {
  const char *name = tool.parameter_items[k].option;
  return name != nullptr ? options().id_of(name) : 0;
}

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

// "a, b or c"
std::string alternatives(const std::vector<std::string> &names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}

const char *long_name(int id) { return options().long_name(id); }

// "--radius '0': " and the rest: the option and the value it was given.
std::string value_error(int id, const char *text, const std::string &what) {
  return printed("--%s '%s': %s", long_name(id), text, what.c_str());
}

// An unknown long option, or an abbreviation of more than one.
std::string unknown_long_option(const char *argument) {
  const std::string name = std::string(argument + 2).substr(0, std::strcspn(argument + 2, "="));
  std::string matches;
  int count = 0;
  for (const option &o : options().named())
    if (std::strncmp(o.name, name.c_str(), name.size()) == 0) {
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
  if (optopt > CHAR_MAX || std::strchr(options().short_options() + 1, optopt) != nullptr)
    return printed("option '--%s' doesn't allow an argument", long_name(optopt));
  return printed("invalid option -- '%c'", optopt);
}

void collect_one(int id, Collected &c) {
  if (const Role *role = options().role(id)) {
    if (role->kind == Role::picks_tool) {
      c.tool = role->tool;
      c.tool_value = optarg;
      c.tool_id = id;
    } else if (role->kind == Role::asks) {
      c.asked.push_back({id, optarg});
    } else {
      c.described.push_back({id, optarg});
    }
    return;
  }
  switch (id) {
  case 'b': c.blocks = optarg; break;
  case 'h': c.help = true; break;
  case 'V': c.version = true; break;
  case kMillimetres: c.millimetres = true; break;
  case kCsv: c.csv = true; break;
  case kJson: c.json = true; break;
  case kDms: c.dms = true; break;
  case kTaper: c.taper = true; break;
  case kListTapers: c.list_tapers = true; break;
  case kRolls: c.rolls.push_back(optarg); break;
  case kUncertainty: c.uncertainty = true; break;
  case kBudget: c.budget = true; break;
  case kGrade: c.grade = optarg; break;
  case kBlockTolerance: c.block_tolerance = optarg; break;
  case kAsmeGrade: c.asme_grade = optarg; break;
  case kCertificate: c.certificate = optarg; break;
  case kCorrelation: c.correlation = optarg; break;
  case kBlockTemperature:
  case kToolTemperature:
  case kTemperatureTolerance:
  case kBlockMaterial:
  case kBlockExpansion:
  case kToolExpansion:
  case kExpansionTolerance:
    c.thermal[static_cast<std::size_t>(id - kBlockTemperature)] = optarg;
    break;
  case kMonteCarlo:
    c.monte_carlo = true;
    c.trials = optarg;
    break;
  case kWear: c.wear = optarg; break;
  case kSvg: c.svg = optarg; break;
  case kIndicator: c.indicator = optarg; break;
  case kMaxBlocks: c.max_blocks = optarg; break;
  case kAngleBlocks:
    c.angle_blocks = true;
    c.angle_set = optarg;
    break;
  case kAngleGrade: c.angle_grade = optarg; break;
  case kAngleBlockTolerance: c.angle_block_tolerance = optarg; break;
  case kListBlocks:
    c.list_blocks = true;
    c.listed_set = optarg;
    break;
  default: c.asked.push_back({id, optarg}); break;
  }
}

bool collect(int argc, char **argv, Collected &c, std::string &message) {
  optind = 1;
  opterr = 0; // the messages are ours, in one form
  const OptionTable &table = options();
  for (int id; (id = getopt_long(argc, argv, table.short_options(), table.long_options(),
                                 nullptr)) != -1;) {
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

enum class Reading { finite, not_number, not_finite, not_dms, not_taper, not_ratio };

const char *reading_text(Reading reading) {
  switch (reading) {
  case Reading::not_number: return "not a number";
  case Reading::not_finite: return "not a finite number";
  case Reading::not_taper: return "not a named taper (--list-tapers lists them)";
  case Reading::not_ratio: return "not a taper a:b, with a not below 0 and b above 0";
  default: return "not degrees, minutes and seconds";
  }
}

// "a:b" with something on both sides: meant as a taper's ratio, well formed
// or not.
bool looks_like_ratio(const char *text) {
  const char *colon = std::strchr(text, ':');
  return colon != nullptr && colon != text && colon[1] != '\0';
}

// How a value reads: a finite number (an angle may also be given in
// degrees, minutes and seconds, or as a taper, for its included angle),
// or why not.
Reading read_value(const char *text, double &value, bool angle) {
  if (read_number(text, value))
    return std::isfinite(value) ? Reading::finite : Reading::not_finite;
  if (angle && (read_dms(text, value) || read_taper(text, value)))
    return Reading::finite;
  if (is_infinity(text))
    return Reading::not_finite;
  if (angle && looks_like_dms(text))
    return Reading::not_dms;
  if (angle && looks_like_taper(text))
    return Reading::not_taper;
  return angle && looks_like_ratio(text) ? Reading::not_ratio : Reading::not_number;
}

bool read_finite(int id, const char *text, double &value, std::string &message,
                 bool angle = false) {
  const Reading reading = read_value(text, value, angle);
  if (reading != Reading::finite)
    message = value_error(id, text, reading_text(reading));
  return reading == Reading::finite;
}

// Which side of a limit the accepted values lie on.
enum class Accepted { above, below };

// A limit as a usage error shows it: 4 decimals, rounded toward the values
// accepted, so that the limit as printed is itself accepted (171.01446
// shows as 171.0144, not 171.0145), and never "-0.0000".
std::string limit_text(double limit, Accepted accepted) {
  double shown = limit;
  valueio_scan_number(printed("%.*f", kPrintedDecimals, limit).c_str(), &shown);
  if (accepted == Accepted::below && shown > limit)
    shown -= kPrintedDigit;
  else if (accepted == Accepted::above && shown < limit)
    shown += kPrintedDigit;
  return fixed_text(shown).c_str();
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
// value of the option to blame could make the tool, no limit is shown.
std::string sums_misfit(const Misfit &m, Unit unit) {
  return printed("%s: %s = %.10Lg %s is more than %s = %.10Lg %s", m.formula, m.left, m.left_value,
                 unit_symbol(unit), m.right, m.right_value, unit_symbol(unit));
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
// part that is no number is "not a finite number". The rows are counted
// from its exact value as written; the double makes them.
bool read_table_part(const Tool &tool, const char *text, const std::string &part, double &value,
                     ExactNumber &exact, bool is_step, std::string &message) {
  Reading reading = read_value(part.c_str(), value, true);
  if (reading == Reading::finite && !read_exact_angle(part, exact))
    exact = ExactNumber::of(value); // too long a text to hold: its double stands for it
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
  ExactNumber from, to, step;
  if (!read_table_part(tool, text, std::string(text, first), t.from, from, false, message) ||
      !read_table_part(tool, text, std::string(first + 1, second), t.to, to, false, message) ||
      !read_table_part(tool, text, std::string(second + 1), t.step, step, true, message))
    return false;
  if (from > to) {
    message = value_error('t', text, "FROM is above TO");
    return false;
  }
  const TableCount count = table_count(from, to, step);
  t.rows = count.rows;
  t.ends_at_to = count.ends_at_to;
  if (t.rows <= kMaxTableRows)
    return true;
  message = value_error('t', text, printed("more than %zu rows", kMaxTableRows));
  return false;
}

// A taper per foot or per inch (T, not below 0): the length for its
// included angle, which the tool's angles must take.
bool read_taper_question(const Tool &tool, int id, const char *text, Question &q,
                         std::string &message) {
  q.kind = Question::length_for_angle;
  double taper = 0;
  if (!read_finite(id, text, taper, message))
    return false;
  if (taper < 0) {
    message = value_error(id, text, "must not be below 0");
    return false;
  }
  const double angle =
      id == kTaperPerFoot ? taper_per_foot_angle(taper) : taper_per_inch_angle(taper);
  const Span span = tool.angle_span();
  if (!span.accepts(angle)) {
    message = value_error(id, text,
                          printed("an included angle of %.*f deg, %s", kPrintedDecimals, angle,
                                  angle_limits(tool).c_str()));
    return false;
  }
  q.value = span.clamped(angle);
  return true;
}

bool read_questions(const Collected &c, const Tool &tool, Unit unit,
                    std::vector<Question> &questions, std::string &message) {
  for (const Collected::Asked &asked : c.asked) {
    Question q{};
    const bool read = asked.id == 'a'   ? read_angle(tool, asked.text, q, message)
                      : asked.id == 'p' ? read_length(tool, unit, asked.text, q, message)
                      : asked.id == 't'
                          ? read_table(tool, asked.text, q, message)
                          : read_taper_question(tool, asked.id, asked.text, q, message);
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

// --max-blocks=N: a whole number above 0.
bool read_max_blocks(const char *text, std::size_t &most, std::string &message) {
  double value = 0;
  if (!read_number(text, value) || !(value >= 1) || value != std::floor(value) ||
      value > static_cast<double>(StackSearch::kMaxBlocks)) {
    message =
        value_error(kMaxBlocks, text,
                    read_number(text, value) && value < 1
                        ? std::string("must be above 0")
                        : printed("not a whole number from 1 to %zu", StackSearch::kMaxBlocks));
    return false;
  }
  most = static_cast<std::size_t>(value);
  return true;
}

bool load_blocks(const Collected &c, Unit unit, std::optional<GaugeBlocks> &blocks,
                 std::string &message) {
  if (c.wear != nullptr && !check_wear(c.wear, message))
    return false;
  if (c.blocks == nullptr) {
    if (c.wear != nullptr || c.max_blocks != nullptr)
      message = printed("option '--%s' needs a set of blocks: --blocks",
                        c.wear != nullptr ? "wear" : "max-blocks");
    return c.wear == nullptr && c.max_blocks == nullptr;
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
  std::size_t most = 0;
  if (c.max_blocks != nullptr && !read_max_blocks(c.max_blocks, most, message))
    return false;
  blocks.emplace(std::move(set), c.wear != nullptr ? c.wear : "", most);
  return true;
}

// The sets of --list-blocks: every built-in one, or the one named.
bool list_sets(const Collected &c, std::vector<ListedSet> &listed, std::string &message) {
  const Unit unit = c.millimetres ? Unit::millimetre : Unit::inch;
  std::vector<std::string> names;
  for (const std::string_view name : builtin_gauge_set_names())
    names.emplace_back(name);
  for (const std::string_view name : builtin_angle_block_set_names())
    names.emplace_back(name);
  if (c.listed_set != nullptr)
    names = {c.listed_set};
  for (const std::string &name : names) {
    ListedSet one;
    if (builtin_angle_block_set(name, one.angle_blocks)) {
      one.name = name;
      listed.push_back(std::move(one));
      continue;
    }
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

// The questions of a tool of one axis: -a, -p, -t and the tapers.
bool asks_one_axis(int id) {
  return id == 'a' || id == 'p' || id == 't' || id == kTaperPerFoot || id == kTaperPerInch;
}

// A two-axis tool's questions: "--front and --side, or --tilt and --rotation".
std::string paired_questions(const ToolDescription &tool) {
  std::string text;
  for (const AskedPair &pair : tool.axes->pairs)
    text +=
        printed("%s--%s and --%s", text.empty() ? "" : ", or ", pair.first.name, pair.second.name);
  return text;
}

// Each question asked of the tool that the run has: a two-axis tool's
// options with it alone, and its tool takes neither -a, -p, -t, the
// tapers nor --taper.
bool check_questions_fit(const Collected &c, const ToolDescription &chosen, std::string &message) {
  for (const Collected::Asked &asked : c.asked) {
    const Role *role = options().role(asked.id);
    const bool theirs = role != nullptr && role->tool != &chosen;
    if (theirs && c.tool != nullptr)
      message = conflict(asked.id, c.tool_id);
    else if (theirs)
      message = printed("option '--%s' needs '--%s'", long_name(asked.id), role->tool->option);
    else if (chosen.axes != nullptr && asks_one_axis(asked.id))
      message = conflict(asked.id, c.tool_id);
    else
      continue;
    return false;
  }
  if (chosen.axes != nullptr && c.taper) {
    message = conflict(kTaper, c.tool_id);
    return false;
  }
  return true;
}

// A two-axis tool's questions: each value read as an angle and checked,
// then the k-th of each pair's first option joined to the k-th of its
// second, the question standing where the first of the two was given.
bool read_compound_questions(const Collected &c, const ToolDescription &tool,
                             std::vector<CompoundQuestion> &questions, std::string &message) {
  struct Value {
    std::size_t place;
    double value;
  };
  const std::size_t pairs = tool.axes->pairs.size();
  std::vector<std::vector<Value>> given(2 * pairs);
  for (std::size_t place = 0; place < c.asked.size(); ++place) {
    const Collected::Asked &asked = c.asked[place];
    const Role &role = *options().role(asked.id);
    double value = 0;
    if (!read_finite(asked.id, asked.text, value, message, true))
      return false;
    if (!role.paired().accepts(value)) {
      message = value_error(asked.id, asked.text, role.paired().limits);
      return false;
    }
    given[2 * role.parameter + role.second].push_back({place, value});
  }
  std::vector<std::pair<std::size_t, CompoundQuestion>> placed;
  for (std::size_t k = 0; k < pairs; ++k) {
    const AskedPair &pair = tool.axes->pairs[k];
    const std::vector<Value> &first = given[2 * k], &second = given[2 * k + 1];
    if (first.size() != second.size()) {
      const bool more_first = first.size() > second.size();
      message =
          printed("option '--%s' needs '--%s'", more_first ? pair.first.name : pair.second.name,
                  more_first ? pair.second.name : pair.first.name);
      return false;
    }
    for (std::size_t i = 0; i < first.size(); ++i)
      placed.push_back({std::min(first[i].place, second[i].place),
                        {pair.given, first[i].value, second[i].value}});
  }
  std::sort(placed.begin(), placed.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });
  for (const auto &[place, question] : placed)
    questions.push_back(question);
  return true;
}

// --rolls=M1,M2,DH: three numbers, the diameters above 0 and DH above 0.
bool read_rolls(const char *text, RollsMeasurement &rolls, std::string &message) {
  const std::string whole = text;
  const std::size_t first = whole.find(','), second = whole.find(',', first + 1);
  if (first == std::string::npos || second == std::string::npos ||
      whole.find(',', second + 1) != std::string::npos) {
    message = value_error(kRolls, text, "not M1,M2,DH");
    return false;
  }
  const std::string parts[] = {whole.substr(0, first), whole.substr(first + 1, second - first - 1),
                               whole.substr(second + 1)};
  const char *names[] = {"M1", "M2", "DH"};
  double values[3] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    const Reading reading = read_value(parts[i].c_str(), values[i], false);
    if (reading != Reading::finite)
      message =
          value_error(kRolls, text, printed("'%s' is %s", parts[i].c_str(), reading_text(reading)));
    else if (!(values[i] > 0))
      message = value_error(kRolls, text, printed("%s must be above 0", names[i]));
    else
      continue;
    return false;
  }
  rolls = {values[0], values[1], values[2]};
  return true;
}

bool any_tolerance(const Collected &c) {
  return c.grade != nullptr || c.block_tolerance != nullptr || c.asme_grade != nullptr ||
         c.certificate != nullptr || c.correlation != nullptr || c.monte_carlo ||
         std::any_of(c.thermal.begin(), c.thermal.end(), [](const char *t) { return t; }) ||
         std::any_of(c.described.begin(), c.described.end(), [](const Collected::Given &g) {
           const Role::Kind kind = options().role(g.id)->kind;
           return kind == Role::sets_tolerance || kind == Role::sets_form_error;
         });
}

// "'--sine-bar' or '--sine-plate'": the options of the tools that have a
// tolerance or own error option of this name; the tool without an option
// of its own counts as none.
std::string tools_with_option(const char *name) {
  std::vector<std::string> names;
  for (const ToolDescription *tool : tool_descriptions()) {
    bool has = false;
    for (const ParameterDescription &p : tool->parameters())
      has = has || std::strcmp(p.tolerance_option, name) == 0;
    for (const FormErrorDescription &e : tool->form_errors)
      has = has || std::strcmp(e.option, name) == 0;
    if (has && tool->option != nullptr)
      names.push_back(printed("'--%s'", tool->option));
  }
  return alternatives(names);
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

// An option of a tolerance or an own error that the run's tool has not:
// another tool's option, or one that needs a tool.
std::string not_the_tools(const Collected &c, int id) {
  return c.tool != nullptr ? conflict(id, c.tool_id)
                           : printed("option '--%s' needs %s", long_name(id),
                                     tools_with_option(long_name(id)).c_str());
}

// Each tolerance of the tool's, for a parameter that the tool has, and
// each ± of its own errors. The one option is the ± of every parameter
// whose option it is (both plates' lengths of a compound plate).
bool read_tool_tolerances(const Collected &c, const ToolDescription &chosen, Tolerances &t,
                          std::string &message) {
  for (const auto &[id, role] : options().roles()) {
    const bool tolerance = role.kind == Role::sets_tolerance;
    const char *text = tolerance || role.kind == Role::sets_form_error ? c.text_of(id) : nullptr;
    if (text == nullptr)
      continue;
    const char *name = long_name(id);
    bool found = false;
    if (tolerance) {
      for (std::size_t k = 0; k < chosen.parameter_count; ++k) {
        if (std::strcmp(chosen.parameter_items[k].tolerance_option, name) != 0)
          continue;
        if (!read_tolerance(id, text, t.parameters[k], message))
          return false;
        found = true;
      }
    } else {
      for (const FormErrorDescription &e : chosen.form_errors)
        if (std::strcmp(e.option, name) == 0) {
          if (!read_tolerance(id, text, t.form[static_cast<std::size_t>(e.error)].emplace(),
                              message))
            return false;
          found = true;
        }
    }
    if (!found) {
      message = not_the_tools(c, id);
      return false;
    }
  }
  return true;
}

// "the wear block 600w is longer than 1000 mm", "block 0.010 of the set
// is shorter than 0.010 in": a block that the grade's table does not take.
std::string outside_grade(const GaugeBlocks &blocks, const OutsideGrade &o, bool iso) {
  const std::string block = o.wear ? "the wear block " + blocks.wear_text()
                                   : "block " + blocks.set().texts[o.block] + " of the set";
  return printed("%s is %s than %g %s", block.c_str(),
                 o.reach == GradeReach::below_shortest ? "shorter" : "longer", o.limit,
                 iso ? "mm" : "in");
}

// A certificate's problem as a usage error.
std::string certificate_problem(const char *path, const CertificateReading &r) {
  switch (r.problem) {
  case CertificateProblem::bad_line:
    return value_error(kCertificate, path,
                       printed("line %zu: '%s' is not a block size, its deviation and U", r.line,
                               quoted_line(r.text).c_str()));
  case CertificateProblem::long_line:
    return value_error(kCertificate, path,
                       printed("line %zu: longer than %zu characters", r.line, kMaxSetLine));
  case CertificateProblem::negative:
    return value_error(
        kCertificate, path,
        printed("line %zu: '%s' has a U below 0", r.line, quoted_line(r.text).c_str()));
  default: return value_error(kCertificate, path, "no blocks");
  }
}

std::string match_problem(const char *path, const CertificateMatch &m) {
  switch (m.problem) {
  case MatchProblem::uncertified_block:
    return value_error(kCertificate, path,
                       printed("no line for block %s of the set", m.size.c_str()));
  case MatchProblem::uncertified_wear:
    return value_error(kCertificate, path,
                       printed("fewer than two lines for the wear blocks %s", m.size.c_str()));
  default:
    return value_error(
        kCertificate, path,
        printed("line %zu: block %s is not in the set, or once too often", m.line, m.size.c_str()));
  }
}

// The certificate's text: each line up to the first longer than a set
// file may have, which is then read no further, so that a device or a
// binary cannot fill the memory.
bool read_certificate_file(const char *path, const GaugeBlocks &blocks,
                           std::shared_ptr<const BlockCertificate> &certified,
                           std::string &message) {
  std::FILE *in = std::fopen(path, "rb");
  if (in == nullptr) {
    message = value_error(kCertificate, path, printed("cannot read: %s", std::strerror(errno)));
    return false;
  }
  std::string text;
  std::size_t line = 0;
  for (int c; (c = std::getc(in)) != EOF;) {
    text += static_cast<char>(c);
    line = c == '\n' ? 0 : line + 1;
    if (line > kMaxSetLine)
      break;
  }
  const bool failed = std::ferror(in) != 0;
  const int reason = errno;
  std::fclose(in);
  if (failed) {
    message = value_error(kCertificate, path, printed("cannot read: %s", std::strerror(reason)));
    return false;
  }
  Certificate certificate;
  const CertificateReading reading = read_certificate_text(text, blocks.set().unit, certificate);
  if (reading.problem != CertificateProblem::none) {
    message = certificate_problem(path, reading);
    return false;
  }
  auto matched = std::make_shared<BlockCertificate>();
  const CertificateMatch match = match_certificate(certificate, blocks, *matched);
  if (match.problem != MatchProblem::none) {
    message = match_problem(path, match);
    return false;
  }
  certified = std::move(matched);
  return true;
}

// One way to give the blocks' tolerances: --grade, --asme-grade,
// --block-tolerance or --certificate; each needs the blocks, and a grade
// every block of the set within its table.
bool read_block_tolerances(const Collected &c, const std::optional<GaugeBlocks> &blocks,
                           Tolerances &t, std::string &message) {
  if (c.grade != nullptr && !read_grade(c.grade, t.grade)) {
    message = value_error(kGrade, c.grade, "not a grade: K, 00, 0, 1 or 2");
    return false;
  }
  if (c.asme_grade != nullptr && !read_asme_grade(c.asme_grade, t.asme_grade)) {
    message = value_error(kAsmeGrade, c.asme_grade, "not a grade: 00, 0, AS-1 or AS-2");
    return false;
  }
  if (c.block_tolerance != nullptr &&
      !read_tolerance(kBlockTolerance, c.block_tolerance, t.each, message))
    return false;
  // The ways given: the first of them here is named where the blocks are
  // missing or another is given too.
  const std::pair<int, const char *> ways[] = {{kCertificate, c.certificate},
                                               {kBlockTolerance, c.block_tolerance},
                                               {kAsmeGrade, c.asme_grade},
                                               {kGrade, c.grade}};
  int id = 0, other = 0;
  for (const auto &[way, text] : ways) {
    if (text != nullptr && id != 0 && other == 0)
      other = way;
    if (text != nullptr && id == 0)
      id = way;
  }
  if (id != 0 && !blocks) {
    message = printed("option '--%s' needs gauge blocks: --blocks", long_name(id));
    return false;
  }
  if (other != 0) {
    message = conflict(id, other);
    return false;
  }
  if (c.correlation != nullptr && !blocks) {
    message = "option '--correlation' needs gauge blocks: --blocks";
    return false;
  }
  if (c.correlation != nullptr) {
    if (!read_finite(kCorrelation, c.correlation, t.correlation, message))
      return false;
    if (!(t.correlation >= 0 && t.correlation <= 1)) {
      message = value_error(kCorrelation, c.correlation, "must be from 0 to 1");
      return false;
    }
  }
  switch (id) {
  case kGrade: t.blocks = Tolerances::Blocks::grade; break;
  case kAsmeGrade: t.blocks = Tolerances::Blocks::asme_grade; break;
  case kBlockTolerance: t.blocks = Tolerances::Blocks::each; break;
  case kCertificate: t.blocks = Tolerances::Blocks::certificate; break;
  default: return true;
  }
  if (id == kCertificate)
    return read_certificate_file(c.certificate, *blocks, t.certificate, message);
  if (id == kAsmeGrade && blocks->set().unit != Unit::inch) {
    message = value_error(kAsmeGrade, c.asme_grade, "a grade of inch blocks (without --mm)");
    return false;
  }
  if (const std::optional<OutsideGrade> o = block_outside_grade(*blocks, t)) {
    message = value_error(id, id == kGrade ? c.grade : c.asme_grade,
                          outside_grade(*blocks, *o, id == kGrade));
    return false;
  }
  return true;
}

// "steel", "ceramic" or "carbide" and its coefficient.
bool read_block_material(const char *text, double &expansion, std::string &message) {
  Material material{};
  if (!read_material(text, material)) {
    message = value_error(kBlockMaterial, text, "not a material: steel, ceramic or carbide");
    return false;
  }
  expansion = expansion_of(material);
  return true;
}

// The temperatures, expansions and their tolerances, where any is given;
// expansions in ppm/K (10^-6/K) on the command line.
bool read_thermal(const Collected &c, Tolerances &t, std::string &message) {
  const auto text = [&](int id) {
    return c.thermal[static_cast<std::size_t>(id - kBlockTemperature)];
  };
  if (std::none_of(c.thermal.begin(), c.thermal.end(), [](const char *v) { return v; }))
    return true;
  if (text(kBlockMaterial) != nullptr && text(kBlockExpansion) != nullptr) {
    message = conflict(kBlockExpansion, kBlockMaterial);
    return false;
  }
  Thermal thermal;
  struct Value {
    int id;
    double *value;
    bool tolerance;
    double scale;
  };
  constexpr double kPerMillion = 1e-6;
  const Value values[] = {
      {kBlockTemperature, &thermal.block_temperature, false, 1},
      {kToolTemperature, &thermal.tool_temperature, false, 1},
      {kTemperatureTolerance, &thermal.temperature_tolerance, true, 1},
      {kBlockExpansion, &thermal.block_expansion, false, kPerMillion},
      {kToolExpansion, &thermal.tool_expansion, false, kPerMillion},
      {kExpansionTolerance, &thermal.expansion_tolerance, true, kPerMillion},
  };
  for (const Value &v : values) {
    const char *given = text(v.id);
    if (given == nullptr)
      continue;
    double read = 0;
    if (!(v.tolerance ? read_tolerance(v.id, given, read, message)
                      : read_finite(v.id, given, read, message)))
      return false;
    *v.value = read * v.scale;
  }
  if (text(kBlockMaterial) != nullptr &&
      !read_block_material(text(kBlockMaterial), thermal.block_expansion, message))
    return false;
  t.thermal = thermal;
  return true;
}

// --monte-carlo's trials: 10^6 by default, else a whole number from 1.
bool read_trials(const Collected &c, std::size_t &trials, std::string &message) {
  if (!c.monte_carlo)
    return true;
  trials = kDefaultTrials;
  if (c.trials == nullptr)
    return true;
  double value = 0;
  if (!read_number(c.trials, value) || !(value >= 1 && value <= static_cast<double>(kMaxTrials)) ||
      value != std::floor(value)) {
    message =
        value_error(kMonteCarlo, c.trials, printed("not a whole number from 1 to %zu", kMaxTrials));
    return false;
  }
  trials = static_cast<std::size_t>(value);
  return true;
}

// A two-axis tool's one answer is one pair of its options.
bool check_budget(const Collected &c, const ToolDescription &chosen, std::string &message) {
  const std::size_t one = chosen.axes != nullptr ? 2 : 1;
  if (c.budget && c.csv)
    message = conflict(kBudget, kCsv);
  else if (c.budget && chosen.axes != nullptr && c.asked.size() != one)
    message =
        printed("option '--budget' needs exactly one answer: %s", paired_questions(chosen).c_str());
  else if (c.budget && (c.asked.size() != one || c.asked.front().id == 't'))
    message = "option '--budget' needs exactly one answer: --angle or --separation";
  else if (c.monte_carlo && c.asked.empty())
    message = "option '--monte-carlo' needs an answer: --angle, --separation or --table";
  else
    return true;
  return false;
}

// Sensitivity and uncertainty when asked for, or implied by a tolerance.
bool read_uncertainty(const Collected &c, const ToolDescription &chosen, CommandLine &line,
                      std::string &message) {
  Tolerances t;
  if (!check_budget(c, chosen, message) || !read_tool_tolerances(c, chosen, t, message) ||
      !read_block_tolerances(c, line.blocks, t, message) || !read_thermal(c, t, message) ||
      !read_trials(c, line.layout.monte_carlo, message))
    return false;
  if (c.uncertainty || c.budget || any_tolerance(c))
    line.layout.uncertainty = t;
  line.layout.budget = c.budget;
  return true;
}

// The values that a tool's option gives: its whole value for the one
// parameter without an option of its own; where there are more, the
// value's parts split by commas, each one left out the same as the one
// before. False where there are more parts than parameters.
bool option_values(const ToolDescription &chosen, const char *text,
                   std::vector<std::string> &parts) {
  std::size_t count = 0;
  for (const ParameterDescription &p : chosen.parameters())
    count += p.option == nullptr;
  if (count <= 1) {
    parts.assign(count, text);
    return true;
  }
  const std::string whole = text;
  for (std::size_t at = 0;; at = whole.find(',', at) + 1) {
    parts.push_back(whole.substr(at, whole.find(',', at) - at));
    if (whole.find(',', at) == std::string::npos)
      break;
  }
  if (parts.size() > count)
    return false;
  parts.resize(count, parts.back());
  return true;
}

// "LEN", or "LEN or LEN,LEN" for an option that gives two lengths.
std::string option_metavars(const ToolDescription &chosen) {
  std::size_t count = 0;
  for (const ParameterDescription &p : chosen.parameters())
    count += p.option == nullptr;
  std::string one = "LEN", all = "LEN";
  for (std::size_t i = 1; i < count; ++i)
    all += ",LEN";
  return count > 1 ? one + " or " + all : one;
}

// An angle-block set file: one block a line, in degrees or in degrees,
// minutes and seconds, '#' beginning a comment; each a whole number of
// seconds above 0 and at most 90°, at most kMaxAngleBlocks of them.
bool read_angle_set_file(const char *path, std::vector<std::int64_t> &set, std::string &message) {
  std::FILE *in = std::fopen(path, "r");
  if (in == nullptr) {
    message = value_error(
        kAngleBlocks, path,
        printed("no built-in set (16, 11 or 6) and cannot read: %s", std::strerror(errno)));
    return false;
  }
  std::string line;
  bool ok = true;
  int number = 0;
  for (int c = 0; ok && c != EOF;) {
    line.clear();
    while ((c = std::getc(in)) != EOF && c != '\n')
      line += static_cast<char>(c);
    ++number;
    const std::string_view text = trim(std::string_view(line).substr(0, line.find('#')), " \t\r");
    if (text.empty())
      continue;
    const std::string block(text);
    double degrees = 0;
    const char *problem = nullptr;
    if (read_value(block.c_str(), degrees, true) != Reading::finite)
      problem = "not an angle";
    else if (!(degrees > 0))
      problem = "not above 0";
    else if (degrees > static_cast<double>(kLongestAngleBlock / kDegree))
      problem = "above 90\xC2\xB0";
    else if (const double s = degrees * kArcsecondsPerDegree; std::fabs(s - std::round(s)) > 1e-6)
      problem = "not a whole number of seconds";
    if (problem != nullptr)
      message = value_error(kAngleBlocks, path,
                            printed("line %d: '%s' is %s", number, block.c_str(), problem));
    else if (set.size() == kMaxAngleBlocks)
      message = value_error(kAngleBlocks, path, printed("more than %zu blocks", kMaxAngleBlocks));
    else
      set.push_back(std::llround(degrees * kArcsecondsPerDegree));
    ok = problem == nullptr && set.size() <= kMaxAngleBlocks && message.empty();
  }
  const bool failed = std::ferror(in) != 0;
  const int reason = errno;
  std::fclose(in);
  if (!ok)
    return false;
  if (failed || set.empty()) {
    message = value_error(kAngleBlocks, path, failed ? std::strerror(reason) : "no blocks");
    return false;
  }
  return true;
}

// A built-in angle set by its name, else a set file.
bool find_angle_set(const char *name, std::vector<std::int64_t> &set, std::string &message) {
  return builtin_angle_block_set(name, set) || read_angle_set_file(name, set, message);
}

// --angle-blocks[=SET] and the angle blocks' grade or tolerance.
bool read_angle_blocks(const Collected &c, CommandLine &line, std::string &message) {
  if (!c.angle_blocks) {
    const char *given = c.angle_grade != nullptr             ? "angle-grade"
                        : c.angle_block_tolerance != nullptr ? "angle-block-tolerance"
                                                             : nullptr;
    if (given != nullptr)
      message = printed("option '--%s' needs angle blocks: --angle-blocks", given);
    return given == nullptr;
  }
  if (c.asked.empty()) {
    message = "option '--angle-blocks' needs an answer: --angle, --separation or --table";
    return false;
  }
  if (c.angle_grade != nullptr && c.angle_block_tolerance != nullptr) {
    message = conflict(kAngleGrade, kAngleBlockTolerance);
    return false;
  }
  std::vector<std::int64_t> set;
  if (!find_angle_set(c.angle_set != nullptr ? c.angle_set : "16", set, message))
    return false;
  double tolerance = 0;
  if (c.angle_grade != nullptr) {
    AngleGrade grade{};
    if (!read_angle_grade(c.angle_grade, grade)) {
      message = value_error(kAngleGrade, c.angle_grade,
                            "not a grade: laboratory, inspection or toolroom");
      return false;
    }
    tolerance = angle_grade_tolerance(grade);
  } else if (c.angle_block_tolerance != nullptr) {
    if (!read_finite(kAngleBlockTolerance, c.angle_block_tolerance, tolerance, message))
      return false;
    if (!(tolerance > 0)) {
      message = value_error(kAngleBlockTolerance, c.angle_block_tolerance, "must be above 0");
      return false;
    }
  }
  line.angle_blocks.emplace(std::move(set));
  line.layout.angle_blocks = &*line.angle_blocks;
  line.layout.angle_block_tolerance = tolerance;
  return true;
}

// --indicator=DS/LEN: a reading of DS over LEN of travel, LEN above 0. The
// reading ends at the first '/', so that LEN may be a fraction.
bool read_indicator(const Collected &c, CommandLine &line, std::string &message) {
  if (c.indicator == nullptr)
    return true;
  const std::string text = c.indicator;
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) {
    message = value_error(kIndicator, c.indicator, "not DS/LEN, a reading over a travel: 0.0005/4");
    return false;
  }
  IndicatorReading reading;
  const std::string rise = text.substr(0, slash), travel = text.substr(slash + 1);
  Reading r = read_value(rise.c_str(), reading.rise, false);
  if (r != Reading::finite) {
    message = value_error(kIndicator, c.indicator, printed("DS is %s", reading_text(r)));
    return false;
  }
  r = read_value(travel.c_str(), reading.travel, false);
  if (r != Reading::finite || !(reading.travel > 0)) {
    message = value_error(kIndicator, c.indicator,
                          r != Reading::finite ? printed("LEN is %s", reading_text(r))
                                               : std::string("LEN must be above 0"));
    return false;
  }
  line.layout.indicator = reading;
  return true;
}

// --help, around the lines that the tools' descriptions make.
constexpr const char *kHelpStart = R"(Usage: protractor [OPTION]...
Convert between the pin separation and the opening angle of a two-pin
protractor used like a sine bar. With no answer option it asks for the
protractor and runs the menu; with -a, -p or -t it prints the answers in the
order given and exits.

)";
constexpr const char *kHelpAnswers = R"(Answers:
  -a, --angle=DEG              the pin separation for this opening
  -p, --separation=LEN         the opening for this pin separation
  -t, --table=FROM:TO:STEP     the separation for each opening from FROM to
                               TO (at most 100000 rows)
      --taper-per-foot=T       the separation for the included angle of a
                               taper of T per foot, 2 atan(T/24)
      --taper-per-inch=T       the same for T per inch, 2 atan(T/2)
      --csv                    comma-separated values instead of a table
      --json                   JSON Lines instead: one object per answer
      --dms                    angles in degrees, minutes and seconds
      --taper                  the taper of each angle as its included angle,
                               per foot, or as 1:x with --mm
  -b, --blocks=SET             the fewest gauge blocks for each separation:
                               81 (inch), M87, M103, M112 (mm), in any
                               case, or a file with one block size per line
      --wear=W                 a wear block of size W at each end of every
                               stack (with -b)
      --max-blocks=N           at most N of the set's blocks in a stack
                               (with -b)
      --list-blocks[=SET]      list the built-in sets, or this set, with
                               every block size, and exit
      --list-tapers            list the named tapers with their included and
                               half angles, and exit
      --rolls=M1,M2,DH         the taper measured over equal rolls, diameters
                               M1 and M2 at heights DH apart, and the named
                               taper nearest it, and exit
      --svg=FILE               a picture of the set-up of the one -a or -p,
                               drawn to scale, into FILE as SVG
      --indicator=DS/LEN       a dial indicator reads DS more at the far end
                               over LEN of travel: how far off the set-up
                               is, and the length that corrects it
      --angle-blocks[=SET]     the fewest angle gauge blocks, added or
                               subtracted, that build each angle: 16 (the
                               default), 11 or 6 pieces, or a file with one
                               block per line in degrees or DMS
      --angle-grade=G          the angle blocks' grade: laboratory,
                               inspection or toolroom
      --angle-block-tolerance=SEC  one +/- in arcseconds for every angle block

How good the angle is, after each answer and in the menu:
      --uncertainty            the sensitivity (arcseconds per 0.0001 in, or
                               0.001 mm) and the uncertainty (k=2) with the
                               worst case, from the tolerances below (each a
                               +/- in the run's unit)
      --grade=G                the blocks' grade: K, 00, 0, 1 or 2 (ISO 3650)
      --asme-grade=G           an inch set's grade by ASME B89.1.9 instead:
                               00, 0, AS-1 or AS-2
      --block-tolerance=LEN    one tolerance for every block instead
      --certificate=FILE       each block's certified deviation and U (k=2)
                               instead, a line a block: SIZE DEVIATION U
      --correlation=R          between the blocks of a stack, 0 to 1
                               (default 0)
)";
constexpr const char *kHelpThermal =
    R"(      --block-temperature=T    the blocks' temperature in deg C (default 20)
      --tool-temperature=T     the tool's (default 20)
      --temperature-tolerance=T
                               the +/- of each temperature, in K
      --block-material=M       steel (11.5 ppm/K, the default), ceramic
                               (9.5) or carbide (4.5)
      --block-expansion=A      the blocks' expansion in ppm/K instead
      --tool-expansion=A       the tool's (default 11.5, steel)
      --expansion-tolerance=A  the +/- of each expansion, in ppm/K
                               (default 1)
)";
constexpr const char *kHelpEnd =
    R"(      --budget                 the whole budget of the one -a or -p
      --monte-carlo[=N]        the 95 % interval from N trials of the
                               formulas (default 1000000), seeded
Any of these implies --uncertainty; --grade, --asme-grade,
--block-tolerance, --certificate and --correlation need -b.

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

An angle may also be a taper, for its included angle: a named taper (MT0
to MT7, Jarno, BS, BS10, metric, in any case; see --list-tapers) or a ratio
of diameter change to length, 1:20 or 7:24 (not in -t, whose parts ':'
divides). A taper on a sine bar sets its included angle, between sine
centres half of it.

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
  protractor --compound-plate=5 --front=30 --side=20
                                     both plates' settings for a compound angle
  protractor --sine-centres=5 -b 81 -a MT3
                                     the stack for a Morse 3 taper between
                                     centres
  protractor --rolls=1.0000,1.0502,1  the taper measured over rolls

Exit status: 0 when done, 1 when the output cannot be written, the input
cannot be read or the memory runs out, 2 for a wrong command line.
)";

// Where an option's words start on a --help line.
constexpr std::size_t kHelpColumn = 31;

// "  -r, --radius=LEN             radius on which ...": the option, then its
// words, their further lines indented to the same column.
void append_help_line(std::string &help, char short_form, const char *name, const char *metavar,
                      std::string_view words) {
  std::string option =
      short_form != 0 ? printed("  -%c, --%s", short_form, name) : printed("      --%s", name);
  if (metavar != nullptr)
    option += printed("=%s", metavar);
  help += option;
  if (option.size() + 2 > kHelpColumn)
    help += "\n" + std::string(kHelpColumn, ' ');
  else
    help += std::string(kHelpColumn - option.size(), ' ');
  for (std::size_t at = 0;;) {
    const std::size_t end = words.find('\n', at);
    help += words.substr(at, end == std::string_view::npos ? end : end - at);
    help += '\n';
    if (end == std::string_view::npos)
      break;
    help += std::string(kHelpColumn, ' ');
    at = end + 1;
  }
}

// "-r, -d or -s": the options of the default tool's parameters.
std::string default_tool_options() {
  std::vector<std::string> names;
  for (const ParameterDescription &p : default_tool_description().parameters())
    if (p.option != nullptr)
      names.push_back(p.short_option != 0 ? printed("-%c", p.short_option)
                                          : printed("--%s", p.option));
  return alternatives(names);
}

// The tools' sections: the default tool's parameters with their defaults,
// and --mm, which gives them in millimetres; then each other tool's option.
void append_tool_help(std::string &help) {
  const ToolDescription &first = default_tool_description();
  for (const ToolDescription *tool : tool_descriptions()) {
    if (tool->heading != nullptr && tool == &first)
      help += printed("%s:\n", tool->heading);
    else if (tool->heading != nullptr)
      help += printed("\n%s (not with %s):\n", tool->heading, default_tool_options().c_str());
    if (tool->option != nullptr) {
      const std::string metavar = option_metavars(*tool) == "LEN" ? "LEN" : "LEN[,LEN]";
      append_help_line(help, 0, tool->option, metavar.c_str(), tool->option_help);
      for (std::size_t k = 0; tool->axes != nullptr && k < tool->axes->pairs.size(); ++k)
        for (const PairedOption *o : {&tool->axes->pairs[k].first, &tool->axes->pairs[k].second})
          append_help_line(help, 0, o->name, "DEG", o->help);
      continue;
    }
    std::string millimetres;
    for (std::size_t k = 0; k < tool->parameter_count; ++k) {
      const ParameterDescription &p = tool->parameter_items[k];
      append_help_line(help, p.short_option, p.option, "LEN",
                       printed("%s (%g %s)", p.help, p.inch_default, unit_symbol(Unit::inch)));
      millimetres += printed("%s%g", k == 0 ? "" : ", ", p.millimetre_default);
    }
    append_help_line(help, 0, "mm", nullptr,
                     printed("lengths in millimetres (%s %s)", millimetres.c_str(),
                             unit_symbol(Unit::millimetre)));
  }
  help += '\n';
}

// Each tool's tolerance options, on the line of the first of them.
void append_tolerance_help(std::string &help) {
  for (const ToolDescription *tool : tool_descriptions())
    if (tool->tolerance_help != nullptr)
      append_help_line(help, 0, tool->parameter_items[0].tolerance_option, "LEN",
                       tool->tolerance_help);
}

// Each own error's option, once, with the words of the first tool that
// has it.
void append_form_error_help(std::string &help) {
  std::vector<const char *> listed;
  for (const ToolDescription *tool : tool_descriptions())
    for (const FormErrorDescription &e : tool->form_errors)
      if (std::none_of(listed.begin(), listed.end(),
                       [&](const char *name) { return std::strcmp(name, e.option) == 0; })) {
        append_help_line(help, 0, e.option, "LEN", e.help);
        listed.push_back(e.option);
      }
}

std::string help_text() {
  std::string help = kHelpStart;
  append_tool_help(help);
  help += kHelpAnswers;
  append_tolerance_help(help);
  append_form_error_help(help);
  help += kHelpThermal;
  help += kHelpEnd;
  return help;
}

// A value's own check, by its description.
bool check_value(const ParameterDescription &p, int id, const char *text, double value,
                 std::string &message) {
  if (p.check == ValueCheck::above_zero && !(value > 0))
    message = value_error(id, text, "must be above 0");
  else if (p.check == ValueCheck::not_below_zero && value < 0)
    message = value_error(id, text, "must not be below 0");
  else
    return true;
  return false;
}

// The tool of the run: the one of the last tool option given, else the
// default, on its defaults in the unit and the values given. Each value is
// read first, then each checked on its own, then all together.
bool make_tool(const Collected &c, Unit unit, CommandLine &line, std::string &message) {
  const ToolDescription &chosen = c.tool != nullptr ? *c.tool : default_tool_description();
  // A value for another tool's parameter does not belong to this one.
  for (const ToolDescription *other : tool_descriptions())
    for (std::size_t k = 0; other != &chosen && k < other->parameter_count; ++k)
      if (const int id = parameter_option(*other, k); id != 0 && c.text_of(id) != nullptr) {
        message = c.tool != nullptr
                      ? conflict(id, c.tool_id)
                      : printed("option '--%s' needs '--%s'", long_name(id), other->option);
        return false;
      }
  std::array<double, kMaxToolParameters> values{};
  std::array<const char *, kMaxToolParameters> texts{};
  std::array<int, kMaxToolParameters> ids{};
  std::array<bool, kMaxToolParameters> given{};
  std::vector<std::string> parts; // of the tool's option's value
  if (c.tool_value != nullptr && !option_values(chosen, c.tool_value, parts)) {
    message = value_error(c.tool_id, c.tool_value, "not " + option_metavars(chosen));
    return false;
  }
  for (std::size_t k = 0, part = 0; k < chosen.parameter_count; ++k) {
    values[k] = chosen.default_value(k, unit);
    ids[k] = parameter_option(chosen, k);
    texts[k] = ids[k] != 0 ? c.text_of(ids[k]) : nullptr;
    const char *read = texts[k];
    if (ids[k] == 0) { // the tool's own option gives it
      ids[k] = c.tool_id;
      texts[k] = c.tool_value;
      read = texts[k] != nullptr ? parts[part++].c_str() : nullptr;
    }
    given[k] = texts[k] != nullptr;
    const Reading reading = given[k] ? read_value(read, values[k], false) : Reading::finite;
    if (reading != Reading::finite) {
      message = value_error(ids[k], texts[k], reading_text(reading));
      return false;
    }
  }
  for (std::size_t k = 0; k < chosen.parameter_count; ++k)
    if (!check_value(chosen.parameter_items[k], ids[k], texts[k], values[k], message))
      return false;
  const std::span<const double> v{values.data(), chosen.parameter_count};
  const Misfit misfit = chosen.misfit(v, {given.data(), chosen.parameter_count});
  if (misfit.kind == Misfit::beyond_limit) {
    message = beyond_limit(ids[misfit.blamed], texts[misfit.blamed], misfit.limit,
                           misfit.accepted_above ? Accepted::above : Accepted::below, unit,
                           misfit.formula);
    return false;
  }
  if (misfit.kind == Misfit::sums) {
    message = sums_misfit(misfit, unit);
    return false;
  }
  if (chosen.axes != nullptr)
    line.compound = chosen.axes->make(v);
  else
    line.tool = chosen.make(v);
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
  // The lists and the measurement answer nothing asked, nor one another.
  const int lone = c.list_blocks ? kListBlocks : c.list_tapers ? kListTapers : 0;
  if (lone != 0 && !c.asked.empty()) {
    message = conflict(lone, c.asked.front().id); // it would answer nothing asked
    return false;
  }
  if ((c.list_blocks && c.list_tapers) || (lone != 0 && !c.rolls.empty())) {
    message = conflict(c.rolls.empty() ? kListTapers : kRolls, lone);
    return false;
  }
  if (!c.rolls.empty() && !c.asked.empty()) {
    message = conflict(kRolls, c.asked.front().id);
    return false;
  }
  if (c.list_blocks) {
    line.action = CommandLine::list_blocks;
    return list_sets(c, line.listed, message);
  }
  const Unit unit = c.millimetres ? Unit::millimetre : Unit::inch;
  line.layout.unit = unit;
  line.layout.format = c.csv    ? AnswerFormat::csv
                       : c.json ? AnswerFormat::json
                                : AnswerFormat::table;
  line.layout.angles = {c.dms ? AngleNotation::dms : AngleNotation::decimal, locale_is_utf8()};
  line.layout.taper = c.taper;
  if (c.list_tapers) {
    line.action = CommandLine::list_tapers;
    return true;
  }
  if (!c.rolls.empty()) {
    if (c.csv && c.json) {
      message = conflict(kJson, kCsv);
      return false;
    }
    line.action = CommandLine::rolls;
    for (const char *text : c.rolls)
      if (!read_rolls(text, line.measured.emplace_back(), message))
        return false;
    return true;
  }
  line.action = c.asked.empty() ? CommandLine::dialogue : CommandLine::answers;
  if (!make_tool(c, unit, line, message))
    return false;
  const ToolDescription &chosen = c.tool != nullptr ? *c.tool : default_tool_description();
  if (c.csv && c.json) {
    message = conflict(kJson, kCsv);
    return false;
  }
  if ((c.csv || c.json) && c.asked.empty()) {
    message = printed("option '--%s' needs an answer: %s", c.csv ? "csv" : "json",
                      chosen.axes != nullptr ? paired_questions(chosen).c_str()
                                             : "--angle, --separation or --table");
    return false;
  }
  if (!check_questions_fit(c, chosen, message))
    return false;
  if (chosen.axes != nullptr ? !read_compound_questions(c, chosen, line.compound_questions, message)
                             : !read_questions(c, *line.tool, unit, line.questions, message))
    return false;
  if (!load_blocks(c, unit, line.blocks, message))
    return false;
  // What a one-axis answer has and a two-axis tool's has not yet.
  if (chosen.axes != nullptr &&
      (c.indicator != nullptr || c.angle_blocks || c.svg != nullptr || c.monte_carlo)) {
    message = conflict(c.indicator != nullptr ? kIndicator
                       : c.angle_blocks       ? kAngleBlocks
                       : c.svg != nullptr     ? kSvg
                                              : kMonteCarlo,
                       c.tool_id);
    return false;
  }
  if (c.svg != nullptr && (c.asked.size() != 1 || c.asked.front().id == 't')) {
    message = "option '--svg' needs exactly one answer: --angle or --separation";
    return false;
  }
  line.svg = c.svg != nullptr ? c.svg : "";
  return read_uncertainty(c, chosen, line, message) && read_indicator(c, line, message) &&
         read_angle_blocks(c, line, message);
}

} // namespace

void print_help(std::FILE *out) { std::fputs(help_text().c_str(), out); }

// An option's words on --help, its lines joined, up to the first "; " or
// ": " that ends their first part.
std::string option_words(const std::string &help, std::size_t line) {
  std::string words;
  std::size_t start = line + kHelpColumn;
  if (help.find('\n', line) < start) // a long option: its words on the next line
    start = help.find('\n', line) + 1 + kHelpColumn;
  for (;;) {
    const std::size_t end = help.find('\n', start);
    words += (words.empty() ? "" : " ") + help.substr(start, end - start);
    const std::size_t next = end + 1;
    // The words go on where the next line is blank up to their column.
    if (help.size() <= next + kHelpColumn ||
        help.find_first_not_of(' ', next) != next + kHelpColumn)
      break;
    start = next + kHelpColumn;
  }
  return words.substr(0, std::min(words.find("; "), words.find(": ")));
}

std::vector<OptionInfo> option_list() {
  // The words of each option, from its --help line.
  const std::string help = help_text();
  std::vector<OptionInfo> list;
  for (const option &o : options().named()) {
    OptionInfo info{o.name,
                    o.val <= CHAR_MAX ? static_cast<char>(o.val) : '\0',
                    o.has_arg == no_argument         ? OptionInfo::none
                    : o.has_arg == required_argument ? OptionInfo::required
                                                     : OptionInfo::optional,
                    "",
                    {},
                    false};
    const std::string key = printed("--%s", o.name);
    for (std::size_t at = help.find(key); at != std::string::npos; at = help.find(key, at + 1)) {
      const std::size_t line = help.rfind('\n', at) + 1;
      const std::size_t after = at + key.size();
      // "  -r, --radius=LEN   words" and "      --csv   words" both put the
      // name 6 columns in.
      const bool on_its_line = at - line == 6 && help.size() > after &&
                               (help[after] == '=' || help[after] == ' ' || help[after] == '[');
      if (on_its_line) {
        info.words = option_words(help, line);
        break;
      }
    }
    const Role *role = options().role(o.val);
    if (info.words.empty() && role != nullptr && role->kind == Role::sets_tolerance)
      info.words = printed("the +/- of %s", role->tool->parameter_items[role->parameter].symbol);
    if (o.val == 'b' || o.val == kListBlocks) {
      for (const std::string_view name : builtin_gauge_set_names())
        info.values.emplace_back(name);
      info.file = true;
    } else if (o.val == kGrade) {
      info.values = {"K", "00", "0", "1", "2"};
    } else if (o.val == kAngleBlocks) {
      for (const std::string_view name : builtin_angle_block_set_names())
        info.values.emplace_back(name);
      info.file = true;
    } else if (o.val == kAngleGrade) {
      info.values = {"laboratory", "inspection", "toolroom"};
    } else if (o.val == kAsmeGrade) {
      info.values = {"00", "0", "AS-1", "AS-2"};
    } else if (o.val == kBlockMaterial) {
      info.values = {"steel", "ceramic", "carbide"};
    } else if (o.val == kCertificate) {
      info.file = true;
    }
    list.push_back(std::move(info));
  }
  return list;
}

std::string tool_manual_entries() {
  std::string entries;
  for (const ToolDescription *tool : tool_descriptions())
    if (tool->manual != nullptr)
      entries += tool->manual;
  return entries;
}

bool parse_command_line(int argc, char **argv, CommandLine &line, std::string &message) {
  if (parse(argc, argv, line, message))
    return true;
  // Control characters of a value or a file: the message stays one line of text.
  message.resize(platform::make_printable(message.data(), message.size()));
  return false;
}

} // namespace protractor
