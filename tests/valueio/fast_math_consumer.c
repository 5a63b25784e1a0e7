/* SPDX-License-Identifier: MIT */
/* A consumer built with -ffast-math, which starts it with SSE's
 * flush-to-zero and denormals-are-zero set: the library still prints and
 * reads as everywhere else, and each call returns at once. It prints the
 * time per call, for a person to read; the test checks only the texts. */
#define _POSIX_C_SOURCE 199309L /* clock_gettime */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <valueio/valueio.h>

#if defined(__x86_64__) || defined(__i386__)
static unsigned sse_control(void) {
  unsigned control = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(control));
  return control;
}
#endif

static double from_bits(uint64_t bits) {
  double v;
  memcpy(&v, &bits, sizeof v);
  return v;
}

static int failures = 0;

static void expect(const char *what, const char *got, const char *want) {
  if (strcmp(got, want) != 0) {
    printf("%s: \"%s\", expected \"%s\"\n", what, got, want);
    ++failures;
  }
}

static void expect_printed(uint64_t bits, const char *want) {
  const double v = from_bits(bits);
  char text[VALUEIO_VALUE_TEXT_MAX + 1];
  valueio_format(text, sizeof text, NULL, &v, "le");
  expect("printed", text, want);
}

int main(void) {
#if defined(__x86_64__) || defined(__i386__)
  if ((sse_control() & 0x8040) != 0x8040) {
    printf("flush-to-zero and denormals-are-zero are not set: nothing tested\n");
    return 1;
  }
#endif
  expect_printed(0x7FEFFFFFFFFFFFFF, "179.769313486 E306"); /* the largest double */
  expect_printed(0x7FE1CCF385EBC89E, "100 E306");           /* two ulps below 1e308 */
  expect_printed(0x0000000000000001, "4.940656458 E-324");  /* the least subnormal */
  expect_printed(0x000012688B70E62B, "100 E-312");          /* 1e-310 */
  double read = 0;
  uint64_t bits = 0;
  VALUEIO_READ("1e-310", read, "lf");
  memcpy(&bits, &read, sizeof bits);
  if (bits != 0x000012688B70E62B) {
    printf("1e-310 read as %016llx\n", (unsigned long long)bits);
    ++failures;
  }

  enum { kCalls = 100000 };
  const double largest = from_bits(0x7FEFFFFFFFFFFFFF);
  char text[VALUEIO_VALUE_TEXT_MAX + 1];
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (int i = 0; i < kCalls; ++i)
    valueio_format(text, sizeof text, NULL, &largest, "le");
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double ns =
      ((double)(end.tv_sec - start.tv_sec) * 1e9 + (double)(end.tv_nsec - start.tv_nsec)) / kCalls;
  printf("7FEFFFFFFFFFFFFF with \"le\": %s, %.0f ns a call\n", text, ns);
  return failures == 0 ? 0 : 1;
}
