// SPDX-License-Identifier: MIT
#include "units.hpp"

namespace protractor {

const char *unit_symbol(Unit unit) { return unit == Unit::inch ? "in" : "mm"; }

double default_separation(Unit unit) { return unit == Unit::inch ? 1.0 : 25.4; }

} // namespace protractor
