// SPDX-License-Identifier: MIT
#include "taper_output.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "answer_lines.hpp"
#include "json_output.hpp"
#include "text/number_text.hpp"

namespace protractor {
namespace {

bool dms(const AnswerLayout &layout) { return layout.angles.notation == AngleNotation::dms; }

// Decimals of a taper per foot as the tables give it.
constexpr int kTaperDecimals = 5;

int columns_of(const char *text) { return static_cast<int>(std::strlen(text)); }

// "+0.0024 deg": a deviation with its sign.
std::string signed_angle(double angle, const AnswerLayout &layout) {
  return (angle > 0 ? "+" : "") + std::string(angle_with_unit(angle, layout.angles).c_str());
}

// "MT3 (Morse 3)", "Jarno (also metric 1:20)"
std::string nearest_text(const NearestTaper &n) {
  std::string text = n.taper->name;
  text += " (";
  text += n.also != nullptr ? std::string("also ") + n.also->title : n.taper->title;
  return text + ")";
}

void print_measured_table(std::FILE *out, const RollsMeasurement &r, const MeasuredTaper &m,
                          const AnswerLayout &layout, bool first) {
  const char *unit = unit_symbol(layout.unit);
  std::string rolls;
  append_printed(rolls, r.m1);
  rolls += " to ";
  append_printed(rolls, r.m2);
  rolls += std::string(" ") + unit + ", ";
  append_printed(rolls, r.dh);
  rolls += std::string(" ") + unit + " apart";
  const lines::TaperWords &words = lines::taper_words(layout.unit);
  std::string taper = words.prefix;
  append_printed(taper, lines::taper_value({m.per_foot, m.ratio}, layout.unit));
  const std::string rows[][2] = {
      {"Over rolls", rolls},
      {"Included angle", angle_with_unit(m.included, layout.angles).c_str()},
      {"Half angle", angle_with_unit(m.included / 2, layout.angles).c_str()},
      {layout.unit == Unit::inch ? words.dialogue : "Taper", taper},
      {"Nearest taper", nearest_text(m.nearest) + ", " + signed_angle(m.nearest.deviation, layout)},
  };
  if (!first)
    std::fputc('\n', out);
  for (const auto &row : rows)
    std::fprintf(out, "%-15s %s\n", row[0].c_str(), row[1].c_str());
}

void append_csv_number(std::string &row, double value) {
  row += ',';
  append_printed(row, value);
}

void print_measured_csv_row(std::FILE *out, const RollsMeasurement &r, const MeasuredTaper &m,
                            const AnswerLayout &layout) {
  std::string row;
  append_printed(row, r.m1);
  append_csv_number(row, r.m2);
  append_csv_number(row, r.dh);
  row += ',';
  lines::append_csv_angle(row, m.included, layout);
  row += ',';
  lines::append_csv_angle(row, m.included / 2, layout);
  append_csv_number(row, lines::taper_value({m.per_foot, m.ratio}, layout.unit));
  row += std::string(",") + m.nearest.taper->name;
  row += ',';
  lines::append_csv_angle(row, m.nearest.deviation, layout);
  std::fprintf(out, "%s\n", row.c_str());
}

void append_member(std::string &line, const char *key, double value) {
  line += ",\"";
  line += key;
  line += "\":";
  append_json_number(line, value);
}

void append_angle(std::string &line, const char *name, double angle, const AnswerLayout &layout) {
  append_member(line, (std::string(name) + "_deg").c_str(), angle);
  if (!dms(layout))
    return;
  line += std::string(",\"") + name + "_dms\":";
  append_json_string(line, angle_text(angle, layout.angles).c_str());
}

void print_measured_json(std::FILE *out, const RollsMeasurement &r, const MeasuredTaper &m,
                         const AnswerLayout &layout) {
  std::string line = "{\"rolls\":{\"m1\":";
  append_json_number(line, r.m1);
  append_member(line, "m2", r.m2);
  append_member(line, "dh", r.dh);
  line += "},\"unit\":";
  append_json_string(line, unit_symbol(layout.unit));
  append_angle(line, "included", m.included, layout);
  append_angle(line, "half", m.included / 2, layout);
  append_member(line, "taper_per_foot", m.per_foot);
  append_member(line, "taper_ratio", m.ratio);
  line += ",\"nearest\":{\"name\":";
  append_json_string(line, m.nearest.taper->name);
  line += ",\"title\":";
  append_json_string(line, m.nearest.taper->title);
  line += ",\"also\":";
  if (m.nearest.also != nullptr)
    append_json_string(line, m.nearest.also->name);
  else
    line += "null";
  append_angle(line, "deviation", m.nearest.deviation, layout);
  line += "}}\n";
  std::fwrite(line.data(), 1, line.size(), out);
}

} // namespace

void print_tapers(std::FILE *out, const AnswerLayout &layout) {
  struct Row {
    std::string name, title, per_foot, ratio, included, half;
    const char *remark;
  };
  std::vector<Row> rows;
  const Row header{"Name", "Taper", "Per foot", "1:x", "Included angle", "Half angle", ""};
  std::array<int, 6> width{};
  const auto widen = [&](const Row &r, const std::array<int, 2> &angle_columns) {
    const int plain[] = {static_cast<int>(r.name.size()), static_cast<int>(r.title.size()),
                         static_cast<int>(r.per_foot.size()), static_cast<int>(r.ratio.size())};
    for (std::size_t i = 0; i < 4; ++i)
      width[i] = std::max(width[i], plain[i]);
    width[4] = std::max(width[4], angle_columns[0]);
    width[5] = std::max(width[5], angle_columns[1]);
  };
  widen(header, {columns_of("Included angle"), columns_of("Half angle")});
  std::vector<std::array<int, 2>> angle_columns;
  for (const NamedTaper &t : named_tapers()) {
    const double included = taper_per_foot_angle(t.per_foot);
    const AngleText whole = angle_with_unit(included, layout.angles);
    const AngleText half = angle_with_unit(included / 2, layout.angles);
    Row r{t.name, t.title, "", "", whole.c_str(), half.c_str(), t.remark};
    append_exact(r.per_foot, t.per_foot, kTaperDecimals);
    append_printed(r.ratio, angle_taper_ratio(included));
    angle_columns.push_back({whole.columns, half.columns});
    widen(r, angle_columns.back());
    rows.push_back(std::move(r));
  }
  // Names and titles to the left, numbers and angles to the right.
  std::fprintf(out, "%-*s  %-*s  %*s  %*s  %*s  %*s\n", width[0], header.name.c_str(), width[1],
               header.title.c_str(), width[2], header.per_foot.c_str(), width[3],
               header.ratio.c_str(), width[4], header.included.c_str(), width[5],
               header.half.c_str());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row &r = rows[i];
    // Widths count columns on the screen: a UTF-8 degree mark takes one.
    const int included_pad = width[4] - angle_columns[i][0];
    const int half_pad = width[5] - angle_columns[i][1];
    std::fprintf(out, "%-*s  %-*s  %*s  %*s  %*s%s  %*s%s", width[0], r.name.c_str(), width[1],
                 r.title.c_str(), width[2], r.per_foot.c_str(), width[3], r.ratio.c_str(),
                 included_pad, "", r.included.c_str(), half_pad, "", r.half.c_str());
    if (*r.remark != '\0')
      std::fprintf(out, "  (%s)", r.remark);
    std::fputc('\n', out);
  }
}

void print_measured_tapers(std::FILE *out, const std::vector<RollsMeasurement> &measured,
                           const AnswerLayout &layout) {
  if (layout.format == AnswerFormat::csv) {
    const char *unit = unit_symbol(layout.unit);
    const char *d = dms(layout) ? "_dms" : "";
    std::fprintf(out,
                 "m1_%s,m2_%s,dh_%s,included_deg%s%s,half_deg%s%s,%s,nearest_taper,"
                 "deviation_deg%s%s\n",
                 unit, unit, unit, *d ? ",included" : "", d, *d ? ",half" : "", d,
                 lines::taper_words(layout.unit).csv, *d ? ",deviation" : "", d);
  }
  bool first = true;
  for (const RollsMeasurement &r : measured) {
    const MeasuredTaper m = measure_taper(r);
    switch (layout.format) {
    case AnswerFormat::csv: print_measured_csv_row(out, r, m, layout); break;
    case AnswerFormat::json: print_measured_json(out, r, m, layout); break;
    default: print_measured_table(out, r, m, layout, first); break;
    }
    first = false;
    if (std::ferror(out) != 0)
      return;
  }
}

} // namespace protractor
