// SPDX-License-Identifier: MIT
#include "units.hpp"

namespace protractor {

const char *unit_symbol(Unit unit) { return unit == Unit::inch ? "in" : "mm"; }

Dimensions default_dimensions(Unit unit) {
  if (unit == Unit::inch)
    return {3.0, 0.25, 0.22};
  return {76.2, 6.35, 5.588};
}

double default_separation(Unit unit) { return unit == Unit::inch ? 1.0 : 25.4; }

} // namespace protractor
