// SPDX-License-Identifier: MIT
// Tapers as angles. A taper is given by its change in diameter over its
// length: per foot (T in per 12 in), per inch, or as a ratio a:b; its
// included angle α has tan(α/2) = (change in diameter) / (2 · length), so
// α = 2·atan(T/24) per foot, 2·atan(T/2) per inch and 2·atan(a/2b) for a:b.
// The half angle α/2 is the angle between the taper's axis and one line.
#pragma once

#include <span>
#include <string_view>

namespace protractor {

struct NamedTaper {
  const char *name;   // as it is asked for, in any case: "MT3"
  const char *title;  // "Morse 3"
  double per_foot;    // the taper per foot, in inches (or in any unit per 12)
  const char *remark; // where the series departs from its rule, or ""
};

// The named tapers, in the order listed: Morse MT0 to MT7, Jarno, Brown &
// Sharpe (and its No. 10, the one size that differs), and the metric 1:20.
std::span<const NamedTaper> named_tapers();

// The named taper, by its name in any case; null for any other name.
const NamedTaper *find_taper(std::string_view name);

// The included angle, in degrees, of a taper per foot, per inch, and of a
// ratio a:b (a diameter change of a over a length of b).
double taper_per_foot_angle(double per_foot);
double taper_per_inch_angle(double per_inch);
double taper_ratio_angle(double a, double b);

// The other way: the taper per foot of an included angle, and the x of
// 1:x.
double angle_taper_per_foot(double included);
double angle_taper_ratio(double included);

// The included angle of a taper measured over equal rolls at two heights:
// diameters m1 and m2 across the rolls, dh apart in height;
// tan(α/2) = (m2 − m1) / (2·dh).
double rolls_angle(double m1, double m2, double dh);

// The named taper whose included angle lies nearest (the first listed
// among equal ones), another of the very same taper per foot or null, and
// by how much the angle exceeds it, in degrees.
struct NearestTaper {
  const NamedTaper *taper;
  const NamedTaper *also;
  double deviation;
};
NearestTaper nearest_taper(double included);

// A taper measured over rolls, as --rolls=M1,M2,DH gives it: dh above 0.
// Which diameter is the larger says only which end is up: the taper is
// that of |m2 − m1|.
struct RollsMeasurement {
  double m1, m2, dh;
};

struct MeasuredTaper {
  double included; // deg
  double per_foot; // in the unit of the diameters, per 12 of it
  double ratio;    // the x of 1:x
  NearestTaper nearest;
};

MeasuredTaper measure_taper(const RollsMeasurement &rolls);

} // namespace protractor
