// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "internal.hpp"
#include "platform/platform.hpp"

namespace platform {
namespace {

// What the messages on standard error begin with, as start() was given it.
const char *program_name = "";

// A closed standard stream would hand its number to the next file opened
// (the terminal, for the bell), and what was meant for it would land
// there. Each gets /dev/null instead; standard output gets it read-only,
// so that writing to it still fails and is reported.
void keep_standard_streams() {
  constexpr int kOpenFlags[] = {O_RDONLY, O_RDONLY, O_WRONLY};
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
      continue;
    const int opened = open("/dev/null", kOpenFlags[fd]);
    if (opened >= 0 && opened != fd)
      close(opened);
  }
}

// The stream keeps only the mark of a failed read, not its reason. A
// failure that lasts (a directory, a hung-up terminal) gives the reason
// again; a read is tried only when it cannot block.
int read_failure_reason(int saved) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  unsigned char byte = 0;
  if (poll(&input, 1, 0) > 0 && read(STDIN_FILENO, &byte, 1) < 0)
    return errno;
  return saved;
}

// Likewise for a failed write, found out by a write of nothing: a device
// that refuses every write (/dev/full, a hung-up terminal) or a stream
// not open for writing says why again, and nothing is written.
int write_failure_reason() {
  const ssize_t written = write(STDOUT_FILENO, "", 0);
  return written < 0 ? errno : 0;
}

// A terminal that has hung up (with SIGHUP ignored, the program lives on):
// its reads see the end of input, but the kernel fails every other call
// on it with EIO.
bool hung_up(int fd) {
  termios settings{};
  const int saved = errno;
  const bool gone = tcgetattr(fd, &settings) != 0 && errno == EIO;
  errno = saved;
  return gone;
}

// "<program>: <what>: <reason>", or without the reason when it is unknown.
void report_failure(const char *what, int reason) {
  std::fprintf(stderr, "%s: %s%s%s\n", program_name, what, reason != 0 ? ": " : "",
               reason != 0 ? std::strerror(reason) : "");
}

// Ends the run; a failed write is reported unless a failure already was,
// so that a run ends with one line at most.
[[noreturn]] void end_run(int status, bool failure_reported) {
  detail::speaker_close();
  detail::screen_reset_colours();
  detail::terminal_restore();
  errno = 0;
  const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  int reason = errno;
  if (!written && reason == 0)
    reason = write_failure_reason();
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  if (reason == 0)
    reason = errno;
  if (!written || !closed) {
    if (!failure_reported)
      report_failure("cannot write to standard output", reason);
    if (status == EXIT_SUCCESS)
      status = EXIT_FAILURE;
  }
  std::exit(status);
}

} // namespace

void start(const char *name) noexcept {
  program_name = name != nullptr ? name : "";
  keep_standard_streams();
  detail::clock_reset();
  detail::install_signal_handlers();
}

void check_streams() noexcept {
  const int saved = errno;
  const bool read_failed = std::ferror(stdin) != 0;
  if (read_failed || hung_up(STDIN_FILENO)) {
    report_failure("cannot read standard input", read_failed ? read_failure_reason(saved) : EIO);
    end_run(EXIT_FAILURE, true);
  }
  if (std::ferror(stdout) != 0)
    end_run(EXIT_FAILURE, false);
}

void finish(int status) noexcept { end_run(status, false); }

} // namespace platform
