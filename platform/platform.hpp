// SPDX-License-Identifier: MIT
// The machine the dialogue runs on: text screen, keyboard, millisecond
// clock, and the I/O ports of the interval timer and speaker gate. On a
// Linux terminal these are emulated; this header is all the dialogue sees.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Process: call once at start, before any other call. Keeps standard
// streams on their numbers, starts the clock, installs the signal handlers
// and unblocks every signal they handle, whatever mask the parent left.
// Every catchable signal whose default action ends the process (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGSEGV, ..., the real-time signals)
// puts the terminal's settings and colours back and silences the speaker,
// then ends the process by that same signal. SIGTSTP, SIGTTIN and SIGTTOU
// do the same before the stop; SIGCONT sets the run's terminal settings,
// the colours and the prompt again. All of this touches the terminal only
// while the job is in its foreground: in the background the terminal is
// the shell's, which has its own settings on it, so a job stopped, sent
// there with bg or killed there leaves it alone, and a continue there
// brings nothing back until fg. While a key or an edited line is read, a
// stop acts by its own default action once the terminal is back, so a
// continue sent after it is never lost; elsewhere (prompts read by the
// value library, tones) a handler sends the stop again, and a continue
// that comes while it runs cancels the stop. Signals that the parent
// ignored stay ignored, but for SIGCONT, which continues the process all
// the same. SIGKILL and SIGSTOP cannot be caught.
//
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
// character, or U+0080 to U+009F in UTF-8), which a terminal obeys, and
// each format character (Unicode's category Cf: the bidi controls such as
// U+202E, U+200B to U+200F, U+2066 to U+2069, U+FEFF, the soft hyphen
// U+00AD, ...), which reorders, joins or hides the text around it, becomes
// one '?'; all else is kept, bytes that are no UTF-8 too. Returns the
// text's new length.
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
// error (ferror(stdin) tells which). A key is one character: the code of
// its first byte, whatever number of bytes its UTF-8 takes (é, €, 😀 are
// one key each, through a pipe too). What is no UTF-8 character is one key
// as a character would be: a byte of the form of a lead byte (0xC0 to
// 0xF7) with as many bytes 0x80 to 0xBF after it as its form says, or as
// come before another byte (an overlong form, a surrogate, a character cut
// short), and any other byte alone (0x80 to 0xBF, 0xF8 to 0xFF). On a
// terminal, a key that sends an escape sequence
// (arrows, Home, function keys, Alt and a key) and a lone Esc read as one
// ESC, and the terminal's end-of-file key (Ctrl-D) as EOF; elsewhere ESC
// is a byte like any other, as there is no pause to tell a sequence by.
// prompt is the text standing on the screen while the key is awaited (or
// null): after a stop, on continue, it is shown again at the start of its
// line. Keys are read only in the foreground: from the background the job
// stops (SIGTTIN) until fg, keys typed ahead too.
int key_read(const char *prompt = nullptr) noexcept;

// The lines typed at the value prompts of a run, kept for Up and Down: for
// each of the last kPrompts prompts used, told apart by their labels (the
// first kLabelMax bytes), its last kLines lines that are not empty and
// have at most kLineMax bytes (a line typed again just after itself is
// kept once). The caller keeps one for the run.
class LineHistory {
public:
  static constexpr std::size_t kPrompts = 8;
  static constexpr std::size_t kLines = 20;
  static constexpr std::size_t kLineMax = 127;
  static constexpr std::size_t kLabelMax = 63;

  // One prompt's lines.
  class Lines {
  public:
    std::size_t size() const noexcept { return count_; }
    // The line typed newest_first lines before the newest (0 for the newest).
    const char *operator[](std::size_t newest_first) const noexcept;
    void add(const char *line, std::size_t length) noexcept;

  private:
    friend class LineHistory;
    char label_[kLabelMax + 1] = {};
    unsigned long last_used_ = 0; // 0 for a prompt not yet seen
    std::size_t count_ = 0;
    std::size_t newest_ = 0;
    char lines_[kLines][kLineMax + 1] = {};
  };

  // The lines of the prompt with this label; a prompt not seen before takes
  // the place of the one least recently used.
  Lines &lines(const char *label) noexcept;

private:
  Lines prompts_[kPrompts];
  unsigned long uses_ = 0;
};

// The longest line that line_read takes; the rest of a longer line is not
// taken.
inline constexpr std::size_t kEditedLineMax = 255;

enum class LineRead {
  unavailable, // nothing was shown or read: read the line otherwise
  typed,       // the line is in line (Enter, or Ctrl-D on an empty line)
  failed,      // a read failed (ferror(stdin)); the line holds what was typed
};

// A value prompt's line, edited as small line editors do it, when
// standard input and output are a terminal that this job may change and
// TERM is not dumb. Writes prompt, then reads keys in raw mode: characters
// are inserted at the cursor; Left and Right (Ctrl-B, Ctrl-F) move it by
// one character, Home and End (Ctrl-A, Ctrl-E) to the start and the end;
// Backspace deletes the character before it, Delete (Ctrl-D) the one under
// it; Ctrl-K deletes to the end, Ctrl-U to the start, Ctrl-W the word
// before it; Up and Down (Ctrl-P, Ctrl-N) step through history's lines for
// label, and back to the line being typed. Enter ends the line, and so
// does Ctrl-D on an empty line, as it does for a prompt read by the value
// library; the cursor then goes to a new line. Other control keys and
// escape sequences do nothing. Characters that the terminal would obey or
// hide (see make_printable), and bytes that are no UTF-8, are kept in the
// line but shown as '?'. A line wider than the screen scrolls sideways
// about the cursor. After a stop, on continue in the foreground, the
// prompt and the line typed so far are drawn again. The line (at most
// kEditedLineMax bytes) goes into line with a terminating zero byte; size
// must exceed kEditedLineMax. A line that is not empty joins label's lines
// in history.
LineRead line_read(const char *prompt, const char *label, LineHistory &history, char *line,
                   std::size_t size) noexcept;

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
