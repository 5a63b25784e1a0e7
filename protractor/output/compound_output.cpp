// SPDX-License-Identifier: MIT
#include "compound_output.hpp"

#include <array>
#include <limits>
#include <string>

#include "answer_lines.hpp"
#include "json_output.hpp"
#include "model/tool_description.hpp"
#include "text/number_text.hpp"

namespace protractor {
namespace {

using lines::append_csv_angle;

bool dms(const AnswerLayout &layout) { return layout.angles.notation == AngleNotation::dms; }

bool set(const Answer &a) {
  return a.fit == StackFit::exact || a.fit == StackFit::nearest || a.fit == StackFit::resting;
}

// What an axis's lines are written with: the axis's own tool.
AnswerFace axis_face(const CompoundFace &face, std::size_t axis) {
  return {face.tool.axis(axis), face.layout, face.blocks};
}

// A label and its value in the table's columns: "Front angle  30.0000 deg".
void print_labelled(std::FILE *out, const char *indent, const char *label,
                    const std::string &rest) {
  std::fprintf(out, "%s%-12s %s\n", indent, label, rest.c_str());
}

std::string plate_text(const Answer &a, const CompoundFace &face) {
  std::string text = angle_with_unit(a.angle, face.layout.angles).c_str();
  text += ", ";
  text += face.tool.words().length;
  text += ' ';
  append_printed(text, a.length);
  text += ' ';
  text += unit_symbol(face.layout.unit);
  return text;
}

std::string slope_text(const CompoundAnswer &a, const CompoundFace &face) {
  std::string text = angle_with_unit(a.slope.tilt, face.layout.angles).c_str();
  text += ", ";
  text += face.tool.words().slope[1];
  text += ' ';
  text += angle_with_unit(a.slope.direction, face.layout.angles).c_str();
  return text;
}

std::string blocks_text(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " block" : " blocks");
}

void print_table_answer(std::FILE *out, const CompoundAnswer &a, const CompoundFace &face) {
  const CompoundWords &words = face.tool.words();
  const AnswerLayout &layout = face.layout;
  const double given[kAxes] = {a.face.front, a.face.side};
  for (std::size_t i = 0; i < kAxes; ++i)
    print_labelled(out, "", words.face[i], angle_with_unit(given[i], layout.angles).c_str());
  const std::string step = lines::step_text(layout.unit);
  for (std::size_t i = 0; i < kAxes; ++i) {
    const Answer &axis = a.axes[i];
    print_labelled(out, "  ", words.axes[i], plate_text(axis, face));
    std::string text;
    if (face.blocks != nullptr)
      lines::append_table_stack(text, axis, axis.length, axis_face(face, i));
    if (axis.budget)
      lines::append_uncertainty(text, axis, layout, step);
    std::fputs(text.c_str(), out);
    if (axis.budget && layout.budget)
      lines::print_budget_table(out, *axis.budget, "Budget at", axis.budget_angle, layout);
  }
  print_labelled(out, "  ", words.slope[0], slope_text(a, face));
  if (a.blocks)
    print_labelled(out, "  ", "Both stacks", blocks_text(*a.blocks));
  if (a.true_budget) {
    std::string text;
    lines::append_budget_figures(text, *a.true_budget, layout);
    std::fputs(text.c_str(), out);
    if (layout.budget)
      lines::print_budget_table(out, *a.true_budget, "True angle budget at", a.true_budget->angle,
                                layout);
  }
}

void print_table(std::FILE *out, const CompoundRequest &request, const CompoundFace &face) {
  CompoundAnswerer answers(request);
  for (const CompoundQuestion &q : request.questions) {
    print_table_answer(out, answers.answer(q), face);
    if (std::ferror(out) != 0)
      return;
  }
}

void print_csv_header(std::FILE *out, const CompoundRequest &request, const CompoundFace &face) {
  const CompoundWords &w = face.tool.words();
  const char *unit = unit_symbol(face.layout.unit);
  std::string header;
  for (const char *name : {w.face_csv[0], w.face_csv[1], w.axes_csv[0], w.axes_csv[1]})
    header += std::string(name) + "_deg,";
  for (const char *axis : w.axes_csv)
    header += std::string(axis) + "_" + w.length_csv + "_" + unit + ",";
  header += std::string(w.slope_csv[0]) + "_deg," + w.slope_csv[1] + "_deg";
  if (face.blocks != nullptr) {
    for (const char *axis : w.axes_csv)
      header += std::string(",") + axis + "_stack_" + unit + "," + axis + "_blocks";
    header += ",blocks_total";
  }
  if (dms(face.layout))
    for (const char *name : {w.face_csv[0], w.face_csv[1], w.axes_csv[0], w.axes_csv[1],
                             w.slope_csv[0], w.slope_csv[1]})
      header += std::string(",") + name + "_dms";
  if (request.tolerances != nullptr) {
    for (const char *axis : w.axes_csv)
      for (const char *figure : {"sensitivity", "uncertainty", "worst"})
        header += std::string(",") + axis + "_" + figure + "_arcsec";
    header += std::string(",") + w.slope_csv[0] + "_uncertainty_arcsec," + w.slope_csv[0] +
              "_worst_arcsec";
  }
  std::fprintf(out, "%s\n", header.c_str());
}

// ",0.1" as the one-axis CSV writes its figures.
void append_tenths(std::string &row, double value) {
  row += ',';
  lines::append_tenths(row, value);
}

void csv_row(std::string &row, const CompoundAnswer &a, const CompoundFace &face) {
  const AnswerLayout &layout = face.layout;
  const double angles[] = {a.face.front,    a.face.side,  a.axes[0].angle,
                           a.axes[1].angle, a.slope.tilt, a.slope.direction};
  row.clear();
  for (std::size_t i = 0; i < 4; ++i) {
    append_printed(row, angles[i]);
    row += ',';
  }
  for (const Answer &axis : a.axes) {
    append_printed(row, axis.length);
    row += ',';
  }
  append_printed(row, angles[4]);
  row += ',';
  append_printed(row, angles[5]);
  if (face.blocks != nullptr) {
    for (const Answer &axis : a.axes) {
      row += ',';
      if (set(axis)) {
        append_exact(row, axis.stack.stack.length, lines::stack_decimals(*face.blocks));
        row += ',';
        face.blocks->append_blocks_text(row, axis.stack.stack, "+");
      } else {
        row += ',';
      }
    }
    row += ',';
    if (a.blocks)
      row += std::to_string(*a.blocks);
  }
  if (dms(layout))
    for (const double angle : angles) {
      // append_csv_angle writes the decimal column first: only its text is wanted.
      std::string both;
      append_csv_angle(both, angle, layout);
      row += both.substr(both.find(','));
    }
  if (a.true_budget) {
    // U and W are left empty where a budget states none or is not linear.
    const auto figures = [&row](const Budget &b) {
      const bool stated = b.stated() && b.linear;
      for (const double figure : {b.expanded, b.worst}) {
        if (stated)
          append_tenths(row, figure);
        else
          row += ',';
      }
    };
    for (const Answer &axis : a.axes) {
      append_tenths(row, axis.budget->sensitivity);
      figures(*axis.budget);
    }
    figures(*a.true_budget);
  }
}

void print_csv(std::FILE *out, const CompoundRequest &request, const CompoundFace &face) {
  print_csv_header(out, request, face);
  CompoundAnswerer answers(request);
  std::string row;
  for (const CompoundQuestion &q : request.questions) {
    csv_row(row, answers.answer(q), face);
    std::fprintf(out, "%s\n", row.c_str());
    if (std::ferror(out) != 0)
      return;
  }
}

// ,"key": the start of every member after the first.
void append_key(std::string &line, const char *key) {
  line += ",\"";
  line += key;
  line += "\":";
}

void append_member(std::string &line, const std::string &key, double value) {
  append_key(line, key.c_str());
  append_json_number(line, value);
}

void append_angle(std::string &line, const std::string &name, double angle,
                  const AnswerLayout &layout) {
  append_member(line, name + "_deg", angle);
  if (!dms(layout))
    return;
  append_key(line, (name + "_dms").c_str());
  append_json_string(line, angle_text(angle, layout.angles).c_str());
}

const char *given_text(CompoundGiven given) {
  switch (given) {
  case CompoundGiven::face: return "face";
  case CompoundGiven::slope: return "slope";
  default: return "lengths";
  }
}

class JsonCompound {
public:
  explicit JsonCompound(const CompoundFace &face)
      : face_(face), axis_faces_{axis_face(face, 0), axis_face(face, 1)},
        axes_{JsonAnswers(axis_faces_[0]), JsonAnswers(axis_faces_[1])} {
    const CompoundTool &tool = face.tool;
    append_json_object_start(start_, tool.description().kind, tool.words().length_csv,
                             tool.parameters(), face.layout.unit);
  }

  void write(const CompoundAnswer &a, std::string &line) const {
    const CompoundWords &w = face_.tool.words();
    const AnswerLayout &layout = face_.layout;
    line = start_;
    append_key(line, "given");
    append_json_string(line, given_text(a.given));
    append_angle(line, w.face_csv[0], a.face.front, layout);
    append_angle(line, w.face_csv[1], a.face.side, layout);
    append_angle(line, w.slope_csv[0], a.slope.tilt, layout);
    append_angle(line, w.slope_csv[1], a.slope.direction, layout);
    for (std::size_t i = 0; i < kAxes; ++i) {
      append_key(line, w.axes_csv[i]);
      line += '{';
      const std::size_t first = line.size();
      axes_[i].append_answer(a.axes[i], line);
      line.erase(first, 1); // the first member's comma
      line += '}';
    }
    if (a.blocks) {
      append_key(line, "blocks_total");
      line += std::to_string(*a.blocks);
    }
    if (a.true_budget) {
      const Budget &b = *a.true_budget;
      // Where the budget states no uncertainty, or is not linear, U and W
      // are null, as a one-axis answer's are.
      const bool figures = b.stated() && b.linear;
      const double none = std::numeric_limits<double>::infinity();
      append_key(line, (std::string(w.slope_csv[0]) + "_uncertainty").c_str());
      line += "{\"expanded_arcsec\":";
      append_json_number(line, figures ? b.expanded : none);
      append_member(line, "k", kCoverageFactor);
      append_member(line, "worst_arcsec", figures ? b.worst : none);
      if (layout.budget) {
        append_member(line, "combined_arcsec", b.combined);
        append_member(line, "at_angle_deg", b.angle);
        append_key(line, "budget");
        append_json_components(line, b.components());
      }
      line += '}';
    }
    line += '}';
  }

private:
  const CompoundFace &face_;
  std::array<AnswerFace, kAxes> axis_faces_;
  std::array<JsonAnswers, kAxes> axes_;
  std::string start_;
};

void print_json(std::FILE *out, const CompoundRequest &request, const CompoundFace &face) {
  const JsonCompound json(face);
  CompoundAnswerer answers(request);
  std::string line;
  for (const CompoundQuestion &q : request.questions) {
    json.write(answers.answer(q), line);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
    if (std::ferror(out) != 0)
      return;
  }
}

} // namespace

CompoundRequest compound_request(const CompoundTool &tool,
                                 const std::vector<CompoundQuestion> &questions,
                                 const AnswerLayout &layout, const GaugeBlocks *blocks) {
  return {tool,
          questions,
          layout.unit,
          blocks,
          layout.uncertainty ? &*layout.uncertainty : nullptr,
          layout.format != AnswerFormat::csv};
}

void print_compound_answers(std::FILE *out, const CompoundTool &tool,
                            const std::vector<CompoundQuestion> &questions,
                            const AnswerLayout &layout, const GaugeBlocks *blocks) {
  const CompoundRequest request = compound_request(tool, questions, layout, blocks);
  const CompoundFace face{tool, layout, blocks};
  switch (layout.format) {
  case AnswerFormat::csv: print_csv(out, request, face); break;
  case AnswerFormat::json: print_json(out, request, face); break;
  default: print_table(out, request, face); break;
  }
}

void print_compound_dialogue_answer(std::FILE *out, const CompoundAnswer &a,
                                    const CompoundFace &face) {
  const CompoundWords &words = face.tool.words();
  const AnswerLayout &layout = face.layout;
  for (std::size_t i = 0; i < kAxes; ++i) {
    const Answer &axis = a.axes[i];
    std::fprintf(out, "%s = %s\n", words.axes[i], plate_text(axis, face).c_str());
    if (face.blocks != nullptr)
      lines::print_dialogue_stacks(out, axis, axis_face(face, i));
    if (axis.budget)
      lines::print_dialogue_uncertainty(out, axis, layout);
  }
  const double given[kAxes] = {a.face.front, a.face.side};
  for (std::size_t i = 0; i < kAxes; ++i)
    std::fprintf(out, "%s = %s\n", words.face[i], angle_with_unit(given[i], layout.angles).c_str());
  std::fprintf(out, "%s = %s\n", words.slope[0], slope_text(a, face).c_str());
  if (a.blocks)
    std::fprintf(out, "Both stacks = %s\n", blocks_text(*a.blocks).c_str());
  if (a.true_budget)
    lines::print_dialogue_figures(out, *a.true_budget, layout);
}

} // namespace protractor
