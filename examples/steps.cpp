// SPDX-License-Identifier: MIT
// valueio from C++20: the conversion texts are checked against the
// variables' types while compiling.
#include <valueio/valueio.hpp>

int main() {
  double step = 0;
  valueio::prompt("Step", step, "lf", 0.125, "in");

  for (int i = 1; i <= 4; ++i) {
    const double length = i * step;
    valueio::print("Length", length, "lf in\n");
  }
  return 0;
}
