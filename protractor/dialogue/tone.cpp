// SPDX-License-Identifier: MIT
#include "companions.hpp"

#include <platform/platform.hpp>

namespace {

using platform::kSpeakerGatePort;
using platform::kTimerChannel2Port;
using platform::kTimerControlPort;
using platform::kTimerInputHz;

constexpr std::int16_t kLowestHz = 19; // the divisor must fit in 16 bits

// Channel 2, low byte then high byte, mode 3 (square wave), binary.
constexpr std::uint8_t kChannel2SquareWave = 0xB6;
constexpr std::uint8_t kGateAndDataOn = 0x03;
constexpr std::uint8_t kGateAndDataOff = 0xFC;

// The clock difference as the signed 32-bit value it wraps to.
std::int32_t elapsed(std::int32_t now, std::int32_t start) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                   static_cast<std::uint32_t>(start));
}

void program_timer(std::int16_t frequency) {
  const auto divisor = static_cast<std::uint16_t>(kTimerInputHz / frequency);
  platform::port_out(kTimerControlPort, kChannel2SquareWave);
  platform::port_out(kTimerChannel2Port, static_cast<std::uint8_t>(divisor & 0xFF));
  platform::port_out(kTimerChannel2Port, static_cast<std::uint8_t>(divisor >> 8));
}

// The gate port is read, changed in bits 0 and 1 only, and written back.
void speaker_on() {
  const std::uint8_t gate = platform::port_in(kSpeakerGatePort);
  platform::port_out(kSpeakerGatePort, static_cast<std::uint8_t>(gate | kGateAndDataOn));
}

void speaker_off() {
  const std::uint8_t gate = platform::port_in(kSpeakerGatePort);
  platform::port_out(kSpeakerGatePort, static_cast<std::uint8_t>(gate & kGateAndDataOff));
}

} // namespace

void tone(std::int16_t frequency, std::int32_t duration) {
  const bool audible = frequency >= kLowestHz;
  if (audible)
    program_timer(frequency);
  const std::int32_t start = platform::clock_ms();
  if (audible)
    speaker_on();
  while (elapsed(platform::clock_ms(), start) < duration) {
    // Busy-wait: the tone lasts until the clock has moved on far enough.
  }
  if (audible)
    speaker_off();
}
