/* SPDX-License-Identifier: MIT */
/* A C program reading through the size-checked macros: a conversion text of
 * another kind is refused instead of overrunning the variable. */
#include <stdint.h>
#include <string.h>

#include <valueio/valueio.h>

int main(void) {
  double t = 5.0;
  char name[VALUEIO_TEXT_BUFFER_SIZE] = "";
  int16_t n = 0;
  int failures = 0;
  failures += VALUEIO_READ("twenty-six letters of text", t, "lf s") != VALUEIO_REFUSED;
  failures += t != 5.0;
  failures += VALUEIO_READ("1 3/16 in", t, "lf") != 1 || t != 1.1875;
  failures += VALUEIO_READ("Ann", name, "s") != 1 || strcmp(name, "Ann") != 0;
  failures += VALUEIO_READ("12", n, "ld") != VALUEIO_REFUSED;
  failures += VALUEIO_READ("12", n, "d") != 1 || n != 12;
  return failures;
}
