// SPDX-License-Identifier: MIT
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

#include "value.hpp"

namespace {

using namespace valueio_test;

// Compares the whole captured output of one print per row, label and error lines included. With no
// label argument, printed uses x, so a plain row expects "x = " first. EXPECT_EQ does not stop the
// loop, so one bad row does not hide the rest, and the streamed conversion tells which row failed.
template <std::size_t N> void check_all(const PrintCase (&cases)[N]) {
  for (const PrintCase &c : cases)
    EXPECT_EQ(printed(c.value, c.conv), c.expected) << '"' << c.conv << '"';
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(Print, WorkedExamples) { check_all(kWorkedExamples); }

// An empty or null label drops the " = " along with the name: the result is "3", not " = 3".
TEST(Print, EmptyOrMissingLabelPrintsOnlyTheValue) {
  EXPECT_EQ(printed(dbl(3.0), "lf", ""), "3");
  EXPECT_EQ(printed(dbl(0.25), "lf", nullptr), "0.25");
}

TEST(Print, KindsAndEdges) {
  // The conversion, not the value's own type, decides how the bytes are read. The byte 0xFF gives
  // -1 as signed and 255 as unsigned. 0x3039 is 12345, but its low byte 0x39 is 57. 1.0 / 1024 is
  // exactly 0.0009765625, a tie at nine decimals that rounds to the even digit 2. A newline before
  // the letter still comes out after the value.
  const PrintCase cases[] = {
      // Narrow integers are sign-extended or not, and never grouped.
      {u8(0xFF), "hd", "x = -1"},
      {u8(0xFF), "hu", "x = 255"},
      {i8(-100), "hhd", "x = -100"},
      {u16(0x3039), "hd", "x = 57"}, // kind 2 reads 8 bits only
      {i16(-123), "d", "x = -123"},
      {i32(-2147483647 - 1), "ld", "x = -2,147,483,648"},
      {u32(4294967295u), "lu", "x = 4,294,967,295"},
      {chr('A'), "c", "x = A"},
      {chr('A'), "cs", "x = As"},
      {txt("abc"), "s", "x = abc"},
      {txt("a 1234"), "s", "x = a 1234"},
      // Tiny values round to zero; whole values print without decimals.
      {dbl(4e-10), "lf", "x = 0"},
      {dbl(-4e-10), "lf", "x = -0"},
      {dbl(3.0), "Lf", "x = 3"},
      {flt(2.5f), "hlf", "x = 2.5"},
      {dbl(0.1), "lf", "x = 0.1"},
      {dbl(1.0 / 1024), "lf", "x = 0.000976562"},
      // Newlines: after the letter, before it, and none.
      {dbl(3.0), "lf\n", "x = 3\n"},
      {dbl(3.0), "\nlf", "x = 3\n"},
      {i32(1234567890), "%ld\n", "x = 1,234,567,890\n"},
      // Text around the number keeps its digits and points to itself.
      {dbl(1234.0), "lf m2", "x = 1,234 m2"},
      {dbl(1234.0), "lf in.", "x = 1,234 in."},
      {flt(1234.25f), "%.2f V1.2", "x = 1,234.25 V1.2"},
      {i16(1234), "a%d", "x = a1,234"},
      {i16(1234), "%d%%", "x = 1,234%"},
  };
  check_all(cases);
}

TEST(Print, FormatsWithPercentFollowPrintf) {
  // Commas go into the text that printf would make, padding zeros included: -42 with %06d is
  // -00042, then -00,042, so the result can be wider than the width asked for. In the same way
  // %+09.3f gives -0003.142 and then -0,003.142. Infinity and NaN are padded with spaces even
  // under the 0 flag.
  const PrintCase cases[] = {
      {i16(12), "%-6d|", "x = 12    |"},
      {i16(5), "%+d", "x = +5"},
      {i16(5), "% d", "x =  5"},
      {i16(-42), "%06d", "x = -00,042"}, // zeros are digits too,
      {i16(7), "%.3d", "x = 007"},
      {i16(0), "%.0d|", "x = |"},
      {u16(65535), "%hd", "x = -1"},
      {i32(-1), "%lu d", "x = 4,294,967,295 d"},
      {flt(-3.14159f), "%+09.3f", "x = -0,003.142"},
      {dbl(2.0), "%#.0lf", "x = 2."},
      {dbl(1.0), "%#.3lg", "x = 1.00"},
      {dbl(100.0), "%#.3lg", "x = 100."},
      {dbl(0.0001234), "%lg", "x = 0.0001234"},
      {dbl(1234567.0), "%.3lf", "x = 1,234,567.000"},
      {dbl(kNan), "%5.1lf", "x =   nan"},
      {dbl(-kInf), "%06.1lf", "x =   -inf"},
      {chr('z'), "%-3c|", "x = z  |"},
      {txt("abc"), "%5s", "x =   abc"},
      {txt("abc"), "%.2s", "x = ab"},
  };
  check_all(cases);
}

TEST(Print, NonFiniteValuesOnEveryPath) {
  // The case of the conversion letter picks inf or INF. Infinity keeps its sign, while a NaN loses
  // it: -kNan prints as nan. Text and newlines after the letter are still printed.
  const PrintCase cases[] = {
      {dbl(kInf), "lf", "x = inf"},
      {dbl(-kInf), "lf", "x = -inf"},
      {dbl(kNan), "lf", "x = nan"},
      {dbl(-kNan), "lf", "x = nan"},
      {dbl(kInf), "lF", "x = INF"},
      {dbl(-kNan), "lE", "x = NAN"},
      {dbl(kInf), "le", "x = inf"},
      {flt(-std::numeric_limits<float>::infinity()), "g", "x = -inf"},
      {dbl(kInf), "lf deg", "x = inf deg"},
      {dbl(-kNan), "le\n", "x = nan\n"},
      {dbl(-kInf), "%lG", "x = -INF"},
  };
  check_all(cases);
}

TEST(Print, LongValuesGetALargeEnoughText) {
  // The digits are those of the double nearest to -2e29, so the 30-digit number does not end in
  // zeros.
  EXPECT_EQ(printed(dbl(-2e29), "lf"), "x = -199,999,999,999,999,982,866,301,714,432");
  const std::string big = printed(dbl(2e79), "lf");
  // Four characters of label, 80 digits and 26 commas, one for each full group of three after the
  // leading two digits. The nearest double lies just below 2e79, hence the run of nines.
  EXPECT_EQ(big.size(), 4 + 80 + 26u);
  EXPECT_EQ(big.substr(0, 16), "x = 19,999,999,9");
  EXPECT_EQ(big.substr(big.size() - 8), ",819,008");
  const std::string max = printed(dbl(-DBL_MAX), "lf", "");
  // A sign, 309 digits and 102 commas. As 309 is a multiple of three, the first group is a full
  // one, 179.
  EXPECT_EQ(max.size(), 1 + 309 + 102u);
  EXPECT_EQ(max.substr(0, 8), "-179,769");
}

TEST(Print, RefusedTextsPrintOnlyTheErrorLine) {
  // A refused text prints no label and no part of the value. The cf line shows up just where no
  // conversion is recognised; a known conversion that does not suit the value gives the vpr line
  // alone.
  const PrintCase cases[] = {
      // Not recognised: cf's line comes first.
      {dbl(1.0), "x", "cf ERROR\nvpr ERROR\n"},
      {dbl(1.0), "hl", "cf ERROR\nvpr ERROR\n"},
      // The conversion does not fit what the kind passes.
      {txt("abc"), "lx", "vpr ERROR\n"},
      {i32(5), "hf", "vpr ERROR\n"},
      {chr('a'), "lf cm", "vpr ERROR\n"},
      {dbl(1.0), "%Lf", "vpr ERROR\n"},
      {flt(1.0f), "%d deg", "vpr ERROR\n"},
      {i16(1), "%*d", "vpr ERROR\n"},
      {i16(1), "%.*d", "vpr ERROR\n"},
      {i16(1), "%nd", "vpr ERROR\n"},
      {i16(1), "%d %d", "vpr ERROR\n"},
      {i16(1), "%#d", "vpr ERROR\n"},
      {i32(1), "%Ld", "vpr ERROR\n"},
      {i32(1), "%lld", "vpr ERROR\n"},
      {chr('a'), "%05c", "vpr ERROR\n"},
      {chr('a'), "%.1c", "vpr ERROR\n"},
      {txt("a"), "%05s", "vpr ERROR\n"},
      {i16(1), "d%", "vpr ERROR\n"},
      {txt("a"), "100%% sure%", "vpr ERROR\n"},
      {dbl(1.0), "%%", "cf ERROR\nvpr ERROR\n"},
      // Too long for the format text, or for the value text.
      {dbl(1.0), "lf 3456789012345678", "vpr ERROR\n"},
      {dbl(1.0), "%lf 5678901234567890", "vpr ERROR\n"},
      {i16(1), "%600d", "vpr ERROR\n"},
      {dbl(1.0), "%.600lf", "vpr ERROR\n"},
      {i16(1), "%99999999999999d", "vpr ERROR\n"},
  };
  check_all(cases);
}

TEST(Print, LimitsThatStillFit) {
  // Together with the refused rows above, this pins the length limit from both sides: a bare
  // format passes with 18 characters and fails with 19, and one with its own % passes with 19 and
  // fails with 20.
  EXPECT_EQ(printed(dbl(1.0), "lf 345678901234567"), "x = 1 345678901234567");
  EXPECT_EQ(printed(dbl(1.0), "%lf 567890123456789"), "x = 1.000000 567890123456789");
  // 510 spaces and the digit make 511 characters, the longest value text accepted; a width of 512
  // is refused.
  EXPECT_EQ(printed(i16(1), "%511d", ""), std::string(510, ' ') + "1");
  EXPECT_EQ(printed(i16(1), "%512d", ""), "vpr ERROR\n");
}

// A '%' format is judged by the length of what it prints, not of a text
// it never prints: engineering notation drops the width and precision of
// the field it replaces, and %g the zeros that end its decimals.
TEST(Print, PercentFormatsAreRefusedOnlyByWhatTheyPrint) {
  char exact[700];
  std::snprintf(exact, sizeof exact, "%.600g", 0.1); // the exact binary value's digits
  const struct {
    Value value;
    const char *conv;
    std::string expected;
  } cases[] = {
      {dbl(1500), "%511le", "1.5 E3"},
      {dbl(1500), "%512le", "1.5 E3"},
      {dbl(1500), "%.600le", "1.5 E3"},
      {dbl(1500), "%600.600lE", "1.5 E3"},
      {dbl(0.1), "%-600le|", "100 E-3|"},
      {dbl(0.1), "%0600le", "100 E-3"},
      {flt(1500), "%9999e", "1.5 E3"},
      {dbl(1500), "%512lf deg", "1.5 E3 deg"},
      {dbl(1e-5), "%.600lg", "10 E-6"},
      {dbl(1500), "%.600lg", "1,500"},
      {dbl(123456.75), "%.512lg", "123,456.75"},
      {dbl(0.1), "%.600lg", exact},
      // What is printed must fit: 511 characters do, 512 do not.
      {dbl(0.1), "%511lf", std::string(503, ' ') + "0.100000"},
      {dbl(0.1), "%512lf", "vpr ERROR\n"},
      {dbl(kInf), "%511le", std::string(508, ' ') + "inf"},
      {dbl(kInf), "%512le", "vpr ERROR\n"},
      {dbl(1500), "%600lg", "vpr ERROR\n"},
      {dbl(1500), "%#.600lg", "vpr ERROR\n"}, // '#' keeps the zeros
  };
  for (const auto &c : cases)
    EXPECT_EQ(printed(c.value, c.conv, ""), c.expected) << c.conv;
}

TEST(Print, FormatsOfTextAlonePrintItAsPrintfDoes) {
  // A doubled % is literal, so the letters after it are plain text and the value is not printed. A
  // leading newline therefore stays in front here, whereas "\nlf" moves it behind the number.
  const PrintCase cases[] = {
      {txt("unused"), "100%% sure", "x = 100% sure"},
      {dbl(2.5), "%%lf", "x = %lf"},
      {dbl(2.5), "%%lf\n", "x = %lf\n"},
      {dbl(2.5), "\n%%lf", "x = \n%lf"},
      {i16(1234), "%%d", "x = %d"},
      {i16(1234), "1234%%d", "x = 1234%d"}, // no number, so no comma
      {dbl(12345.0), "%%le", "x = %le"},    // and no engineering text
      {i16(1234), "%%%d", "x = %1,234"},    // a conversion after all
  };
  check_all(cases);
}

// A text buffer of exactly VALUEIO_TEXT_BUFFER_SIZE bytes without a zero
// byte, ending where an inaccessible page begins.
class FullTextBuffer : public ::testing::Test {
protected:
  void SetUp() override {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void *p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Must come before pages_ is set: if the mapping fails, pages_ stays null and TearDown has
    // nothing to unmap.
    ASSERT_NE(p, MAP_FAILED);
    pages_ = static_cast<char *>(p);
    ASSERT_EQ(mprotect(pages_ + page_, page_, PROT_NONE), 0);
    // The last byte of the text is the last accessible one, so reading a single byte too many
    // faults instead of passing unnoticed.
    text_ = pages_ + page_ - VALUEIO_TEXT_BUFFER_SIZE;
    for (std::size_t i = 0; i < VALUEIO_TEXT_BUFFER_SIZE; ++i)
      text_[i] = static_cast<char>('A' + i % 26);
  }
  void TearDown() override {
    if (pages_ != nullptr)
      munmap(pages_, 2 * page_);
  }
  // The length is given outright because the buffer has no zero byte to stop at.
  std::string whole() const { return std::string(text_, VALUEIO_TEXT_BUFFER_SIZE); }

  std::size_t page_ = 0;
  char *pages_ = nullptr;
  char *text_ = nullptr;
};

TEST_F(FullTextBuffer, PrintsTheWholeBufferAndNothingBeyond) {
  const std::string all = whole();
  const struct {
    const char *conv;
    std::string expected;
  } cases[] = {
      {"s", all},
      {"%s", all},
      {"%10s", all},
      {"%-5s", all},
      {"%-45s|", all + "     |"},
      {"%.60s", all},
      {"%.3s", all.substr(0, 3)},
  };
  for (const auto &c : cases)
    EXPECT_EQ(printed(txt(text_), c.conv, ""), c.expected) << c.conv;
  // A zero byte within the buffer still ends the text.
  text_[7] = '\0';
  // Seven characters remain before the zero byte, so a width of 9 adds two spaces.
  EXPECT_EQ(printed(txt(text_), "%-9s|", ""), all.substr(0, 7) + "  |");
}

TEST(Print, NullValueIsRefused) {
  // Not even the label is printed before the refusal.
  EXPECT_EQ(capture_output([] { vpr("x", nullptr, "lf"); }), "vpr ERROR\n");
}

struct DecimalCase {
  Value value;
  const char *conv;
  int decimals;
};

TEST(DecimalCount, FewestDecimalsThatReadBack) {
  // For 1.0 / 3, eight decimals are off by about 3.3e-9 and nine by 3.3e-10, which is within 1e-9.
  // The float needs just eight, since 0.33333334 reads back as the same float. 5e-10 is close
  // enough to zero to need none. Ten is the result when no smaller count will do, as for infinity
  // and NaN.
  const DecimalCase cases[] = {
      {dbl(3.0), "lf", 0},
      {dbl(0.25), "lf", 2},
      {dbl(1.0 / 3), "lf", 9},
      {flt(1.0f / 3), "f", 8},
      {dbl(0.25), "lf\n", 2},
      {flt(0.1f), "f\n", 1},
      {dbl(-2e9), "lf\n", 0},
      {dbl(123456.0), "lg", 6}, // significant digits for 'g'
      {dbl(1234.5), "le", 4},
      {dbl(5e-10), "lf", 0},
      {dbl(1e300), "le", 0},
      {dbl(1.5e300), "lf", 0},
      {dbl(2e79), "lf", 0},
      {dbl(DBL_MAX), "lf", 0},
      {dbl(1.2345678901e300), "le", 10}, // never within 1e-9
      {dbl(kInf), "lf", 10},
      {dbl(kNan), "lf", 10},
      {dbl(2.5), "d", 0}, // no floating-point letter
  };
  for (const DecimalCase &c : cases) {
    // No row expects -1, so a callback that did not run would fail the comparison.
    int n = -1;
    // ndp gets a bare address, so the conversion alone tells it which type to read there; the two
    // must agree.
    with_address(c.value, [&](const void *address) { n = ndp(address, c.conv); });
    EXPECT_EQ(n, c.decimals) << c.value.real << " \"" << c.conv << '"';
  }
}

} // namespace
