// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <valueio/valueio.h>

#include "capture.hpp"

namespace {

using valueio_test::capture_output;

// Runs every conversion text of a table through cf with output captured, checking the returned
// kind and the printed text together, and then does the same for a null text.
struct KindCase {
  const char *conv;
  int kind;
};

// The classification matrix, with letters standing anywhere in the text.
const KindCase kKinds[] = {
    {"c", 0},   {"cs", 0},  {"lf cm", 0}, {"s", 1},      {"lf s", 1},  {"l", 1},   {"lx", 1},
    {"hd", 2},  {"hhd", 2}, {"hu", 3},    {"d", 4},      {"i", 4},     {"hld", 4}, {"u", 5},
    {"du", 5},  {"hlu", 5}, {"ld", 6},    {"Li", 6},     {"hf", 6},    {"lu", 7},  {"f", 8},
    {"e", 8},   {"G", 8},   {"8.2f", 8},  {"%8.2f", 8},  {"d deg", 8}, {"hlf", 8}, {"uf", 8},
    {"lf", 9},  {"Lf", 9},  {"lf in", 9}, {"lf deg", 9}, {"le\n", 9},  {"x", -1},  {"", -1},
    {"hl", -1}, {"h", -3},  {"hx", -3},
};

TEST(Classify, MatrixOfLetters) {
  for (const KindCase &c : kKinds) {
    // No row expects 99, so a call that never set the kind would fail the comparison.
    int kind = 99;
    const std::string out = capture_output([&] { kind = cf(c.conv); });
    EXPECT_EQ(kind, c.kind) << '"' << c.conv << '"';
    // Both negative kinds, -1 and -3, must print the error line; the others print nothing.
    EXPECT_EQ(out, c.kind < 0 ? "cf ERROR\n" : "") << '"' << c.conv << '"';
  }
}

TEST(Classify, NullTextIsUnrecognised) {
  int kind = 0;
  EXPECT_EQ(capture_output([&] { kind = cf(nullptr); }), "cf ERROR\n");
  EXPECT_EQ(kind, -1);
}

} // namespace
