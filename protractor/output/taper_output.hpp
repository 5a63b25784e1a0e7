// SPDX-License-Identifier: MIT
// Tapers written: the list of the named tapers, and what a measurement over
// rolls makes of a taper.
#pragma once

#include <cstdio>
#include <vector>

#include "answer_output.hpp"
#include "model/tapers.hpp"

namespace protractor {

// Every named taper, a line each under a header: its name, its title, its
// taper per foot as tabulated (5 decimals), the x of 1:x, and its included
// and half angles as the layout writes angles, with a remark where the
// series departs from its rule:
//   "Name   Taper           Per foot      1:x  Included angle  Half angle"
//   "MT3    Morse 3          0.60235  19.9220      2.8751 deg  1.4376 deg"
void print_tapers(std::FILE *out, const AnswerLayout &layout);

// Each measurement, in the layout's format:
//   table: "Over rolls      1.0000 to 1.0502 in, 1.0000 in apart", then
//          "Included angle  2.8757 deg", "Half angle      1.4378 deg",
//          "Taper per foot  0.6024" ("Taper           1:19.9240" in
//          millimetres) and "Nearest taper   MT3 (Morse 3), +0.0024 deg",
//          a blank line between two measurements;
//   csv:   "m1_in,m2_in,dh_in,included_deg,half_deg,taper_per_foot,
//          nearest_taper,deviation_deg" (mm: "_mm" and taper_ratio), with
//          --dms "included_dms" and "half_dms" after their degrees and
//          "deviation_dms" last;
//   json:  one object a line, as docs/answer.schema.json describes it.
void print_measured_tapers(std::FILE *out, const std::vector<RollsMeasurement> &measured,
                           const AnswerLayout &layout);

} // namespace protractor
