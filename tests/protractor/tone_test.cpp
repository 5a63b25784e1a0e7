// SPDX-License-Identifier: MIT
#include <climits>
#include <cstdint>

#include <gtest/gtest.h>

#include <platform/platform.hpp>

#include "dialogue/companions.hpp"
#include "recording_ports.hpp"

namespace {

using platform::kSpeakerGatePort;
using platform::kTimerChannel2Port;
using platform::kTimerControlPort;
using recording::PortAccess;

// How many readings a wait of duration ms takes on a clock that moves step
// ms per reading: the start, then one more until the clock has advanced at
// least the duration; a duration of 0 or less ends at the first reading.
int readings_for(std::int32_t duration, std::int32_t step) {
  if (duration <= 0)
    return 2;
  return 1 + static_cast<int>((static_cast<std::int64_t>(duration) + step - 1) / step);
}

class Tone : public ::testing::Test {
protected:
  void SetUp() override {
    recording::accesses.clear();
    recording::gate = 0x30; // other bits of the gate port must survive
    recording::clock = {};
  }
};

TEST_F(Tone, ProgramsTheTimerAndGatesTheSpeaker) {
  tone(440, 100);
  const std::vector<PortAccess> expected = {
      {0, true, kTimerControlPort, 0xB6},  {0, true, kTimerChannel2Port, 0x97},
      {0, true, kTimerChannel2Port, 0x0A}, {0, false, kSpeakerGatePort, 0x30},
      {0, true, kSpeakerGatePort, 0x33},   {0, false, kSpeakerGatePort, 0x33},
      {0, true, kSpeakerGatePort, 0x30},
  };
  ASSERT_EQ(recording::accesses, expected);
  // The timer is programmed before the start reading, the speaker goes on
  // after it and off after the last.
  EXPECT_EQ(recording::accesses[2].readings, 0);
  EXPECT_EQ(recording::accesses[4].readings, 1);
  EXPECT_EQ(recording::accesses[6].readings, recording::clock.readings);
}

TEST_F(Tone, LastsUntilTheClockHasAdvancedTheDuration) {
  const struct {
    std::int32_t start, step, duration;
  } cases[] = {
      {0, 1, 100},
      {0, 7, 100},
      {0, 100, 100},
      {0, 101, 100},
      {0, 1, 1},
      {1234, 3, 100},
      {INT32_MAX - 40, 3, 100}, // the clock wraps mid-tone
      {-1, 1, 100},
      {INT32_MIN, 50, 100},
  };
  for (const auto &c : cases) {
    recording::accesses.clear();
    recording::clock = {c.start, c.step, 0};
    tone(440, c.duration);
    EXPECT_EQ(recording::clock.readings, readings_for(c.duration, c.step))
        << c.start << " " << c.step << " " << c.duration;
    EXPECT_EQ(recording::gate, 0x30);
  }
}

TEST_F(Tone, DivisorIsTheTimerInputOverTheFrequency) {
  const struct {
    std::int16_t hz;
    std::uint8_t low, high;
  } cases[] = {{1000, 0xA9, 0x04}, {19, 0x4E, 0xF5}, {32767, 0x24, 0x00}, {20000, 0x3B, 0x00}};
  for (const auto &c : cases) {
    recording::accesses.clear();
    tone(c.hz, 0);
    ASSERT_GE(recording::accesses.size(), 3u);
    EXPECT_EQ(recording::accesses[1].value, c.low) << c.hz;
    EXPECT_EQ(recording::accesses[2].value, c.high) << c.hz;
  }
}

TEST_F(Tone, BelowNineteenHertzOnlyWaits) {
  for (const std::int16_t hz : {18, 0, -440}) {
    recording::clock = {};
    tone(hz, 30);
    EXPECT_EQ(recording::clock.readings, readings_for(30, 1)) << hz;
    EXPECT_TRUE(recording::accesses.empty()) << hz;
  }
}

TEST_F(Tone, NoDurationEndsAtTheFirstReading) {
  for (const std::int32_t ms : {0, -5, INT32_MIN}) {
    recording::clock = {};
    tone(440, ms);
    EXPECT_EQ(recording::clock.readings, 2) << ms;
    EXPECT_EQ(recording::gate, 0x30) << ms;
  }
}

} // namespace
