// SPDX-License-Identifier: MIT
#include "svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <numbers>
#include <vector>

#include "model/tool_description.hpp"

namespace protractor {
namespace {

// Drawn proportions, as parts of the tool's own size: the bar's length or
// the radius of the pins. They only make the picture read well; every
// length that the answer holds is drawn as it is.
constexpr double kRollRadius = 0.075;   // of L
constexpr double kBarDepth = 0.12;      // of L
constexpr double kPlateDepth = 0.08;    // of L
constexpr double kBlockWidth = 1.6;     // of the roll's radius
constexpr double kArmReach = 1.3;       // of R
constexpr double kArmWidth = 0.14;      // of R
constexpr double kHingeRadius = 0.08;   // of R
constexpr double kBlockDepth = 1.2;     // of D, across the stack between the pins
constexpr double kFontOfSize = 0.045;   // of L or R
constexpr double kCharacterWidth = 0.6; // of the font's size, for a text's room
constexpr double kLabelSpacing = 1.25;  // of the font's size, between label lines
constexpr double kArcOfSize = 0.45;     // the angle's arc, of L or R

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

std::string printed(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char *format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// A coordinate or size: to a millionth of the unit, more than any block
// size or printed length has.
std::string n(double value) {
  std::string text = printed("%.6f", value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.')
    text.pop_back();
  return text == "-0" ? "0" : text;
}

std::string escaped(const std::string &text) {
  std::string out;
  for (const char c : text)
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: out += c;
    }
  return out;
}

struct Point {
  double x, y; // y up, from the plate's face
};

// The box that the drawing takes, grown as it is drawn.
struct Bounds {
  double left = 0, right = 0, bottom = 0, top = 0;
  void take(Point p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    bottom = std::min(bottom, p.y);
    top = std::max(top, p.y);
  }
};

// The SVG being written: the model's y up becomes SVG's y down.
class Drawing {
public:
  explicit Drawing(double font) : font_(font) {}

  double font() const { return font_; }
  Bounds &bounds() { return bounds_; }

  void circle(const char *cls, Point c, double r) {
    bounds_.take({c.x - r, c.y - r});
    bounds_.take({c.x + r, c.y + r});
    body_ += "<circle class=\"" + std::string(cls) + "\" cx=\"" + n(c.x) + "\" cy=\"" + n(-c.y) +
             "\" r=\"" + n(r) + "\"/>\n";
  }
  void polygon(const char *cls, const std::vector<Point> &points) {
    std::string list;
    for (const Point p : points) {
      bounds_.take(p);
      list += (list.empty() ? "" : " ") + n(p.x) + "," + n(-p.y);
    }
    body_ += "<polygon class=\"" + std::string(cls) + "\" points=\"" + list + "\"/>\n";
  }
  // A rectangle from its lower left corner.
  void rect(const std::string &cls, Point corner, double width, double height,
            const std::string &extra = "") {
    bounds_.take(corner);
    bounds_.take({corner.x + width, corner.y + height});
    body_ += "<rect class=\"" + cls + "\" x=\"" + n(corner.x) + "\" y=\"" +
             n(-(corner.y + height)) + "\" width=\"" + n(width) + "\" height=\"" + n(height) +
             "\"" + extra + "/>\n";
  }
  void line(const char *cls, Point a, Point b, const char *extra = "") {
    bounds_.take(a);
    bounds_.take(b);
    body_ += "<line class=\"" + std::string(cls) + "\" x1=\"" + n(a.x) + "\" y1=\"" + n(-a.y) +
             "\" x2=\"" + n(b.x) + "\" y2=\"" + n(-b.y) + "\"" + extra + "/>\n";
  }
  // An arc about c of radius r from angle a to b (deg, counter-clockwise
  // from the x axis), with arrows at both ends.
  void arc(const char *cls, Point c, double r, double a, double b) {
    const Point from = on_circle(c, r, a), to = on_circle(c, r, b);
    for (double t = 0; t <= 1; t += 0.125)
      bounds_.take(on_circle(c, r, a + (b - a) * t));
    const bool large = std::abs(b - a) > 180;
    const bool sweep = b < a; // SVG's y runs down, so counter-clockwise flips
    body_ += "<path class=\"" + std::string(cls) + "\" d=\"M" + n(from.x) + "," + n(-from.y) +
             " A" + n(r) + "," + n(r) + " 0 " + (large ? "1" : "0") + " " + (sweep ? "1" : "0") +
             " " + n(to.x) + "," + n(-to.y) + "\" marker-start=\"url(#arrow)\"" +
             " marker-end=\"url(#arrow)\"/>\n";
  }
  // Text with its anchor ("start", "middle", "end") at p, the baseline a
  // third of the font below p so that p is about its middle.
  void text(const std::string &cls, Point p, const std::string &words, const char *anchor) {
    const double room = static_cast<double>(columns(words)) * kCharacterWidth * font_;
    const double left = anchor[0] == 's' ? p.x : anchor[0] == 'm' ? p.x - room / 2 : p.x - room;
    bounds_.take({left, p.y - font_ / 2});
    bounds_.take({left + room, p.y + font_ / 2});
    body_ += "<text class=\"" + cls + "\" x=\"" + n(p.x) + "\" y=\"" + n(-p.y + font_ / 3) +
             "\" text-anchor=\"" + anchor + "\">" + escaped(words) + "</text>\n";
  }
  static Point on_circle(Point c, double r, double degrees) {
    return {c.x + r * std::cos(degrees * kRadiansPerDegree),
            c.y + r * std::sin(degrees * kRadiansPerDegree)};
  }
  // Characters on the screen: a UTF-8 character is one.
  static std::size_t columns(const std::string &text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
  }

  const std::string &body() const { return body_; }

private:
  double font_;
  Bounds bounds_;
  std::string body_;
};

// What the picture is drawn from: one answer of a tool.
struct SetUpPicture {
  const Tool &tool;
  Unit unit;
  AngleStyle angles;
  double angle;  // the answer's, deg
  double length; // across the tool, as answered
  // The stack to set and the angle it sets, or null for none.
  const GaugeBlocks *blocks = nullptr;
  const GaugeStack *stack = nullptr;
  double stack_angle = 0;
};

// One block of the stack, in wringing order.
struct Block {
  std::string text; // as the set writes it, "0.050w" for a wear block
  double length;
  bool wear;
};

std::vector<Block> stack_blocks(const SetUpPicture &p) {
  std::vector<Block> blocks;
  if (p.blocks == nullptr || p.stack == nullptr || p.stack->missing != NoStack::none)
    return blocks;
  const GaugeStack &s = *p.stack;
  std::size_t next_length = 0;
  const auto add = [&](std::string text, bool wear) {
    const double length = next_length < s.block_lengths.size() ? s.block_lengths[next_length++] : 0;
    blocks.push_back({std::move(text), length, wear});
  };
  if (s.wear)
    add(p.blocks->wear_text(), true);
  for (const std::size_t index : s.blocks)
    add(p.blocks->set().texts[index], false);
  if (s.wear)
    add(p.blocks->wear_text(), true);
  return blocks;
}

std::string length_text(double length, Unit unit) {
  return printed("%.4f %s", length, unit_symbol(unit));
}

std::string block_class(const Block &b) { return b.wear ? "block wear" : "block"; }

std::string block_data(const Block &b) { return " data-block=\"" + escaped(b.text) + "\""; }

bool has_stack(const SetUpPicture &p) { return !stack_blocks(p).empty(); }

// The angle the tool is drawn at, and the length across it there.
double drawn_angle(const SetUpPicture &p) { return has_stack(p) ? p.stack_angle : p.angle; }
double drawn_length(const SetUpPicture &p) { return has_stack(p) ? p.stack->length : p.length; }

// Labels in a column, each as near its block's middle as the spacing lets
// it be: the heights of the labels' middles, from the lowest.
std::vector<double> spread(const std::vector<double> &wanted, double spacing) {
  std::vector<double> at = wanted;
  for (std::size_t i = 1; i < at.size(); ++i)
    at[i] = std::max(at[i], at[i - 1] + spacing);
  return at;
}

void draw_rolls_on_plate(const SetUpPicture &p, Drawing &d) {
  const double bar = p.tool.parameters().items[0].value;
  const double r = kRollRadius * bar, f = d.font();
  const double angle = drawn_angle(p), height = drawn_length(p);
  const double c = std::cos(angle * kRadiansPerDegree), s = std::sin(angle * kRadiansPerDegree);
  const Point first{0, r}, second{bar * c, r + bar * s};
  const std::vector<Block> blocks = stack_blocks(p);
  const double block_width = kBlockWidth * r;

  // The plate, under all that stands on it and the labels beside them.
  std::size_t longest = 0;
  for (const Block &b : blocks)
    longest = std::max(longest, Drawing::columns(b.text));
  const double label_x = second.x + block_width / 2 + f;
  const double dimension_x = label_x + (static_cast<double>(longest) * kCharacterWidth + 1) * f;
  const std::string height_text = length_text(height, p.unit);
  const double plate_right =
      dimension_x + (static_cast<double>(Drawing::columns(height_text)) * kCharacterWidth + 1) * f;
  d.rect("plate", {-3 * r, -kPlateDepth * bar}, plate_right + 3 * r, kPlateDepth * bar);

  // The bar lies on its rolls: its underside r above the line through
  // their centres, and a roll's radius beyond each.
  const Point u{c, s}, normal{-s, c};
  const auto at = [&](Point base, double along, double across) {
    return Point{base.x + u.x * along + normal.x * across,
                 base.y + u.y * along + normal.y * across};
  };
  const double depth = kBarDepth * bar;
  d.polygon("bar", {at(first, -1.5 * r, r), at(second, 1.5 * r, r), at(second, 1.5 * r, r + depth),
                    at(first, -1.5 * r, r + depth)});
  d.circle("roll", first, r);
  d.circle("roll", second, r);

  // The stack from the plate up under the second roll, each block labelled.
  double bottom = 0;
  std::vector<double> middles;
  for (const Block &b : blocks) {
    d.rect(block_class(b), {second.x - block_width / 2, bottom}, block_width, b.length,
           block_data(b) + (b.wear ? " fill=\"url(#hatch)\"" : ""));
    middles.push_back(bottom + b.length / 2);
    bottom += b.length;
  }
  const std::vector<double> labels = spread(middles, kLabelSpacing * f);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    d.line("leader", {second.x + block_width / 2, middles[i]}, {label_x - f / 4, labels[i]});
    d.text("label", {label_x, labels[i]}, blocks[i].text, "start");
  }

  // The height, from the plate to the top of the stack (or to where the
  // roll stands), and the angle at the first roll.
  d.line("extension", {second.x, height}, {dimension_x + f / 2, height});
  d.line("dimension height", {dimension_x, 0}, {dimension_x, height},
         " marker-start=\"url(#arrow)\" marker-end=\"url(#arrow)\"");
  d.text("dimension-text height", {dimension_x + f / 2, height / 2}, height_text, "start");
  const double arc = kArcOfSize * bar;
  d.line("extension", first, {first.x + arc + f, first.y});
  d.arc("dimension angle", first, arc, 0, angle);
  d.text("dimension-text angle", Drawing::on_circle(first, arc + f / 2, angle / 2),
         angle_with_unit(angle, p.angles).c_str(), "start");
}

void draw_pins_on_arms(const SetUpPicture &p, Drawing &d) {
  const ToolParameters values = p.tool.parameters();
  const double radius = values.items[0].value, diameter = values.items[1].value;
  const double f = d.font();
  const double opening = drawn_angle(p), gap = drawn_length(p);
  const double closed = p.tool.closed_angle();
  const double half = (closed + opening) / 2;
  // The hinge above, the arms down either side of the upright, so that
  // the pins' centres lie level and the stack between them too.
  const Point hinge{0, 0};
  const double left_arm = -90 - half, right_arm = -90 + half;
  const Point left_pin = Drawing::on_circle(hinge, radius, left_arm);
  const Point right_pin = Drawing::on_circle(hinge, radius, right_arm);
  const double reach = kArmReach * radius, width = kArmWidth * radius;

  for (const double direction : {left_arm, right_arm}) {
    const Point end = Drawing::on_circle(hinge, reach, direction);
    const Point side = Drawing::on_circle({0, 0}, width / 2, direction + 90);
    d.polygon("arm", {{hinge.x + side.x, hinge.y + side.y},
                      {end.x + side.x, end.y + side.y},
                      {end.x - side.x, end.y - side.y},
                      {hinge.x - side.x, hinge.y - side.y}});
  }
  d.circle("hinge", hinge, kHingeRadius * radius);
  d.circle("pin", left_pin, diameter / 2);
  d.circle("pin", right_pin, diameter / 2);

  // The stack along the line of the pins' centres, from the left pin.
  const std::vector<Block> blocks = stack_blocks(p);
  const double depth = kBlockDepth * std::max(diameter, 0.1 * radius);
  double x = left_pin.x + diameter / 2;
  std::vector<double> middles;
  for (const Block &b : blocks) {
    d.rect(block_class(b), {x, left_pin.y - depth / 2}, b.length, depth,
           block_data(b) + (b.wear ? " fill=\"url(#hatch)\"" : ""));
    middles.push_back(x + b.length / 2);
    x += b.length;
  }
  // Labels under the stack, a row lower wherever one would run into the
  // one before it.
  double row_y = left_pin.y - depth / 2 - 1.2 * f;
  std::vector<double> row_ends;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const double room = static_cast<double>(Drawing::columns(blocks[i].text)) * kCharacterWidth * f;
    std::size_t row = 0;
    while (row < row_ends.size() && row_ends[row] > middles[i] - room / 2)
      ++row;
    if (row == row_ends.size())
      row_ends.push_back(0);
    row_ends[row] = middles[i] + room / 2 + f / 2;
    const double y = row_y - static_cast<double>(row) * kLabelSpacing * f;
    d.line("leader", {middles[i], left_pin.y - depth / 2}, {middles[i], y + f / 2});
    d.text("label", {middles[i], y}, blocks[i].text, "middle");
  }

  // The gap between the pins above the stack, and the opening from the
  // right arm's closed position.
  const double gap_y = left_pin.y + depth / 2 + f;
  const double gap_left = left_pin.x + diameter / 2;
  d.line("dimension gap", {gap_left, gap_y}, {gap_left + gap, gap_y},
         " marker-start=\"url(#arrow)\" marker-end=\"url(#arrow)\"");
  d.text("dimension-text gap", {gap_left + gap / 2, gap_y + f}, length_text(gap, p.unit), "middle");
  const double closed_arm = left_arm + closed;
  d.line("extension closed", hinge, Drawing::on_circle(hinge, reach, closed_arm),
         (" stroke-dasharray=\"" + n(radius / 25) + " " + n(radius / 40) + "\"").c_str());
  const double arc = kArcOfSize * radius * 1.1;
  d.arc("dimension angle", hinge, arc, closed_arm, right_arm);
  const Point label = Drawing::on_circle(hinge, arc + f, (closed_arm + right_arm) / 2);
  d.text("dimension-text angle", label, angle_with_unit(opening, p.angles).c_str(), "start");
}

// What the picture says in words, for those who cannot see it.
std::string description(const SetUpPicture &p) {
  std::string words = std::string(p.tool.words().title) + " at " +
                      angle_with_unit(drawn_angle(p), p.angles).c_str() + ", " +
                      p.tool.words().length + " " + length_text(drawn_length(p), p.unit);
  const std::vector<Block> blocks = stack_blocks(p);
  if (!blocks.empty()) {
    words += ", gauge blocks";
    for (std::size_t i = 0; i < blocks.size(); ++i)
      words += (i == 0 ? " " : " + ") + blocks[i].text;
  }
  return words;
}

} // namespace

std::string setup_svg(const Answer &answer, const AnswerFace &face) {
  SetUpPicture p{face.tool, face.layout.unit, face.layout.angles, answer.angle, answer.length};
  if (face.blocks != nullptr &&
      (answer.fit == StackFit::exact || answer.fit == StackFit::nearest)) {
    p.blocks = face.blocks;
    p.stack = &answer.stack.stack;
    p.stack_angle = answer.stack.angle;
  }
  const ToolPicture kind = p.tool.description().picture;
  const double size = p.tool.parameters().items[0].value; // L, or R
  Drawing d(kFontOfSize * size);
  switch (kind) {
  case ToolPicture::rolls_on_plate: draw_rolls_on_plate(p, d); break;
  case ToolPicture::pins_on_arms: draw_pins_on_arms(p, d); break;
  case ToolPicture::words_only: d.text("label", {0, 0}, description(p), "start"); break;
  }
  const double margin = 2 * d.font();
  Bounds box = d.bounds();
  box.left -= margin;
  box.right += margin;
  box.bottom -= margin;
  box.top += margin;
  const double width = box.right - box.left, height = box.top - box.bottom;
  const char *unit = unit_symbol(p.unit);
  const double stroke = size / 400;
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n(width) + unit + "\" height=\"" +
         n(height) + unit + "\" viewBox=\"" + n(box.left) + " " + n(-box.top) + " " + n(width) +
         " " + n(height) + "\" role=\"img\" aria-labelledby=\"setup-title\">\n";
  svg += "<title id=\"setup-title\">" + escaped(description(p)) + "</title>\n";
  svg += "<defs>\n<marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" "
         "markerWidth=\"6\" markerHeight=\"6\" orient=\"auto-start-reverse\">"
         "<path d=\"M0,0 L10,5 L0,10 z\"/></marker>\n"
         "<pattern id=\"hatch\" patternUnits=\"userSpaceOnUse\" width=\"" +
         n(size / 40) + "\" height=\"" + n(size / 40) +
         "\" patternTransform=\"rotate(45)\"><rect width=\"" + n(size / 40) + "\" height=\"" +
         n(size / 40) + "\" fill=\"#fff\"/><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"" + n(size / 40) +
         "\" stroke=\"#000\" stroke-width=\"" + n(size / 160) + "\"/></pattern>\n</defs>\n";
  svg += "<style>\n"
         "* { stroke-width: " +
         n(stroke) +
         "; }\n"
         ".plate { fill: #d9d9d9; stroke: #555; }\n"
         ".bar, .arm { fill: #b8c4d6; stroke: #223; }\n"
         ".roll, .pin, .hinge { fill: #7a8aa6; stroke: #223; }\n"
         ".block { fill: #f4e3a1; stroke: #5a4a00; }\n"
         ".leader, .extension { stroke: #666; }\n"
         ".dimension { stroke: #000; fill: none; }\n"
         "text { font-family: sans-serif; font-size: " +
         n(d.font()) +
         "px; fill: #000; }\n"
         "</style>\n";
  if (kind == ToolPicture::pins_on_arms) // the plate the tool lies on, seen from above
    svg += "<rect class=\"plate\" x=\"" + n(box.left + margin / 2) + "\" y=\"" +
           n(-box.top + margin / 2) + "\" width=\"" + n(width - margin) + "\" height=\"" +
           n(height - margin) + "\"/>\n";
  svg += d.body();
  svg += "</svg>\n";
  return svg;
}

bool write_setup_svg(std::FILE *out, const Answer &answer, const AnswerFace &face) {
  const std::string svg = setup_svg(answer, face);
  return std::fwrite(svg.data(), 1, svg.size(), out) == svg.size() && std::fflush(out) == 0;
}

} // namespace protractor
