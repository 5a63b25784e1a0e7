// SPDX-License-Identifier: MIT
// The terminal: screen set-up, keys read in raw mode, and the signal
// handlers that leave the terminal as it was found when the program stops
// or dies.
//
// Signal rules: every handler runs with every signal blocked, so none nests
// in another, but for a continue within the stop handler, which is only
// noted there; the terminal state changes with the handled signals blocked,
// so a handler sees it either before or after. The terminal's settings and
// screen are touched only while this job is in the terminal's foreground,
// on every path, the handlers' too: in the background the terminal is the
// shell's, which put its own settings back when it took it, and a shell's
// line editor may have it in a mode of its own. What the program changed it
// takes back on every way out taken in the foreground. While a key is
// awaited, no handler takes the stops: they stay blocked and are seen
// pending beside standard input.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include "internal.hpp"
#include "platform/platform.hpp"

namespace platform {
namespace {

// Control sequences written.
constexpr char kCsi[] = "\x1b[";           // control sequence introducer
constexpr char kSgrFinal = 'm';            // ends a select graphic rendition
constexpr char kEraseScreen[] = "\x1b[2J"; // ED 2: the whole screen
constexpr char kCursorHome[] = "\x1b[H";   // CUP: row 1, column 1
constexpr char kSgrReset[] = "\x1b[0m";    // SGR 0: the terminal's own colours
constexpr char kCarriageReturn = '\r';     // back to the start of the prompt's line
constexpr int kSgrForeground = 30;
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40;
constexpr int kSgrBrightBackground = 100;
constexpr int kBrightBit = 8;
// "\x1b[" and up to three digits and 'm'.
constexpr std::size_t kSgrSize = sizeof kCsi - 1 + 3 + 1;

// The PC palette orders blue, green, red where ANSI orders red, green, blue.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Keys that arrive as escape sequences (ECMA-48): ESC, then "[" and a
// control sequence (parameter and intermediate bytes, then one final
// byte), or "O" and one final byte (SS3, as xterm sends F1 to F4 and, in
// its application mode, the arrows), or any other character (Alt and that
// key). The Linux console sends F1 to F5 as ESC [ [ and a letter.
constexpr int kEscape = 0x1b;
constexpr int kCsiIntroducer = '[';
constexpr int kSs3Introducer = 'O';
constexpr int kLinuxFunctionKey = '[';
constexpr int kSequenceFirst = 0x20; // parameter and intermediate bytes: 0x20 to 0x3F
constexpr int kFinalFirst = 0x40;    // final bytes: 0x40 to 0x7E; any other byte ends it too
constexpr int kFinalLast = 0x7e;
constexpr int kLongestSequence = 32; // a sequence cut off here ends as it stands
constexpr int kLargestParameter = 9999;
constexpr int kFirstPrintable = 0x20;
constexpr int kDelete = 0x7f;
// The bytes of a sequence, and of a character, arrive together; a lone
// Esc is followed by nothing for this long.
constexpr int kEscapeWaitMs = 100;
constexpr int kWaitForever = -1;

// The terminal's settings for the dialogue's value prompts, when it was
// found with ICANON or ECHO off (as a crashed full-screen program leaves
// it): lines edited and echoed by the terminal, Enter ending them, Ctrl-C
// and Ctrl-Z working, and each output line starting at the left.
constexpr tcflag_t kLineLocal = ICANON | ECHO | ISIG;
constexpr tcflag_t kLineInput = ICRNL;
constexpr tcflag_t kLineOutput = OPOST | ONLCR;
// Raw mode, for one key or a line edited by the program: no line editing
// by the terminal, so that a read returns each byte at once, and no echo;
// ISIG stays for Ctrl-C and Ctrl-Z, and output goes as in line mode.
constexpr tcflag_t kRawLocalOff = ICANON | ECHO;

// What the signal handlers need. The settings: the terminal's own (to put
// back), the run's line mode and raw mode; which of them the run wants now
// and whether the terminal holds settings of ours. Whether SIGTTOU is the
// run's to set to its default action for a change of settings. The key
// prompt to show again, and the colours in effect (SGR codes, 0 for none)
// and whether they are on the terminal.
struct SignalState {
  termios own{};
  termios line{};
  termios raw{};
  volatile std::sig_atomic_t line_mode = 0; // line mode differs from own, and is wanted
  volatile std::sig_atomic_t raw_mode = 0;
  volatile std::sig_atomic_t settings_changed = 0;
  volatile std::sig_atomic_t guard_changes = 0;
  const char *volatile prompt = nullptr;
  volatile std::sig_atomic_t prompt_length = 0;
  volatile std::sig_atomic_t background_sgr = 0;
  volatile std::sig_atomic_t foreground_sgr = 0;
  volatile std::sig_atomic_t colours_shown = 0;
  volatile std::sig_atomic_t stopping = 0;  // the stop handler runs
  volatile std::sig_atomic_t continued = 0; // a continue came while it ran
};
SignalState state;

// The key wait's: the stop signals that the run handles, those and
// SIGCONT (held pending while a key is awaited), and a signalfd that
// shows them pending; -1 when there is none, and the handlers serve. What
// the read in progress draws again after a continue.
struct KeyWaitSignals {
  sigset_t stops{};
  sigset_t held{};
  int pending_fd = -1;
  detail::Redraw *redraw = nullptr;
};
KeyWaitSignals key_wait;

// Blocks the handled signals for its lifetime, all but SIGTTOU: a job in
// the background that waits for the foreground (tcdrain) must still be
// stopped by the kernel. Synchronous faults stay deliverable too.
class HandlersHeld {
  static constexpr int kLetThrough[] = {SIGTTOU, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

public:
  HandlersHeld() {
    sigset_t held;
    sigfillset(&held);
    for (const int signal : kLetThrough)
      sigdelset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~HandlersHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  HandlersHeld(const HandlersHeld &) = delete;
  HandlersHeld &operator=(const HandlersHeld &) = delete;

private:
  sigset_t saved_{};
};

constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Holds the stops and SIGCONT for its lifetime, while the screen set-up is
// written: a stop waits until the text is out, so that it cannot be
// finished from the background after the stop. Signals that end the
// process still come through.
class JobSignalsHeld {
public:
  JobSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kStops)
      sigaddset(&held, signal);
    sigaddset(&held, SIGCONT);
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~JobSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  JobSignalsHeld(const JobSignalsHeld &) = delete;
  JobSignalsHeld &operator=(const JobSignalsHeld &) = delete;

private:
  sigset_t saved_{};
};

bool is_terminal(int fd) { return isatty(fd) != 0; }

// Async-signal-safe: fd is a terminal that this process may change now
// without taking it from the job in the foreground. Job control guards
// only the controlling terminal: any other one (as for a program started
// with setsid) is this process's to change, and tcgetpgrp says ENOTTY for
// it as for a file that is no terminal.
bool owns_terminal(int fd) {
  const int saved_errno = errno;
  const pid_t group = tcgetpgrp(fd);
  termios settings{};
  const bool owned =
      group == getpgrp() || (group < 0 && errno == ENOTTY && tcgetattr(fd, &settings) == 0);
  errno = saved_errno;
  return owned;
}

// Async-signal-safe: another process group has the controlling terminal
// on standard input.
bool in_background() {
  const int saved_errno = errno;
  const pid_t group = tcgetpgrp(STDIN_FILENO);
  errno = saved_errno;
  return group > 0 && group != getpgrp();
}

// Returns once this job may change the terminal fd, or never may: from
// the background, tcdrain (a change to job control, though it changes
// nothing) stops the job (SIGTTOU) until it is brought to the foreground.
// False when the job may not change it: the parent ignored SIGTTOU, or no
// shell controls the job, or fd is no terminal.
bool wait_for_foreground(int fd) {
  while (tcdrain(fd) != 0 && errno == EINTR) {}
  return is_terminal(fd) && owns_terminal(fd);
}

bool colour_wanted() {
  const char *no_colour = std::getenv("NO_COLOR");
  const char *term = std::getenv("TERM");
  return is_terminal(STDOUT_FILENO) && (no_colour == nullptr || *no_colour == '\0') &&
         (term == nullptr || std::strcmp(term, "dumb") != 0);
}

bool clear_wanted() {
  const char *term = std::getenv("TERM");
  return is_terminal(STDOUT_FILENO) && (term == nullptr || std::strcmp(term, "dumb") != 0);
}

// Async-signal-safe: "\x1b[<code>m" into out; returns its length.
std::size_t format_sgr(char (&out)[kSgrSize], int code) {
  std::size_t n = 0;
  for (const char *c = kCsi; *c != '\0'; ++c)
    out[n++] = *c;
  char digits[3];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + code % 10);
    code /= 10;
  } while (code != 0 && count < sizeof digits);
  while (count > 0)
    out[n++] = digits[--count];
  out[n++] = kSgrFinal;
  return n;
}

// Async-signal-safe: writes all of text, or gives up on an error.
void write_all(int fd, const char *text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, text, length);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

bool colours_set() { return state.background_sgr != 0 || state.foreground_sgr != 0; }

// Async-signal-safe: what the terminal is shown again on continue, to go
// out in one write.
struct Line {
  char text[2 * kSgrSize + 1 + 64];
  std::size_t length = 0;
  bool add(const char *more, std::size_t count) {
    if (count > sizeof text - length)
      return false;
    std::memcpy(text + length, more, count);
    length += count;
    return true;
  }
  void add_sgr(int code) {
    char sgr[kSgrSize];
    if (code != 0)
      add(sgr, format_sgr(sgr, code));
  }
};

// Writes part of the screen's set-up, as the foreground job, and sends it
// on its way at once; false when the job could not be in the foreground.
// Before the write a stop may come (then the wait starts again); during
// it none comes (the stops are held), so the text is never finished from
// the background, and what the run marks as shown is on the screen when a
// later stop takes it back.
template <class Mark> bool write_set_up(const char *text, std::size_t length, Mark mark) {
  for (;;) {
    if (!wait_for_foreground(STDOUT_FILENO))
      return false;
    const JobSignalsHeld held;
    if (!owns_terminal(STDOUT_FILENO))
      continue; // stopped and sent to the background since the wait
    {
      const HandlersHeld handlers;
      mark();
    }
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
    return true;
  }
}

void set_colour(volatile std::sig_atomic_t &slot, int base, int bright_base, int colour) {
  if (!colour_wanted())
    return;
  const int code = ((colour & kBrightBit) != 0 ? bright_base : base) + kAnsiOfPc[colour & 7];
  char sgr[kSgrSize];
  write_set_up(sgr, format_sgr(sgr, code), [&] {
    slot = code;
    state.colours_shown = 1;
  });
}

// The run's line mode, from the terminal's own settings: those, unless
// they lack ICANON or ECHO.
termios line_mode_of(const termios &own) {
  termios line = own;
  if ((own.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO))
    return line;
  line.c_lflag |= kLineLocal;
  line.c_iflag |= kLineInput;
  line.c_oflag |= kLineOutput;
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  return line;
}

termios raw_mode_of(const termios &line) {
  termios raw = line;
  raw.c_lflag &= static_cast<tcflag_t>(~kRawLocalOff);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool same_settings(const termios &a, const termios &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Async-signal-safe: the settings that the run wants the terminal to hold
// now; null for the terminal's own.
const termios *wanted_settings() {
  if (state.raw_mode != 0)
    return &state.raw;
  return state.line_mode != 0 ? &state.line : nullptr;
}

bool is_pending(int signal) {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, signal) == 1;
}

// Async-signal-safe, and the one place where the terminal's settings
// change: only for the job in the foreground, and then, once they have,
// the mark of whether the terminal holds settings of ours is set to
// changed_after. With every signal blocked, no handler comes between the
// look at the foreground and the change; SIGSTOP still can, and a bg
// after it would have the change made from the background. So SIGTTOU is
// let through at its default action for the change itself: a job in the
// background by then is stopped by the kernel before anything changes,
// and makes the change once it is brought back. Not while a SIGTTOU is
// pending, which would stop the job before a change meant to come first,
// nor when the parent ignored SIGTTOU.
void change_settings(const termios &wanted, std::sig_atomic_t changed_after) {
  const int saved_errno = errno;
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &saved);
  if (owns_terminal(STDIN_FILENO)) {
    const bool guarded = state.guard_changes != 0 && !is_pending(SIGTTOU);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTTOU);
    struct sigaction default_action {
    }, previous{};
    default_action.sa_handler = SIG_DFL;
    if (guarded) {
      sigaction(SIGTTOU, &default_action, &previous);
      sigprocmask(SIG_UNBLOCK, &only, nullptr);
    }
    int result;
    while ((result = tcsetattr(STDIN_FILENO, TCSANOW, &wanted)) != 0 && errno == EINTR) {}
    if (guarded) {
      sigprocmask(SIG_BLOCK, &only, nullptr);
      sigaction(SIGTTOU, &previous, nullptr);
    }
    if (result == 0)
      state.settings_changed = changed_after;
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  errno = saved_errno;
}

// Async-signal-safe: the settings the run wants, or back to the
// terminal's own ones when it holds settings of ours. Safe to repeat.
void apply_settings(const termios *wanted) {
  if (wanted != nullptr)
    change_settings(*wanted, 1);
  else if (state.settings_changed != 0)
    change_settings(state.own, 0);
}

// With the handlers held, in the foreground: when the terminal holds its
// own settings, they are read as the ones to put back, and the run's line
// mode follows from them. The own settings are read afresh each time,
// never from the background, where a shell may have the terminal in a
// mode of its own (readline's raw mode, say).
bool take_settings() {
  termios own{};
  if (state.settings_changed != 0)
    return true;
  if (tcgetattr(STDIN_FILENO, &own) != 0)
    return false;
  state.own = own;
  state.line = line_mode_of(own);
  return true;
}

// Raw mode, entered in one place. TCSANOW keeps keys typed ahead. The
// wait for the foreground leaves every handler free to end the process
// (kill %1); from the moment the prompt is known, it is shown again after
// a stop.
bool enter_raw_mode(const char *prompt) {
  {
    const HandlersHeld held;
    state.prompt = prompt;
    state.prompt_length =
        static_cast<std::sig_atomic_t>(prompt != nullptr ? std::strlen(prompt) : 0);
  }
  while (wait_for_foreground(STDIN_FILENO)) {
    const HandlersHeld held;
    if (!owns_terminal(STDIN_FILENO))
      continue; // stopped and sent to the background since the wait
    if (!take_settings())
      break;
    state.raw = raw_mode_of(state.line);
    state.raw_mode = 1;
    apply_settings(&state.raw);
    return true;
  }
  const HandlersHeld held;
  state.prompt_length = 0;
  return false;
}

// Raw mode, left in one place; safe to repeat.
void leave_raw_mode() {
  const HandlersHeld held;
  if (state.raw_mode == 0)
    return;
  state.raw_mode = 0;
  state.prompt_length = 0;
  apply_settings(wanted_settings());
}

// A byte of standard input; a read that a signal interrupted is made again.
int read_byte() {
  for (;;) {
    const int c = std::getc(stdin);
    if (c != EOF || std::ferror(stdin) == 0 || errno != EINTR)
      return c;
    std::clearerr(stdin);
  }
}

// Async-signal-safe: the terminal as it was found, and the speaker silent;
// in the foreground only.
void restore_from_signal() {
  apply_settings(nullptr);
  if (state.colours_shown != 0 && owns_terminal(STDOUT_FILENO)) {
    write_all(STDOUT_FILENO, kSgrReset, sizeof kSgrReset - 1);
    state.colours_shown = 0;
  }
  detail::speaker_pause_from_signal();
}

void set_handler(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask); // no handler runs inside another
  sigaction(signal, &action, nullptr);
}

void set_only(int how, int signal) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(how, &only, nullptr);
}

// Fatal handlers may run on a stack that has overflowed.
constexpr int kFatalFlags = SA_ONSTACK;
// A key or line read goes on after a stop.
constexpr int kStopFlags = SA_RESTART;
alignas(16) unsigned char fatal_stack[64 * 1024];

void on_fatal(int signal) {
  restore_from_signal();
  set_handler(signal, SIG_DFL, 0);
  set_only(SIG_UNBLOCK, signal);
  raise(signal);
  _exit(128 + signal); // not reached: the default action ends the process
}

// Async-signal-safe: the run's settings, the colours and the key prompt
// come back, but only for the foreground job; a job sent to the background
// leaves the shell's terminal alone. What is shown goes in one write.
void resume_from_signal() {
  apply_settings(wanted_settings());
  if (!owns_terminal(STDOUT_FILENO))
    return;
  Line shown;
  if (colours_set()) {
    state.colours_shown = 1;
    shown.add_sgr(state.background_sgr);
    shown.add_sgr(state.foreground_sgr);
  }
  const char *rest = nullptr; // a prompt too long for the line, written after it
  auto rest_length = static_cast<std::size_t>(state.prompt_length);
  if (rest_length != 0) {
    shown.add(&kCarriageReturn, 1);
    if (shown.add(state.prompt, rest_length))
      rest_length = 0;
    else
      rest = state.prompt;
  }
  write_all(STDOUT_FILENO, shown.text, shown.length);
  write_all(STDOUT_FILENO, rest, rest_length);
}

void on_stop(int signal);

// Stops with the default action of the signal, unless a continue came
// since the stop was sent: a flood of stops makes the process stop again
// and again, never nest.
//
// Sending a stop discards a pending continue, so no continue may be
// pending when the stop is sent again here: continues are let through
// and noted (on_continue) from the start, and the note is checked right
// before the stop goes out. It goes out blocked, pending, so that a
// continue sent after it discards it in turn; unblocked, it stops the
// process. Only a continue sent within the few instructions from the
// check to the send is lost.
void stop_unless_continued(int signal) {
  const pid_t self = getpid();
  set_handler(signal, SIG_DFL, 0);
  if (state.continued == 0)
    kill(self, signal);
  set_only(SIG_UNBLOCK, signal); // the stop, when still pending
  set_only(SIG_BLOCK, signal);
  set_handler(signal, on_stop, kStopFlags);
}

void on_stop(int signal) {
  const int saved_errno = errno;
  state.stopping = 1;
  state.continued = 0;
  set_only(SIG_UNBLOCK, SIGCONT); // one sent since this stop is noted now
  restore_from_signal();
  stop_unless_continued(signal);
  // After the continue, or after a stop that the kernel dropped: it drops
  // those of a process group that no shell controls (orphaned, as under
  // setsid), and no continue comes.
  resume_from_signal();
  detail::speaker_resume_from_signal();
  state.stopping = 0;
  errno = saved_errno;
}

// Also after SIGSTOP, which no handler sees. Within the stop handler it
// only notes the continue: the stop handler brings the terminal back.
void on_continue(int) {
  const int saved_errno = errno;
  state.continued = 1;
  if (state.stopping == 0)
    resume_from_signal();
  errno = saved_errno;
}

// The key wait. Stops and continues are held pending in the signal mask
// and seen on key_wait.pending_fd beside standard input, so that a stop
// is looked at, never taken: the terminal goes back while it stays
// pending, and then that very signal stops the process by its default
// action. A continue sent meanwhile discards it in the kernel, and one
// sent after it ends the stop, so none is lost (a handler that took the
// stop would have to send it again, and a continue sent just before that
// would be discarded by it).

// The handled stops that are pending; none when the set is empty.
sigset_t pending_stops() {
  sigset_t pending, stops;
  sigpending(&pending);
  sigandset(&stops, &pending, &key_wait.stops);
  return stops;
}

// The terminal goes back (when the job has it), then the pending stops
// act by their default action: the process stops, unless a continue
// discarded them since or the kernel drops them (for a process group that
// no shell controls). The terminal is still as it was found if another
// stop comes before they are blocked again.
void let_stops_act(const sigset_t &stops) {
  {
    const HandlersHeld held;
    restore_from_signal();
  }
  for (const int signal : kStops)
    if (sigismember(&stops, signal) == 1)
      set_handler(signal, SIG_DFL, 0);
  sigprocmask(SIG_UNBLOCK, &stops, nullptr);
  sigprocmask(SIG_BLOCK, &stops, nullptr);
  for (const int signal : kStops)
    if (sigismember(&stops, signal) == 1)
      set_handler(signal, on_stop, kStopFlags);
}

// Takes a pending continue; true when there was one.
bool take_continue() {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGCONT);
  const timespec at_once{};
  return sigtimedwait(&only, nullptr, &at_once) == SIGCONT;
}

// Serves the stops and the continue held pending: after a stop, or a
// continue alone (after SIGSTOP, which nothing sees), the run's terminal
// comes back as on_continue brings it, and the read in progress draws
// itself again. Returns whether a continue came.
bool serve_pending() {
  const sigset_t stops = pending_stops();
  const bool stopping = sigisemptyset(&stops) == 0;
  if (stopping)
    let_stops_act(stops);
  const bool continued = take_continue();
  if (stopping || continued) {
    {
      const HandlersHeld held;
      resume_from_signal();
    }
    if (key_wait.redraw != nullptr && owns_terminal(STDOUT_FILENO))
      key_wait.redraw->redraw();
  }
  return continued;
}

// glibc's FILE: keys typed ahead that an earlier read took in.
bool keys_buffered() { return stdin->_IO_read_ptr < stdin->_IO_read_end; }

bool background_stops_handled() { return sigismember(&key_wait.stops, SIGTTIN) == 1; }

// A read from the background is refused while SIGTTIN is blocked; the
// kernel would stop the process group with it, and so does the key wait.
// False when that stop was dropped: then the read fails, as the kernel
// fails it for a process group that no shell controls.
bool stop_in_background() {
  kill(0, SIGTTIN);
  return serve_pending();
}

// Waits until a byte of the key can be read at once, serving stops and
// continues meanwhile; false when timeout_ms (or kWaitForever) passed
// first. Each stop starts the wait afresh. Keys are taken only in the
// foreground, those typed ahead too, so that what they draw is drawn
// there.
bool wait_for_key_byte(int timeout_ms) {
  const bool seen = key_wait.pending_fd >= 0;
  for (;;) {
    if (seen) {
      serve_pending();
      if (in_background() && background_stops_handled()) {
        if (!stop_in_background())
          return true; // the read fails as the kernel fails it
        continue;
      }
    }
    if (keys_buffered())
      return true;
    pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {key_wait.pending_fd, POLLIN, 0}};
    const int count = poll(ready, seen ? 2 : 1, timeout_ms);
    if (count == 0)
      return false;
    if (count < 0 ? errno != EINTR : ready[0].revents != 0)
      return true; // the read gives the byte, the end of input or the error
  }
}

// A byte of the terminal. A read that the kernel refused because the job
// was sent to the background after the wait looked (SIGSTOP, then bg) is
// made again once the job is continued; a stop that the kernel drops
// leaves it failed.
int read_terminal_byte() {
  for (;;) {
    const int c = read_byte();
    if (c != EOF || std::ferror(stdin) == 0 || errno != EIO || !in_background() ||
        !background_stops_handled() || !stop_in_background())
      return c;
    std::clearerr(stdin);
    wait_for_key_byte(kWaitForever);
  }
}

// The next byte of a key that has begun: EOF when none came within
// kEscapeWaitMs, and the key has no more bytes. An end of input is cleared
// for the next key to see it; a read error stays marked for check_streams.
int read_byte_in_sequence() {
  if (!wait_for_key_byte(kEscapeWaitMs))
    return EOF;
  const int c = read_terminal_byte();
  if (c == EOF && std::ferror(stdin) == 0)
    std::clearerr(stdin);
  return c;
}

// The rest of the key whose first byte key holds, each byte from next:
// the continuation bytes that its lead's form says, as many as come. A
// byte that cannot continue it is left for the next key.
void take_rest_of_character(detail::Key &key, int (*next)()) {
  const int expected = detail::key_length(key.bytes[0]);
  for (int index = 1; index < expected; ++index) {
    const int c = next();
    if (c == EOF)
      return;
    if (!detail::is_continuation(c)) {
      std::ungetc(c, stdin);
      return;
    }
    key.bytes[key.length++] = static_cast<unsigned char>(c);
  }
}

// After "ESC [": the parameter and intermediate bytes up to the final
// byte, the first number kept; or a Linux console function key.
void read_control_sequence(detail::Key &key) {
  int c = read_byte_in_sequence();
  if (c == kLinuxFunctionKey) {
    read_byte_in_sequence();
    key.kind = detail::Key::other;
    return;
  }
  bool in_first_number = true;
  for (int count = 0; count < kLongestSequence && c >= kSequenceFirst && c < kFinalFirst; ++count) {
    if (in_first_number && c >= '0' && c <= '9')
      key.parameter = key.parameter * 10 + (c - '0') > kLargestParameter
                          ? kLargestParameter
                          : key.parameter * 10 + (c - '0');
    else
      in_first_number = false;
    c = read_byte_in_sequence();
  }
  key.kind = detail::Key::sequence;
  key.introducer = static_cast<char>(kCsiIntroducer);
  key.final = c >= kFinalFirst && c <= kFinalLast ? static_cast<char>(c) : '\0';
}

// The rest of a key that began with ESC: a control sequence, SS3 and its
// final byte, Alt and a key (Alt and Esc and a sequence, too), or nothing
// for a lone Esc.
void read_escape(detail::Key &key) {
  key.kind = detail::Key::other;
  int c = read_byte_in_sequence();
  const bool alt = c == kEscape;
  if (alt)
    c = read_byte_in_sequence();
  if (c == kCsiIntroducer) {
    read_control_sequence(key);
  } else if (c == kSs3Introducer) {
    const int final = read_byte_in_sequence();
    key.kind = detail::Key::sequence;
    key.introducer = static_cast<char>(kSs3Introducer);
    key.final = final >= kFinalFirst && final <= kFinalLast ? static_cast<char>(final) : '\0';
  } else if (c != EOF) {
    detail::Key rest;
    rest.bytes[0] = static_cast<unsigned char>(c);
    rest.length = 1;
    take_rest_of_character(rest, read_byte_in_sequence);
  }
  if (alt)
    key.kind = detail::Key::other;
}

// One key, read in raw mode.
detail::Key read_key() {
  detail::Key key;
  wait_for_key_byte(kWaitForever);
  const int c = read_terminal_byte();
  if (c == EOF)
    return key;
  key.bytes[0] = static_cast<unsigned char>(c);
  key.length = 1;
  if (c == kEscape)
    read_escape(key);
  else if (c < kFirstPrintable || c == kDelete)
    key.kind = detail::Key::control;
  else {
    key.kind = detail::Key::text;
    take_rest_of_character(key, read_byte_in_sequence);
  }
  return key;
}

// Every catchable signal whose default action ends the process.
constexpr int kFatal[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// A signal that the parent set to be ignored stays ignored.
bool ignored(int signal) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

// Installs the handler unless the parent ignored the signal, and adds the
// signal to those to unblock.
void install(int signal, void (*handler)(int), int flags, sigset_t &handled) {
  if (ignored(signal))
    return;
  set_handler(signal, handler, flags);
  sigaddset(&handled, signal);
}

// The key wait sees the handled stops and SIGCONT on a signalfd; without
// one, the handlers serve there too.
void prepare_key_wait(const sigset_t &handled) {
  sigemptyset(&key_wait.stops);
  for (const int signal : kStops)
    if (sigismember(&handled, signal) == 1)
      sigaddset(&key_wait.stops, signal);
  key_wait.held = key_wait.stops;
  sigaddset(&key_wait.held, SIGCONT);
  if (is_terminal(STDIN_FILENO))
    key_wait.pending_fd = signalfd(-1, &key_wait.held, SFD_CLOEXEC | SFD_NONBLOCK);
}

} // namespace

void detail::install_signal_handlers() noexcept {
  stack_t alternate{};
  alternate.ss_sp = fatal_stack;
  alternate.ss_size = sizeof fatal_stack;
  sigaltstack(&alternate, nullptr);
  sigset_t handled;
  sigemptyset(&handled);
  for (const int signal : kFatal)
    install(signal, on_fatal, kFatalFlags, handled);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    install(signal, on_fatal, kFatalFlags, handled);
  for (const int signal : kStops)
    install(signal, on_stop, kStopFlags, handled);
  state.guard_changes = sigismember(&handled, SIGTTOU) == 1 ? 1 : 0;
  // Even when the parent ignored it: that changes nothing of what a
  // continue does, and without the handler nothing brings raw mode back.
  set_handler(SIGCONT, on_continue, kStopFlags);
  sigaddset(&handled, SIGCONT);
  prepare_key_wait(handled);
  // A handler that a blocked signal never reaches would leave the terminal
  // as the program set it.
  sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

void detail::screen_reset_colours() noexcept {
  if (!colours_set())
    return;
  {
    // After all that was written, by the foreground job only; a stop
    // waits until the reset is out.
    const JobSignalsHeld held;
    if (state.colours_shown != 0 && owns_terminal(STDOUT_FILENO)) {
      std::fputs(kSgrReset, stdout);
      // The marks go only once the reset is out of the buffer: a signal
      // that ends the process before then writes a reset of its own, and
      // would lose a buffered one with the process.
      std::fflush(stdout);
    }
  }
  const HandlersHeld held;
  state.background_sgr = 0;
  state.foreground_sgr = 0;
  state.colours_shown = 0;
}

void detail::terminal_restore() noexcept {
  // Every signal blocked; the own settings go back from the foreground
  // only.
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &saved);
  state.raw_mode = 0;
  state.line_mode = 0;
  apply_settings(nullptr);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

detail::Keyboard::Keyboard(const char *prompt, Redraw *redraw) noexcept {
  if (!is_terminal(STDIN_FILENO) || !enter_raw_mode(prompt))
    return;
  entered_ = true;
  if (key_wait.pending_fd >= 0)
    sigprocmask(SIG_BLOCK, &key_wait.held, &saved_);
  key_wait.redraw = redraw;
}

detail::Keyboard::~Keyboard() {
  if (!entered_)
    return;
  key_wait.redraw = nullptr;
  // With the stops still held: one that came with the last key finds line
  // mode wanted, and the read's prompt no longer to be shown.
  leave_raw_mode();
  if (key_wait.pending_fd >= 0)
    sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

detail::Key detail::Keyboard::next() noexcept { return read_key(); }

unsigned char detail::Keyboard::control(int which) const noexcept {
  return static_cast<unsigned char>(state.raw.c_cc[which]);
}

bool detail::Keyboard::maps_newline() const noexcept {
  return (state.raw.c_oflag & (OPOST | ONLCR)) == (OPOST | ONLCR);
}

bool detail::owns_screen() noexcept {
  return is_terminal(STDOUT_FILENO) && owns_terminal(STDOUT_FILENO);
}

int detail::read_key_from_stream() noexcept {
  const int c = read_byte();
  if (c == EOF)
    return EOF;
  Key key;
  key.bytes[0] = static_cast<unsigned char>(c);
  key.length = 1;
  take_rest_of_character(key, read_byte);
  return c;
}

void screen_set_text_mode() noexcept {
  // A terminal has no video modes; its own size stands for 80 by 25. The
  // dialogue takes the keyboard: its value prompts want line mode.
  if (!is_terminal(STDIN_FILENO))
    return;
  while (wait_for_foreground(STDIN_FILENO)) {
    const HandlersHeld held;
    if (!owns_terminal(STDIN_FILENO))
      continue; // stopped and sent to the background since the wait
    if (!take_settings())
      return;
    state.line_mode = same_settings(state.line, state.own) ? 0 : 1;
    apply_settings(wanted_settings());
    return;
  }
}

void screen_set_background(int colour) noexcept {
  set_colour(state.background_sgr, kSgrBackground, kSgrBrightBackground, colour);
}

void screen_set_foreground(int colour) noexcept {
  set_colour(state.foreground_sgr, kSgrForeground, kSgrBrightForeground, colour);
}

void screen_clear() noexcept {
  // Erasing fills the screen with the current background colour.
  if (!clear_wanted())
    return;
  char erase_and_home[sizeof kEraseScreen + sizeof kCursorHome];
  std::memcpy(erase_and_home, kEraseScreen, sizeof kEraseScreen - 1);
  std::memcpy(erase_and_home + sizeof kEraseScreen - 1, kCursorHome, sizeof kCursorHome);
  write_set_up(erase_and_home, std::strlen(erase_and_home), [] {});
}

int key_read(const char *prompt) noexcept {
  detail::Keyboard keyboard(prompt, nullptr);
  if (!keyboard.entered())
    return detail::read_key_from_stream(); // no terminal, or not this job's to change
  const detail::Key key = keyboard.next();
  switch (key.kind) {
  case detail::Key::end: return EOF;
  case detail::Key::text: return key.bytes[0];
  case detail::Key::control: {
    // Key mode reads the terminal's end-of-file character (Ctrl-D) as a byte.
    const unsigned char end_of_file = keyboard.control(VEOF);
    if (end_of_file != _POSIX_VDISABLE && key.bytes[0] == end_of_file)
      return EOF;
    return key.bytes[0];
  }
  default: return kEscape; // one ESC for every key that sends an escape sequence
  }
}

} // namespace platform
