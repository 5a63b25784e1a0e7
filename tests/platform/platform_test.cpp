// SPDX-License-Identifier: MIT
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <platform/platform.hpp>

#include "capture.hpp"

namespace {

using valueio_test::capture_output;
using valueio_test::capture_with_input;

// The reading is checked against real time taken around it, so that a
// slow or busy machine can only widen the bounds, never break them.
TEST(Platform, ClockCountsMillisecondsFromStart) {
  using std::chrono::steady_clock;
  const auto ms_since = [](steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - t).count();
  };
  const auto before_start = steady_clock::now();
  platform::start("platform_tests");
  const auto after_start = steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const auto slept = ms_since(after_start);
  const std::int32_t reading = platform::clock_ms();
  const auto since_start = ms_since(before_start);
  EXPECT_GE(reading, slept - 1);       // no slower than real time (less a tick)
  EXPECT_LE(reading, since_start + 1); // no faster
}

TEST(Platform, ScreenWritesNothingOffATerminal) {
  EXPECT_EQ(capture_output([] {
              platform::screen_set_text_mode();
              platform::screen_set_background(2);
              platform::screen_set_foreground(14);
              platform::screen_clear();
            }),
            "");
}

TEST(Platform, KeysOffATerminalAreBytesInOrder) {
  std::string keys;
  capture_with_input(std::string("a\x1b[A\xff", 5), [&] {
    for (int c; (c = platform::key_read()) != EOF;)
      keys += static_cast<char>(c);
  });
  EXPECT_EQ(keys, std::string("a\x1b[A\xff", 5));
}

TEST(Platform, MessagesShowControlCharactersAsQuestionMarks) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"plain text", "plain text"},
      {std::string("a\0b\tc\nd\x1b[0m", 11), "a?b?c?d?[0m"}, // C0, ESC
      {"x\x7fy", "x?y"},                                     // DEL
      {"\x9b"
       "31m\x80\x9f",
       "?31m??"}, // raw C1
      {"\xc2\x9b"
       "31m\xc2\x85",
       "?31m?"},                                                          // C1 in UTF-8: one each
      {"\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},                           // no-break space, e acute
      {"\xe2\x82\xac \xf0\x9f\x98\x80", "\xe2\x82\xac \xf0\x9f\x98\x80"}, // 0x82, 0x9f inside
      {"\xc2", "\xc2"},                                                   // a lead byte at the end
      {"\xe2\x82x\x9b", "\xe2\x82x?"}, // a character cut short, then raw C1
  };
  for (const auto &c : cases) {
    std::string text = c.text;
    text.resize(platform::make_printable(text.data(), text.size()));
    EXPECT_EQ(text, c.shown) << c.text;
  }
}

// UTF-8 of a code point, written out here rather than taken from the
// platform's reader.
std::string utf8(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
  return out;
}

// Format characters (Unicode's General_Category Cf) reorder, join or hide
// the text about them, so a message shows each as one '?'. The first and
// last of each range of them, and characters next to them that are not
// format characters, from the Unicode Character Database (15.0).
TEST(Platform, MessagesShowFormatCharactersAsQuestionMarks) {
  const char32_t format[] = {
      0x00AD,  0x0600,  0x0605,  0x061C,  0x06DD,  0x070F,  0x0890,  0x0891,  0x08E2,
      0x180E,  0x200B,  0x200F,  0x202A,  0x202E,  0x2060,  0x2064,  0x2066,  0x2069,
      0x206A,  0x206F,  0xFEFF,  0xFFF9,  0xFFFB,  0x110BD, 0x110CD, 0x13430, 0x1343F,
      0x1BCA0, 0x1BCA3, 0x1D173, 0x1D17A, 0xE0001, 0xE0020, 0xE007F,
  };
  const char32_t shown[] = {
      0x00AC,  0x00AE,  0x05FF,  0x0606,  0x061B,  0x061D,  0x06DE,  0x0892, 0x180D,   0x180F,
      0x200A,  0x2010,  0x2029,  0x202F,  0x205F,  0x2065,  0x2070,  0xFEFE, 0xFF00,   0xFFFC,
      0x110BE, 0x13440, 0x1BCA4, 0x1D17B, 0xE0000, 0xE0002, 0xE0080, 0xE000, 0x10FFFF,
  };
  for (const char32_t code : format) {
    std::string text = "a" + utf8(code) + "b";
    text.resize(platform::make_printable(text.data(), text.size()));
    EXPECT_EQ(text, "a?b") << std::hex << static_cast<unsigned long>(code);
  }
  for (const char32_t code : shown) {
    const std::string given = "a" + utf8(code) + "b";
    std::string text = given;
    text.resize(platform::make_printable(text.data(), text.size()));
    EXPECT_EQ(text, given) << std::hex << static_cast<unsigned long>(code);
  }
}

// What is no UTF-8 stays as it is, but for a byte 0x80 to 0x9F outside a
// character, which a terminal may obey as a C1 control.
TEST(Platform, MessagesKeepBytesThatAreNoCharacter) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"\xff\xfe", "\xff\xfe"},
      {"\xc0\xaf", "\xc0\xaf"},                // overlong '/'
      {"\xed\xa0\x80", "\xed\xa0?"},           // a surrogate
      {"\xf4\x90\xa0\xa0", "\xf4?\xa0\xa0"},   // beyond U+10FFFF
      {"\xe2\x80\xae", "?"},                   // U+202E, whole
      {"\xe2\x80x\xe2\x80\xae", "\xe2\x80x?"}, // cut short, then U+202E
  };
  for (const auto &c : cases) {
    std::string text = c.text;
    text.resize(platform::make_printable(text.data(), text.size()));
    EXPECT_EQ(text, c.shown) << c.text;
  }
}

TEST(Platform, GateFollowsTheLastWrite) {
  platform::port_out(platform::kSpeakerGatePort, 0x30);
  EXPECT_EQ(platform::port_in(platform::kSpeakerGatePort), 0x30);
  EXPECT_EQ(platform::port_in(0x40), 0xFF); // nothing else answers
}

} // namespace
