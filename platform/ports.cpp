// SPDX-License-Identifier: MIT
// The interval timer's channel 2 and the speaker gate, as ports.
#include "internal.hpp"
#include "platform/platform.hpp"

namespace platform {
namespace {

constexpr std::uint8_t kSelectChannel2 = 0x80; // control bits 7-6 = 10
constexpr std::uint8_t kChannelMask = 0xC0;
constexpr std::uint8_t kAccessLowThenHigh = 0x30; // control bits 5-4 = 11
constexpr std::uint8_t kAccessMask = 0x30;
constexpr std::uint8_t kGateAndData = 0x03; // gate bits 0 and 1

// Emulated machine state: what the timer and gate registers hold.
struct Timer {
  std::uint16_t divisor = 0;
  bool high_byte_next = false;
  std::uint8_t gate = 0;
};
Timer timer;

bool sounding(std::uint8_t gate) { return (gate & kGateAndData) == kGateAndData; }

void write_control(std::uint8_t mode) {
  if ((mode & kChannelMask) != kSelectChannel2)
    return;
  if ((mode & kAccessMask) == kAccessLowThenHigh)
    timer.high_byte_next = false;
  detail::speaker_prepare();
}

void write_divisor_byte(std::uint8_t value) {
  if (timer.high_byte_next)
    timer.divisor = static_cast<std::uint16_t>((timer.divisor & 0x00FF) | (value << 8));
  else
    timer.divisor = static_cast<std::uint16_t>((timer.divisor & 0xFF00) | value);
  timer.high_byte_next = !timer.high_byte_next;
  if (sounding(timer.gate))
    detail::speaker_on(timer.divisor);
}

void write_gate(std::uint8_t value) {
  const bool was = sounding(timer.gate);
  timer.gate = value;
  if (sounding(value) && !was)
    detail::speaker_on(timer.divisor);
  if (!sounding(value) && was)
    detail::speaker_off();
}

} // namespace

void port_out(std::uint16_t port, std::uint8_t value) noexcept {
  switch (port) {
  case kTimerControlPort: write_control(value); break;
  case kTimerChannel2Port: write_divisor_byte(value); break;
  case kSpeakerGatePort: write_gate(value); break;
  default: break; // nothing else is wired
  }
}

std::uint8_t port_in(std::uint16_t port) noexcept {
  if (port == kSpeakerGatePort)
    return timer.gate;
  return 0xFF; // an open bus
}

} // namespace platform
