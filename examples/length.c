/* SPDX-License-Identifier: MIT */
/* valueio from C: ask for a length in inches, print it in millimetres. */
#include <stdio.h>

#include <valueio/valueio.h>

int main(void) {
  double inches = 0;
  vin("Length", &inches, "lf", 1.0, "in");

  double millimetres = inches * 25.4;
  vpr("Length", &millimetres, "lf mm\n");

  printf("valueio %s\n", valueio_version());
  return 0;
}
