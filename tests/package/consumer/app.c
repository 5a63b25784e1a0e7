/* SPDX-License-Identifier: MIT */
/* A C program: prints a value, then the version it was compiled against
 * and the version of the library it runs with. */
#include <stdio.h>

#include <valueio/valueio.h>

int main(void) {
  const double x = 1234567.5;
  vpr("x", &x, "lf\n");
  printf("%d.%d.%d %s\n", VALUEIO_VERSION_MAJOR, VALUEIO_VERSION_MINOR, VALUEIO_VERSION_PATCH,
         valueio_version());
  return 0;
}
