#include <gtest/gtest.h>

#include <platform/platform.hpp>

#include "companions.hpp"
#include "recording_ports.hpp"

namespace {

using recording::PortAccess;

class Tone : public ::testing::Test {
protected:
  void SetUp() override {
    recording::accesses.clear();
    recording::gate = 0x30; // other bits of the gate port must survive
  }
};

TEST_F(Tone, ProgramsTheTimerAndGatesTheSpeaker) {
  tone(440, 100);
  const std::vector<PortAccess> expected = {
      {0, true, 0x43, 0xB6}, {0, true, 0x42, 0x97},  {0, true, 0x42, 0x0A}, {0, false, 0x61, 0x30},
      {0, true, 0x61, 0x33}, {0, false, 0x61, 0x33}, {0, true, 0x61, 0x30},
  };
  ASSERT_EQ(recording::accesses, expected);
  const std::int32_t on = recording::accesses[4].ms, off = recording::accesses[6].ms;
  EXPECT_GE(off - on, 100);
  EXPECT_LT(off - on, 150);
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
    recording::accesses.clear();
    const std::int32_t start = platform::clock_ms();
    tone(hz, 30);
    EXPECT_GE(platform::clock_ms() - start, 30) << hz;
    EXPECT_TRUE(recording::accesses.empty()) << hz;
  }
}

TEST_F(Tone, NoDurationEndsAtTheFirstReading) {
  for (const std::int32_t ms : {0, -5}) {
    const std::int32_t start = platform::clock_ms();
    tone(440, ms);
    EXPECT_LT(platform::clock_ms() - start, 5) << ms;
    EXPECT_EQ(recording::gate, 0x30) << ms;
  }
}

} // namespace
