// SPDX-License-Identifier: MIT
// The pin geometry. Both pins have the diameter D and their centres on a
// circle of radius R about the hinge, so the centres stand S + D apart and
// half the angle between them has the sine (D + S) / 2R. Angles are in
// degrees; the opening is the angle beyond the closed position.
#pragma once

// q itself inside (-1, 1), else +1 or -1 by its sign, so that the arc sine
// always has an argument. A quotient that is not a number gives 0.
double unit_clamp(double q);

// The angle between the pins when the protractor is closed.
double closed_angle(double radius, double diameter, double closed_separation);

// The opening for a pin separation.
double angle_from_separation(double radius, double diameter, double closed, double separation);

// The pin separation for an opening. Any angle gives one, negative ones
// included; a result that is not a number (from infinite input) gives 0.
double separation_from_angle(double radius, double diameter, double closed, double angle);

// The sine bar (or sine plate): one roll rests on the plate and a stack of
// height H lifts the other, the rolls L apart, so H = L sin θ. These use
// 180/π and π/180 as near as doubles hold them.

// The angle for a stack height; the quotient H / L is clamped as above.
double sine_bar_angle(double length, double height);

// The stack height for an angle; a result that is not a number gives 0.
double sine_bar_height(double length, double angle);
