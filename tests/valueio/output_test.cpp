// SPDX-License-Identifier: MIT
// valueio_format and valueio_print: the same text as vpr, into a buffer of
// any size or onto any stream, with a result for every outcome.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

#include "value.hpp"

namespace {

using namespace valueio_test;

// Beside the worked examples: a newline of each kind, and values that take
// each way through the printer.
const PrintCase kMoreCases[] = {
    {dbl(-725000), "le\n", "x = -725 E3\n"},
    {dbl(3.0), "\nlf", "x = 3\n"},
    {dbl(1e20), "lf\n", "x = 100,000,000,000,000,000,000\n"},
    {txt("pin"), "s", "x = pin"},
    {chr('A'), "c", "x = A"},
    {i16(1234), "%d%%", "x = 1,234%"},
};

std::vector<PrintCase> all_cases() {
  std::vector<PrintCase> cases(std::begin(kWorkedExamples), std::end(kWorkedExamples));
  cases.insert(cases.end(), std::begin(kMoreCases), std::end(kMoreCases));
  return cases;
}

std::string formatted(const Value &v, const char *conv, int &result) {
  char text[VALUEIO_VALUE_TEXT_MAX + 300];
  with_address(v, [&](const void *address) {
    result = valueio_format(text, sizeof text, "x", address, conv);
  });
  return text;
}

TEST(Format, WritesWhatVprPrintsAndReturnsItsLength) {
  for (const PrintCase &c : all_cases()) {
    int result = 0;
    EXPECT_EQ(formatted(c.value, c.conv, result), c.expected) << c.conv;
    EXPECT_EQ(result, static_cast<int>(std::strlen(c.expected))) << c.conv;
    EXPECT_EQ(printed(c.value, c.conv), c.expected) << c.conv;
  }
}

TEST(Format, NeverWritesPastTheSize) {
  const double value = 1234567.5;
  const std::string whole = "x = 1,234,567.5";
  const auto length = static_cast<int>(whole.size());
  EXPECT_EQ(valueio_format(nullptr, 0, "x", &value, "lf"), length);
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, whole.size() - 1, whole.size(),
                                 whole.size() + 1, whole.size() + 5}) {
    char text[64];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(valueio_format(text, size, "x", &value, "lf"), length) << size;
    const std::size_t kept = size == 0 ? 0 : std::min(size - 1, whole.size());
    if (size > 0) {
      EXPECT_EQ(std::string(text, kept), whole.substr(0, kept)) << size;
      EXPECT_EQ(text[kept], '\0') << size;
    }
    const std::size_t untouched = size == 0 ? 0 : kept + 1;
    EXPECT_EQ(std::string(text + untouched, sizeof text - untouched),
              std::string(sizeof text - untouched, '#'))
        << size;
  }
}

TEST(Format, LongLabelsAndNoLabel) {
  const double value = 2.5;
  const std::string label(300, 'L');
  char text[400];
  EXPECT_EQ(valueio_format(text, sizeof text, label.c_str(), &value, "lf"), 306);
  EXPECT_EQ(text, label + " = 2.5");
  EXPECT_EQ(valueio_format(text, sizeof text, "", &value, "lf"), 3);
  EXPECT_STREQ(text, "2.5");
  EXPECT_EQ(valueio_format(text, sizeof text, nullptr, &value, "lf\n"), 4);
  EXPECT_STREQ(text, "2.5\n");
}

struct Refusal {
  Value value;
  const char *conv;
};

const Refusal kRefusals[] = {
    {dbl(1.0), "x"},                   // not recognised
    {dbl(1.0), nullptr},               // nor is no text
    {txt("abc"), "lx"},                // the conversion does not fit the kind
    {i16(1), "%d %d"},                 // two conversions
    {i16(1), "%600d"},                 // longer than the value text
    {dbl(1.0), "lf 3456789012345678"}, // longer than the format text
};

TEST(Format, RefusedTextsLeaveAnEmptyTextAndPrintNothing) {
  for (const Refusal &r : kRefusals) {
    const std::string shown = capture_output([&] {
      with_address(r.value, [&](const void *address) {
        char text[32] = "untouched";
        EXPECT_EQ(valueio_format(text, sizeof text, "x", address, r.conv), VALUEIO_REFUSED);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(valueio_format(nullptr, 0, "x", address, r.conv), VALUEIO_REFUSED);
      });
    });
    EXPECT_EQ(shown, "") << (r.conv == nullptr ? "(null)" : r.conv);
  }
  char text[8] = "keep";
  EXPECT_EQ(valueio_format(text, sizeof text, "x", nullptr, "lf"), VALUEIO_REFUSED);
  EXPECT_STREQ(text, "");
  const double value = 1.0;
  EXPECT_EQ(valueio_format(nullptr, 8, "x", &value, "lf"), VALUEIO_REFUSED);
}

// What a call wrote on a stream of its own.
TEST(PrintToStream, WritesWhatVprPrintsAndCountsIt) {
  for (const PrintCase &c : all_cases()) {
    std::FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    int result = 0;
    with_address(c.value, [&](const void *address) {
      result = valueio_print(stream, "x", address, c.conv);
    });
    EXPECT_EQ(file_contents(stream), c.expected) << c.conv;
    EXPECT_EQ(result, static_cast<int>(std::strlen(c.expected))) << c.conv;
    std::fclose(stream);
  }
}

TEST(PrintToStream, LongLabelGoesOutWhole) {
  std::FILE *stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  const std::string label(1000, 'L');
  const std::int16_t value = -1234;
  EXPECT_EQ(valueio_print(stream, label.c_str(), &value, "d\n"), 1010);
  EXPECT_EQ(file_contents(stream), label + " = -1,234\n");
  std::fclose(stream);
}

TEST(PrintToStream, RefusalsWriteNothing) {
  std::FILE *stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  for (const Refusal &r : kRefusals)
    with_address(r.value, [&](const void *address) {
      EXPECT_EQ(valueio_print(stream, "x", address, r.conv), VALUEIO_REFUSED);
    });
  EXPECT_EQ(valueio_print(stream, "x", nullptr, "lf"), VALUEIO_REFUSED);
  EXPECT_EQ(file_contents(stream), "");
  std::fclose(stream);
  const double value = 1.0;
  EXPECT_EQ(valueio_print(nullptr, "x", &value, "lf"), VALUEIO_REFUSED);
}

TEST(PrintToStream, FailedWritesAreReported) {
  const double value = 0.25;
  const std::string long_label(400, 'L');
  for (const char *label : {"x", long_label.c_str()}) {
    // Unbuffered, so that the device's refusal reaches this call.
    std::FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(valueio_print(full, label, &value, "lf\n"), VALUEIO_IO_ERROR);
    EXPECT_NE(std::ferror(full), 0);
    std::fclose(full);
  }
  // A stream opened for reading only takes no writes at all.
  std::FILE *reading = std::fopen("/dev/null", "r");
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(valueio_print(reading, "x", &value, "lf"), VALUEIO_IO_ERROR);
  std::fclose(reading);
}

// Lines go into a stream's buffer exactly as fwrite would put them: in
// order with other writes, whether or not they fit the room left, with
// the position counted, and flushed at once where the stream's buffering
// asks for it.
TEST(PrintToStream, BuffersLikeFwrite) {
  const double quarter = 0.25;
  const double large = 1234567.5;
  struct Row {
    int mode;
    std::size_t buffer; // 0: the stream's own
  };
  for (const Row row :
       {Row{_IOFBF, 0}, Row{_IOFBF, 7}, Row{_IOFBF, 64}, Row{_IOLBF, 0}, Row{_IONBF, 0}}) {
    std::FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::vector<char> buffer(row.buffer);
    std::setvbuf(stream, row.buffer > 0 ? buffer.data() : nullptr, row.mode, row.buffer);
    std::string expected;
    for (int i = 0; i < 300; ++i) {
      std::fputs("<", stream);
      valueio_print(stream, "q", &quarter, "lf\n");
      valueio_print(stream, "", &large, "lf");
      expected += "<q = 0.25\n1,234,567.5";
    }
    EXPECT_EQ(std::ftell(stream), static_cast<long>(expected.size())) << row.buffer;
    EXPECT_EQ(file_contents(stream), expected) << row.mode << ' ' << row.buffer;
    std::fclose(stream);
  }
}

// What reached a pipe at once from a line-buffered stream, made so before
// its first write or after it, through the writes given.
std::string reached_pipe(bool buffering_set_late, const std::function<void(std::FILE *)> &write) {
  int ends[2];
  // Reading never waits: what was not flushed is simply not there.
  if (pipe2(ends, O_NONBLOCK) != 0)
    return "(no pipe)";
  std::FILE *stream = fdopen(ends[1], "w");
  if (!buffering_set_late)
    std::setvbuf(stream, nullptr, _IOLBF, 0);
  std::fputs("a\n", stream);
  if (buffering_set_late)
    std::setvbuf(stream, nullptr, _IOLBF, 0);
  write(stream);
  char got[64] = {};
  const ssize_t length = read(ends[0], got, sizeof got - 1);
  std::fclose(stream);
  close(ends[0]);
  return length < 0 ? "" : got;
}

// A line-buffered stream hands on everything up to its last newline at
// once, as fwrite hands it on, even where it was made so after a write
// and still has room in its buffer.
TEST(PrintToStream, LineBufferedStreamsFlushAtTheNewline) {
  const double quarter = 0.25;
  for (const bool late : {false, true}) {
    EXPECT_EQ(reached_pipe(late,
                           [&](std::FILE *stream) {
                             valueio_print(stream, "", &quarter, "lf");
                             valueio_print(stream, "", &quarter, "lf\n");
                             valueio_print(stream, "", &quarter, "lf");
                           }),
              "a\n0.250.25\n")
        << late;
  }
}

// A memory stream's text stays exactly what was printed, ended by a zero,
// whenever it is flushed: nothing lands past the line in its buffer.
TEST(PrintToStream, MemoryStreamsHoldExactlyTheText) {
  char *text = nullptr;
  std::size_t size = 0;
  std::FILE *stream = open_memstream(&text, &size);
  ASSERT_NE(stream, nullptr);
  const double values[] = {3.5, 1234567.25, 0.125};
  std::string expected;
  for (const double &v : values) {
    valueio_print(stream, "", &v, "lf");
    std::fflush(stream);
    expected += v == 3.5 ? "3.5" : v == 0.125 ? "0.125" : "1,234,567.25";
    EXPECT_EQ(size, expected.size());
    EXPECT_EQ(std::strlen(text), expected.size());
    EXPECT_EQ(std::string(text), expected);
  }
  std::fclose(stream);
  std::free(text);
}

// The same for every way that writes straight into the buffer, each of
// which may use the bytes past its text as scratch before it is done.
TEST(PrintToStream, MemoryStreamsHoldExactlyTheTextOfEveryWay) {
  const double engineering = 12345.678;
  const std::int16_t half = -1234;
  const std::int32_t word = 1234567;
  const float single = 0.1f;
  const std::uint8_t byte = 255;
  const double huge = 1e20; // 2^20 5^20, exact
  struct Row {
    const void *value;
    const char *conv;
    const char *text;
  };
  const Row rows[] = {{&engineering, "le\n", "12.345678 E3\n"},
                      {&half, "d\n", "-1,234\n"},
                      {&word, "%10ld", "   1,234,567"},
                      {&single, "f", "0.1"},
                      {&byte, "hu", "255"},
                      {&huge, "lf\n", "100,000,000,000,000,000,000\n"}};
  char *text = nullptr;
  std::size_t size = 0;
  std::FILE *stream = open_memstream(&text, &size);
  ASSERT_NE(stream, nullptr);
  std::string expected;
  for (const Row &row : rows) {
    valueio_print(stream, "", row.value, row.conv);
    std::fflush(stream);
    expected += row.text;
    EXPECT_EQ(std::strlen(text), expected.size()) << row.conv;
    EXPECT_EQ(std::string(text, size), expected) << row.conv;
  }
  std::fclose(stream);
  std::free(text);
  // fmemopen's buffer is the caller's too, though the stream writes its
  // own first: the bytes past the text stay as they were.
  char buffer[256];
  std::memset(buffer, '#', sizeof buffer);
  stream = fmemopen(buffer, sizeof buffer, "r+");
  ASSERT_NE(stream, nullptr);
  expected.clear();
  for (const Row &row : rows) {
    valueio_print(stream, "", row.value, row.conv);
    std::fflush(stream);
    expected += row.text;
    EXPECT_EQ(std::string(buffer, expected.size()), expected) << row.conv;
    EXPECT_EQ(std::string(buffer + expected.size(), sizeof buffer - expected.size()),
              std::string(sizeof buffer - expected.size(), '#'))
        << row.conv;
  }
  std::fclose(stream);
}

// A value is read before its line is written, even where it lies in the
// very buffer the line goes to: here the zero that ends a memory stream's
// text, which the label then covers.
TEST(PrintToStream, ReadsTheValueBeforeWritingTheLine) {
  const struct {
    const char *conv;
    const char *text;
  } rows[] = {{"hd", "start a = 0"},
              {"hu", "start a = 0"},
              {"hd\n", "start a = 0\n"},
              {"%4hd", "start a =    0"}};
  for (const auto &row : rows) {
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *stream = open_memstream(&text, &size);
    ASSERT_NE(stream, nullptr);
    std::fputs("start ", stream);
    std::fflush(stream);
    ASSERT_EQ(text[size], '\0');
    valueio_print(stream, "a", text + size, row.conv);
    std::fflush(stream);
    EXPECT_EQ(std::string(text, size), row.text) << row.conv;
    std::fclose(stream);
    std::free(text);
  }
}

// A stream takes its orientation from its first write, and a stream made
// wide takes no bytes at all, as with fwrite.
TEST(PrintToStream, KeepsTheStreamsOrientation) {
  const double quarter = 0.25;
  std::FILE *bytes = std::tmpfile();
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(valueio_print(bytes, "", &quarter, "lf"), 4);
  EXPECT_LT(fwide(bytes, 0), 0);
  std::fclose(bytes);
  std::FILE *wide = std::tmpfile();
  ASSERT_NE(wide, nullptr);
  ASSERT_GT(fwide(wide, 1), 0);
  std::fputws(L"w", wide);
  EXPECT_EQ(valueio_print(wide, "", &quarter, "lf"), VALUEIO_IO_ERROR);
  std::fflush(wide);
  EXPECT_EQ(std::ftell(wide), 1);
  std::fclose(wide);
}

// Once a second thread runs, each line still goes out whole: the write
// takes the stream's lock again, and no line is torn or lost. So too with
// a label too long to go into the same write as its value.
TEST(PrintToStream, LinesFromTwoThreadsStayWhole) {
  constexpr int kLines = 2000;
  const std::string long_label(300, 'b');
  for (const char *second_label : {"b", long_label.c_str()}) {
    std::FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    const double quarter = 0.25;
    const double large = 1234567.5;
    auto print = [stream](const char *label, const double *value) {
      for (int i = 0; i < kLines; ++i)
        valueio_print(stream, label, value, "lf\n");
    };
    std::thread first(print, "a", &quarter);
    std::thread second(print, second_label, &large);
    first.join();
    second.join();
    EXPECT_EQ(std::ferror(stream), 0);
    std::istringstream lines(file_contents(stream));
    int quarters = 0;
    int larges = 0;
    for (std::string line; std::getline(lines, line);) {
      quarters += line == "a = 0.25" ? 1 : 0;
      larges += line == std::string(second_label) + " = 1,234,567.5" ? 1 : 0;
    }
    EXPECT_EQ(quarters, kLines) << std::strlen(second_label);
    EXPECT_EQ(larges, kLines) << std::strlen(second_label);
    std::fclose(stream);
  }
}

} // namespace
