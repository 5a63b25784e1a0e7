// SPDX-License-Identifier: MIT
// Temperature: gauge blocks and tools are made to their lengths at the
// reference temperature of 20 °C (ISO 1); at a temperature T a length L
// of a material expanding by α per kelvin is L·(1 + α·(T − 20)). Where the
// blocks and the tool expand alike the angle does not move, as both tools'
// angles depend on ratios of lengths only; where they differ, the angle
// set shifts, and each temperature and coefficient that is only known to
// a tolerance is a component of the budget.
#pragma once

#include <string_view>

namespace protractor {

constexpr double kReferenceTemperature = 20; // °C

// The block materials with a coefficient of their own, per kelvin:
// hardened steel 11.5e-6, zirconia ceramic 9.5e-6, tungsten carbide
// 4.5e-6, as gauge-block makers give them.
enum class Material { steel, ceramic, carbide };

// "steel", "ceramic" (or "zirconia"), "carbide"; lower case.
bool read_material(std::string_view text, Material &material);

// The material's expansion coefficient, per kelvin.
double expansion_of(Material material);

// The ± that a coefficient is known to, when none is stated: 1e-6 per K.
constexpr double kExpansionTolerance = 1e-6;

struct Thermal {
  double block_temperature = kReferenceTemperature; // °C
  double tool_temperature = kReferenceTemperature;  // °C
  double temperature_tolerance = 0;                 // ± K, for each temperature
  double block_expansion = 11.5e-6;                 // per K
  double tool_expansion = 11.5e-6;                  // per K, a steel tool
  double expansion_tolerance = kExpansionTolerance; // ± per K, for each coefficient
};

// 1 + α·(T − 20): what a length becomes at temperature T.
double expansion_factor(double expansion, double temperature);

// Whether blocks and tool stretch their lengths by exactly the same factor,
// when the angle does not move at all.
bool expand_alike(const Thermal &thermal);

} // namespace protractor
