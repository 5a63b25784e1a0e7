// SPDX-License-Identifier: MIT
// The length unit of a run and the protractor it stands for by default.
// The millimetre defaults are the inch ones converted exactly, so both
// describe the same protractor with the same closed angle.
#pragma once

namespace protractor {

enum class Unit { inch, millimetre };

// The unit's symbol as the program prints it: "in" or "mm".
const char *unit_symbol(Unit unit);

// The three dimensions that fix a protractor, in one unit.
struct Dimensions {
  double radius;            // on which the pins are mounted
  double diameter;          // of each pin
  double closed_separation; // between the pins when closed
};

// 3, 0.25 and 0.22 in, or 76.2, 6.35 and 5.588 mm: the protractor's
// description holds them.
Dimensions default_dimensions(Unit unit);

// The default of the separation asked for at A: 1 in, or 25.4 mm.
double default_separation(Unit unit);

// The default of the opening asked for at D, in degrees whatever the unit.
constexpr double kDefaultAngle = 15.0;

constexpr double kArcsecondsPerDegree = 3600;

} // namespace protractor
