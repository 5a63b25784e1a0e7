#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include <platform/platform.hpp>

#include "capture.hpp"

namespace {

using valueio_test::capture_output;
using valueio_test::capture_with_input;

TEST(Platform, ClockCountsMillisecondsFromStart) {
  platform::start();
  const auto real_start = std::chrono::steady_clock::now();
  const std::int32_t first = platform::clock_ms();
  EXPECT_GE(first, 0);
  EXPECT_LT(first, 50);
  while (platform::clock_ms() - first < 20) {}
  const auto real = std::chrono::steady_clock::now() - real_start;
  EXPECT_GE(real, std::chrono::milliseconds(19));
  EXPECT_LT(real, std::chrono::milliseconds(500));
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

TEST(Platform, GateFollowsTheLastWrite) {
  platform::port_out(0x61, 0x30);
  EXPECT_EQ(platform::port_in(0x61), 0x30);
  EXPECT_EQ(platform::port_in(0x40), 0xFF); // nothing else answers
}

} // namespace
