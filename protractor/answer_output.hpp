// SPDX-License-Identifier: MIT
// Answer mode's printing: an aligned table for people, or comma-separated
// values for programs. Numbers have 4 decimals, '.' and no grouping.
#pragma once

#include <cstdio>
#include <vector>

#include "answers.hpp"
#include "gauge_set.hpp"
#include "units.hpp"

namespace protractor {

enum class AnswerFormat { table, csv };

// Writes the header and one row per answer, each row followed by its
// stack when blocks is not null.
//   table: "Angle (deg)  Pin separation (in)", right-aligned columns, and
//          under a row "  Gauge blocks 4.000 + 0.1001 = 4.1001 in (2 blocks)"
//          with "  Stack angle  <deg> deg", or "  Gauge blocks none: <why>";
//   csv:   "angle_deg,separation_in" and rows "30.0000,1.7521"; with blocks
//          ",stack_in,stack_angle_deg,blocks" and rows such as
//          "90.5353,4.3301,4.3301,90.5353,4.000+0.130+0.1001+0.100", the
//          three left empty where there is no stack.
// "in" becomes "mm" in millimetres.
void print_answers(std::FILE *out, const std::vector<Answer> &answers, Unit unit,
                   AnswerFormat format, const GaugeBlocks *blocks);

} // namespace protractor
