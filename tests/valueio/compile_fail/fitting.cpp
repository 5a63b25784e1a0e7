// SPDX-License-Identifier: MIT
// The same calls with fitting texts compile, so the failures above come
// from the check alone.
#include <valueio/valueio.hpp>

void call() {
  float f = 0;
  double d = 0;
  valueio::print("f", f, "f");
  valueio::prompt("d", d, "lf", 1.0);
}
