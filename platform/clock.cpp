// SPDX-License-Identifier: MIT
#include <ctime>

#include "internal.hpp"
#include "platform/platform.hpp"

namespace platform {
namespace {

// Emulated machine state: the clock reading at program start.
std::int64_t clock_origin_ms = -1;

std::int64_t monotonic_ms() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

void detail::clock_reset() noexcept { clock_origin_ms = monotonic_ms(); }

std::int32_t clock_ms() noexcept {
  if (clock_origin_ms < 0)
    detail::clock_reset();
  const auto elapsed = static_cast<std::uint64_t>(monotonic_ms() - clock_origin_ms);
  // The counter wraps like a 32-bit register.
  const auto now = static_cast<std::int32_t>(static_cast<std::uint32_t>(elapsed));
  detail::speaker_service();
  return now;
}

} // namespace platform
