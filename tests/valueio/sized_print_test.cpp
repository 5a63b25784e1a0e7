// SPDX-License-Identifier: MIT
// The size-checked calls: a variable whose size is not its conversion's
// width is refused with nothing written, and nothing past the variable is
// read.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

namespace {

// What the stream received, and the call's result.
struct Printed {
  std::string text;
  int result;
};

template <class F> Printed on_stream(F call) {
  char *data = nullptr;
  std::size_t size = 0;
  std::FILE *stream = open_memstream(&data, &size);
  const int result = call(stream);
  std::fclose(stream);
  Printed p{std::string(data, size), result};
  std::free(data);
  return p;
}

TEST(SizedPrint, MismatchedWidthsAreRefusedWithNothingWritten) {
  // The mistakes a C programmer makes: each printed a wrong number before.
  const double d = 3.25;
  const int i = 70000;
  const long n = 5000000000L;
  const Printed cases[] = {
      on_stream([&](std::FILE *s) { return VALUEIO_PRINT(s, "d", d, "%8.2f"); }),
      on_stream([&](std::FILE *s) { return VALUEIO_PRINT(s, "i", i, "d"); }),
      on_stream([&](std::FILE *s) { return VALUEIO_PRINT(s, "n", n, "ld"); }),
      on_stream([&](std::FILE *s) { return VALUEIO_PRINT(s, "d", d, "hd"); }),
      on_stream([&](std::FILE *s) { return VALUEIO_PRINT(s, "d", d, "hl"); }), // not recognised
      on_stream([&](std::FILE *s) { return valueio_print_sized(s, "t", "pin", 0, "s"); }),
  };
  for (const Printed &p : cases) {
    EXPECT_EQ(p.result, VALUEIO_REFUSED);
    EXPECT_EQ(p.text, "");
  }
  char buffer[32];
  std::memcpy(buffer, "untouched", 10);
  EXPECT_EQ(VALUEIO_FORMAT(buffer, sizeof buffer, "i", i, "d"), VALUEIO_REFUSED);
  EXPECT_STREQ(buffer, "");
}

TEST(SizedPrint, MatchingWidthsPrintAsTheUnsizedCalls) {
  const double d = 1234567.5;
  const float f = 0.1f;
  const std::int16_t h = -1234;
  const std::uint16_t u = 65535;
  const std::int32_t l = 1234567890;
  const std::int8_t c = -1;
  const char name[VALUEIO_TEXT_BUFFER_SIZE] = "pin";
  const struct {
    Printed printed;
    const char *expected;
  } cases[] = {
      {on_stream([&](std::FILE *s) { return VALUEIO_PRINT(s, "x", d, "lf\n"); }),
       "x = 1,234,567.5\n"},
      {on_stream([&](std::FILE *s) { return VALUEIO_PRINT(s, "x", d, "%8.2lf"); }),
       "x = 1,234,567.50"},
      {on_stream([&](std::FILE *s) { return VALUEIO_PRINT(s, "x", f, "%8.2f"); }), "x =     0.10"},
      {on_stream([&](std::FILE *s) { return VALUEIO_PRINT(s, "x", h, "d"); }), "x = -1,234"},
      {on_stream([&](std::FILE *s) { return VALUEIO_PRINT(s, "x", u, "u"); }), "x = 65,535"},
      {on_stream([&](std::FILE *s) { return VALUEIO_PRINT(s, "x", l, "ld"); }),
       "x = 1,234,567,890"},
      {on_stream([&](std::FILE *s) { return VALUEIO_PRINT(s, "x", c, "hd"); }), "x = -1"},
      {on_stream([&](std::FILE *s) { return VALUEIO_PRINT(s, "x", name, "s"); }), "x = pin"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.printed.text, c.expected);
    EXPECT_EQ(c.printed.result, static_cast<int>(std::strlen(c.expected)));
  }
  char buffer[8];
  EXPECT_EQ(VALUEIO_FORMAT(buffer, sizeof buffer, "x", d, "lf"), 15);
  EXPECT_STREQ(buffer, "x = 1,2"); // cut as snprintf cuts
}

// Variables that end where a page without access begins: reading one byte
// past any of them would fault.
class GuardedPage : public ::testing::Test {
protected:
  void SetUp() override {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void *map =
        mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    base_ = static_cast<char *>(map);
    ASSERT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
  }
  void TearDown() override { munmap(base_, 2 * page_); }

  // Room for size bytes that end at the guard.
  template <class T> T *at_end(T value) {
    char *place = base_ + page_ - sizeof(T);
    std::memcpy(place, &value, sizeof(T));
    return reinterpret_cast<T *>(place);
  }
  char *text_at_end(const char *bytes, std::size_t size) {
    char *place = base_ + page_ - size;
    std::memcpy(place, bytes, size);
    return place;
  }

  std::size_t page_ = 0;
  char *base_ = nullptr;
};

TEST_F(GuardedPage, NothingIsReadPastTheVariable) {
  char text[64];
  EXPECT_EQ(VALUEIO_FORMAT(text, sizeof text, "x", *at_end<double>(0.25), "lf"), 8);
  EXPECT_STREQ(text, "x = 0.25");
  EXPECT_EQ(VALUEIO_FORMAT(text, sizeof text, "x", *at_end<float>(2.5f), "e"), 10);
  EXPECT_STREQ(text, "x = 2.5 E0");
  EXPECT_EQ(VALUEIO_FORMAT(text, sizeof text, "x", *at_end<std::int16_t>(-1234), "d"), 10);
  EXPECT_STREQ(text, "x = -1,234");
  EXPECT_EQ(VALUEIO_FORMAT(text, sizeof text, "x", *at_end<char>('A'), "c"), 5);
  EXPECT_STREQ(text, "x = A");
  // A text without a zero byte: only its own bytes are printed.
  const char *pin = text_at_end("pin", 3);
  EXPECT_EQ(valueio_format_sized(text, sizeof text, "x", pin, 3, "s"), 7);
  EXPECT_STREQ(text, "x = pin");
  // A short variable given a wider conversion: refused, not read.
  EXPECT_EQ(VALUEIO_FORMAT(text, sizeof text, "x", *at_end<std::int16_t>(7), "lf"),
            VALUEIO_REFUSED);
  const Printed p = on_stream(
      [&](std::FILE *s) { return VALUEIO_PRINT(s, "x", *at_end<std::int16_t>(7), "ld"); });
  EXPECT_EQ(p.result, VALUEIO_REFUSED);
  EXPECT_EQ(p.text, "");
}

TEST_F(GuardedPage, TheGuardCatchesAReadPastTheVariable) {
  // The unsized call reads the eight bytes that "lf" names, and faults:
  // the guard is there.
  const std::int16_t *narrow = at_end<std::int16_t>(7);
  char text[64];
  EXPECT_DEATH(valueio_format(text, sizeof text, "x", narrow, "lf"), "");
}

} // namespace
