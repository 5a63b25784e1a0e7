// A port layer that records every access, with the clock reading at the
// time, in place of the emulated timer and speaker.
#include "recording_ports.hpp"

#include <platform/platform.hpp>

namespace recording {

std::vector<PortAccess> accesses;
std::uint8_t gate = 0;

} // namespace recording

namespace platform {

void port_out(std::uint16_t port, std::uint8_t value) noexcept {
  recording::accesses.push_back({clock_ms(), true, port, value});
  if (port == 0x61)
    recording::gate = value;
}

std::uint8_t port_in(std::uint16_t port) noexcept {
  const std::uint8_t value = port == 0x61 ? recording::gate : 0xFF;
  recording::accesses.push_back({clock_ms(), false, port, value});
  return value;
}

} // namespace platform
