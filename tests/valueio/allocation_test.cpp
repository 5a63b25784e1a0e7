// SPDX-License-Identifier: MIT
// Counts heap allocations while the library works: none may happen. The
// program's own malloc family stands in for glibc's and counts each call.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

#include "capture.hpp"

extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void __libc_free(void *);
}

namespace {
long allocations = 0;
}

extern "C" {
void *malloc(std::size_t size) {
  ++allocations;
  return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size) {
  ++allocations;
  return __libc_calloc(count, size);
}
void *realloc(void *p, std::size_t size) {
  ++allocations;
  return __libc_realloc(p, size);
}
void free(void *p) { __libc_free(p); }
}

namespace {

// The integer kinds and the '%' formats of the short writers, and
// reading numbers.
void print_shapes(std::FILE *stream) {
  const std::int8_t byte = -100;
  const std::uint16_t half = 65535;
  const std::int32_t word = -1234567;
  const std::uint32_t uword = 4000000000u;
  for (const char *conv : {"hd\n", "%4hd"})
    valueio_print(stream, "x", &byte, conv);
  for (const char *conv : {"u", "%9u\n", "u rpm"})
    valueio_print(stream, "x", &half, conv);
  for (const char *conv : {"ld\n", "%14ld", "n=%8ld;"})
    valueio_print(stream, "x", &word, conv);
  valueio_print(stream, "x", &uword, "lu\n");
  const double doubles[] = {1234.5678, 1e-7, 999.9996, 123.456789012345, -0.0};
  for (const double &d : doubles)
    for (const char *conv :
         {"%8.2lf\n", "%012.4lf", "%-10.3le|", "%10.4lg\n", "%lf deg", "lg", "lg\n", "%.17lg"})
      valueio_print(stream, "x", &d, conv);
  const float f = 0.1f;
  valueio_print(stream, "x", &f, "g\n");
  double read = 0;
  valueio_scan_number("1,234.5", &read);
  valueio_scan_number("12.75e-3 in", &read);
  valueio_read("3/16\n", &read, sizeof read, "lf");
  valueio_read("  42.5", &read, sizeof read, "lf");
}

void print_everything() {
  const double doubles[] = {3.0, 0.25, 0.22, 1234567.5, 1.0 / 3, 12345.678, 1e300, 5e-324, -0.0};
  for (const double d : doubles) {
    for (const char *conv : {"lf", "le", "lg", "lf deg", "%8.2lf", "%le m"})
      vpr("x", &d, conv);
    ndp(&d, "lf");
    ndp(&d, "le");
    const float f = static_cast<float>(d);
    vpr("x", &f, "f");
    vpr("x", &f, "%8.2f");
  }
  const std::int16_t s = -1234;
  vpr("x", &s, "d");
  vpr("x", &s, "x"); // refused
  print_shapes(stdout);
}

// valueio_format and valueio_print on every way through the printer,
// onto a stream that has its buffer already.
void format_everything(std::FILE *stream) {
  const double doubles[] = {3.0, 1234567.5, 1.0 / 3, 12345.678, 1e300, -0.0};
  char text[64];
  for (const double d : doubles) {
    for (const char *conv : {"lf\n", "le", "lg", "%8.2lf", "%%lf"}) {
      valueio_format(text, sizeof text, "x", &d, conv);
      valueio_print(stream, "x", &d, conv);
    }
  }
  print_shapes(stream);
  const char name[] = "pin";
  valueio_format(text, 2, "x", name, "%-5s");
  valueio_print(stream, "x", name, "x"); // refused
}

TEST(Allocation, FormattingAndPrintingToAStreamAllocateNothing) {
  std::FILE *stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  format_everything(stream); // the stream gets its buffer here
  const long before = allocations;
  format_everything(stream);
  const long during = allocations - before;
  std::fclose(stream);
  EXPECT_EQ(during, 0);
}

TEST(Allocation, PrintingAndPromptingAllocateNothing) {
  long during = -1;
  valueio_test::capture_with_input("2.5\n12abc\nname\n", [&] {
    print_everything(); // standard output gets its buffer here
    double d = 0;
    vin("warm", &d, "lf", 1.0, "in");
    const long before = allocations;
    print_everything();
    std::int16_t n = 0;
    char text[VALUEIO_TEXT_BUFFER_SIZE] = "t";
    vin("x", &n, "d", 5, "");
    vin("x", text, "s", 0, "");
    during = allocations - before;
  });
  EXPECT_EQ(during, 0);
}

// Called through pointers the compiler cannot see through, so that it
// cannot drop the malloc and free pair as unused.
void *(*volatile allocate)(std::size_t) = std::malloc;
void (*volatile release)(void *) = std::free;

TEST(Allocation, TheCounterCounts) {
  const long before = allocations;
  release(allocate(16));
  EXPECT_EQ(allocations - before, 1);
}

} // namespace
