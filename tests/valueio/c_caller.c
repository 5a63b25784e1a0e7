// SPDX-License-Identifier: MIT
/* A C program using the library through its header. */
#include <stdint.h>

#include <valueio/valueio.h>

int main(void) {
  double x = 1234567.5;
  uint16_t n = 65535;
  vpr("x", &x, "lf\n");
  vpr("n", &n, "u\n");
  return 0;
}
