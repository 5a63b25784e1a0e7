// SPDX-License-Identifier: MIT
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include <valueio/valueio.hpp>

#include "capture.hpp"

namespace {

using valueio_test::capture_output;
using valueio_test::capture_with_input;

// Checks print and prompt by the exact text they write and the values they store, then pins the
// compile-time classification and compares it with cf at run time.
TEST(CppFace, PrintsLikeVpr) {
  const double d = 1234567.5;
  const float f = 1.0f / 3;
  const std::int16_t s = -1234;
  const std::uint32_t u = 4294967295u;
  const char c = 'A';
  EXPECT_EQ(capture_output([&] {
              valueio::print("d", d, "lf\n");
              // The float nearest 1/3 is about 0.3333333433, and eight decimals are enough to read
              // it back.
              valueio::print("f", f, "f\n");
              valueio::print("s", s, "d\n");
              valueio::print("u", u, "%lu\n");
              valueio::print("c", c, "c\n");
              valueio::print("t", "text", "s\n");
            }),
            "d = 1,234,567.5\nf = 0.33333334\ns = -1,234\nu = 4,294,967,295\nc = A\nt = text\n");
}

TEST(CppFace, PromptsLikeVin) {
  double r = 0;
  std::uint8_t b = 0;
  char name[VALUEIO_TEXT_BUFFER_SIZE] = "abc";
  const std::string out = capture_with_input("2.5\n300\nxyz\n", [&] {
    valueio::prompt("Radius", r, "lf", 3.0, "in");
    valueio::prompt("Byte", b, "hu", 7);
    // With no default argument, the text already in name is offered in the brackets.
    valueio::prompt("Name", name, "s");
  });
  EXPECT_EQ(out, "Radius [3 in] ? 2.5\nByte [7] ? 300\nName [abc] ? xyz\n");
  EXPECT_EQ(r, 2.5);
  // The output shows 300 as typed, but the byte keeps 300 - 256 = 44.
  EXPECT_EQ(b, 44);
  EXPECT_STREQ(name, "xyz");
}

TEST(CppFace, KindsOfTextsAndTypes) {
  static_assert(valueio::kind_of_text("lf in") == 9);
  static_assert(valueio::kind_of_text("d deg") == 8);
  // Letters of the unit count too: the c in cm outranks lf, giving the character kind 0.
  static_assert(valueio::kind_of_text("lf cm") == 0);
  static_assert(valueio::kind_of_text("h") == -3);
  static_assert(valueio::kind_of_type<const double>() == 9);
  static_assert(valueio::kind_of_type<std::int8_t>() == 2);
  static_assert(valueio::kind_of_type<long long>() == -1);
  // The same classification as cf, which prints for negative kinds only.
  for (const char *conv : {"c", "s", "hd", "hu", "d", "u", "ld", "lu", "f", "lf", "hlf", "hf"})
    EXPECT_EQ(valueio::kind_of_text(conv), cf(conv)) << conv;
}

} // namespace
