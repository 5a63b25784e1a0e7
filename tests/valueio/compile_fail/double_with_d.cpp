// SPDX-License-Identifier: MIT
#include <valueio/valueio.hpp>

// Must fail to compile: d is kind 4, a double kind 9.
void call() {
  double d = 0;
  valueio::prompt("d", d, "d", 1.0);
}
