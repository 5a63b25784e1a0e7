// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

namespace recording {

struct PortAccess {
  int readings; // clock readings taken before the access
  bool out;
  std::uint16_t port;
  std::uint8_t value;
  bool operator==(const PortAccess &o) const {
    return out == o.out && port == o.port && value == o.value; // the time aside
  }
};

// The millisecond clock, under the test's control: each reading returns
// now, then moves it on by step (wrapping as the 32-bit clock does).
struct Clock {
  std::int32_t now = 0;
  std::int32_t step = 1;
  int readings = 0;
};

extern std::vector<PortAccess> accesses;
extern std::uint8_t gate; // what the speaker gate port holds
extern Clock clock;

} // namespace recording
