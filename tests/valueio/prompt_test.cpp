// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

#include "capture.hpp"

namespace {

using valueio_test::capture_with_input;

// Prompts once for a T whose variable starts at start; returns the
// transcript and leaves the stored value in result.
template <class T>
std::string prompt(const std::string &input, const char *conv, double def, T &result, T start = T{},
                   const char *unit = "") {
  // The variable gets its start value before the call, so a prompt that stores nothing leaves
  // start behind. RealLines passes -99, which none of its cases expects, to tell this from a
  // stored 0 or a stored default.
  result = start;
  return capture_with_input(input, [&] { vin("x", &result, conv, def, unit); });
}

// An empty line accepts the default, so the screen holds the prompt and then just the newline.
// Defaults print grouped (1234 as 1,234) and without trailing zeros (3.0 as 3); a null unit shows
// like an empty one, with no space before the closing bracket.
TEST(Prompt, DialoguePromptsShowTheirDefaults) {
  struct Case {
    const char *label;
    double def;
    const char *unit;
    const char *screen;
  };
  const Case cases[] = {
      {"Radius on which pins are mounted", 3.0, "in",
       "Radius on which pins are mounted [3 in] ? \n"},
      {"Pin diameter", 0.25, "in", "Pin diameter [0.25 in] ? \n"},
      {"Pin separation when protractor is closed", 0.22, "in",
       "Pin separation when protractor is closed [0.22 in] ? \n"},
      {"Pin separation", 1.0, "in", "Pin separation [1 in] ? \n"},
      {"Angle", 15.0, "deg", "Angle [15 deg] ? \n"},
      {"No unit", 1234.0, "", "No unit [1,234] ? \n"},
      {"Null unit", 2.0, nullptr, "Null unit [2] ? \n"},
  };
  for (const Case &c : cases) {
    // No case has -1 as its default, so equality below means that vin stored the default.
    double v = -1;
    EXPECT_EQ(capture_with_input("\n", [&] { vin(c.label, &v, "lf", c.def, c.unit); }), c.screen);
    EXPECT_EQ(v, c.def) << c.label;
  }
}

// The line comes without its newline, which prompt_integer adds. stored is 64 bits wide so that
// one table can hold both 4294967295 from an unsigned kind and -25536 from a signed one.
struct IntegerCase {
  const char *conv;
  const char *line;
  double def;
  std::int64_t stored;
};

// Stores through a 4-byte variable guarded by bytes that must stay intact,
// so that a store of the wrong width shows.
std::int64_t prompt_integer(const IntegerCase &c, std::string *screen = nullptr) {
  // Four guard bytes, four bytes for the variable, four guard bytes. The alignment of 8 leaves
  // var, at offset 4, aligned for a 4-byte integer.
  alignas(8) unsigned char bytes[12];
  std::memset(bytes, 0xA5, sizeof bytes);
  unsigned char *var = bytes + 4;
  const std::string out =
      capture_with_input(std::string(c.line) + "\n", [&] { vin("x", var, c.conv, c.def, ""); });
  if (screen != nullptr)
    *screen = out;
  const int kind = cf(c.conv);
  // Kinds up to 3 store one byte, 4 and 5 store two, and the other kinds used here four.
  const std::size_t width = kind <= 3 ? 1 : kind <= 5 ? 2 : 4;
  for (std::size_t i = 0; i < sizeof bytes; ++i) {
    // Bytes of the variable beyond the kind's width count as guards too: after a one-byte store,
    // bytes 5 to 11 must still hold 0xA5.
    if (i < 4 || i >= 4 + width) {
      EXPECT_EQ(bytes[i], 0xA5) << "byte " << i << " for \"" << c.conv << '"';
    }
  }
  // Reading back through a type of the kind's own width and sign makes the widening to 64 bits
  // right: the byte 0xC8 is -56 for "hd", where an unsigned read would give 200.
  switch (kind) {
  case 2: {
    std::int8_t v;
    std::memcpy(&v, var, 1);
    return v;
  }
  case 3: {
    std::uint8_t v;
    std::memcpy(&v, var, 1);
    return v;
  }
  case 4: {
    std::int16_t v;
    std::memcpy(&v, var, 2);
    return v;
  }
  case 5: {
    std::uint16_t v;
    std::memcpy(&v, var, 2);
    return v;
  }
  case 6: {
    std::int32_t v;
    std::memcpy(&v, var, 4);
    return v;
  }
  default: {
    std::uint32_t v;
    std::memcpy(&v, var, 4);
    return v;
  }
  }
}

// Numbers out of range wrap rather than saturate: 70000 - 65536 = 4464 for "u", 40000 - 65536 =
// -25536 for "d", 300 - 256 = 44 for "hu". The 23 nines exceed 64 bits and still give 10^23 - 1
// modulo 2^32, which is 4135583743; a detour through a double would lose those low digits. Finite
// defaults wrap likewise, while NaN and infinity give 0.
TEST(Prompt, IntegerLinesAndDefaults) {
  const IntegerCase cases[] = {
      {"d", "12abc", 5, 12},
      {"d", "   12", 5, 12},
      {"d", "\t-12", 5, -12},
      {"d", "+7", 5, 7},
      {"d", "abc", 5, 5},
      {"d", "-", 5, 5},
      {"d", "   ", 5, 5},
      {"d", "", 5, 5},
      // Grouped as the printer prints it; any other comma ends the number.
      {"d", "1,234", 5, 1234},
      {"d", "-12,345", 5, -12345},
      {"u", "70,000", 5, 4464},
      {"lu", "4,294,967,295", 5, 4294967295},
      {"d", "1,5", 5, 1},
      {"d", "1234,567", 5, 1234},
      {"d", "0,125", 5, 0},
      {"i", "010", 5, 10},
      {"i", "0x1F", 5, 0},
      {"u", "70000", 5, 4464},
      {"u", "-1", 5, 65535},
      {"d", "40000", 5, -25536},
      {"hu", "300", 5, 44},
      {"hd", "200", 5, -56},
      {"ld", "4294967297", 5, 1},
      {"lu", "99999999999999999999999", 5, 4135583743},
      // Fractions are for the real kinds only.
      {"d", "3/16", 5, 3},
      {"d", "1-3/16", 5, 1},
      {"lu", "-1 3/16", 5, 4294967295},
      // Defaults: truncated toward zero, then their low bits.
      {"d", "", 2.9, 2},
      {"d", "", -2.9, -2},
      {"u", "", -1, 65535},
      {"hu", "", 300, 44},
      {"lu", "", 1e19, 2313682944},
      {"ld", "", -1e300, 0},
      {"d", "", std::numeric_limits<double>::quiet_NaN(), 0},
      {"lu", "", std::numeric_limits<double>::infinity(), 0},
  };
  for (const IntegerCase &c : cases)
    EXPECT_EQ(prompt_integer(c), c.stored) << '"' << c.conv << "\" \"" << c.line << '"';
}

// The default is converted to the variable's kind before it is shown, so the prompt offers what an
// empty line would store: 2 for 2.9, and 65,535 for -1 as an unsigned 16-bit value.
TEST(Prompt, IntegerDefaultIsShownConverted) {
  std::string screen;
  prompt_integer({"d", "", 2.9, 2}, &screen);
  EXPECT_EQ(screen, "x [2] ? \n");
  prompt_integer({"u", "", -1, 65535}, &screen);
  EXPECT_EQ(screen, "x [65,535] ? \n");
}

TEST(Prompt, RealLines) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char *line;
    double stored;
  };
  const Case cases[] = {
      {"1e3", 1000},
      {".5", 0.5},
      {"5.", 5},
      {".", 7},
      {"-.5e-1", -0.05},
      {"1,234", 1234},
      {"1,234,567.5", 1234567.5},
      {"1,5", 1},
      {"0,125", 0},
      {"1e", 1},
      {"2e+", 2},
      {"  +3.25x", 3.25},
      {"inf", 7},
      {"nan", 7},
      {"-infinity", 7},
      {"0x1F", 0},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0},
      {"4.9e-324", 4.9e-324},
      {"", 7},
      {"e5", 7},
      {"+-1", 7},
      // Fractions, with what follows ignored; no denominator keeps the default.
      {"3/16 in", 0.1875},
      {"1-3/16", 1.1875},
      {" 1 3/16\t", 1.1875},
      {"-1-3/16", -1.1875},
      {"3/0", 7},
      {"1-3/", 7},
      {"1.5/2", 7},
      // A denominator beyond the exact doubles: 1 / (2^53 + 1) lies just
      // below 2^-53, nearer 2^-53 - 2^-106.
      {"1/9007199254740993", 0x1p-53 - 0x1p-106},
  };
  for (const Case &c : cases) {
    double v = 0;
    prompt(std::string(c.line) + "\n", "lf", 7.0, v, -99.0);
    EXPECT_EQ(v, c.stored) << '"' << c.line << '"';
  }
  double v = 0;
  prompt("-1e-400\n", "lf", 7.0, v);
  EXPECT_TRUE(v == 0 && std::signbit(v));
}

// Near 1, singles lie 2^-23 apart, and 1 + 3 * 2^-24 is halfway between two of them. The text
// 1.0000001788139343 is slightly below that point, but its nearest double is the point itself,
// which then rounds to the even neighbour, 1 + 2^-22.
TEST(Prompt, SingleRoundsThroughADouble) {
  struct Case {
    const char *line;
    double def;
    float stored;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"0.1", 0, 0.1f},
      {"1/3", 0, 0.3333333432674408f},
      // Just below a halfway point between singles: a direct conversion
      // gives the lower single, the double in between rounds to even.
      {"1.0000001788139343", 0, 1.0000002384185791f},
      {"1e39", 0, inf},
      {"-1e39", 0, -inf},
      {"", 1e39, inf},
      // Either side of the point where rounding reaches infinity.
      {"", 3.4028235677973362e38, 3.4028234663852886e38f},
      {"", 3.4028235677973366e38, inf},
  };
  for (const Case &c : cases) {
    float v = 0;
    prompt(std::string(c.line) + "\n", "f", c.def, v);
    EXPECT_EQ(v, c.stored) << '"' << c.line << '"';
  }
}

// Leading blanks count here, unlike before a number: " x" stores the space. The default travels as
// a character code in a double, and an empty line turns it back into 'd'.
TEST(Prompt, CharacterTakesTheFirstCharacter) {
  const struct {
    const char *line;
    char stored;
  } cases[] = {{" x", ' '}, {"yes", 'y'}, {"", 'd'}};
  for (const auto &c : cases) {
    char v = 0;
    prompt(std::string(c.line) + "\n", "c", 'd', v);
    EXPECT_EQ(v, c.stored) << '"' << c.line << '"';
  }
}

TEST(Prompt, TextBufferShowsAndKeepsItsText) {
  char buffer[VALUEIO_TEXT_BUFFER_SIZE] = "abc";
  // The runs share buffer, so the text stored by one is the default shown by the next, and their
  // order matters. The 1.0 and "in" passed here never reach the screen: a text's default is what
  // its buffer holds.
  auto run = [&](const std::string &input) {
    return capture_with_input(input, [&] { vin("name", buffer, "s", 1.0, "in"); });
  };
  EXPECT_EQ(run("\n"), "name [abc] ? \n");
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(run("  two words  \n"), "name [abc] ?   two words  \n");
  EXPECT_STREQ(buffer, "  two words  ");
  // A line too long for the buffer keeps its first characters only.
  const std::string line(50, 'q');
  run(line + "\n");
  EXPECT_EQ(std::string(buffer), line.substr(0, VALUEIO_LINE_MAX));
  // A buffer without a terminating zero is never read beyond its size.
  std::memset(buffer, 'z', sizeof buffer);
  EXPECT_EQ(run("\n"), "name [" + std::string(sizeof buffer, 'z') + "] ? \n");
}

TEST(Prompt, LinesAreCutCleanedAndEchoed) {
  double first = 0, second = 0;
  const std::string digits(60, '9');
  const std::string out = capture_with_input("12" + digits + "\r\n3\r\n", [&] {
    // This call has to consume its whole line, including what lies beyond the characters it
    // evaluates; otherwise the next prompt would read leftover nines instead of 3.
    vin("a", &first, "lf", 1.0, "");
    vin("b", &second, "lf", 1.0, "");
  });
  // The echo shows the whole first line; the value counts 39 characters.
  EXPECT_EQ(out, "a [1] ? 12" + digits + "\nb [1] ? 3\n");
  // The 39 characters are 12 and 37 nines, that is 1.3e38 - 1, whose nearest double is 1.3e38.
  EXPECT_EQ(first, 1.3e38);
  EXPECT_EQ(second, 3.0);
}

// A carriage return is dropped as part of the line end, directly before the newline; one between
// other characters is text.
TEST(Prompt, InnerCarriageReturnStays) {
  char buffer[VALUEIO_TEXT_BUFFER_SIZE] = "";
  capture_with_input("a\rb\r\n", [&] { vin("t", buffer, "s", 0, ""); });
  EXPECT_STREQ(buffer, "a\rb");
}

// With no line at all, the prompt still ends its line on the screen, and the default replaces the
// starting 9.
TEST(Prompt, EndOfInputKeepsTheDefault) {
  double v = 0;
  EXPECT_EQ(prompt("", "lf", 2.5, v, 9.0), "x [2.5] ? \n");
  EXPECT_EQ(v, 2.5);
  // A last line without its newline still counts.
  EXPECT_EQ(prompt("4", "lf", 2.5, v), "x [2.5] ? 4\n");
  EXPECT_EQ(v, 4.0);
}

// The refusals come from an unknown conversion, a unit of 35 characters and a null variable. The
// last call then gets 5, the first input line; had a refused call taken a line, it would get 6 or
// nothing.
TEST(Prompt, RefusedCallsReadNothing) {
  double v = 8;
  const std::string unit35(35, 'u');
  const std::string out = capture_with_input("5\n6\n", [&] {
    vin("a", &v, "x", 1.0, "in");
    vin("b", &v, "lf", 1.0, unit35.c_str());
    vin("c", nullptr, "lf", 1.0, "");
    vin("d", &v, "lf", 1.0, "");
  });
  EXPECT_EQ(out, "a [cf ERROR\nVIN ERROR\nb [VIN ERROR\nc [VIN ERROR\nd [1] ? 5\n");
  EXPECT_EQ(v, 5.0);
}

// The accepted side of the unit limit, whose refused side RefusedCallsReadNothing covers.
TEST(Prompt, LongestUnitFits) {
  double v = 0;
  const std::string unit(VALUEIO_UNIT_MAX, 'u');
  EXPECT_EQ(prompt("\n", "lf", 1.0, v, 0.0, unit.c_str()), "x [1 " + unit + "] ? \n");
}

// The newline in the conversion text is printed right after the default, inside the brackets, so
// the unit lands on the next screen line.
TEST(Prompt, NewlineInConversionEndsTheDefaultsLine) {
  double v = 0;
  EXPECT_EQ(prompt("\n", "lf\n", 3.0, v, 0.0, "in"), "x [3\n in] ? \n");
}

} // namespace
