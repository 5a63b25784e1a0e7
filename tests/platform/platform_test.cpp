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

TEST(Platform, GateFollowsTheLastWrite) {
  platform::port_out(platform::kSpeakerGatePort, 0x30);
  EXPECT_EQ(platform::port_in(platform::kSpeakerGatePort), 0x30);
  EXPECT_EQ(platform::port_in(0x40), 0xFF); // nothing else answers
}

} // namespace
