// SPDX-License-Identifier: MIT
#include "thermal.hpp"

namespace protractor {

bool read_material(std::string_view text, Material &material) {
  struct Name {
    std::string_view text;
    Material material;
  };
  constexpr Name kNames[] = {{"steel", Material::steel},
                             {"ceramic", Material::ceramic},
                             {"zirconia", Material::ceramic},
                             {"carbide", Material::carbide}};
  for (const Name &name : kNames)
    if (name.text == text) {
      material = name.material;
      return true;
    }
  return false;
}

double expansion_of(Material material) {
  switch (material) {
  case Material::ceramic: return 9.5e-6;
  case Material::carbide: return 4.5e-6;
  default: return 11.5e-6;
  }
}

double expansion_factor(double expansion, double temperature) {
  return 1 + expansion * (temperature - kReferenceTemperature);
}

bool expand_alike(const Thermal &t) {
  return t.block_expansion * (t.block_temperature - kReferenceTemperature) ==
         t.tool_expansion * (t.tool_temperature - kReferenceTemperature);
}

} // namespace protractor
