// SPDX-License-Identifier: MIT
// What valueio_print and vpr put on a stream is byte for byte the text
// that valueio_format gives, which no stream takes part in: on every kind
// of stream and buffering, for every way through the printer, with labels
// on either side of the length that still shares the value's write. This
// file is built against the library as glibc gets it (lines written
// straight into a stream's buffer) and against its plain stdio fallback.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <valueio/valueio.h>
#include <valueio/valueio.hpp>

#include "capture.hpp"

namespace {

using valueio_test::capture_output;
using valueio_test::file_contents;

const double kDoubles[] = {0.25,
                           -1234567.5,
                           1e20,
                           12345.678,
                           1e300,
                           -0.0,
                           5e-324,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
const char *const kDoubleTexts[] = {"lf",        "lf\n",  "le\n",   "lg",        "%8.2lf\n",
                                    "%-10.4lf|", "%.3le", "%+.2lf", "lf deg",    "%10.4lg\n",
                                    "%80.2lf",   "\nlf",  "%lf%%",  "100%% sure"};
const float kFloats[] = {0.1f, 1234.5f, -3.0e38f};
const char *const kFloatTexts[] = {"f", "%8.2f", "e\n", "g", "f in"};
const std::int8_t kByte = -100;
const std::uint16_t kHalf = 65535;
const std::int32_t kWord = -1234567;
const std::uint32_t kUnsignedWord = 4000000000u;
const char kChar = 'A';
const char kText[VALUEIO_TEXT_BUFFER_SIZE] = "pin";

struct Row {
  const void *value;
  const char *conv;
};

std::vector<Row> rows() {
  std::vector<Row> all;
  for (const double &d : kDoubles)
    for (const char *conv : kDoubleTexts)
      all.push_back({&d, conv});
  for (const float &f : kFloats)
    for (const char *conv : kFloatTexts)
      all.push_back({&f, conv});
  for (const char *conv : {"hd\n", "%4hd", "hd m"})
    all.push_back({&kByte, conv});
  for (const char *conv : {"u", "%9u\n", "%-7u|"})
    all.push_back({&kHalf, conv});
  for (const char *conv : {"ld\n", "%14ld", "n=%8ld;", "%+ld"})
    all.push_back({&kWord, conv});
  all.push_back({&kUnsignedWord, "lu\n"});
  all.push_back({&kChar, "c"});
  all.push_back({&kText, "s"});
  all.push_back({&kText, "%-8s|"});
  all.push_back({&kDoubles[0], "x"}); // refused
  return all;
}

// Around 256, where a label stops sharing the value's write.
std::vector<std::string> labels() {
  return {"",
          "x",
          std::string(255, 'a'),
          std::string(256, 'b'),
          std::string(257, 'c'),
          std::string(1000, 'd')};
}

// Every row with every label onto stream, each line after a marker of its
// own; returns what valueio_format gives for the same, and checks that
// each call reports the length that valueio_format does.
std::string print_all(std::FILE *stream) {
  std::string expected;
  int line = 0;
  for (const std::string &label : labels()) {
    for (const Row &row : rows()) {
      const std::string marker = "<" + std::to_string(line++) + ">";
      std::fputs(marker.c_str(), stream);
      expected += marker;
      const int length = valueio_format(nullptr, 0, label.c_str(), row.value, row.conv);
      std::vector<char> text(length < 0 ? 1 : static_cast<std::size_t>(length) + 1);
      valueio_format(text.data(), text.size(), label.c_str(), row.value, row.conv);
      expected += text.data();
      EXPECT_EQ(valueio_print(stream, label.c_str(), row.value, row.conv), length)
          << row.conv << ' ' << label.size();
    }
  }
  return expected;
}

struct Buffering {
  const char *name;
  int mode;
  std::size_t size; // 0: the stream's own buffer
};

TEST(StreamOutput, FilesOfEveryBufferingGetTheFormattedText) {
  for (const Buffering b : {Buffering{"full", _IOFBF, 0}, Buffering{"full of 7", _IOFBF, 7},
                            Buffering{"full of 300", _IOFBF, 300}, Buffering{"line", _IOLBF, 0},
                            Buffering{"none", _IONBF, 0}}) {
    std::FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::vector<char> buffer(b.size);
    std::setvbuf(stream, b.size > 0 ? buffer.data() : nullptr, b.mode, b.size);
    const std::string expected = print_all(stream);
    EXPECT_EQ(std::ftell(stream), static_cast<long>(expected.size())) << b.name;
    EXPECT_TRUE(file_contents(stream) == expected) << b.name;
    std::fclose(stream);
  }
}

TEST(StreamOutput, MemoryStreamsGetTheFormattedTextAndNothingPastIt) {
  char *text = nullptr;
  std::size_t size = 0;
  std::FILE *stream = open_memstream(&text, &size);
  ASSERT_NE(stream, nullptr);
  std::string expected = print_all(stream);
  std::fflush(stream);
  EXPECT_EQ(size, expected.size());
  EXPECT_TRUE(std::string(text) == expected);
  std::fclose(stream);
  std::free(text);

  std::vector<char> buffer(expected.size() + 4096, '#');
  stream = fmemopen(buffer.data(), buffer.size(), "w");
  ASSERT_NE(stream, nullptr);
  expected = print_all(stream);
  std::fflush(stream);
  EXPECT_TRUE(std::string(buffer.data(), expected.size()) == expected);
  // fmemopen ends its text with a zero; the rest stays as it was.
  EXPECT_EQ(buffer[expected.size()], '\0');
  EXPECT_EQ(std::string(buffer.data() + expected.size() + 1, 4095), std::string(4095, '#'));
  std::fclose(stream);
}

// vpr on standard output: the formatted text, or its error lines.
TEST(StreamOutput, VprPrintsTheFormattedText) {
  std::string expected;
  const std::string shown = capture_output([&] {
    for (const std::string &label : labels()) {
      for (const Row &row : rows()) {
        const int length = valueio_format(nullptr, 0, label.c_str(), row.value, row.conv);
        std::vector<char> text(length < 0 ? 1 : static_cast<std::size_t>(length) + 1);
        valueio_format(text.data(), text.size(), label.c_str(), row.value, row.conv);
        if (length >= 0)
          expected += text.data();
        else
          expected += valueio::kind_of_text(row.conv) < 0 ? "cf ERROR\nvpr ERROR\n" : "vpr ERROR\n";
        vpr(label.c_str(), row.value, row.conv);
      }
    }
  });
  EXPECT_TRUE(shown == expected);
}

} // namespace
