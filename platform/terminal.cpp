// The terminal: screen set-up, one-key reads, and the signal handlers that
// put the terminal right before the program stops or dies.
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <termios.h>
#include <unistd.h>

#include "internal.hpp"
#include "platform/platform.hpp"

namespace platform {
namespace {

// Control sequences.
constexpr const char *kCsi = "\x1b[";                        // control sequence introducer
constexpr const char *kEraseScreenAndHome = "\x1b[2J\x1b[H"; // ED 2, then CUP to 1;1
constexpr int kSgrForeground = 30;
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40;
constexpr int kSgrBrightBackground = 100;
constexpr int kBrightBit = 8;

// The PC palette orders blue, green, red where ANSI orders red, green, blue.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The saved state that signal handlers need: the settings to put back, and
// the key-mode settings to return to after a stop.
struct KeyMode {
  volatile std::sig_atomic_t active = 0;
  termios before{};
  termios keys{};
};
KeyMode key_mode;

bool output_is_terminal() { return isatty(STDOUT_FILENO) != 0; }

void write_sgr(int base, int bright_base, int colour) {
  if (!output_is_terminal())
    return;
  const int code = ((colour & kBrightBit) != 0 ? bright_base : base) + kAnsiOfPc[colour & 7];
  std::printf("%s%dm", kCsi, code);
}

// The one place where key mode is entered: non-canonical so that a read
// returns each byte at once, without echo so that the key stays unseen,
// ISIG kept so that Ctrl-C and Ctrl-Z still work. TCSANOW keeps keys typed
// ahead.
void enter_key_mode() {
  if (tcgetattr(STDIN_FILENO, &key_mode.before) != 0)
    return;
  key_mode.keys = key_mode.before;
  key_mode.keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  key_mode.keys.c_cc[VMIN] = 1;
  key_mode.keys.c_cc[VTIME] = 0;
  // Marked first, so that a signal arriving meanwhile restores too.
  key_mode.active = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &key_mode.keys);
}

// The one place where key mode is left; safe to repeat. The settings go
// back before the mark is cleared, so a signal meanwhile restores too.
void leave_key_mode() {
  if (key_mode.active == 0)
    return;
  tcsetattr(STDIN_FILENO, TCSANOW, &key_mode.before);
  key_mode.active = 0;
}

int read_byte() {
  for (;;) {
    const int c = std::getc(stdin);
    if (c != EOF || std::ferror(stdin) == 0 || errno != EINTR)
      return c;
    std::clearerr(stdin);
  }
}

void set_handler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART; // a key or line read goes on after a stop
  sigfillset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// Delivers the signal again with its default action: death, or a stop
// from which this returns on SIGCONT.
void raise_with_default_action(int signal) {
  set_handler(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

void on_terminate(int signal) {
  if (key_mode.active != 0)
    tcsetattr(STDIN_FILENO, TCSANOW, &key_mode.before);
  detail::speaker_pause_from_signal();
  raise_with_default_action(signal);
}

void on_stop(int signal) {
  const int saved_errno = errno;
  const bool in_key_mode = key_mode.active != 0;
  if (in_key_mode)
    tcsetattr(STDIN_FILENO, TCSANOW, &key_mode.before);
  detail::speaker_pause_from_signal();
  raise_with_default_action(signal);
  // Continued.
  set_handler(signal, on_stop);
  detail::speaker_resume_from_signal();
  if (in_key_mode)
    tcsetattr(STDIN_FILENO, TCSANOW, &key_mode.keys);
  errno = saved_errno;
}

constexpr int kTerminating[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A signal that the parent set to be ignored stays ignored.
bool ignored(int signal) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

} // namespace

void detail::install_signal_handlers() noexcept {
  for (const int signal : kTerminating)
    if (!ignored(signal))
      set_handler(signal, on_terminate);
  if (!ignored(SIGTSTP))
    set_handler(SIGTSTP, on_stop);
}

void screen_set_text_mode() noexcept {
  // A terminal has no video modes; its own size stands for 80 by 25.
}

void screen_set_background(int colour) noexcept {
  write_sgr(kSgrBackground, kSgrBrightBackground, colour);
}

void screen_set_foreground(int colour) noexcept {
  write_sgr(kSgrForeground, kSgrBrightForeground, colour);
}

void screen_clear() noexcept {
  // Erasing fills the screen with the current background colour.
  if (output_is_terminal())
    std::fputs(kEraseScreenAndHome, stdout);
}

int key_read() noexcept {
  if (isatty(STDIN_FILENO) == 0)
    return read_byte();
  enter_key_mode();
  const int c = read_byte();
  leave_key_mode();
  return c;
}

} // namespace platform
