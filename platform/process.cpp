// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "internal.hpp"
#include "platform/platform.hpp"

namespace platform {
namespace {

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

} // namespace

void start() noexcept {
  keep_standard_streams();
  detail::clock_reset();
  detail::install_signal_handlers();
}

void check_streams() noexcept {
  const int saved = errno;
  if (std::ferror(stdin) != 0) {
    const int reason = read_failure_reason(saved);
    std::fprintf(stderr, "protractor: cannot read standard input%s%s\n", reason != 0 ? ": " : "",
                 reason != 0 ? std::strerror(reason) : "");
    finish(EXIT_FAILURE);
  }
  if (std::ferror(stdout) != 0)
    finish(EXIT_FAILURE);
}

void finish(int status) noexcept {
  detail::speaker_close();
  detail::screen_reset_colours();
  errno = 0;
  const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  const int error = errno;
  const bool closed = std::fclose(stdout) == 0;
  if (!written || !closed) {
    const int cause = error != 0 ? error : errno;
    std::fprintf(stderr, "protractor: cannot write to standard output%s%s\n",
                 cause != 0 ? ": " : "", cause != 0 ? std::strerror(cause) : "");
    if (status == EXIT_SUCCESS)
      status = EXIT_FAILURE;
  }
  std::exit(status);
}

} // namespace platform
