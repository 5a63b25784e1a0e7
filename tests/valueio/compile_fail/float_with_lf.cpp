// SPDX-License-Identifier: MIT
#include <valueio/valueio.hpp>

// Must fail to compile: lf is kind 9, for doubles, not floats.
void call() {
  float f = 0;
  valueio::print("f", f, "lf");
}
