// SPDX-License-Identifier: MIT
// The machine the dialogue runs on: text screen, keyboard, millisecond
// clock, and the I/O ports of the interval timer and speaker gate. On a
// Linux terminal these are emulated; this header is all the dialogue sees.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Process: call once at start, before any other call. Keeps standard streams on their numbers,
// starts the clock, installs the signal handlers and unblocks every signal
// they handle, whatever mask the parent left. Every catchable signal whose
// default action ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1, SIGSEGV, ..., the real-time signals) puts the terminal's settings
// and colours back and silences the speaker, then ends the process by that
// same signal; it does so from the background too, since it takes back
// only what the program set. SIGTSTP, SIGTTIN and SIGTTOU do the same
// before the stop; SIGCONT, in the foreground, sets the run's terminal
// settings, the colours and the key prompt again. While key_read waits,
// a stop acts by its own default action once the terminal is back, so a
// continue sent after it is never lost; elsewhere (value prompts, tones)
// a handler sends the stop again, and a continue that comes while it runs
// cancels the stop. Signals that the parent ignored stay ignored, but for
// SIGCONT, which continues the process all the same. SIGKILL and SIGSTOP
// cannot be caught.
// program_name starts every message that the platform writes on standard
// error ("<program_name>: cannot read standard input: ..."); it must last
// for the whole run.
void start(const char *program_name) noexcept;

// Puts the terminal's colours and settings back, flushes and closes the
// standard streams and ends the process with the status. A failed write
// turns status 0 into 1, with one line on standard error that gives the
// reason ("<program_name>: cannot write to standard output: No space left
// on device").
[[noreturn]] void finish(int status) noexcept;

// Ends the run with status 1 when a read of standard input failed or its
// terminal hung up (one line on standard error: "<program_name>: cannot
// read standard input: <reason>", and none more for the writes that fail
// after it), or a write of standard output failed (as finish reports it).
// The end of input is no failure. Called after every value prompt and
// every key read.
void check_streams() noexcept;

// Messages: text made safe to show on a terminal, in place. Each C0
// control, DEL and C1 control (a byte 0x80 to 0x9F outside a UTF-8
// character, or U+0080 to U+009F in UTF-8) becomes one '?', since a
// terminal obeys them; all else is kept. Returns the text's new length.
std::size_t make_printable(char *text, std::size_t length) noexcept;

// Text screen. Colours are numbers of the standard 16-colour PC palette
// (2 green, 14 yellow). All of these write nothing when standard output is
// not a terminal, so that files and pipes get no escape codes. With NO_COLOR
// set (not empty) or TERM=dumb no colour is set; with TERM=dumb the screen
// is not cleared either. They write only while the job is in the
// terminal's foreground: a job in the background is stopped (SIGTTOU)
// until it is brought there, and one that may not be stopped writes
// nothing. Setting the text mode takes the keyboard for the dialogue: a
// terminal found with ICANON or ECHO off (as a crashed full-screen program
// leaves it) is set to line mode (canonical, echo, VMIN 1, signals, Enter
// ending a line) for the value prompts, until the process ends or stops.
void screen_set_text_mode() noexcept;
void screen_set_background(int colour) noexcept;
void screen_set_foreground(int colour) noexcept;
void screen_clear() noexcept;

// Keyboard: one key from standard input, without echo and without waiting
// for Enter when it is a terminal; EOF at the end of input or on a read
// error (ferror(stdin) tells which). On a terminal, a key that sends an
// escape sequence (arrows, Home, function keys, Alt and a key) and a lone
// Esc read as one ESC, and the terminal's end-of-file key (Ctrl-D) as EOF.
// Elsewhere each byte is a key. prompt is the text standing on the screen
// while the key is awaited (or null): after a stop, on continue, it is
// shown again at the start of its line.
int key_read(const char *prompt = nullptr) noexcept;

// Milliseconds since start(), wrapping as a signed 32-bit value.
std::int32_t clock_ms() noexcept;

// The programmable interval timer's channel 2 and the speaker gate, as the
// machine wires them: the control port takes the timer's mode byte, the
// channel-2 port its divisor (low byte, then high byte), and bits 0 and 1
// of the gate port switch the speaker, which then sounds at
// kTimerInputHz / divisor Hz (a divisor of 0 counts 65536).
inline constexpr std::uint16_t kTimerChannel2Port = 0x42;
inline constexpr std::uint16_t kTimerControlPort = 0x43;
inline constexpr std::uint16_t kSpeakerGatePort = 0x61;
// The timer's input clock as the tone divides it, not the nominal 1193182.
inline constexpr std::int32_t kTimerInputHz = 1193180;

// Byte-wide port I/O on the ports above; any other port reads 0xFF.
void port_out(std::uint16_t port, std::uint8_t value) noexcept;
std::uint8_t port_in(std::uint16_t port) noexcept;

} // namespace platform
