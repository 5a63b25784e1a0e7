// SPDX-License-Identifier: MIT
// What the parts of the platform layer need from each other.
#pragma once

#include <csignal>
#include <cstddef>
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
// Puts the terminal's own settings back, when the run changed them and the
// job is in the foreground; before the process ends.
void terminal_restore() noexcept;

// UTF-8, read strictly (the Unicode Standard's table of well-formed byte
// sequences): what keeps a character whole in a message, a key or a line.
// The bytes of the character that lead begins (1 to 4), or 0 for a byte
// that begins none (0x80 to 0xC1, 0xF5 to 0xFF, or EOF).
int utf8_length(int lead) noexcept;
// Whether byte may stand at index (1 to 3) of a character begun by lead.
bool utf8_continues(int lead, int index, int byte) noexcept;

// The bytes of one key: a byte of the form of a lead (110xxxxx, 1110xxxx,
// 11110xxx: 2, 3 or 4 bytes) with the continuation bytes (10xxxxxx) that
// follow it, as many as the form says, whether they make a character or
// not (an overlong form, a surrogate, beyond U+10FFFF, cut short); any
// other byte alone. So what one key press sends is one key, well formed or
// not, and a byte that cannot continue a key begins the next one.
int key_length(int lead) noexcept;
bool is_continuation(int byte) noexcept;

// One character of a text: a well-formed one, with its code point, or
// else its longest well-formed start (a byte that begins none, or a
// character cut short), with the first byte as its code.
struct Character {
  std::size_t length;
  char32_t code;
  bool valid;
};
// The character at the start of text (length > 0).
Character next_character(const char *text, std::size_t length) noexcept;
// Unicode's format characters (General_Category Cf): bidi controls,
// zero-width characters, the byte order mark, the soft hyphen, ...
bool is_format_character(char32_t code) noexcept;
// False for what a terminal obeys or hides rather than shows: C0, DEL, C1
// (also a byte 0x80 to 0x9F outside a character) and format characters.
// Such a character is shown as one '?'.
bool shows_as_itself(const Character &c) noexcept;

// A key read from the terminal in raw mode.
struct Key {
  enum Kind {
    text,     // a character, or a byte sequence that is none (bytes, length)
    control,  // a C0 control or DEL (bytes[0])
    sequence, // a control sequence: ESC [, or SS3: ESC O (introducer, final, parameter)
    other,    // a lone Esc, Alt and a key, a Linux console function key
    end,      // the end of input or a read error (ferror(stdin) tells which)
  };
  Kind kind = end;
  unsigned char bytes[4] = {};
  std::size_t length = 0;
  char introducer = 0;
  char final = 0;
  int parameter = 0; // the first number of ESC [ (3 in ESC [ 3 ~), 0 when none
};

// What a read shows again when the job is continued in the foreground,
// after the terminal's settings and colours are back; called with the
// stops held, never from a signal handler.
class Redraw {
public:
  virtual void redraw() noexcept = 0;

protected:
  ~Redraw() = default;
};

// The keyboard in raw mode for one read, when standard input is a terminal
// that this job may change: no line editing, no echo, signals kept. Raw
// mode is entered here and left here, and while the object lives the stops
// and SIGCONT are held and served as the read waits. prompt (async-signal-
// safe, shown again at the start of its line) or redraw says what the read
// shows after a continue; either may be null.
class Keyboard {
public:
  Keyboard(const char *prompt, Redraw *redraw) noexcept;
  ~Keyboard();
  Keyboard(const Keyboard &) = delete;
  Keyboard &operator=(const Keyboard &) = delete;

  // False when the terminal is not this job's to change; nothing else
  // then works.
  bool entered() const noexcept { return entered_; }
  Key next() noexcept;
  // The control characters of the terminal's settings (VEOF, VERASE, ...),
  // _POSIX_VDISABLE where one is off.
  unsigned char control(int which) const noexcept;
  // Whether output turns a newline into a carriage return and a newline.
  bool maps_newline() const noexcept;

private:
  bool entered_ = false;
  sigset_t saved_{};
};

// Whether this job may write escape sequences to its standard output, a
// terminal of which it is in the foreground.
bool owns_screen() noexcept;

// One key from standard input when it is no terminal of this job's: a
// character, as many bytes as it takes, or one byte sequence that is none;
// the code of its first byte, or EOF at the end or on a read error.
int read_key_from_stream() noexcept;

// Starts clock_ms at 0.
void clock_reset() noexcept;

} // namespace platform::detail
