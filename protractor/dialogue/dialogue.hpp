// SPDX-License-Identifier: MIT
// The menu dialogue: asks for the tool's values, reports its closed angle,
// then turns lengths across it into angles and back until Q or the end of
// input. With blocks or an indicator reading the menu also corrects the
// last set-up from a reading (C).
#pragma once

#include "model/answers.hpp"
#include "model/compound.hpp"
#include "model/gauge_set.hpp"
#include "model/tool.hpp"
#include "model/uncertainty.hpp"
#include "model/units.hpp"
#include "text/angle_text.hpp"

namespace protractor {

// What the command line changes in the dialogue: the tool and the defaults
// of its set-up prompts, the unit, the angles' notation, and the gauge
// blocks and uncertainty shown after each pass.
struct DialogueSettings {
  const Tool &tool;
  Unit unit = Unit::inch;
  AngleStyle angles;
  const GaugeBlocks *blocks = nullptr;    // null without --blocks
  const Tolerances *tolerances = nullptr; // null without uncertainty
  // The defaults of the indicator check's prompts; with blocks or a
  // reading the menu offers the check (C).
  const IndicatorReading *indicator = nullptr;
  bool taper = false; // the taper of each angle too
};

void run_dialogue(const DialogueSettings &settings);

// The same for a tool of two axes: it asks for both axes' values, then A
// asks for both lengths (the stack heights) and D for the face's two
// projected angles, and both give both settings and the true slope.
struct CompoundDialogueSettings {
  const CompoundTool &tool;
  Unit unit = Unit::inch;
  AngleStyle angles;
  const GaugeBlocks *blocks = nullptr;
  const Tolerances *tolerances = nullptr;
};

void run_compound_dialogue(const CompoundDialogueSettings &settings);

} // namespace protractor
