// SPDX-License-Identifier: MIT
#include "capture.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

namespace valueio_test {
std::string file_contents(std::FILE *file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    text.append(chunk, n);
  return text;
}

std::string capture_output(const std::function<void()> &call) {
  std::fflush(stdout);
  std::FILE *sink = std::tmpfile();
  if (sink == nullptr)
    throw std::runtime_error("tmpfile failed");
  const int saved = dup(STDOUT_FILENO);
  dup2(fileno(sink), STDOUT_FILENO);
  call();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string text = file_contents(sink);
  std::fclose(sink);
  return text;
}

std::string capture_with_input(const std::string &input, const std::function<void()> &call) {
  std::string name = std::string(P_tmpdir) + "/valueio-input-XXXXXX";
  char *path = name.data();
  const int fd = mkstemp(path);
  if (fd < 0)
    throw std::runtime_error("mkstemp failed");
  if (write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    throw std::runtime_error("write failed");
  close(fd);
  if (std::freopen(path, "rb", stdin) == nullptr)
    throw std::runtime_error("freopen failed");
  unlink(path);
  return capture_output(call);
}

} // namespace valueio_test
