// SPDX-License-Identifier: MIT
// A square wave on ALSA's default playback device, fed in step with the
// clock so that it starts and stops with the speaker gate.
#pragma once

namespace platform::detail::alsa {

// Opens the default device; false when there is none that plays.
bool open() noexcept;
void start(double hertz) noexcept;
// Writes the samples due by now, plus a few milliseconds.
void feed() noexcept;
// Drops whatever is queued, so the sound ends at once.
void stop() noexcept;
void close() noexcept;

} // namespace platform::detail::alsa
