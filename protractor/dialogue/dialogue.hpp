// SPDX-License-Identifier: MIT
// The menu dialogue: asks for the tool's values, reports its closed angle,
// then turns lengths across it into angles and back until Q or the end of
// input. With blocks or an indicator reading the menu also corrects the
// last set-up from a reading (C).
#pragma once

#include "model/answers.hpp"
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
};

void run_dialogue(const DialogueSettings &settings);

} // namespace protractor
