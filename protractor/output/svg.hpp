// SPDX-License-Identifier: MIT
// The picture of one answer's set-up, as SVG drawn to scale: lengths in the
// run's unit are the picture's units, and its width and height say so
// ("120.5mm"), so that it prints at full size. It shows what the answer
// holds and nothing more:
//   rolls on a plate: the surface plate, the bar on its two rolls L apart,
//     one roll on the plate and the stack under the other, the angle at
//     the first roll and the stack's height dimensioned;
//   pins on arms: the tool lying on the plate seen from above, the two arms
//     from the hinge with a pin on each at R, the stack between the pins,
//     the opening from the closed position and the gap dimensioned.
//   words only (a tool whose description has no drawing yet): the
//     answer in words, as the title gives it.
// The stack's blocks are drawn in wringing order, from the plate up or
// from the left pin, each with its size as the set writes it; wear blocks
// are hatched and marked "w". The tool stands at the angle the stack sets
// where there is a stack, else at the answer's angle.
// For programs that read the picture, each shape has a class: "plate",
// "bar", "roll", "arm", "hinge", "pin", "block" (and "wear"), "label",
// "dimension", "height" or "gap", "angle"; a block's size text is its
// data-block attribute.
#pragma once

#include <cstdio>
#include <string>

#include "answer_output.hpp"

namespace protractor {

// The whole SVG document of one answer: with its stack where the answer
// has one (the exact stack, or the nearer of the nearest two).
std::string setup_svg(const Answer &answer, const AnswerFace &face);

// Writes it; false where the writing failed.
bool write_setup_svg(std::FILE *out, const Answer &answer, const AnswerFace &face);

} // namespace protractor
