#pragma once

#include <cstdint>
#include <vector>

namespace recording {

struct PortAccess {
  std::int32_t ms;
  bool out;
  std::uint16_t port;
  std::uint8_t value;
  bool operator==(const PortAccess &o) const {
    return out == o.out && port == o.port && value == o.value; // the time aside
  }
};

extern std::vector<PortAccess> accesses;
extern std::uint8_t gate; // what port 0x61 holds

} // namespace recording
