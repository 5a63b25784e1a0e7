// SPDX-License-Identifier: MIT
// The terminal: screen set-up, one-key reads, and the signal handlers that
// leave the terminal as it was found when the program stops or dies.
//
// Signal rules: every handler runs with every signal blocked, so none nests
// in another; the key-mode state changes with the handled signals blocked,
// so a handler sees it either before or after; the terminal is touched from
// a handler only while no other job has it in the foreground.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <termios.h>
#include <unistd.h>

#include "internal.hpp"
#include "platform/platform.hpp"

namespace platform {
namespace {

// Control sequences.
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

// What the signal handlers need: the settings to put back and to return
// to, whether key mode is on, the key prompt to show again, and the
// colours in effect (SGR codes, 0 for none).
struct SignalState {
  volatile std::sig_atomic_t key_mode = 0;
  termios before{};
  termios keys{};
  const char *volatile prompt = nullptr;
  volatile std::sig_atomic_t prompt_length = 0;
  volatile std::sig_atomic_t background_sgr = 0;
  volatile std::sig_atomic_t foreground_sgr = 0;
};
SignalState state;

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

void write_sgr_from_signal(int code) {
  char sgr[kSgrSize];
  write_all(STDOUT_FILENO, sgr, format_sgr(sgr, code));
}

bool colours_set() { return state.background_sgr != 0 || state.foreground_sgr != 0; }

// Async-signal-safe: the colours in effect, written again.
void set_colours_from_signal() {
  if (state.background_sgr != 0)
    write_sgr_from_signal(state.background_sgr);
  if (state.foreground_sgr != 0)
    write_sgr_from_signal(state.foreground_sgr);
}

void set_colour(volatile std::sig_atomic_t &slot, int base, int bright_base, int colour) {
  if (!colour_wanted())
    return;
  const int code = ((colour & kBrightBit) != 0 ? bright_base : base) + kAnsiOfPc[colour & 7];
  {
    const HandlersHeld held;
    slot = code;
  }
  char sgr[kSgrSize];
  std::fwrite(sgr, 1, format_sgr(sgr, code), stdout);
}

// The one place where key mode is entered: non-canonical so that a read
// returns each byte at once, without echo so that the key stays unseen,
// ISIG kept so that Ctrl-C and Ctrl-Z still work. TCSANOW keeps keys typed
// ahead.
//
// The settings to put back must be the terminal's own, never those of a
// shell that has it while this job runs in the background (readline's
// raw mode, say). tcdrain, which changes nothing, is a change to the
// kernel's job control: from the background it stops the job (SIGTTOU),
// and it returns once the job is in the foreground, where the settings
// are read.
void enter_key_mode(const char *prompt) {
  const HandlersHeld held;
  tcdrain(STDIN_FILENO);
  termios settings{};
  if (tcgetattr(STDIN_FILENO, &settings) != 0)
    return;
  state.before = settings;
  settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  state.keys = settings;
  state.prompt = prompt;
  state.prompt_length = static_cast<std::sig_atomic_t>(prompt != nullptr ? std::strlen(prompt) : 0);
  state.key_mode = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &state.keys);
}

// The one place where key mode is left; safe to repeat.
void leave_key_mode() {
  const HandlersHeld held;
  if (state.key_mode == 0)
    return;
  tcsetattr(STDIN_FILENO, TCSANOW, &state.before);
  state.key_mode = 0;
  state.prompt_length = 0;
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
  if (state.key_mode != 0 && owns_terminal(STDIN_FILENO))
    tcsetattr(STDIN_FILENO, TCSANOW, &state.before);
  if (colours_set() && owns_terminal(STDOUT_FILENO))
    write_all(STDOUT_FILENO, kSgrReset, sizeof kSgrReset - 1);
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

bool continue_pending() {
  sigset_t pending;
  return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

void on_stop(int signal);

// Stops with the default action of the signal, unblocked alone, and
// returns on continue with the signal blocked again before the handler is
// back: a flood of stops makes the process stop again and again, never
// nest. A continue that came in meanwhile (pending, as every signal is
// blocked here) cancels the stop, as it would have done had the process
// already been stopped; raising the stop would discard it.
void stop_by_default(int signal) {
  set_handler(signal, SIG_DFL, 0);
  if (!continue_pending()) {
    set_only(SIG_UNBLOCK, signal);
    raise(signal);
    set_only(SIG_BLOCK, signal);
  }
  set_handler(signal, on_stop, kStopFlags);
}

// Async-signal-safe: key mode, the colours and the key prompt come back,
// but only for the foreground job; a job sent to the background leaves the
// shell's terminal alone.
void resume_from_signal() {
  if (owns_terminal(STDOUT_FILENO))
    set_colours_from_signal();
  if (state.key_mode != 0 && owns_terminal(STDIN_FILENO)) {
    tcsetattr(STDIN_FILENO, TCSANOW, &state.keys);
    if (state.prompt_length != 0 && owns_terminal(STDOUT_FILENO)) {
      write_all(STDOUT_FILENO, &kCarriageReturn, 1);
      write_all(STDOUT_FILENO, state.prompt, static_cast<std::size_t>(state.prompt_length));
    }
  }
}

void on_stop(int signal) {
  const int saved_errno = errno;
  restore_from_signal();
  stop_by_default(signal);
  // After a stop, the continue (pending, as every signal is blocked here)
  // brings the terminal back. The kernel drops the stop of a process group
  // that no shell controls (orphaned, as under setsid), and no continue
  // comes: the terminal comes back here then.
  if (!continue_pending())
    resume_from_signal();
  detail::speaker_resume_from_signal();
  errno = saved_errno;
}

// Also after SIGSTOP, which no handler sees.
void on_continue(int) {
  const int saved_errno = errno;
  resume_from_signal();
  errno = saved_errno;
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
constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// A signal that the parent set to be ignored stays ignored.
bool ignored(int signal) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

void install(int signal, void (*handler)(int), int flags) {
  if (!ignored(signal))
    set_handler(signal, handler, flags);
}

} // namespace

void detail::install_signal_handlers() noexcept {
  stack_t alternate{};
  alternate.ss_sp = fatal_stack;
  alternate.ss_size = sizeof fatal_stack;
  sigaltstack(&alternate, nullptr);
  for (const int signal : kFatal)
    install(signal, on_fatal, kFatalFlags);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    install(signal, on_fatal, kFatalFlags);
  for (const int signal : kStops)
    install(signal, on_stop, kStopFlags);
  // Even when the parent ignored it: that changes nothing of what a
  // continue does, and without the handler nothing brings key mode back.
  set_handler(SIGCONT, on_continue, kStopFlags);
}

void detail::screen_reset_colours() noexcept {
  if (!colours_set())
    return;
  std::fputs(kSgrReset, stdout);
  // The marks go only once the reset is out of the buffer: a signal that
  // ends the process before then writes a reset of its own, and would lose
  // a buffered one with the process.
  std::fflush(stdout);
  const HandlersHeld held;
  state.background_sgr = 0;
  state.foreground_sgr = 0;
}

void screen_set_text_mode() noexcept {
  // A terminal has no video modes; its own size stands for 80 by 25.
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
  std::fputs(kEraseScreen, stdout);
  std::fputs(kCursorHome, stdout);
}

int key_read(const char *prompt) noexcept {
  if (!is_terminal(STDIN_FILENO))
    return read_byte();
  enter_key_mode(prompt);
  const int c = read_byte();
  leave_key_mode();
  return c;
}

} // namespace platform
