/* SPDX-License-Identifier: MIT */
/* valueio from C: ask for a length in inches (a fraction such as 3/16
 * will do), and print it in millimetres. */
#include <stdio.h>

#include <valueio/valueio.h>

int main(void) {
  /* VALUEIO_PROMPT and VALUEIO_READ pass the variable's address and size:
   * a conversion text for a variable of another width is refused instead
   * of overrunning this one. */
  double inches = 0;
  int status = VALUEIO_PROMPT("Length", inches, "lf", 1.0, "in");
  if (status < 0)
    return 1;

  double millimetres = inches * 25.4;
  char text[64];
  if (valueio_format(text, sizeof text, "Length", &millimetres, "lf mm") >= (int)sizeof text)
    return 1;
  printf("%s, %s\n", text, status == VALUEIO_TYPED ? "as typed" : "the default");

  double pin = 0;
  if (VALUEIO_READ("1-3/16", pin, "lf") == 1)
    vpr("Pin", &pin, "lf in\n");

  printf("valueio %s\n", valueio_version());
  return 0;
}
