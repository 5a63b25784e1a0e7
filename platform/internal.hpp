// SPDX-License-Identifier: MIT
// What the parts of the platform layer need from each other.
#pragma once

#include <cstdint>

namespace platform::detail {

// Speaker: the sound is chosen when the timer is first programmed, before
// a tone's clock starts, so that opening a device costs no tone time.
void speaker_prepare() noexcept;
// Sounds at kTimerInputHz / divisor Hz (a divisor of 0 counts 65536).
void speaker_on(std::uint16_t divisor) noexcept;
void speaker_off() noexcept;
// Lets a sound that is playing catch up with the clock; called on every
// clock reading.
void speaker_service() noexcept;
// Releases the sound device before the process ends normally.
void speaker_close() noexcept;

// Async-signal-safe: stops a console tone, and starts it again after a stop.
void speaker_pause_from_signal() noexcept;
void speaker_resume_from_signal() noexcept;

// Signal handling, installed by start().
void install_signal_handlers() noexcept;

// Puts the terminal's own colours back through standard output, when the
// screen set-up changed them; before the process ends.
void screen_reset_colours() noexcept;
// Puts the terminal's own settings back, when the run changed them; before
// the process ends, from the background too.
void terminal_restore() noexcept;

// The continuation bytes that follow a UTF-8 lead byte (0 for any other
// byte): what keeps a character whole in a message or a key.
int utf8_continuations(int lead) noexcept;

// Starts clock_ms at 0.
void clock_reset() noexcept;

} // namespace platform::detail
