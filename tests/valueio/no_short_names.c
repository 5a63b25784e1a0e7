/* SPDX-License-Identifier: MIT */
/* A program with a cf, ndp, vpr and vin of its own: with
 * VALUEIO_NO_SHORT_NAMES the header declares none of them, the program's
 * own are the ones it calls, and the library keeps calling its own. */
#define VALUEIO_NO_SHORT_NAMES
#include <stdio.h>

#include <valueio/valueio.h>

int cf(int a, int b) { return a + b; }
const char *ndp(void) { return "own ndp"; }
void vpr(const char *text) { printf("own vpr: %s\n", text); }
int vin(void) { return 7; }

int main(void) {
  const double x = 1234567.5;
  const float third = 1.0f / 3;
  valueio_vpr("x", &x, "lf\n");
  /* ndp classifies with cf: the library's, so "f" is a single. */
  printf("%d %d\n", valueio_ndp(&third, "f"), (int)valueio_cf("ld"));
  printf("%d %s %d\n", cf(2, 3), ndp(), vin());
  vpr("called");
  double read = 0;
  if (freopen("/dev/null", "r", stdin) == NULL) /* no line: the default */
    return 1;
  valueio_vin("y", &read, "lf", 2.5, "in");
  return 0;
}
