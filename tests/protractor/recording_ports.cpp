// SPDX-License-Identifier: MIT
// A port layer that records every access, and a clock that the test sets,
// in place of the emulated timer and speaker and the real clock.
#include "recording_ports.hpp"

#include <platform/platform.hpp>

namespace recording {

std::vector<PortAccess> accesses;
std::uint8_t gate = 0;
Clock clock;

} // namespace recording

namespace platform {

void port_out(std::uint16_t port, std::uint8_t value) noexcept {
  recording::accesses.push_back({recording::clock.readings, true, port, value});
  if (port == platform::kSpeakerGatePort)
    recording::gate = value;
}

std::uint8_t port_in(std::uint16_t port) noexcept {
  const std::uint8_t value = port == platform::kSpeakerGatePort ? recording::gate : 0xFF;
  recording::accesses.push_back({recording::clock.readings, false, port, value});
  return value;
}

std::int32_t clock_ms() noexcept {
  auto &c = recording::clock;
  const std::int32_t reading = c.now;
  c.now = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.now) +
                                    static_cast<std::uint32_t>(c.step));
  ++c.readings;
  return reading;
}

} // namespace platform
