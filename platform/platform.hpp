// The machine the dialogue runs on: text screen, keyboard, millisecond
// clock, and the I/O ports of the interval timer and speaker gate. On a
// Linux terminal these are emulated; this header is all the dialogue sees.
#pragma once

#include <cstdint>

namespace platform {

// Process: call once at start. Keeps standard streams on their numbers,
// starts the clock, and installs the handlers that put the terminal and
// speaker right when a signal ends or stops the program.
void start() noexcept;

// Flushes and closes the standard streams and ends the process with the
// status. A failed write turns status 0 into 1, with one line on standard
// error.
[[noreturn]] void finish(int status) noexcept;

// Text screen. Colours are numbers of the standard 16-colour PC palette
// (2 green, 14 yellow). All of these write nothing when standard output is
// not a terminal, so that files and pipes get no escape codes.
void screen_set_text_mode() noexcept;
void screen_set_background(int colour) noexcept;
void screen_set_foreground(int colour) noexcept;
void screen_clear() noexcept;

// Keyboard: one byte from standard input, without echo and without waiting
// for Enter when it is a terminal; EOF at the end of input.
int key_read() noexcept;

// Milliseconds since start(), wrapping as a signed 32-bit value.
std::int32_t clock_ms() noexcept;

// Byte-wide port I/O. Port 0x43 takes the timer's mode byte, 0x42 the
// channel-2 divisor (low byte, then high byte), and bits 0 and 1 of 0x61
// gate the speaker: with both set it sounds at 1193180 / divisor Hz.
void port_out(std::uint16_t port, std::uint8_t value) noexcept;
std::uint8_t port_in(std::uint16_t port) noexcept;

} // namespace platform
