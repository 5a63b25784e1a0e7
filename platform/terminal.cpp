// SPDX-License-Identifier: MIT
// The terminal: screen set-up, one-key reads, and the signal handlers that
// leave the terminal as it was found when the program stops or dies.
//
// Signal rules: every handler runs with every signal blocked, so none nests
// in another, but for a continue within the stop handler, which is only
// noted there; the terminal state changes with the handled signals blocked,
// so a handler sees it either before or after. What the program changed on
// the terminal (its settings, its colours) it takes back on every way out,
// whoever has the terminal then; it changes the terminal only while its job
// is in the foreground. While a key is awaited, no handler takes the stops:
// they stay blocked and are seen pending beside standard input.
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
// byte), or "O" and one final byte (SS3, as xterm sends F1 to F4), or any
// other character (Alt and that key). The Linux console sends F1 to F5 as
// ESC [ [ and a letter.
constexpr int kEscape = 0x1b;
constexpr int kCsiIntroducer = '[';
constexpr int kSs3Introducer = 'O';
constexpr int kLinuxFunctionKey = '[';
constexpr int kSequenceFirst = 0x20; // parameter and intermediate bytes: 0x20 to 0x3F
constexpr int kFinalFirst = 0x40;    // final bytes: 0x40 to 0x7E; any other byte ends it too
constexpr int kLongestSequence = 32; // a sequence cut off here ends as it stands
// The bytes of a sequence arrive together; a lone Esc is followed by
// nothing for this long.
constexpr int kEscapeWaitMs = 100;
constexpr int kWaitForever = -1;

// The terminal's settings for the dialogue's value prompts, when it was
// found with ICANON or ECHO off (as a crashed full-screen program leaves
// it): lines edited and echoed by the terminal, Enter ending them, Ctrl-C
// and Ctrl-Z working, and each output line starting at the left.
constexpr tcflag_t kLineLocal = ICANON | ECHO | ISIG;
constexpr tcflag_t kLineInput = ICRNL;
constexpr tcflag_t kLineOutput = OPOST | ONLCR;
// Key mode: no line editing, so that a read returns each byte at once, and
// no echo, so that the key stays unseen; ISIG stays for Ctrl-C and Ctrl-Z.
constexpr tcflag_t kKeyLocalOff = ICANON | ECHO;

// What the signal handlers need. The settings: the terminal's own (to put
// back), the run's line mode and key mode; which of them the run wants now
// and whether the terminal holds settings of ours. The key prompt to show
// again, and the colours in effect (SGR codes, 0 for none) and whether
// they are on the terminal.
struct SignalState {
  termios own{};
  termios line{};
  termios keys{};
  volatile std::sig_atomic_t line_mode = 0; // line mode differs from own, and is wanted
  volatile std::sig_atomic_t key_mode = 0;
  volatile std::sig_atomic_t settings_changed = 0;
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
// shows them pending; -1 when there is none, and the handlers serve.
struct KeyWaitSignals {
  sigset_t stops{};
  sigset_t held{};
  int pending_fd = -1;
};
KeyWaitSignals key_wait;

// Blocks the handled signals for its lifetime, all but SIGTTOU: a job in
// the background that changes the terminal must still be stopped by the
// kernel, not let through. Synchronous faults stay deliverable too.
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

// Writes the screen's set-up (on its way at once, so that colours_shown
// tells what the terminal has) while in the foreground.
void write_set_up(const char *text, std::size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

void set_colour(volatile std::sig_atomic_t &slot, int base, int bright_base, int colour) {
  if (!colour_wanted() || !wait_for_foreground(STDOUT_FILENO))
    return;
  const int code = ((colour & kBrightBit) != 0 ? bright_base : base) + kAnsiOfPc[colour & 7];
  {
    const HandlersHeld held;
    slot = code;
    state.colours_shown = 1;
  }
  char sgr[kSgrSize];
  write_set_up(sgr, format_sgr(sgr, code));
  // A stop during the write has reset the colours; the write may have
  // been finished in the background after it.
  state.colours_shown = 1;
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

bool same_settings(const termios &a, const termios &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Async-signal-safe: the settings that the run wants the terminal to hold
// now; null for the terminal's own.
const termios *wanted_settings() {
  if (state.key_mode != 0)
    return &state.keys;
  return state.line_mode != 0 ? &state.line : nullptr;
}

// Async-signal-safe, and the one place where the terminal's settings
// change: to those the run wants, or back to its own ones when the
// terminal holds settings of ours. Safe to repeat.
void apply_settings(const termios *wanted) {
  if (wanted != nullptr) {
    state.settings_changed = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, wanted);
  } else if (state.settings_changed != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &state.own);
    state.settings_changed = 0;
  }
}

// With the handlers held, once in the foreground: when the terminal holds
// its own settings, they are read as the ones to put back, and the run's
// line mode follows from them. The own settings are read afresh each
// time, never from the background, where a shell may have the terminal in
// a mode of its own (readline's raw mode, say).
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

// Key mode, entered in one place. TCSANOW keeps keys typed ahead. The
// wait for the foreground leaves every handler free to end the process
// (kill %1); from the moment the prompt is known, it is shown again after
// a stop.
bool enter_key_mode(const char *prompt) {
  {
    const HandlersHeld held;
    state.prompt = prompt;
    state.prompt_length =
        static_cast<std::sig_atomic_t>(prompt != nullptr ? std::strlen(prompt) : 0);
  }
  const bool foreground = wait_for_foreground(STDIN_FILENO);
  const HandlersHeld held;
  if (!foreground || !take_settings()) {
    state.prompt_length = 0;
    return false;
  }
  state.keys = state.line;
  state.keys.c_lflag &= static_cast<tcflag_t>(~kKeyLocalOff);
  state.keys.c_cc[VMIN] = 1;
  state.keys.c_cc[VTIME] = 0;
  state.key_mode = 1;
  apply_settings(&state.keys);
  return true;
}

// Key mode, left in one place; safe to repeat.
void leave_key_mode() {
  const HandlersHeld held;
  if (state.key_mode == 0)
    return;
  state.key_mode = 0;
  state.prompt_length = 0;
  apply_settings(wanted_settings());
}

int read_byte() {
  for (;;) {
    const int c = std::getc(stdin);
    if (c != EOF || std::ferror(stdin) == 0 || errno != EINTR)
      return c;
    std::clearerr(stdin);
  }
}

// Async-signal-safe: the terminal as it was found, and the speaker silent.
void restore_from_signal() {
  apply_settings(nullptr);
  if (state.colours_shown != 0) {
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
  const termios *wanted = wanted_settings();
  if (wanted != nullptr && owns_terminal(STDIN_FILENO))
    apply_settings(wanted);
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
constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};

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

// Holds the stops and SIGCONT pending for its lifetime, when the key wait
// can see them.
class StopsHeld {
public:
  StopsHeld() {
    if (key_wait.pending_fd >= 0)
      sigprocmask(SIG_BLOCK, &key_wait.held, &saved_);
  }
  ~StopsHeld() {
    if (key_wait.pending_fd >= 0)
      sigprocmask(SIG_SETMASK, &saved_, nullptr);
  }
  StopsHeld(const StopsHeld &) = delete;
  StopsHeld &operator=(const StopsHeld &) = delete;

private:
  sigset_t saved_{};
};

// The handled stops that are pending; none when the set is empty.
sigset_t pending_stops() {
  sigset_t pending, stops;
  sigpending(&pending);
  sigandset(&stops, &pending, &key_wait.stops);
  return stops;
}

// The terminal goes back, then the pending stops act by their default
// action: the process stops, unless a continue discarded them since or
// the kernel drops them (for a process group that no shell controls).
// The terminal is still as it was found if another stop comes before
// they are blocked again.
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
// comes back as on_continue brings it. Returns whether a continue came.
bool serve_pending() {
  const sigset_t stops = pending_stops();
  const bool stopping = sigisemptyset(&stops) == 0;
  if (stopping)
    let_stops_act(stops);
  const bool continued = take_continue();
  if (stopping || continued) {
    const HandlersHeld held;
    resume_from_signal();
  }
  return continued;
}

// glibc's FILE: keys typed ahead that an earlier read took in.
bool keys_buffered() { return stdin->_IO_read_ptr < stdin->_IO_read_end; }

// A read from the background is refused while SIGTTIN is blocked; the
// kernel would stop the process group with it, and so does the key wait.
// False when that stop was dropped: then the read fails, as the kernel
// fails it for a process group that no shell controls.
bool stop_in_background() {
  const pid_t group = tcgetpgrp(STDIN_FILENO);
  if (group <= 0 || group == getpgrp() || sigismember(&key_wait.stops, SIGTTIN) != 1)
    return true;
  kill(0, SIGTTIN);
  return serve_pending();
}

// Waits until a byte of the key can be read at once, serving stops and
// continues meanwhile; false when timeout_ms (or kWaitForever) passed
// first. Each stop starts the wait afresh.
bool wait_for_key_byte(int timeout_ms) {
  const bool seen = key_wait.pending_fd >= 0;
  for (;;) {
    if (seen)
      serve_pending();
    if (keys_buffered() || (seen && !stop_in_background()))
      return true;
    pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {key_wait.pending_fd, POLLIN, 0}};
    const int count = poll(ready, seen ? 2 : 1, timeout_ms);
    if (count == 0)
      return false;
    if (count < 0 ? errno != EINTR : ready[0].revents != 0)
      return true; // the read gives the byte, the end of input or the error
  }
}

// The next byte of a key that has begun: EOF when none came within
// kEscapeWaitMs, and the key has no more bytes. An end of input is cleared
// for the next key to see it; a read error stays marked for check_streams.
int read_byte_in_sequence() {
  if (!wait_for_key_byte(kEscapeWaitMs))
    return EOF;
  const int c = read_byte();
  if (c == EOF && std::ferror(stdin) == 0)
    std::clearerr(stdin);
  return c;
}

// After "ESC [" or "ESC O": up to the final byte.
void skip_control_sequence(int introducer) {
  int c = read_byte_in_sequence();
  if (introducer == kCsiIntroducer && c == kLinuxFunctionKey)
    c = read_byte_in_sequence();
  for (int count = 0; count < kLongestSequence && c >= kSequenceFirst && c < kFinalFirst; ++count)
    c = read_byte_in_sequence();
}

// The rest of a key that began with ESC: a control sequence, Alt and a
// key (Alt and Esc and a sequence, too), or nothing for a lone Esc.
void skip_escape_sequence() {
  int c = read_byte_in_sequence();
  if (c == kEscape)
    c = read_byte_in_sequence();
  if (c == kCsiIntroducer || c == kSs3Introducer)
    skip_control_sequence(c);
  else
    for (int count = detail::utf8_continuations(c); count > 0 && c != EOF; --count)
      c = read_byte_in_sequence();
}

// One key, read in key mode: the code of a one-byte key, ESC for every
// key that sends an escape sequence, and EOF for the terminal's
// end-of-file character (Ctrl-D), which key mode reads as a byte.
int read_key() {
  wait_for_key_byte(kWaitForever);
  const int c = read_byte();
  const cc_t end_of_file = state.keys.c_cc[VEOF];
  if (c == kEscape)
    skip_escape_sequence();
  else if (end_of_file != _POSIX_VDISABLE && c == end_of_file)
    return EOF;
  return c;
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
  // Even when the parent ignored it: that changes nothing of what a
  // continue does, and without the handler nothing brings key mode back.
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
  // After all that was written, whoever has the terminal now.
  std::fputs(kSgrReset, stdout);
  // The marks go only once the reset is out of the buffer: a signal that
  // ends the process before then writes a reset of its own, and would lose
  // a buffered one with the process.
  std::fflush(stdout);
  const HandlersHeld held;
  state.background_sgr = 0;
  state.foreground_sgr = 0;
  state.colours_shown = 0;
}

void detail::terminal_restore() noexcept {
  // Every signal blocked, SIGTTOU too: from the background as well.
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &saved);
  state.key_mode = 0;
  state.line_mode = 0;
  apply_settings(nullptr);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

void screen_set_text_mode() noexcept {
  // A terminal has no video modes; its own size stands for 80 by 25. The
  // dialogue takes the keyboard: its value prompts want line mode.
  if (!is_terminal(STDIN_FILENO) || !wait_for_foreground(STDIN_FILENO))
    return;
  const HandlersHeld held;
  if (!take_settings())
    return;
  state.line_mode = same_settings(state.line, state.own) ? 0 : 1;
  apply_settings(wanted_settings());
}

void screen_set_background(int colour) noexcept {
  set_colour(state.background_sgr, kSgrBackground, kSgrBrightBackground, colour);
}

void screen_set_foreground(int colour) noexcept {
  set_colour(state.foreground_sgr, kSgrForeground, kSgrBrightForeground, colour);
}

void screen_clear() noexcept {
  // Erasing fills the screen with the current background colour.
  if (!clear_wanted() || !wait_for_foreground(STDOUT_FILENO))
    return;
  std::fputs(kEraseScreen, stdout);
  write_set_up(kCursorHome, sizeof kCursorHome - 1);
}

int key_read(const char *prompt) noexcept {
  if (!is_terminal(STDIN_FILENO))
    return read_byte();
  if (!enter_key_mode(prompt))
    return read_byte(); // the terminal is not this job's to change
  int c = EOF;
  {
    const StopsHeld held;
    c = read_key();
  }
  // A stop or continue that came after the key is the handlers' now.
  leave_key_mode();
  return c;
}

} // namespace platform
